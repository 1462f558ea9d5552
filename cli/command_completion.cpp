// completion: a shell's completion script for the program, written from its
// own table of commands, so that it offers what this build takes.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "cli/completion.h"

namespace banksmith::cli {

namespace {

int RunCompletion(const CLI::App& program, const std::string& shell)
{
    const Shell chosen = kShells.Named(shell)->value; // the option takes no other
    NamedOutput output(kStandardStream);
    const ConversionResult written = WriteOutput(output, [&](std::ostream& out) {
        out << CompletionScript(program, chosen);
        return ConversionResult::Done; // a failed write shows when the output closes
    });
    return written == ConversionResult::Done
               ? kSuccess
               : ReportConversion(written, Endpoint{}, output.Described());
}

Runner DeclareCompletion(CLI::App& app)
{
    auto shell = std::make_shared<std::string>();
    TakeOneOf(app.add_option("SHELL", *shell, "the shell to write the script for"), kShells)
        ->required();
    const CLI::App& program = *app.get_parent();
    return [&program, shell] { return RunCompletion(program, *shell); };
}

} // namespace

const Command kCompletion = {
    "completion", "banksmith-cli completion bash|zsh|fish",
    "Print a completion script for bash, zsh or fish: the commands, their options and the "
    "values of options with a set of them. For bash: "
    "source <(banksmith-cli completion bash)",
    DeclareCompletion};

} // namespace banksmith::cli
