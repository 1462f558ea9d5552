#include "cli/program.h"

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/help.h"
#include "core/version.h"

namespace banksmith::cli {

namespace {

// The parser's error in words, with the usage of the command it was found
// in, or the program's.
int UsageError(const CLI::App& app, const std::vector<std::string>& args,
               const CLI::ParseError& error)
{
    // Words the parser left over before the command are the program's error,
    // whatever the command then lacks: "-x info FILE" is an unknown option,
    // "x info" an unknown command.
    const bool programsExtras = !app.remaining(false).empty();
    const std::vector<CLI::App*> chosen =
        programsExtras ? std::vector<CLI::App*>{} : app.get_subcommands();
    for (const Command* command : Commands()) {
        if (!chosen.empty() && chosen.front()->get_name() == command->name)
            return UsageFailure(*command, UsageErrorMessage(*chosen.front(), error));
    }
    const std::string notGiven = CommandNotGiven(args, Commands());
    return UsageFailure(kProgram, notGiven.empty() ? UsageErrorMessage(app, error) : notGiven);
}

// The command that the first argument names, or null.
const Command* NamedCommand(const std::vector<std::string>& args)
{
    for (const Command* command : Commands()) {
        if (!args.empty() && args.front() == command->name)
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
// and --man read every command.
int Parse(int argc, char** argv, bool declareAll)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool manPage = args.size() == 1 && args.front() == "--man";
    const Command* named = NamedCommand(args);
    const bool lazy = !declareAll && !manPage && named != &kCompletion;
    CLI::App app(kProgram.summary, kProgram.name);
    app.formatter(HelpFormatter(kProgram));
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string(kProgram.name) + " " + BANKSMITH_VERSION_STRING,
                         "print the version and exit");
    app.require_subcommand(1);

    std::vector<std::pair<CLI::App*, Runner>> commands;
    for (const Command* command : Commands()) {
        CLI::App* declared = app.add_subcommand(command->name, command->summary);
        declared->group("Commands");
        declared->formatter(HelpFormatter(*command));
        commands.emplace_back(declared,
                              !lazy || named == command ? command->declare(*declared) : Runner());
    }

    // Hidden: the parts of the man page that this table writes, which the
    // shipped page is checked against.
    if (manPage) {
        NamedOutput output(kStandardStream);
        const ConversionResult written = WriteOutput(output, [&](std::ostream& out) {
            out << ManPageParts(app, Commands());
            return ConversionResult::Done; // a failed write shows when the output closes
        });
        return ReportConversion(written, Endpoint{}, output.Described());
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& done) {
        return app.exit(done); // --version, whatever the commands declare
    } catch (const CLI::Success& done) {
        if (lazy)
            return Parse(argc, argv, true);
        return app.exit(done); // --help
    } catch (const CLI::ParseError& error) {
        if (lazy)
            return Parse(argc, argv, true);
        return UsageError(app, args, error);
    }
    for (const auto& [declared, run] : commands) {
        if (declared->parsed())
            return run ? run() : Parse(argc, argv, true);
    }
    return kUsage;
}

} // namespace

const std::vector<const Command*>& Commands()
{
    static const std::vector<const Command*> commands = {
        &kBin2Cpr, &kCpr2Bin, &kInfo,    &kFix,  &kId,   &kDiff,
        &kTrim,    &kBuild,   &kExtract, &kChip, &kCard, &kCompletion};
    return commands;
}

int Run(int argc, char** argv)
{
    return Parse(argc, argv, false);
}

} // namespace banksmith::cli
