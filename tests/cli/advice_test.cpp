// Every piece of advice a command gives, followed: for each input that makes
// a command refuse, or say what would do better, the options its words name
// (with the values they name) are given to the command they name, and that
// command takes them. Advice that names an option the place does not have, a
// value the option does not take, or that leads to the same refusal fails.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/media/chip_image.h"
#include "inspect/readers/reader_models.h"
#include "inspect/reading/cartridge_family.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

constexpr std::size_t kBlock = 16384;

using Args = std::vector<std::string>;

// The words an option that takes one of a vocabulary's takes; the others
// take none, or any value (a file), which the case gives.
const std::map<std::string, std::vector<std::string>>& Vocabularies()
{
    static const std::map<std::string, std::vector<std::string>> words = {
        {"--format", kCartridgeFormats.Names()},
        {"--slot", kSlotSizes.Names()},
        {"--chip", ChipWords()},
        {"--fill", kSlotFills.Names()},
        {"--board", kChipBoards.Names()},
        {"--reader", kReaderIds.Names()},
    };
    return words;
}

const char* const kCommands[] = {"bin2cpr", "cpr2bin", "info",    "fix",  "id",   "diff",
                                 "trim",    "build",   "extract", "chip", "card", "completion"};

// One piece of advice: run `command` with `option` (and its value, if any).
struct Step {
    std::string command;
    std::string option;
    std::string value; // empty for a flag
};

struct AdviceCase {
    const char* name;
    std::map<std::string, std::string> files;       // written before the run
    Args refused;                                   // the command line that gets the advice
    std::map<std::string, Args> operands = {};      // of each command the advice names
    std::map<std::string, std::string> values = {}; // of options that take any value
    bool onStdout = false;                          // the advice is in the report
    // A list of the values of the option given, after these words.
    const char* listedAfter = nullptr;
};

bool Has(const Args& args, const std::string& word)
{
    return std::find(args.begin(), args.end(), word) != args.end();
}

bool IsCommand(const std::string& word)
{
    return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

// The steps that `advice` names: each "--option", with the command named
// before it ("fix --by-id") or else the refused one, and the value after it
// where the option takes one.
std::vector<Step> StepsOf(const std::string& advice, const AdviceCase& c)
{
    std::vector<Step> steps;
    const std::string refusedCommand = c.refused.front();
    if (c.listedAfter != nullptr) {
        const std::string::size_type at = advice.find(c.listedAfter);
        EXPECT_NE(at, std::string::npos) << advice;
        if (at == std::string::npos)
            return steps;
        const std::string list = advice.substr(at + std::string(c.listedAfter).size());
        const std::string option = c.refused[1]; // the option whose value was refused
        const std::regex word("[^ ,\n]+");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), word);
             it != std::sregex_iterator(); ++it)
            if (it->str() != "or")
                steps.push_back({refusedCommand, option, it->str()});
        return steps;
    }
    const std::regex named("(?:([a-z0-9]+) )?(--[a-z0-9-]+)(?: ([^ ,;()\n]+))?");
    for (auto it = std::sregex_iterator(advice.begin(), advice.end(), named);
         it != std::sregex_iterator(); ++it) {
        const std::string before = (*it)[1];
        Step step{IsCommand(before) ? before : refusedCommand, (*it)[2], ""};
        const auto vocabulary = Vocabularies().find(step.option);
        if (vocabulary != Vocabularies().end()) {
            const std::string next = (*it)[3];
            const bool aWord = std::find(vocabulary->second.begin(), vocabulary->second.end(),
                                         next) != vocabulary->second.end();
            if (!aWord) {
                // Named as the cause ("--slot divides the map of --map"), not
                // as advice: the command line has it already.
                EXPECT_TRUE(step.command == refusedCommand && Has(c.refused, step.option))
                    << step.option << " is advised with no value it takes: " << advice;
                continue;
            }
            step.value = next;
        } else if (const auto value = c.values.find(step.option); value != c.values.end()) {
            step.value = value->second;
        }
        steps.push_back(step);
    }
    return steps;
}

// The command line of `step`: the refused one, or the operands the case
// gives for another command, with the option given or its value replaced.
Args Followed(const Step& step, const AdviceCase& c)
{
    Args args = step.command == c.refused.front() && !c.operands.count(step.command)
                    ? c.refused
                    : Args{step.command};
    if (const auto operands = c.operands.find(step.command); operands != c.operands.end())
        args.insert(args.end(), operands->second.begin(), operands->second.end());
    const auto given = std::find(args.begin(), args.end(), step.option);
    if (given != args.end() && !step.value.empty()) {
        *(given + 1) = step.value;
        return args;
    }
    Args option = {step.option};
    if (!step.value.empty())
        option.push_back(step.value);
    args.insert(args.begin() + 1, option.begin(), option.end());
    return args;
}

