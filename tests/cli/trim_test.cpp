// trim through the real program: trailing padding goes and the form stays,
// --banks keeps what it says, a file with nothing to drop is written as it
// is, and a CPR that is two cartridges is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

TEST(CliTrim, DropsTrailingPaddingAndKeepsTheForm)
{
    TempDir dir;
    const std::string code = Pattern(2 * kBlock + 100);
    const std::string padded = code + std::string(kBlock - 100, '\0') + std::string(kBlock, '\0') +
                               std::string(2 * kBlock, '\xFF');
    const std::string kept = code + std::string(kBlock - 100, '\0');
    WriteFile(dir.Path("padded.bin"), padded);
    WriteFile(dir.Path("padded.cpr"), CprOfImage(padded));
    WriteFile(dir.Path("code.bin"), code);
    // A bank of 0x00 then 0xFF, which cpr2bin reads from two records, a half
    // from each: each half holds one value, the bank two.
    const std::string halves = std::string(kBlock / 2, '\0') + std::string(kBlock / 2, '\xFF');
    WriteFile(dir.Path("halves.cpr"),
              CprFile(ChunkRecord("cb00", kBlock + kBlock / 2,
                                  code.substr(0, kBlock) + halves.substr(0, kBlock / 2)) +
                      ChunkRecord("cb01", kBlock / 2, halves.substr(kBlock / 2))));
    WriteFile(dir.Path("blank.cpr"), CprOfImage(std::string(2 * kBlock, '\xFF')));
    const struct {
        std::vector<std::string> args;
        std::string output;
        std::string message;
    } cases[] = {
        {{"padded.cpr"},
         CprOfImage(kept),
         "dropped banks 3\u20135, padding (only 0x00 or 0xFF); kept 3 banks"},
        {{"padded.bin"}, kept, "dropped banks 3\u20135, padding (only 0x00 or 0xFF); kept 3 banks"},
        {{"--banks", "1", "padded.cpr"},
         CprOfImage(code.substr(0, kBlock)),
         "dropped banks 1\u20135, as --banks asks; kept 1 bank"},
        {{"--banks", "9", "padded.bin"}, padded, "nothing to drop: wrote the same 6 banks"},
        {{"--banks", "9", "padded.cpr"},
         CprOfImage(padded),
         "nothing to drop: wrote the same 6 banks"},
        {{"code.bin"}, code, "nothing to drop: wrote the same 3 banks"},
        {{"halves.cpr"},
         CprOfImage(code.substr(0, kBlock) + halves),
         "nothing to drop: wrote the same 2 banks"},
        // A cartridge keeps its first bank, padding or not.
        {{"blank.cpr"},
         CprOfImage(std::string(kBlock, '\xFF')),
         "dropped bank 1, padding (only 0x00 or 0xFF); kept 1 bank"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"trim"};
        for (const std::string& arg : c.args)
            args.push_back(arg.find('.') != std::string::npos ? dir.Path(arg) : arg);
        args.push_back(dir.Path("out"));
        SCOPED_TRACE(args[args.size() - 2]);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.message});
        EXPECT_EQ(ReadFile(dir.Path("out")), c.output);
    }
}

// No chunk is no cartridge: --banks keeps one bank at least, and a count
// below it is refused before anything is written, even in place.
// An extended file is refused whatever else is wrong with its header.
TEST(CliTrim, RefusesAnExtendedFileEvenWithAWrongRiffSize)
{
    TempDir dir;
    std::string extended =
        CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) +
                    ChunkRecord(std::string("CX\0\0", 4), kBlock, Pattern(kBlock)),
                "CXME");
    extended[4] = static_cast<char>(extended[4] + 2);
    WriteFile(dir.Path("extended.cpr"), extended);
    const CliRun run = RunCli({"trim", dir.Path("extended.cpr"), dir.Path("out.cpr")});
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_NE(run.err.find("an extended (\"CXME\") file's pages"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.Path("out.cpr")));
}

TEST(CliTrim, BanksBelowOneIsAUsageError)
{
    TempDir dir;
    const std::string cpr = CprOfImage(Pattern(2 * kBlock));
    WriteFile(dir.Path("game.cpr"), cpr);
    const std::vector<std::vector<std::string>> cases = {
        {"trim", "--banks", "0", dir.Path("game.cpr"), dir.Path("out.cpr")},
        {"trim", "--banks", "-3", dir.Path("game.cpr"), dir.Path("out.cpr")},
        {"trim", "--in-place", "--banks", "0", dir.Path("game.cpr")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[2] + " " + args[3]);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("banksmith-cli: --banks: keeps 1 bank or more, not '", 0), 0u)
            << run.err;
        EXPECT_FALSE(Exists(dir.Path("out.cpr")));
        EXPECT_EQ(ReadFile(dir.Path("game.cpr")), cpr);
    }
}

TEST(CliTrim, RefusesACprWhoseIdsAndOrderDisagree)
{
    TempDir dir;
    WriteFile(dir.Path("swapped.cpr"),
              CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
                      ChunkRecord("cb00", kBlock, std::string(kBlock, '\0'))));
    const CliRun run = RunCli({"trim", dir.Path("swapped.cpr"), dir.Path("out.cpr")});
    EXPECT_EQ(run.status, 9);
    EXPECT_NE(run.err.find("ids and the file order disagree"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.Path("out.cpr")));
}

} // namespace
