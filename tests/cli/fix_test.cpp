// fix through the real program: what it tells on standard error, its
// refusal and the two choices, and the outcomes it shares with the
// conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Builds one bank-sized chunk under `id` whose data is the bytes Pattern gives at positions
// k*kBlock to (k+1)*kBlock of a longer run. For example, k = 1 takes
// Pattern(2*kBlock).substr(kBlock), so each bank's content differs by position.
std::string Block(std::size_t k, const std::string& id)
{
    return ChunkRecord(id, kBlock, Pattern((k + 1) * kBlock).substr(k * kBlock));
}

TEST(CliFix, SaysWhatItChangedAndLeavesTheInputAlone)
{
    TempDir dir;
    // An empty "fmt " chunk first and a last chunk 20 bytes short.
    std::string file = CprFile(ChunkRecord("fmt ", 0, "") + Block(0, "cb00") + Block(1, "cb01"));
    // Cutting 20 bytes shortens cb01's data while its header still says kBlock. The RIFF size
    // keeps CprFile's 32796 (4 form bytes + 8 for the empty "fmt " + 2*16392). After the fix it is
    // 32788, with the "fmt " header gone.
    file.resize(file.size() - 20);
    WriteFile(dir.Path("in.cpr"), file);

    const CliRun run = RunCli({"fix", dir.Path("in.cpr"), dir.Path("out.cpr")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The lines come in file order: the RIFF header's size first, then the chunks as they are met.
    EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                  "set the RIFF size to 32788 (was 32796)",
                                  "dropped the empty \"fmt \" chunk",
                                  "completed cb01 to 16384 bytes with zeros",
                              }));
    // Fix writes only to the output path. The input's bytes stay exactly as written, short chunk
    // included.
    EXPECT_TRUE(ReadFile(dir.Path("in.cpr")) == file);
    // cb01 holds the 16364 bank-1 bytes the cut left, followed by 20 zeros up to kBlock.
    EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) ==
                CprFile(Block(0, "cb00") +
                        ChunkRecord("cb01", kBlock,
                                    PaddedTo(Pattern(2 * kBlock - 20).substr(kBlock), kBlock))));
    // Info exits 0 on the output, so the file fix writes reads without warnings.
    EXPECT_EQ(RunCli({"info", dir.Path("out.cpr")}).status, 0);
}

// Each kind of change, told in the order of the file; past 200 changes, how
// many more.
TEST(CliFix, TellsEachChange)
{
    // 250 empty chunks push the RIFF size to 18396 (4 + 250*8 + 16392). Only the first 200 drops
    // are told; the remaining 50 are summed up in one closing line.
    std::string emptyChunks;
    for (int i = 0; i < 250; ++i)
        emptyChunks += ChunkRecord("fmt ", 0, "");
    std::vector<std::string> dropped(200, "dropped the empty \"fmt \" chunk");
    dropped.insert(dropped.begin(), "set the RIFF size to 16396 (was 18396)");
    dropped.push_back("and 50 more changes");
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> options;
        std::vector<std::string> lines;
    } cases[] = {
        {"a chunk longer than a bank",
         CprFile(ChunkRecord("cb00", kBlock + 10, Pattern(kBlock + 10))),
         {},
         {"set the RIFF size to 16396 (was 16406)", "cut cb00 to 16384 bytes, dropping 10 bytes"}},
        {"the RIFF id and size",
         "RIFX" + Le32(5) + "AMS!" + Block(0, "cb00"),
         {},
         {"set the RIFF id to \"RIFF\" (was \"RIFX\")", "set the RIFF size to 16396 (was 5)"}},
        {"chunks by-id leaves out",
         CprFile(Block(0, "cb00") + Block(1, "cb00") + ChunkRecord("xy12", 100, Pattern(100))),
         {"--by-id"},
         {"set the RIFF size to 16396 (was 32896)",
          "dropped chunk 0 at offset 12 (\"cb00\") and its 16384 bytes: a later \"cb00\" "
          "replaces it",
          "dropped chunk 2 at offset 32796 (\"xy12\") and its 100 bytes: its id names no bank"}},
        {"a chunk cut at the end of its header",
         CprFile(Block(0, "cb00") + ChunkRecord("cb01", 100, "")),
         {},
         {"set the RIFF size to 16396 (was 16404)", "dropped the empty \"cb01\" chunk"}},
        {"more changes than are told", CprFile(emptyChunks + Block(0, "cb00")), {}, dropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.Path("in.cpr"), c.file);
        // Options go between the command name and the two paths.
        std::vector<std::string> args = {"fix"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("in.cpr"));
        args.push_back(dir.Path("out.cpr"));
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.err), c.lines);
        // Every case's output must read cleanly, whatever was changed.
        EXPECT_EQ(RunCli({"info", dir.Path("out.cpr")}).status, 0);
    }
}