TEST(CliAdvice, EachCommandTakesWhatItsAdviceNames)
{
    TempDir dir;
    const auto path = [&dir](const char* name) { return dir.Path(name); };
    const std::string swapped =
        CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
                ChunkRecord("cb00", kBlock, Pattern(2 * kBlock).substr(kBlock)));
    std::string banks41;
    for (std::size_t k = 0; k < 41; ++k)
        banks41 += ChunkRecord(BlockId(k), kBlock, Pattern(kBlock));
    std::string banks97;
    for (std::size_t k = 0; k < 97; ++k)
        banks97 += ChunkRecord("CX" + std::string(1, '\0') + static_cast<char>(k), kBlock,
                               std::string(kBlock, static_cast<char>(k)));
    const std::string nbbk = ChunkRecord("NBBK", 2, std::string("\0\x20", 2));
    const std::string records = "label start 0 0;";
    const std::string symbols = CprFile(ChunkRecord(BlockId(0), kBlock, Pattern(kBlock)) +
                                        ChunkRecord("REMU", records.size(), records));
    const std::string bin128 = Pattern(128 * 1024);
    const std::string bin256 = Pattern(256 * 1024);
    const std::string bin512 = Pattern(512 * 1024);

    const AdviceCase cases[] = {
        {"fix: ids and file order disagree",
         {{"swapped.cpr", swapped}},
         {"fix", path("swapped.cpr"), path("out.cpr")}},
        {"fix: more banks than a standard cartridge holds",
         {{"41.cpr", CprFile(banks41)}},
         {"fix", path("41.cpr"), path("out.cpr")}},
        {"fix --format legacy: more banks than a legacy cartridge holds",
         {{"97.cpr", CprFile(nbbk + banks97, "CXME")}},
         {"fix", "--format", "legacy", path("97.cpr"), path("out.cpr")}},
        {"fix: rasm's symbols dropped",
         {{"symbols.cpr", symbols}},
         {"fix", path("symbols.cpr"), path("out.cpr")},
         {{"extract", {path("symbols.cpr"), path("banks")}}},
         {{"--symbols", path("symbols.txt")}}},
        {"chip: ids and file order disagree",
         {{"swapped.cpr", swapped}},
         {"chip", path("chip.bin"), path("swapped.cpr")}},
        {"chip: a cartridge larger than its slot",
         {{"128.bin", bin128}, {"256.bin", bin256}},
         {"chip", "--slot", "128K", path("chip.bin"), path("128.bin"), path("256.bin")}},
        {"chip: more slots than the chip holds",
         {{"a.bin", bin512}, {"b.bin", bin512}},
         {"chip", "--chip", "27C040", path("chip.bin"), path("a.bin"), path("b.bin")}},
        {"trim: ids and file order disagree",
         {{"swapped.cpr", swapped}},
         {"trim", path("swapped.cpr"), path("out.cpr")},
         {{"fix", {path("swapped.cpr"), path("fixed.cpr")}}}},
        {"diff: a reader of no model",
         {{"128.bin", bin128}, {"256.bin", bin256}},
         {"diff", "--reader", "nosuch", path("128.bin"), path("256.bin")},
         {},
         {},
         false,
         "the readers: "},
        {"build: a bank past a standard cartridge's last",
         {{"128.bin", bin128}},
         {"build", path("out.cpr"), "40=" + path("128.bin")}},
        {"extract: a bank file exists",
         {{"game.bin", bin128}, {"banks/bank00.bin", "old"}},
         {"extract", path("game.bin"), path("banks")}},
        {"info: --slot without --map",
         {{"game.bin", bin128}},
         {"info", "--slot", "128K", path("game.bin")}},
        {"info: a BIN named as a CPR",
         {{"game.cpr", bin128}},
         {"info", path("game.cpr")},
         {},
         {},
         true},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The files as the case has them, before each run.
        const auto write = [&] {
            std::filesystem::remove_all(std::filesystem::u8path(path("banks")));
            for (const auto& [name, bytes] : c.files) {
                std::filesystem::create_directories(
                    std::filesystem::u8path(path(name.c_str())).parent_path());
                WriteFile(path(name.c_str()), bytes);
            }
        };
        write();
        const CliRun refused = RunCli(c.refused);
        // The lines that name options, but the usage lines after a message.
        std::string advice;
        std::istringstream lines(c.onStdout ? refused.out : refused.err);
        for (std::string line; std::getline(lines, line);)
            if ((c.listedAfter != nullptr || line.find("--") != std::string::npos) &&
                line.rfind("Usage: ", 0) != 0 && line.rfind("   or: ", 0) != 0 &&
                line.rfind("Run '", 0) != 0)
                advice += line + "\n";
        const std::vector<Step> steps = StepsOf(advice, c);
        EXPECT_FALSE(steps.empty()) << "no advice in: " << advice;
        for (const Step& step : steps) {
            const Args args = Followed(step, c);
            std::string line;
            for (const std::string& arg : args)
                line += " " + arg;
            const CliRun followed = RunCli(args);
            EXPECT_TRUE(followed.status == 0 || followed.status == 1)
                << "advice: " << advice << "followed:" << line << "\nstatus " << followed.status
                << ": " << followed.err;
            write();
        }
    }
}

} // namespace
