// banksmith-cli: converts, inspects, takes apart and builds CPC Plus cartridge
// images from the command line, over the same core as the Windows program.
// Each command is an entry of the table below, declared in its own file.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/descriptors.h"
#include "cli/exit_status.h"
#include "core/version.h"

using namespace banksmith::cli;

namespace {

// In the order --help lists them.
const Command* const kCommands[] = {&kBin2Cpr, &kCpr2Bin, &kInfo,    &kFix,  &kId,   &kDiff,
                                    &kTrim,    &kBuild,   &kExtract, &kChip, &kCard, &kCompletion};

const char kExitStatuses[] = R"(Exit status:
  0  success; for info: the file has no warning
  1  info: the file has warnings; id: a file is not a known cartridge;
     diff: the cartridges differ
  2  usage error; a batch that would write two inputs to one file; id, info: a
     --dat file that is not a DAT
  3  an input file cannot be opened
  4  an output file or folder cannot be opened for writing; extract: a bank file exists;
     card: the slot holds a file (--replace replaces it)
  5  the output file is an input file; nothing is written
  6  an input cannot be read, or its temporary copy cannot be made
  7  an output cannot be written (a full disk, a closed pipe); it keeps what was written
  8  the BIN image is too large for a CPR image
  9  build: a bank past the format's last (31, 95 or 255), or two files on one
     bank; fix: no one cartridge to write (ids and file order disagree, more
     than 32 banks without --format, or no data);
     trim: ids and file order disagree; diff --reader: the reader does not load a file;
     chip: a cartridge larger than its slot, more slots than the chip holds, or a
     CPR that fix refuses; card: a cartridge over 512 KiB, more cartridges than
     free slots, or a CPR that fix refuses
  10 an internal error, such as running out of memory
A batch, and id, exit with the highest status among their inputs.)";

// CLI11's help with the command's own usage line, which names BANK=FILE and
// the like.
class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(const Command& command) : command_(command) {}

    std::string make_usage(const CLI::App*, std::string) const override
    {
        return std::string("Usage: ") + command_.usage + "\n";
    }

private:
    const Command& command_;
};

int UsageError(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    for (const Command* command : kCommands) {
        if (!chosen.empty() && chosen.front()->get_name() == command->name)
            return UsageFailure(*command, error.what());
    }
    return UsageFailure(kProgram, error.what());
}

// The command that the first argument names, or nullptr.
const Command* NamedCommand(int argc, char** argv)
{
    for (const Command* command : kCommands) {
        if (argc > 1 && argv[1] == std::string(command->name))
            return command;
    }
    return nullptr;
}

// `declareAll` false: only the command that the first argument names, if
// any, has its options declared, as declaring every command's took more of a
// start than loading the program. Every command is still added by name, so
// that the words are read alike. A parse that ends otherwise than in that
// command or --version (--help, a usage error) is made again with every
// command declared, and so says exactly what it always said. `completion`
// reads every command.
int Run(int argc, char** argv, bool declareAll)
{
    const Command* named = NamedCommand(argc, argv);
    const bool lazy = !declareAll && named != &kCompletion;
    CLI::App app(kProgram.summary, kProgram.name);
    app.formatter(std::make_shared<UsageFormatter>(kProgram));
    app.set_version_flag("--version", std::string(kProgram.name) + " " + BANKSMITH_VERSION_STRING);
    app.require_subcommand(1);
    app.footer(kExitStatuses);

    std::vector<std::pair<CLI::App*, Runner>> commands;
    for (const Command* command : kCommands) {
        CLI::App* declared = app.add_subcommand(command->name, command->summary);
        declared->formatter(std::make_shared<UsageFormatter>(*command));
        commands.emplace_back(declared,
                              !lazy || named == command ? command->declare(*declared) : Runner());
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& done) {
        return app.exit(done); // --version, whatever the commands declare
    } catch (const CLI::Success& done) {
        if (lazy)
            return Run(argc, argv, true);
        return app.exit(done); // --help
    } catch (const CLI::ParseError& error) {
        if (lazy)
            return Run(argc, argv, true);
        return UsageError(app, error);
    }
    for (const auto& [declared, run] : commands) {
        if (declared->parsed())
            return run ? run() : Run(argc, argv, true);
    }
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    try {
        return Run(argc, argv, false);
    } catch (const std::exception& error) {
        // Only running out of memory gets here; say so rather than abort.
        return Fail(kInternalError, error.what());
    }
}
