// The Windows programs that the binary checks read, named on the command
// line: windows_binaries_test ARCH BANKSMITH_EXE CLI_EXE, where ARCH is the
// processor they were built for (i686 or x86_64).
#pragma once

#include <string>

#include "tests/app/pe_image.h"

namespace binaries {

struct Targets {
    std::string arch;
    std::string app;
    std::string cli;
};

const Targets& Named();

// Each file read once; a file that cannot be read gives an empty image, and
// the header tests say why.
const pe::Image& App();
const pe::Image& Cli();
const std::string& LoadError(const std::string& path);

} // namespace binaries
