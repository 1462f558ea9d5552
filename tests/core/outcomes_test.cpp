// Every outcome other than Done, each with a real file that fails that way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "core/source_sink.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

using Conversion = ConversionResult (*)(const std::string&, const std::string&, bool);

struct Direction {
    const char* name;
    Conversion convert;
};

const Direction kDirections[] = {{"BinToCpr", ConvertBinToCpr}, {"CprToBin", ConvertCprToBin}};

// A small valid CPR, which both directions accept as input.
std::string SampleInput()
{
    return "RIFF" + Le32(16396) + "AMS!" + "cb00" + Le32(16384) + Pattern(16384);
}

TEST(Outcomes, MissingInputLeavesTheOutputAlone)
{
    TempDir dir;
    for (const Direction& d : kDirections) {
        WriteFile(dir.Path("out"), "keep me");
        EXPECT_EQ(d.convert(dir.Path("missing"), dir.Path("out"), false),
                  ConversionResult::InputOpenFailed)
            << d.name;
        EXPECT_EQ(ReadFile(dir.Path("out")), "keep me") << d.name;
    }
}

TEST(Outcomes, OutputThatCannotBeOpenedCreatesNothing)
{
    TempDir dir;
    WriteFile(dir.Path("in"), SampleInput());
    for (const Direction& d : kDirections) {
        for (bool limit : {false, true}) {
            EXPECT_EQ(d.convert(dir.Path("in"), dir.Path("no-such-folder/out"), limit),
                      ConversionResult::OutputOpenFailed)
                << d.name;
        }
        // A folder in place of the output file cannot be opened for writing either.
        std::filesystem::create_directory(dir.Path("folder"));
        EXPECT_EQ(d.convert(dir.Path("in"), dir.Path("folder"), false),
                  ConversionResult::OutputOpenFailed)
            << d.name;
    }
    EXPECT_FALSE(Exists(dir.Path("no-such-folder")));
    EXPECT_EQ(ReadFile(dir.Path("in")), SampleInput());
}

// Ways of naming the input file again as the output; each returns the name
// to use, or "" where this system cannot make it.
struct Alias {
    const char* name;
    std::function<std::string(const TempDir&)> make;
};

std::string MakeLink(const TempDir& dir, bool hard)
{
    std::error_code error;
    if (hard)
        std::filesystem::create_hard_link(dir.Path("in"), dir.Path("alias"), error);
    else
        std::filesystem::create_symlink(dir.Path("in"), dir.Path("alias"), error);
    return error ? std::string() : dir.Path("alias");
}

const Alias kAliases[] = {
    {"SamePath", [](const TempDir& dir) { return dir.Path("in"); }},
    {"OtherSpelling",
     [](const TempDir& dir) {
         std::filesystem::create_directory(dir.Path("sub"));
         return dir.Path("sub/../in");
     }},
    {"HardLink", [](const TempDir& dir) { return MakeLink(dir, true); }},
    {"SymbolicLink", [](const TempDir& dir) { return MakeLink(dir, false); }},
};

class SameFile : public testing::TestWithParam<Alias> {};

