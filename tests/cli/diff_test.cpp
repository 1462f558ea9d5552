// diff through the real program: BIN and CPR of one image are the same, a
// changed byte and a bank that only one file has are differences, and the
// exit status is cmp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/chunk_ids.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

TEST(CliDiff, ComparesTheImagesBankByBank)
{
    TempDir dir;
    const std::string image = Pattern(3 * kBlock);
    std::string changed = image;
    changed[kBlock + 300] ^= 0x55;
    changed[kBlock + 301] ^= 0x55;
    std::string oneByte = image;
    oneByte[2 * kBlock] ^= 0x01;
    WriteFile(dir.Path("one-byte.bin"), oneByte);
    WriteFile(dir.Path("a.bin"), image);
    WriteFile(dir.Path("a.cpr"), CprOfImage(image));
    WriteFile(dir.Path("changed.cpr"), CprOfImage(changed));
    WriteFile(dir.Path("short.bin"), image.substr(0, kBlock + 10));
    WriteFile(dir.Path("one.bin"), image.substr(0, kBlock));
    // A BIN's last bank counts as completed with zeros, as bin2cpr writes it.
    WriteFile(dir.Path("partial.bin"), image.substr(0, 2 * kBlock + 5));
    WriteFile(dir.Path("partial.cpr"), CprOfImage(image.substr(0, 2 * kBlock + 5)));

    // Past its 10 bytes, short.bin's bank 1 is zeros: the image's other bytes differ.
    const std::string rest = image.substr(kBlock + 10, kBlock - 10);
    const auto nonZero =
        rest.size() - static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\0'));
    const struct {
        const char* first;
        const char* second;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"a.bin", "a.cpr", 0, {}},
        {"partial.bin", "partial.cpr", 0, {}},
        {"a.cpr", "changed.cpr", 1, {"bank 1: 2 bytes differ, the first at 300 (0x012c)"}},
        {"a.bin", "one-byte.bin", 1, {"bank 2: 1 byte differs, the first at 0 (0x0000)"}},
        {"a.bin",
         "short.bin",
         1,
         {"bank 1: " + std::to_string(nonZero) + " bytes differ, the first at 10 (0x000a)",
          "bank 2: only in '" + dir.Path("a.bin") + "'"}},
        // The banks past the shorter image are one range, of the file that has them.
        {"one.bin", "a.cpr", 1, {"banks 1\u20132: only in '" + dir.Path("a.cpr") + "'"}},
        {"a.bin", "one.bin", 1, {"banks 1\u20132: only in '" + dir.Path("a.bin") + "'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " against " + c.second);
        const CliRun run = RunCli({"diff", dir.Path(c.first), dir.Path(c.second)});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Lines(run.out), c.lines);
    }

    const CliRun json = RunCli({"diff", "--json", dir.Path("changed.cpr"), "-"},
                               Feeding(StdinFrom::Pipe, image.substr(0, kBlock)));
    EXPECT_EQ(json.status, 1) << json.err;
    const Json diff = Json::parse(json.out);
    EXPECT_EQ(diff.at("banks").size(), 2u);
    EXPECT_EQ(diff.at("banks").at(0).get<std::int64_t>(), 3);
    EXPECT_EQ(diff.at("banks").at(1).get<std::int64_t>(), 1);
    EXPECT_TRUE(diff.at("same").is_boolean());
    EXPECT_FALSE(diff.at("same").get<bool>());
    const Json& differences = diff.at("differences");
    ASSERT_EQ(differences.size(), 2u) << json.out;
    EXPECT_EQ(differences[0].at("bank").get<std::int64_t>(), 1);
    EXPECT_EQ(differences[0].at("only_in").get<std::string>(), dir.Path("changed.cpr"));
    EXPECT_EQ(differences[1].at("bank").get<std::int64_t>(), 2);
}

