// Usage errors, --help and --version through the real program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "tests/cli/cli_runner.h"

using namespace banksmith::test;

namespace {

struct UsageCase {
    std::vector<std::string> args;
    std::string usage; // the usage expected, one line or two
};

const std::string kTopUsage =
    "Usage: banksmith-cli COMMAND ...  (commands: bin2cpr, cpr2bin, info, fix, id, diff, trim, "
    "build, extract, chip, card, completion)";
const std::string kBin2CprUsage = "Usage: banksmith-cli bin2cpr [--limit-128k] INPUT OUTPUT\n"
                                  "   or: banksmith-cli bin2cpr [--limit-128k] -o DIR INPUT ...";
const std::string kCpr2BinUsage = "Usage: banksmith-cli cpr2bin [--limit-128k] INPUT OUTPUT\n"
                                  "   or: banksmith-cli cpr2bin [--limit-128k] -o DIR INPUT ...";
const std::string kInfoUsage =
    "Usage: banksmith-cli info [--json] [--as-cpr] [--map [--slot SIZE]] [--dat DAT]... FILE";
const std::string kFixUsage =
    "Usage: banksmith-cli fix [--by-id | --by-order] [--format FORMAT] [--keep-symbols] INPUT "
    "OUTPUT\n"
    "   or: banksmith-cli fix --in-place [--by-id | --by-order] [--format FORMAT] "
    "[--keep-symbols] FILE ...";
const std::string kIdUsage = "Usage: banksmith-cli id [--json] [--dat DAT]... FILE ...";
const std::string kDiffUsage = "Usage: banksmith-cli diff [--json] [--reader ID] FILE FILE";
const std::string kTrimUsage = "Usage: banksmith-cli trim [--banks N] INPUT OUTPUT\n"
                               "   or: banksmith-cli trim --in-place [--banks N] FILE ...";
const std::string kBuildUsage =
    "Usage: banksmith-cli build [--fill BYTE] [--format FORMAT] OUTPUT BANK=FILE [BANK=FILE ...]";
const std::string kExtractUsage = "Usage: banksmith-cli extract [--limit-128k] [--prefix NAME] "
                                  "[--force] [--symbols FILE] INPUT DIR";
const std::string kChipUsage =
    "Usage: banksmith-cli chip [--slot SIZE] [--chip CHIP] [--fill FILL] "
    "[--board BOARD] [--json] OUTPUT CART ...";
const std::string kCompletionUsage = "Usage: banksmith-cli completion bash|zsh|fish";

// What a usage error tells to run for more: "banksmith-cli bin2cpr" for a
// command's usage, "banksmith-cli" for the program's.
std::string HelpCommand(const std::string& usage)
{
    std::istringstream words(usage);
    std::string label, program, command;
    words >> label >> program >> command;
    return command == "COMMAND" ? program : program + " " + command;
}

TEST(CliUsage, UsageErrorsExit2WithAUsageLine)
{
    const UsageCase cases[] = {
        {{}, kTopUsage},
        {{"frobnicate"}, kTopUsage},
        {{"--bogus"}, kTopUsage},
        {{"bin2cpr"}, kBin2CprUsage},
        {{"bin2cpr", "a.bin"}, kBin2CprUsage},
        {{"bin2cpr", "a.bin", "b.cpr", "c.cpr"}, kBin2CprUsage},
        {{"bin2cpr", "--limit", "a.bin", "b.cpr"}, kBin2CprUsage},
        {{"cpr2bin", "a.cpr"}, kCpr2BinUsage},
        {{"info"}, kInfoUsage},
        {{"info", "--xml", "a.cpr"}, kInfoUsage},
        {{"fix", "in.cpr"}, kFixUsage},
        {{"fix", "--in-place"}, kFixUsage},
        {{"id"}, kIdUsage},
        {{"diff", "a.bin"}, kDiffUsage},
        {{"diff", "a.bin", "b.bin", "c.bin"}, kDiffUsage},
        {{"trim", "a.cpr"}, kTrimUsage},
        {{"trim", "--banks", "-1", "a.cpr", "b.cpr"}, kTrimUsage},
        {{"trim", "--in-place", "a.cpr", "-"}, kTrimUsage},
        {{"build", "out.cpr"}, kBuildUsage},
        {{"build", "--fill"}, kBuildUsage},
        {{"bin2cpr", "-o"}, kBin2CprUsage},
        {{"bin2cpr", "-o", "out"}, kBin2CprUsage},
        {{"cpr2bin", "-o", "out", "a.cpr", "-", "b.cpr"}, kCpr2BinUsage},
        {{"extract", "a.cpr"}, kExtractUsage},
        {{"extract", "--prefix"}, kExtractUsage},
        // The chip on standard output, with the JSON that would mix into it.
        {{"chip", "--json", "-", "game.bin"}, kChipUsage},
        {{"completion"}, kCompletionUsage},
        {{"completion", "tcsh"}, kCompletionUsage},
    };
    for (const UsageCase& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += " " + arg;
        SCOPED_TRACE("banksmith-cli" + shown);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The message on one line, then the usage and where to read more.
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_GE(lines.size(), 2u) << run.err;
        EXPECT_EQ(lines[0].rfind("banksmith-cli: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.substr(lines[0].size() + 1),
                  c.usage + "\nRun '" + HelpCommand(c.usage) + " --help' for more.\n");
    }
}

TEST(CliUsage, HelpOnEveryCommand)
{
    const UsageCase cases[] = {
        {{"--help"}, kTopUsage},
        {{"bin2cpr", "--help"}, kBin2CprUsage},
        {{"cpr2bin", "-h"}, kCpr2BinUsage},
        {{"info", "--help"}, kInfoUsage},
        {{"fix", "--help"}, kFixUsage},
        {{"id", "--help"}, kIdUsage},
        {{"diff", "--help"}, kDiffUsage},
        {{"trim", "--help"}, kTrimUsage},
        {{"build", "--help"}, kBuildUsage},
        {{"extract", "--help"}, kExtractUsage},
        {{"completion", "--help"}, kCompletionUsage},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(c.usage + "\n"), std::string::npos) << run.out;
        // The exit statuses are part of every help text.
        EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  9  build: a bank past the format's last (31, 95 or 255)"),
                  std::string::npos)
            << run.out;
    }
}

// Each entry starts a line of its own, past the usage that names it too.
TEST(CliUsage, HelpListsTheCommandsAndTheOptions)
{
    const std::string programHelp = RunCli({"--help"}).out;
    for (const char* command : {"bin2cpr", "cpr2bin", "info", "fix", "id", "diff", "trim", "build",
                                "extract", "chip", "card", "completion"})
        EXPECT_NE(programHelp.find("\n  " + std::string(command) + " "), std::string::npos)
            << command << " not listed in: " << programHelp;
    const struct {
        const char* command;
        const char* entry;
    } options[] = {
        {"info", "\n  --json "},
        {"build", "\n  --fill BYTE (default 0) "},
        {"extract", "\n  --force "},
    };
    for (const auto& o : options) {
        const std::string help = RunCli({o.command, "--help"}).out;
        EXPECT_NE(help.find(o.entry), std::string::npos) << o.command << ": " << help;
    }
}

TEST(CliUsage, VersionComesFromTheVersionHeader)
{
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("banksmith-cli ") + BANKSMITH_VERSION_STRING + "\n");
    EXPECT_EQ(std::string(BANKSMITH_VERSION_STRING), "1.0.0.1");
}

} // namespace