TEST(CliFix, AsksWhichReadingToKeepWhereIdsAndOrderDisagree)
{
    TempDir dir;
    const std::string cb01 = Block(0, "cb01");
    const std::string cb00 = Block(1, "cb00");
    // cb01 comes first in the file and cb00 (holding bank 1's bytes) second. The order and the ids
    // then name different chunks as bank 0: offsets 12 and 16404 (12 + 16392).
    WriteFile(dir.Path("in.cpr"), CprFile(cb01 + cb00));
    // A file already at the output path shows that a refusal leaves it untouched.
    WriteFile(dir.Path("out.cpr"), "keep me");

    const CliRun refused = RunCli({"fix", dir.Path("in.cpr"), dir.Path("out.cpr")});
    // Exit 9 is the refusal. It names both readings and the two options on a single line.
    EXPECT_EQ(refused.status, 9);
    ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("--by-id or --by-order"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("bank 0 is chunk 0 at offset 12 (\"cb01\") in file order but "
                               "chunk 1 at offset 16404 (\"cb00\") by id"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")), "keep me");

    // Swaps the 4-byte id and keeps the chunk's size field and data. By order, the chunks stay in
    // place and are renumbered; by id, they are reordered under their own names.
    const auto renamed = [](const std::string& chunk, const char* id) {
        return std::string(id) + chunk.substr(4);
    };
    const struct {
        const char* option;
        std::string expected;
    } choices[] = {
        {"--by-order", CprFile(renamed(cb01, "cb00") + renamed(cb00, "cb01"))},
        {"--by-id", CprFile(cb00 + cb01)},
    };
    for (const auto& choice : choices) {
        const CliRun run = RunCli({"fix", choice.option, dir.Path("in.cpr"), dir.Path("out.cpr")});
        EXPECT_EQ(run.status, 0) << choice.option << ": " << run.err;
        EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) == choice.expected) << choice.option;
    }
    // The two choices exclude each other, so giving both is a command-line error and exits 2.
    EXPECT_EQ(
        RunCli({"fix", "--by-id", "--by-order", dir.Path("in.cpr"), dir.Path("out.cpr")}).status,
        2);
}

TEST(CliFix, SharesTheConversionsOutcomes)
{
    TempDir dir;
    WriteFile(dir.Path("in.cpr"), CprFile(Block(0, "cb00")));
    const struct {
        const char* name;
        std::string input, output;
        int status;
    } cases[] = {
        {"missing input", dir.Path("missing.cpr"), dir.Path("out.cpr"), 3},
        {"output in a missing folder", dir.Path("in.cpr"), dir.Path("no/out.cpr"), 4},
        {"output is the input", dir.Path("in.cpr"), dir.Path("in.cpr"), 5},
        {"no data at all", dir.Path("empty.cpr"), dir.Path("out.cpr"), 9},
        {"a BIN of 33 banks, one more than a standard CPR holds", dir.Path("big.bin"),
         dir.Path("out.cpr"), 9},
    };
    // The files are written after the table, because the table needs only their paths.
    WriteFile(dir.Path("empty.cpr"), CprFile(""));
    // 33 banks is one more than a standard CPR holds, so fix refuses this BIN with exit 9 instead
    // of writing an out-of-range CPR.
    WriteFile(dir.Path("big.bin"), Pattern(33 * kBlock));
    for (const auto& c : cases) {
        const CliRun run = RunCli({"fix", c.input, c.output});
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        // Each failure is told on exactly one stderr line.
        EXPECT_EQ(Lines(run.err).size(), 1u) << c.name << ": " << run.err;
    }
    // Even when the output names the input (exit 5), the input's bytes are unchanged.
    EXPECT_TRUE(ReadFile(dir.Path("in.cpr")) == CprFile(Block(0, "cb00")));
}

} // namespace