TEST(CliDiff, TroubleHasTheCommandsStatuses)
{
    TempDir dir;
    WriteFile(dir.Path("a.bin"), Pattern(100));
    const CliRun missing = RunCli({"diff", dir.Path("a.bin"), dir.Path("missing.bin")});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.bin"), std::string::npos);

    // One standard input cannot be both files.
    const CliRun both = RunCli({"diff", "-", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(Lines(both.err).size(), 1u) << both.err;
}

// With a reader, a CPR's banks are those that reader loads: chunks whose ids
// and file order disagree land elsewhere, and a reader that crashes on the
// file leaves nothing to compare.
TEST(CliDiff, ComparesWhatAReaderLoads)
{
    TempDir dir;
    const std::string a = Pattern(kBlock);
    const std::string b(kBlock, '\x42');
    const std::string swapped =
        CprFile(ChunkRecord("cb01", kBlock, a) + ChunkRecord("cb00", kBlock, b));
    WriteFile(dir.Path("swapped.cpr"), swapped);
    WriteFile(dir.Path("image.bin"), a + b);
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += ChunkRecord(banksmith::CprChunkId(i), kBlock, a);
    WriteFile(dir.Path("many.cpr"), CprFile(many));

    const CliRun asCpr2bin = RunCli({"diff", dir.Path("swapped.cpr"), dir.Path("image.bin")});
    EXPECT_EQ(asCpr2bin.status, 0) << asCpr2bin.err;
    // A BIN is its bytes to every reader.
    WriteFile(dir.Path("image.cpr"), CprOfImage(a + b));
    const CliRun binByReader =
        RunCli({"diff", "--reader", "by-id", dir.Path("image.bin"), dir.Path("image.cpr")});
    EXPECT_EQ(binByReader.status, 0) << binByReader.out << binByReader.err;
    const CliRun byId =
        RunCli({"diff", "--reader", "by-id", dir.Path("swapped.cpr"), dir.Path("image.bin")});
    EXPECT_EQ(byId.status, 1) << byId.err;
    ASSERT_EQ(Lines(byId.out).size(), 2u) << byId.out;
    EXPECT_EQ(Lines(byId.out)[0].rfind("bank 0: ", 0), 0u);

    const CliRun crash =
        RunCli({"diff", "--reader", "caprice32", dir.Path("many.cpr"), dir.Path("image.bin")});
    EXPECT_EQ(crash.status, 9);
    EXPECT_NE(crash.err.find("caprice32 crashes on it"), std::string::npos) << crash.err;
    // libretro-cap32 takes the rest of the second chunk header from its
    // buffer past the file.
    WriteFile(dir.Path("cut.cpr"), swapped.substr(0, 12 + 8 + kBlock + 4));
    const CliRun mayCrash =
        RunCli({"diff", "--reader", "libretro-cap32", dir.Path("cut.cpr"), dir.Path("image.bin")});
    EXPECT_EQ(mayCrash.status, 9);
    EXPECT_NE(mayCrash.err.find("libretro-cap32 may crash on it"), std::string::npos)
        << mayCrash.err;
    EXPECT_EQ(
        RunCli({"diff", "--reader", "nosuch", dir.Path("image.bin"), dir.Path("image.bin")}).status,
        2);
    // Banks past the 256 followed are not compared.
    std::string past;
    for (int i = 0; i < 257; ++i)
        past += ChunkRecord("cb00", kBlock, a);
    WriteFile(dir.Path("past.cpr"), CprFile(past));
    const CliRun tooMany =
        RunCli({"diff", "--reader", "by-order", dir.Path("past.cpr"), dir.Path("image.bin")});
    EXPECT_EQ(tooMany.status, 9);
    EXPECT_NE(tooMany.err.find("by-order loads more banks than are followed (256)"),
              std::string::npos)
        << tooMany.err;

    // No reader reads a file that is not a CPR: an empty one has no bank.
    WriteFile(dir.Path("empty.bin"), "");
    const CliRun empty =
        RunCli({"diff", "--reader", "mame", dir.Path("empty.bin"), dir.Path("image.bin")});
    EXPECT_EQ(empty.status, 1) << empty.err;
    EXPECT_EQ(empty.out, "banks 0\u20131: only in '" + dir.Path("image.bin") + "'\n");
}

} // namespace
