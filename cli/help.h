// What the program says about its own command line, in the user's words
// rather than the parser's: --help, usage errors and the parts of the man page
// that the table of commands writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class FormatterBase;
class Option;
class ParseError;
} // namespace CLI

namespace banksmith::cli {

struct Command;

// `text` in lines of at most `width` columns, each from column indent.size():
// the lines after the first begin with `indent`, the first where the caller
// puts it.
std::string Wrapped(const std::string& text, std::size_t width, const std::string& indent);

// --help of `command`: its usage line, what each argument and option takes
// ("FILE...", "N", the values of a set) and says, and the exit statuses.
std::shared_ptr<CLI::FormatterBase> HelpFormatter(const Command& command);

// The message of a usage error that the parser found on `app`'s command
// line, in words: "missing FILE...", "unknown option '--xml'".
std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error);

// Why `args` (the arguments after the program's name), which the parser
// refused before any command, name none: "unknown command 'x'; the commands:
// ...", "give a command: ...", "unknown option '--x'; ..."; empty when they
// begin with a command, whose own error it then is.
std::string CommandNotGiven(const std::vector<std::string>& args,
                            const std::vector<const Command*>& commands);

// The parts of the man page that the program writes, each between the marks
// that the page has around it: the SYNOPSIS from the commands' usage, the
// OPTIONS of each command as declared on `program`, and the EXIT STATUS.
std::string ManPageParts(const CLI::App& program, const std::vector<const Command*>& commands);

} // namespace banksmith::cli