TEST_P(SameFile, IsRefusedAndTheInputKept)
{
    const Alias& alias = GetParam();
    for (const Direction& d : kDirections) {
        TempDir dir;
        WriteFile(dir.Path("in"), SampleInput());
        const std::string output = alias.make(dir);
#ifdef _WIN32
        // Links need a privilege or a file system that Windows may not give.
        if (output.empty())
            GTEST_SKIP() << alias.name << " cannot be made here";
#endif
        ASSERT_FALSE(output.empty()) << alias.name << " cannot be made";
        for (bool limit : {false, true}) {
            EXPECT_EQ(d.convert(dir.Path("in"), output, limit), ConversionResult::SameFile)
                << alias.name << ' ' << d.name;
            EXPECT_EQ(ReadFile(dir.Path("in")), SampleInput()) << alias.name << ' ' << d.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SameFile, testing::ValuesIn(kAliases),
                         [](const testing::TestParamInfo<Alias>& info) {
                             return std::string(info.param.name);
                         });

TEST(Outcomes, DifferentFilesWithEqualContentsAreNotTheSameFile)
{
    TempDir dir;
    WriteFile(dir.Path("in"), SampleInput());
    WriteFile(dir.Path("copy"), SampleInput());
    for (const Direction& d : kDirections)
        EXPECT_EQ(d.convert(dir.Path("in"), dir.Path("copy"), false), ConversionResult::Done)
            << d.name;
}

// Writing more than a stream buffer holds makes the failure show during the
// conversion, not only when the output is closed.
TEST(Outcomes, FullDiskIsReported)
{
    const std::string full = BANKSMITH_FULL_DEVICE;
    if (full.empty())
        GTEST_SKIP() << "no device that is always full here";
    TempDir dir;
    WriteFile(dir.Path("in"), SampleInput());
    for (const Direction& d : kDirections)
        EXPECT_EQ(d.convert(dir.Path("in"), full, false), ConversionResult::WriteFailed) << d.name;
    // Small outputs fail only at the final flush; that must not pass as Done either.
    WriteFile(dir.Path("small.cpr"), "RIFF" + Le32(0) + "AMS!" + "cb00" + Le32(3) + "abc");
    EXPECT_EQ(ConvertCprToBin(dir.Path("small.cpr"), full, false), ConversionResult::WriteFailed);
}

TEST(Outcomes, FolderAsInputEndsAtOnceWithoutTouchingTheOutput)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    const ConversionResult expected = FolderAsInputResult();
    for (const Direction& d : kDirections) {
        for (bool limit : {false, true}) {
            WriteFile(dir.Path("out"), "keep me");
            EXPECT_EQ(d.convert(dir.Path("folder"), dir.Path("out"), limit), expected) << d.name;
            EXPECT_EQ(ReadFile(dir.Path("out")), "keep me") << d.name;
        }
    }
}

// Sparse files stand in for images of gigabytes; they take no disk space.
void MakeSparseFile(const std::string& path, std::uintmax_t size)
{
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

TEST(Outcomes, BinLargerThanACprCanAddressIsRefused)
{
    TempDir dir;
    MakeSparseFile(dir.Path("huge.bin"), CPR_MAX_IMAGE_BYTES + 1);
    WriteFile(dir.Path("out.cpr"), "keep me");
    EXPECT_EQ(ConvertBinToCpr(dir.Path("huge.bin"), dir.Path("out.cpr"), false),
              ConversionResult::InputTooLarge);
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")), "keep me");

    // Under the 128K option the length plays no part.
    ASSERT_EQ(ConvertBinToCpr(dir.Path("huge.bin"), dir.Path("out.cpr"), true),
              ConversionResult::Done);
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")).size(), 131148u);
}

TEST(FileLength, MeasuresBeyondTwoGigabytesAndKeepsThePosition)
{
    TempDir dir;
    const std::int64_t size = 3LL * 1024 * 1024 * 1024 + 5;
    MakeSparseFile(dir.Path("big.bin"), static_cast<std::uintmax_t>(size));
    std::ifstream in(dir.Path("big.bin"), std::ios::binary);
    in.seekg(7);
    EXPECT_EQ(FileLength(in), size);
    EXPECT_EQ(static_cast<std::int64_t>(in.tellg()), 7);
}

TEST(CprChunkCount, CountsBlocksWithSixtyFourBits)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 1},
        {1, 1},
        {16384, 1},
        {16385, 2},
        {131072, 8},
        {(1LL << 31) + 1, 131073},
        {CPR_MAX_IMAGE_BYTES, 262016},
    };
    for (const auto& [length, chunks] : cases)
        EXPECT_EQ(CprChunkCount(length), chunks) << length;
}

// The RIFF size of the most chunks fits 32 bits, and one chunk more would not.
static_assert(4 + CPR_CHUNK_SIZE * CPR_MAX_CHUNKS == 0xFFFFFFFFLL - 1019);
static_assert(4 + CPR_CHUNK_SIZE * (CPR_MAX_CHUNKS + 1) > 0xFFFFFFFFLL);

#ifndef _WIN32
// Counts what is kept and keeps none of it, lending as much room as a file's
// buffer does.
class CountingSink : public OutputSink {
public:
    char* Lend(std::size_t size) override { return size <= room_.size() ? room_.data() : nullptr; }
    std::size_t MostLent() const override { return room_.size(); }
    bool Keep(std::size_t size) override
    {
        count_ += size;
        return true;
    }
    bool Flush() override { return true; }
    std::uint64_t Count() const { return count_; }

private:
    std::vector<char> room_ = std::vector<char>(256 * 1024);
    std::uint64_t count_ = 0;
};

// Past 2 GiB the length no longer fits a 32-bit count; the conversion must
// still take the whole input and write the whole CPR. (Only where the file
// can be sparse.)
TEST(BinToCpr, ConvertsAnImageBeyondTwoGigabytes)
{
    TempDir dir;
    const std::uint64_t size = (1ULL << 31) + 1;
    MakeSparseFile(dir.Path("big.bin"), size);
    std::ifstream in(dir.Path("big.bin"), std::ios::binary);
    InputSource source(in);
    CountingSink sink;
    ASSERT_EQ(ConvertBinToCpr(source, sink, false), ConversionResult::Done);
    const std::uint64_t blocks = (size + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
    EXPECT_EQ(sink.Count(), CPR_HEADER_SIZE + blocks * CPR_CHUNK_SIZE);
}
#endif

} // namespace
