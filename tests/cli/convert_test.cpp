// bin2cpr and cpr2bin through the real program: every outcome's exit status
// and message, a round trip and the 128 KiB option in both directions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#ifdef __linux__
#include <sys/stat.h>
#endif
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

const char* const kCommands[] = {"bin2cpr", "cpr2bin"};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A failure says one line on stderr, naming the file, and nothing on stdout.
void ExpectOneLineFailure(const CliRun& run, int status, const std::vector<std::string>& fragments)
{
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("banksmith-cli: ", 0), 0u) << run.err;
    for (const std::string& fragment : fragments)
        EXPECT_NE(run.err.find(fragment), std::string::npos)
            << "'" << fragment << "' not in: " << run.err;
}

struct OutcomeCase {
    const char* name;
    const char* input; // names in the test's folder
    const char* output;
    int status;
    std::vector<std::string> fragments; // {in} and {out} stand for the full paths
};

// The folder holds "in" (a small CPR, which both commands read), "keep"
// (a file that must survive) and "folder" (a folder).
const OutcomeCase kOutcomes[] = {
    {"missing input", "missing", "keep", 3, {"'{in}'", "No such file or directory"}},
    {"output folder missing",
     "in",
     "no-such-folder/out",
     4,
     {"'{out}'", "No such file or directory"}},
    {"output is a folder", "in", "folder", 4, {"'{out}'"}},
    {"output is the input", "in", "in", 5, {"'{in}'", "is the input file"}},
#ifdef _WIN32
    {"input is a folder", "folder", "keep", 3, {"'{in}'", "Permission denied"}},
#else
    {"input is a folder", "folder", "keep", 6, {"'{in}'", "Is a directory"}},
#endif
};

TEST(CliConvert, EachOutcomeHasItsStatusAndMessage)
{
    TempDir dir;
    const std::string sample = CprOfImage(Pattern(100));
    WriteFile(dir.Path("in"), sample);
    std::filesystem::create_directory(dir.Path("folder"));
    for (const char* command : kCommands) {
        for (const OutcomeCase& c : kOutcomes) {
            SCOPED_TRACE(std::string(command) + ": " + c.name);
            WriteFile(dir.Path("keep"), "keep me");
            const std::string in = dir.Path(c.input);
            const std::string out = dir.Path(c.output);
            std::vector<std::string> fragments;
            for (const std::string& f : c.fragments)
                fragments.push_back(Replaced(Replaced(f, "{in}", in), "{out}", out));

            ExpectOneLineFailure(RunCli({command, in, out}), c.status, fragments);
            EXPECT_EQ(ReadFile(dir.Path("keep")), "keep me");
            EXPECT_EQ(ReadFile(dir.Path("in")), sample);
            EXPECT_FALSE(Exists(dir.Path("no-such-folder")));
        }
    }
}

