// Usage errors, --help and --version through the real program, checked
// against the program's own table of commands and of exit statuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/program.h"
#include "core/version.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;
using banksmith::cli::Command;
using banksmith::cli::Commands;
using banksmith::cli::kProgram;

namespace {

// Looks a command up in the table by name and falls back to kProgram when nothing matches. That
// fallback covers an empty argument list (name ""), an unknown command such as "frobnicate", and
// an option given before any command such as "--bogus". In each of those cases the expected usage
// is the program's own.
const Command& Named(const std::string& name)
{
    for (const Command* command : Commands())
        if (command->name == name)
            return *command;
    return kProgram;
}

// "bin2cpr, cpr2bin, ...", every command of the table.
std::string CommandList()
{
    std::string list;
    // The separator goes in only once the list has text, so there is no leading comma. The order
    // is the table's: commands "bin2cpr" then "cpr2bin" give "bin2cpr, cpr2bin".
    for (const Command* command : Commands())
        list += (list.empty() ? "" : ", ") + std::string(command->name);
    return list;
}

// What a usage error prints after its message: the usage and where to read more.
std::string UsageLines(const Command& command)
{
    // kProgram is told apart by address, not by name. The program's hint reads "Run 'banksmith-cli
    // --help'", while a command's names the command, as in "Run 'banksmith-cli trim --help'".
    const std::string help =
        &command == &kProgram ? "banksmith-cli" : "banksmith-cli " + std::string(command.name);
    return std::string("Usage: ") + command.usage + "\nRun '" + help + " --help' for more.\n";
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message; // after "banksmith-cli: "; the usage is the command's, args[0]
};

// Every case checks stderr whole: the "banksmith-cli: " prefix, the message, a newline, then the
// usage lines of the command that args[0] names. A case that gets the message right but the usage
// wrong still fails.
TEST(CliUsage, UsageErrorsSayWhatIsWrongInWordsWithTheUsage)
{
    // Built once from the live table, so messages that end in the command list follow any command
    // added to or removed from the table.
    const std::string commands = CommandList();
    const UsageCase cases[] = {
        {{}, "give a command: " + commands},
        {{"frobnicate"}, "unknown command 'frobnicate'; the commands: " + commands},
        {{"--bogus"}, "unknown option '--bogus'; give a command first: " + commands},
        // Before the command, an option is the program's, whatever follows.
        {{"x", "info"}, "unknown command 'x'; the commands: " + commands},
        {{"-x", "info", "a.cpr"}, "unknown option '-x'; give a command first: " + commands},
        {{"--json", "info", "a.cpr"}, "unknown option '--json'; give a command first: " + commands},
        {{"-o", "x", "bin2cpr", "a", "b"},
         "unknown option '-o'; give a command first: " + commands},
        {{"bin2cpr"}, "give INPUT and OUTPUT, or -o DIR and one or more inputs"},
        {{"bin2cpr", "a.bin"}, "give INPUT and OUTPUT, or -o DIR and one or more inputs"},
        {{"bin2cpr", "a.bin", "b.cpr", "c.cpr"},
         "give INPUT and OUTPUT, or -o DIR and one or more inputs"},
        {{"bin2cpr", "--limit", "a.bin", "b.cpr"}, "unknown option '--limit'"},
        // An option of another command is not this one's.
        {{"bin2cpr", "--json", "a.bin", "b.cpr"}, "unknown option '--json'"},
        {{"bin2cpr", "-o"}, "--output-dir needs a value: DIR"},
        {{"bin2cpr", "-o", "out"}, "give INPUT and OUTPUT, or -o DIR and one or more inputs"},
        {{"cpr2bin", "a.cpr"}, "give INPUT and OUTPUT, or -o DIR and one or more inputs"},
        {{"cpr2bin", "-o", "out", "a.cpr", "-", "b.cpr"},
         "'-' (standard input) cannot be in a batch"},
        {{"info"}, "missing FILE"},
        {{"info", "--xml", "a.cpr"}, "unknown option '--xml'"},
        {{"info", "a.cpr", "b.cpr"}, "unexpected argument 'b.cpr'"},
        {{"info", "a.cpr", "-"}, "unexpected argument '-'"},
        {{"info", "--slot", "64K", "--map", "a.cpr"},
         "--slot: '64K' is not one of 128K, 256K or 512K"},
        {{"fix", "in.cpr"}, "give INPUT and OUTPUT, or --in-place and one or more files"},
        {{"fix", "--in-place"}, "give one or more files with --in-place"},
        {{"fix", "--by-id", "--by-order", "a.cpr", "b.cpr"},
         "--by-id and --by-order cannot be given together"},
        {{"fix", "--format", "huge", "a.cpr", "b.cpr"},
         "--format: 'huge' is not one of standard, legacy or extended"},
        {{"id"}, "missing FILE..."},
        {{"id", "--json=maybe", "a.cpr"}, "--json takes no value"},
        {{"diff", "a.bin"}, "too few arguments: expected FILE FILE"},
        {{"diff", "a.bin", "b.bin", "c.bin"}, "too many arguments: expected FILE FILE"},
        {{"trim", "a.cpr"}, "give INPUT and OUTPUT, or --in-place and one or more files"},
        {{"trim", "--banks", "-1", "a.cpr", "b.cpr"}, "--banks: keeps 1 bank or more, not '-1'"},
        {{"trim", "--banks", "0", "a.cpr", "b.cpr"}, "--banks: keeps 1 bank or more, not '0'"},
        {{"trim", "--banks", "two", "a.cpr", "b.cpr"}, "--banks: keeps 1 bank or more, not 'two'"},
        {{"trim", "--in-place", "a.cpr", "-"}, "'-' cannot be changed in place"},
        {{"build"}, "missing OUTPUT BANK=FILE..."},
        {{"build", "out.cpr"}, "missing BANK=FILE..."},
        {{"build", "--fill"}, "--fill needs a value: BYTE"},
        {{"build", "out.cpr", "x=a.bin"}, "'x=a.bin' is not BANK=FILE"},
        {{"extract"}, "missing INPUT DIR"},
        {{"extract", "a.cpr"}, "missing DIR"},
        {{"extract", "--prefix"}, "--prefix needs a value: NAME"},
        {{"chip"}, "missing OUTPUT CART..."},
        {{"chip", "out.bin"}, "too few arguments: expected OUTPUT CART..."},
        {{"chip", "--chip", "27C999", "out.bin", "a.bin"},
         "--chip: '27C999' is not one of 27C010, 27C020, 27C040, 27C080, 128K, 256K, 512K or 1M"},
        {{"card"}, "missing c4cpc DIR CART..."},
        {{"card", "c4cpc"}, "missing DIR CART..."},
        {{"card", "sd", "card", "a.bin"}, "'sd' is not c4cpc"},
        {{"card", "--slot", "1", "c4cpc", "card", "a.bin", "b.bin"}, "--slot places one cartridge"},
        // The chip on standard output, with the JSON that would mix into it.
        {{"chip", "--json", "-", "game.bin"},
         "--json prints on standard output: give OUTPUT a file name"},
        {{"completion"}, "missing bash|zsh|fish"},
        {{"completion", "tcsh"}, "'tcsh' is not one of bash, zsh or fish"},
    };
    for (const UsageCase& c : cases) {
        // Each argument gets a leading space, so the trace reads as the command line typed, e.g.
        // "banksmith-cli bin2cpr a.bin".
        std::string shown;
        for (const std::string& arg : c.args)
            shown += " " + arg;
        SCOPED_TRACE("banksmith-cli" + shown);
        const CliRun run = RunCli(c.args);
        // A usage error always exits with 2 and prints nothing on stdout; everything goes to
        // stderr.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // With {"-x", "info", "a.cpr"}, "-x" names no command, so Named returns kProgram and the
        // program's usage is expected, not info's.
        EXPECT_EQ(run.err, "banksmith-cli: " + c.message + "\n" +
                               UsageLines(Named(c.args.empty() ? "" : c.args.front())));
    }
}

// What the parser calls things, which the user never sees.
const char* const kParserWords[] = {"REQUIRED", "TEXT", "PATH", " x 2",        "Excludes",
                                    "INT",      "[0 -", ":{",   "Positionals", "Subcommand"};

// The "Exit status:" list of a help text, each entry on one line as the table has it.
std::vector<std::string> ExitStatusEntries(const std::string& help)
{
    // Returns an empty list when the heading is missing, which then fails against the non-empty
    // table rather than passing unnoticed.
    const std::size_t start = help.find("Exit status:\n");
    std::vector<std::string> entries;
    if (start == std::string::npos)
        return entries;
    std::istringstream lines(help.substr(start));
    std::string line;
    // Skips the "Exit status:" heading itself.
    std::getline(lines, line);
    // The list ends at the first line that does not begin with two spaces, or at the end of the
    // text.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        // A line indented five spaces continues the previous entry's wrapped meaning and is joined
        // with one space. Any other line starts a new entry with its two-space indent cut, so "  2
        // bad usage" gives "2  bad usage". The !entries.empty() guard turns a continuation with no
        // entry before it into an entry of its own.
        if (line.rfind("     ", 0) == 0 && !entries.empty())
            entries.back() += " " + line.substr(5);
        else
            entries.push_back(line.substr(2));
    }
    return entries;
}

