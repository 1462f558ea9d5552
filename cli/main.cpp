// banksmith-cli: converts, inspects, takes apart and builds CPC Plus cartridge
// images from the command line, over the same core as the Windows program.
// Each command is an entry of the table in cli/program.cpp, declared in its
// own file.
#include <exception>

#include "cli/descriptors.h"
#include "cli/exit_status.h"
#include "cli/program.h"

using namespace banksmith::cli;

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Only running out of memory gets here; say so rather than abort.
        return Fail(kInternalError, error.what());
    }
}