// A device that is always full: /dev/full, through a link in the build tree
// (under Wine a Windows program sees the link as an ordinary file).
TEST(CliConvert, FailedWriteHasItsStatus)
{
    const std::string full = BANKSMITH_FULL_DEVICE;
    if (full.empty())
        GTEST_SKIP() << "no device that is always full here";
    TempDir dir;
    WriteFile(dir.Path("in"), CprOfImage(Pattern(100)));
    // The largest BIN a CPR holds is converted, not refused: it fails at its
    // first write. A sparse file, of which the program reads only what that
    // write takes.
    {
        std::ofstream create(dir.Path("largest.bin"), std::ios::binary);
    }
    std::filesystem::resize_file(dir.Path("largest.bin"), banksmith::CPR_MAX_IMAGE_BYTES);
    const struct {
        const char* command;
        const char* input;
    } cases[] = {{"bin2cpr", "in"}, {"cpr2bin", "in"}, {"bin2cpr", "largest.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.input);
        ExpectOneLineFailure(
            RunCli({c.command, dir.Path(c.input), full}), 7,
            {"'" + full + "'", "; it holds only what was written before the failure"});
    }
}

TEST(CliConvert, InputBeyondTheRiffSizeIsRefusedUnlessLimited)
{
    TempDir dir;
    const std::string huge = dir.Path("huge.bin");
    {
        std::ofstream create(huge, std::ios::binary);
    }
    std::error_code error;
    std::filesystem::resize_file(huge, banksmith::CPR_MAX_IMAGE_BYTES + 1, error);
    if (error)
        GTEST_SKIP() << "cannot make a file of over 4 GiB here: " << error.message();

    ExpectOneLineFailure(
        RunCli({"bin2cpr", huge, dir.Path("out.cpr")}), 8,
        {"'" + huge + "'",
         "a CPR image holds at most " + std::to_string(banksmith::CPR_MAX_IMAGE_BYTES) + " bytes"});
    EXPECT_FALSE(Exists(dir.Path("out.cpr")));

    // Under the option only the first 128 KiB count, and those are zero bytes.
    const CliRun limited = RunCli({"bin2cpr", "--limit-128k", huge, dir.Path("out.cpr")});
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")), CprOfImage(std::string(8 * kBlock, '\0')));
}

TEST(CliConvert, RoundTripGivesTheImageBackCompletedToWholeBlocks)
{
    TempDir dir;
    const std::string image = Pattern(20000);
    WriteFile(dir.Path("in.bin"), image);

    const CliRun toCpr = RunCli({"bin2cpr", dir.Path("in.bin"), dir.Path("out.cpr")});
    EXPECT_EQ(toCpr.status, 0) << toCpr.err;
    EXPECT_EQ(toCpr.out + toCpr.err, "");
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")), CprOfImage(image));

    const CliRun toBin = RunCli({"cpr2bin", dir.Path("out.cpr"), dir.Path("back.bin")});
    EXPECT_EQ(toBin.status, 0) << toBin.err;
    EXPECT_EQ(toBin.out + toBin.err, "");
    EXPECT_EQ(ReadFile(dir.Path("back.bin")), PaddedTo(image, 2 * kBlock));
}

struct LimitCase {
    const char* name;
    std::vector<std::string> options;
    const char* command;
    std::string input;
    std::string expected;
};

// The data of the first `count` of CprOfChunksOf(20, 10000), whose total is
// 130000 after thirteen of them.
std::string DataOfChunks(std::size_t count)
{
    return Pattern(200000).substr(0, count * 10000);
}

const LimitCase kLimitCases[] = {
    {"short BIN is completed to 8 chunks",
     {"--limit-128k"},
     "bin2cpr",
     Pattern(20000),
     CprOfImage(PaddedTo(Pattern(20000), 8 * kBlock))},
    {"long BIN is cut to 8 chunks",
     {"--limit-128k"},
     "bin2cpr",
     Pattern(200000),
     CprOfImage(Pattern(200000).substr(0, 8 * kBlock))},
    {"long BIN without the option", {}, "bin2cpr", Pattern(200000), CprOfImage(Pattern(200000))},
    {"13 blocks are cut to 8",
     {"--limit-128k"},
     "cpr2bin",
     CprOfImage(Pattern(13 * kBlock)),
     Pattern(13 * kBlock).substr(0, 8 * kBlock)},
    {"3 blocks stay 3",
     {"--limit-128k"},
     "cpr2bin",
     CprOfImage(Pattern(3 * kBlock)),
     Pattern(3 * kBlock)},
    {"the chunk that reaches 128 KiB is copied whole",
     {"--limit-128k"},
     "cpr2bin",
     CprOfChunksOf(20, 10000),
     DataOfChunks(14)},
    {"all chunks without the option", {}, "cpr2bin", CprOfChunksOf(20, 10000), DataOfChunks(20)},
    // Past the program's 256 KiB stream buffers whole blocks go straight
    // between the file and the conversion; the short last block does not.
    {"a BIN past the stream buffer", {}, "bin2cpr", Pattern(600001), CprOfImage(Pattern(600001))},
    {"a CPR past the stream buffer",
     {},
     "cpr2bin",
     CprOfImage(Pattern(600001)),
     PaddedTo(Pattern(600001), 37 * kBlock)},
};

TEST(CliConvert, LimitTo128kInBothDirections)
{
    TempDir dir;
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.Path("in"), c.input);
        std::vector<std::string> args{c.command};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("in"));
        args.push_back(dir.Path("out"));
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string written = ReadFile(dir.Path("out"));
        EXPECT_EQ(written.size(), c.expected.size());
        EXPECT_TRUE(written == c.expected);
    }
}