TEST(CliUsage, HelpOnEveryCommandHasItsUsageAndTheExitStatuses)
{
    std::vector<std::string> expectedStatuses;
    for (const auto& entry : banksmith::cli::kExitStatusMeanings) {
        std::string number = std::to_string(entry.status);
        // Pads the status to three characters, so 2 becomes "2  " and 10 becomes "10 ". This
        // matches the help's column when statuses have at most two digits.
        number.resize(3, ' ');
        expectedStatuses.push_back(number + entry.meaning);
    }
    std::vector<const Command*> commands = Commands();
    // kProgram is appended so the top-level help passes the same checks; its arguments are
    // "--help" alone.
    commands.push_back(&kProgram);
    for (const Command* command : commands) {
        const std::vector<std::string> args =
            command == &kProgram ? std::vector<std::string>{"--help"}
                                 : std::vector<std::string>{command->name, "--help"};
        SCOPED_TRACE(args.front());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The usage must stand as a whole line, with a newline on each side.
        EXPECT_NE(run.out.find(std::string("\nUsage: ") + command->usage + "\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(ExitStatusEntries(run.out), expectedStatuses) << run.out;
        // Each parser word is looked for as a substring anywhere in the help. A word that the
        // help's own prose happens to contain would fail the test too.
        for (const char* word : kParserWords)
            EXPECT_EQ(run.out.find(word), std::string::npos) << word << " in: " << run.out;
        // Wrapped to 80 columns, but for the usage, which stays one line a form.
        for (const std::string& line : Lines(run.out)) {
            // Only lines starting "Usage: " or "   or: " may pass 80 columns.
            if (line.rfind("Usage: ", 0) != 0 && line.rfind("   or: ", 0) != 0) {
                EXPECT_LE(line.size(), 80u) << line;
            }
        }
    }
    // The short and long help flags must print identical text.
    EXPECT_EQ(RunCli({"-h"}).out, RunCli({"--help"}).out);
}

// Each entry starts a line of its own, past the usage that names it too.
TEST(CliUsage, HelpListsTheCommandsAndTheOptions)
{
    const std::string programHelp = RunCli({"--help"}).out;
    // The two leading spaces and the trailing space match only a list entry. A mention in running
    // text or a longer command name sharing the prefix does not match.
    for (const Command* command : Commands())
        EXPECT_NE(programHelp.find("\n  " + std::string(command->name) + " "), std::string::npos)
            << command->name << " not listed in: " << programHelp;
    const struct {
        const char* command;
        const char* entry;
    } options[] = {
        {"info", "\n  --json "},
        {"id", "\n  FILE... "},
        {"diff", "\n  FILE FILE "},
        {"trim", "\n  --banks N "},
        {"build", "\n  --fill BYTE (default 0) "},
        {"build", "\n  BANK=FILE... "},
        {"bin2cpr", "\n  -o, --output-dir DIR "},
        {"completion", "\n  bash|zsh|fish "},
        {"extract", "\n  --force "},
        // The values of a set, in the help.
        {"chip", "--slot SIZE                 the size of every slot (128K, 256K or 512K)"},
        {"diff", "cpr2bin, by-id, by-order, mame,"},
    };
    // Each command's help is fetched again for every entry, so diff runs twice. An entry is a
    // substring search, not a whole-line match.
    for (const auto& o : options) {
        const std::string help = RunCli({o.command, "--help"}).out;
        EXPECT_NE(help.find(o.entry), std::string::npos) << o.command << ": " << help;
    }
}

// A file that is wrong is not a command line that is wrong: one line, no usage.
TEST(CliUsage, DataErrorsPrintNoUsage)
{
    TempDir dir;
    // Both --dat cases give this file with exit 2, yet still as a data error: one line, no usage.
    WriteFile(dir.Path("not.dat"), "<datafile><game name=\"x\"></datafile>");
    // One 16384-byte input of 0x01 bytes, shared by the two --dat cases.
    WriteFile(dir.Path("a.bin"), std::string(16384, '\x01'));
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"id", "--dat", dir.Path("not.dat"), dir.Path("a.bin")}, 2},
        {{"info", "--dat", dir.Path("not.dat"), dir.Path("a.bin")}, 2},
        {{"info", dir.Path("missing.cpr")}, 3},
    };
    for (const auto& c : cases) {
        // The trace names the command and its first argument, which is enough to tell the three
        // cases apart.
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        const std::vector<std::string> lines = Lines(run.err);
        // Exactly one stderr line is allowed; any usage text would add lines, and ASSERT stops
        // before lines[0] could be read past the end.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // The single line still carries the program's "banksmith-cli: " prefix, as a usage error's
        // would.
        EXPECT_EQ(lines[0].rfind("banksmith-cli: ", 0), 0u) << run.err;
    }
}

TEST(CliUsage, VersionIsTheProjectsFromItsOneHeader)
{
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    // The output must be exactly the name, one space, the version string and a newline, with
    // nothing on either side.
    EXPECT_EQ(run.out, std::string("banksmith-cli ") + BANKSMITH_VERSION_STRING + "\n");
    // The header CMake writes from the project's version gives the string
    // and the numbers of the Windows resources alike.
    EXPECT_EQ(std::string(BANKSMITH_VERSION_STRING),
              std::to_string(BANKSMITH_VERSION_MAJOR) + "." +
                  std::to_string(BANKSMITH_VERSION_MINOR) + "." +
                  std::to_string(BANKSMITH_VERSION_PATCH) + "." +
                  std::to_string(BANKSMITH_VERSION_BUILD));
}

} // namespace