// A cartridge as rasm writes it with symbols: its banks, then "REMU" of an
// odd length with no pad byte, counted in the RIFF size.
TEST(CliSymbols, InfoNamesTheChunkFixDropsItExtractWritesItsRecords)
{
    TempDir dir;
    const std::string image = Pattern(2 * kBlock);
    // The last record has no ';', as the chunk's end ends it.
    const std::string records = "label start 0 0;romlabel data 16384 1;brk 10 0;comz 20 0 a note;"
                                "label end 999 0";
    // The REMU chunk starts at 32796 (12 + 2*16392). Its 79 bytes of records leave no pad byte
    // before the file ends.
    const std::string body = ChunkRecord(BlockId(0), kBlock, image.substr(0, kBlock)) +
                             ChunkRecord(BlockId(1), kBlock, image.substr(kBlock)) +
                             ChunkRecord("REMU", records.size(), records);
    ASSERT_EQ(records.size() % 2, 1u); // odd, as rasm leaves it
    WriteFile(dir.Path("game.cpr"), CprFile(body));

    const CliRun info = RunCli({"info", dir.Path("game.cpr")});
    // Exit 1 comes from the warning about the symbol chunk; the banks themselves read.
    EXPECT_EQ(info.status, 1);
    const std::string warning = "\nwarning: rasm's symbol chunk \"REMU\": 3 labels, 1 breakpoint, "
                                "1 comment in chunk 2 at offset 32796 (\"REMU\"); readers: ";
    const std::size_t at = info.out.find(warning);
    ASSERT_NE(at, std::string::npos) << info.out;
    // 1984 refuses its odd length with no pad byte: the symbols' doing too.
    const std::string readers = info.out.substr(at, info.out.find('\n', at + 1) - at);
    EXPECT_NE(readers.find("1984"), std::string::npos) << readers;
    // The symbol chunk gets its own warning, not the generic foreign-chunk or odd-length tags.
    EXPECT_EQ(info.out.find("[foreign-chunk]"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("[odd-length]"), std::string::npos) << info.out;

    const CliRun fix = RunCli({"fix", dir.Path("game.cpr"), dir.Path("fixed.cpr")});
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(ReadFile(dir.Path("fixed.cpr")), CprOfImage(image));
    EXPECT_NE(fix.err.find("dropped rasm's symbol chunk, chunk 2 at offset 32796 (\"REMU\") and "
                           "its 79 bytes: a canonical file holds banks only"),
              std::string::npos)
        << fix.err;

    // Kept: after the banks, with the pad byte rasm leaves out, counted in
    // the RIFF size; the readers that then load it otherwise are named.
    const CliRun kept =
        RunCli({"fix", "--keep-symbols", dir.Path("game.cpr"), dir.Path("kept.cpr")});
    EXPECT_EQ(kept.status, 0) << kept.err;
    // The kept chunk gains the pad byte. The RIFF size becomes 32876 (32796 + 8 + 79 + 1 - 8),
    // written little-endian into bytes 4 to 7.
    std::string keptCpr = CprOfImage(image) + ChunkRecord("REMU", records.size(), records) + '\0';
    const std::uint32_t riffSize = static_cast<std::uint32_t>(keptCpr.size() - 8);
    for (int i = 0; i < 4; ++i)
        keptCpr[4 + i] = static_cast<char>(riffSize >> (8 * i));
    EXPECT_EQ(ReadFile(dir.Path("kept.cpr")), keptCpr);
    EXPECT_NE(kept.err.find("with the symbols kept, mame, "), std::string::npos) << kept.err;

    const CliRun extract = RunCli(
        {"extract", "--symbols", dir.Path("symbols.txt"), dir.Path("game.cpr"), dir.Path("banks")});
    EXPECT_EQ(extract.status, 0) << extract.err;
    // Each ';' ends a record and becomes a newline. The last record, ended by the chunk's end,
    // gets one too.
    EXPECT_EQ(ReadFile(dir.Path("symbols.txt")),
              "label start 0 0\nromlabel data 16384 1\nbrk 10 0\n"
              "comz 20 0 a note\nlabel end 999 0\n");

    // Another chunk that fix drops is not kept with the symbols.
    WriteFile(dir.Path("fmt.cpr"), CprFile(body + ChunkRecord("fmt ", 4, "abcd")));
    // The "fmt " chunk sits at 32883 = 32796 + 8 + 79, since the input has no pad byte after REMU.
    const CliRun fmt =
        RunCli({"fix", "--by-id", "--keep-symbols", dir.Path("fmt.cpr"), dir.Path("fmt-kept.cpr")});
    EXPECT_EQ(fmt.status, 0) << fmt.err;
    // Only REMU survives beside the banks, so the output equals the one kept without "fmt ".
    EXPECT_EQ(ReadFile(dir.Path("fmt-kept.cpr")), keptCpr);
    EXPECT_NE(
        fmt.err.find(
            "dropped chunk 3 at offset 32883 (\"fmt \") and its 4 bytes: its id names no bank"),
        std::string::npos)
        << fmt.err;
}