// The data of the records in `cpr` as cpr2bin gives it: in file order, up
// to where the file ends and, under the option, up to the record that
// reaches 128 KiB.
std::string DataOfRecords(const std::string& cpr, bool limitTo128k)
{
    std::string data;
    std::uint64_t total = 0;
    for (std::size_t at = 12; at + 8 <= cpr.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(cpr[at + i]); };
        const std::uint32_t length =
            byte(4) | byte(5) << 8 | byte(6) << 16 | static_cast<std::uint32_t>(byte(7)) << 24;
        at += 8;
        data += cpr.substr(at, length);
        at += length;
        total += length;
        if (limitTo128k && total >= 8 * kBlock)
            break;
    }
    return data;
}

// Records of the declared lengths, holding a pattern's bytes in turn.
std::string CprOfRecords(const std::vector<std::uint32_t>& lengths)
{
    std::size_t size = 0;
    for (const std::uint32_t length : lengths)
        size += length;
    const std::string data = Pattern(size);
    std::string body;
    std::size_t at = 0;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        body += ChunkRecord(BlockId(k % 100), lengths[k], data.substr(at, lengths[k]));
        at += lengths[k];
    }
    return CprFile(body);
}

std::vector<std::uint32_t> Blocks(std::size_t count)
{
    return std::vector<std::uint32_t>(count, kBlock);
}

// Declared lengths, the parts' one after another.
std::vector<std::uint32_t> Layout(std::initializer_list<std::vector<std::uint32_t>> parts)
{
    std::vector<std::uint32_t> lengths;
    for (const auto& part : parts)
        lengths.insert(lengths.end(), part.begin(), part.end());
    return lengths;
}

// Records of whole blocks are read many at a time, past the program's
// 256 KiB stream buffer, and what follows a record of another length is
// read again; none of it may show in the output.
TEST(CliConvert, CprToBinGivesEachRecordsDataWhateverTheLayout)
{
    const std::size_t record = kBlock + 8;
    const struct {
        const char* name;
        std::vector<std::uint32_t> lengths;
        std::size_t fileLength; // 0: the whole file
    } cases[] = {
        {"blocks only", Blocks(40), 0},
        {"a short record among blocks", Layout({Blocks(20), {1000}, Blocks(30)}), 0},
        {"a record of a byte more", Layout({Blocks(18), {kBlock + 1}, Blocks(20)}), 0},
        {"an empty record among blocks", Layout({Blocks(3), {0}, Blocks(40)}), 0},
        {"short records before blocks", Layout({{10000, 10000}, Blocks(30)}), 0},
        {"the file ends in a block", Blocks(40), 12 + 30 * record + 8 + 5000},
        {"the file ends in a record header", Blocks(40), 12 + 30 * record + 3},
        {"the file ends after a record", Blocks(40), 12 + 30 * record},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cpr = CprOfRecords(c.lengths);
        if (c.fileLength != 0)
            cpr.resize(c.fileLength);
        WriteFile(dir.Path("in.cpr"), cpr);
        for (const bool limit : {false, true}) {
            SCOPED_TRACE(limit ? "with the option" : "without the option");
            std::vector<std::string> args{"cpr2bin", dir.Path("in.cpr"), dir.Path("out.bin")};
            if (limit)
                args.insert(args.begin() + 1, "--limit-128k");
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadFile(dir.Path("out.bin")) == DataOfRecords(cpr, limit));
        }
    }
}

// A conversion sets the disk space it expects to write aside before it
// writes; CPR to BIN expects the data of a CPR laid out as the writer lays
// it out, which a file of empty chunks, all headers, is not.
TEST(CliConvert, SpaceSetAsideAndNotWrittenIsGivenBack)
{
#ifdef __linux__
    TempDir dir;
    WriteFile(dir.Path("in.cpr"), CprOfChunksOf(65536, 0));
    const CliRun run = RunCli({"cpr2bin", dir.Path("in.cpr"), dir.Path("out.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat facts {};
    ASSERT_EQ(stat(dir.Path("out.bin").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_size, 0);
    EXPECT_EQ(facts.st_blocks, 0);
#else
    GTEST_SKIP() << "space is set aside on Linux only";
#endif
}

} // namespace
