// id through the real program: a file's line and its JSON, a CPR and the BIN
// of its image named alike, standard input, and the exit status of a mix.
// Known cartridges are copyrighted: the lookup is tested in the library with
// a table of its own, and here every file is unknown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json_value.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

TEST(CliId, NamesEachFileOrSaysUnknown)
{
    TempDir dir;
    // Two blocks of Pattern: its CRC32 and SHA-1 as Python's zlib and hashlib give them.
    WriteFile(dir.Path("game.bin"), Pattern(2 * kBlock));
    WriteFile(dir.Path("game.cpr"), CprOfImage(Pattern(2 * kBlock)));

    const CliRun text = RunCli({"id", dir.Path("game.cpr"), dir.Path("game.bin")});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(Lines(text.out), (std::vector<std::string>{dir.Path("game.cpr") + ": unknown",
                                                         dir.Path("game.bin") + ": unknown"}));

    const CliRun json = RunCli({"id", "--json", dir.Path("game.cpr"), dir.Path("game.bin")});
    EXPECT_EQ(json.status, 1);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u) << json.out;
    const char* formats[] = {"cpr", "bin"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const JsonValue file = ParseJson(lines[i]);
        EXPECT_EQ(file["format"].text, formats[i]);
        EXPECT_EQ(file["size"].number, 32768);
        EXPECT_EQ(file["crc32"].text, "4aaea4ef");
        EXPECT_EQ(file["sha1"].text, "ffdba8ab03ba82aba1ca973e469f291a472be46e");
        EXPECT_EQ(file["known"].type, JsonValue::Type::Null);
    }
}

TEST(CliId, ReadsStandardInput)
{
    for (StdinFrom from : {StdinFrom::File, StdinFrom::Pipe}) {
        const CliRun run = RunCli({"id", "--json", "-"}, Feeding(from, CprOfImage(Pattern(100))));
        EXPECT_EQ(run.status, 1) << run.err;
        const JsonValue file = ParseJson(run.out);
        EXPECT_EQ(file["file"].text, "-");
        EXPECT_EQ(file["format"].text, "cpr");
        EXPECT_EQ(file["size"].number, 16384);
    }
}

TEST(CliId, ExitsWithTheHighestStatusOfItsFiles)
{
    TempDir dir;
    WriteFile(dir.Path("game.bin"), Pattern(100));
    const CliRun run = RunCli({"id", dir.Path("missing.bin"), dir.Path("game.bin")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{dir.Path("game.bin") + ": unknown"});
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("missing.bin"), std::string::npos);
}

} // namespace
