/*
 * Tests the BIN-to-CPR conversion against exact byte layouts: a 12-byte RIFF header, then one
 * 16392-byte record per 16384-byte block, each record an id and a little-endian length followed by
 * the block, with zero bytes filling the last block. Golden strings pin the header bytes. A
 * parameterised suite checks every field for a range of sizes, with and without the 128K option.
 * Further tests cover ids from chunk 100 on, the replacement of a longer existing output, and a
 * round trip through ConvertCprToBin.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cartridge_image.h"
#include "core/chunk_ids.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

// The CPR file for a three-byte image, written out from the layout's tables:
// "RIFF", size 16396 (0x400C), "AMS!", chunk "cb00" of length 16384 (0x4000).
TEST(BinToCpr, GoldenFileForAShortImage)
{
    TempDir dir;
    WriteFile(dir.Path("in.bin"), "\x01\x02\x03");
    ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("out.cpr"), false),
              ConversionResult::Done);

    // The explicit count of 20 is needed because the literal holds NUL bytes; without it the
    // string would end at the first "\x00", after only 6 bytes.
    const std::string header("RIFF\x0C\x40\x00\x00"
                             "AMS!"
                             "cb00\x00\x40\x00\x00",
                             20);
    // The 3 image bytes leave 16381 zero bytes in the block, so the file is 20 + 16384 = 16404
    // bytes.
    const std::string expected = header + "\x01\x02\x03" + std::string(16381, '\0');
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")), expected);
}

TEST(BinToCpr, GoldenHeaderForTwoChunks)
{
    TempDir dir;
    // 20000 bytes need two blocks (16384 + 3616), so the file is 12 + 2 * 16392 = 32796 bytes, and
    // its RIFF size is 32788, which is 0x8014.
    WriteFile(dir.Path("in.bin"), Pattern(20000));
    ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("out.cpr"), false),
              ConversionResult::Done);

    const std::string cpr = ReadFile(dir.Path("out.cpr"));
    ASSERT_EQ(cpr.size(), 32796u);
    EXPECT_EQ(cpr.substr(0, 20), std::string("RIFF\x14\x80\x00\x00"
                                             "AMS!"
                                             "cb00\x00\x40\x00\x00",
                                             20));
    // The second record starts after the 12-byte header and the first record's 8-byte id and
    // length plus 16384 data bytes.
    EXPECT_EQ(cpr.substr(12 + 16392, 8), std::string("cb01\x00\x40\x00\x00", 8));
}

// inputLength bytes of Pattern, whether the 128K option is on, and the number of chunks the output
// must hold.
struct SizeCase {
    std::size_t inputLength;
    bool limit;
    int chunks;
};

// Checks every field of a written CPR against the layout: header, ids,
// lengths, and data equal to the image's bytes followed by zero bytes.
void ExpectCprOf(const std::string& cpr, const std::string& image, int chunks)
{
    // With 2 chunks, for example, the file must be 12 + 32784 = 32796 bytes.
    ASSERT_EQ(cpr.size(), 12u + 16392u * chunks);
    EXPECT_EQ(cpr.substr(0, 4), "RIFF");
    // The RIFF size counts the 4-byte form type plus every record, which is the file length less
    // 8.
    EXPECT_EQ(cpr.substr(4, 4), Le32(4 + 16392u * chunks));
    EXPECT_EQ(cpr.substr(8, 4), "AMS!");
    std::string data;
    for (int k = 0; k < chunks; ++k) {
        const std::size_t at = 12 + 16392u * k;
        // The id is "cb" and two decimal digits, so k = 7 gives "cb07"; every case in the suite
        // stays below 100 chunks.
        const std::string id = {'c', 'b', static_cast<char>('0' + k / 10),
                                static_cast<char>('0' + k % 10)};
        EXPECT_EQ(cpr.substr(at, 4), id) << "chunk " << k;
        EXPECT_EQ(cpr.substr(at + 4, 4), Le32(16384)) << "chunk " << k;
        data += cpr.substr(at + 8, 16384);
    }
    // With the option, a 200000-byte image keeps only its first 131072 bytes; a 20000-byte image
    // is matched whole, and the remaining 111072 data bytes must be zero.
    const std::string kept = image.substr(0, data.size());
    EXPECT_EQ(data.substr(0, kept.size()), kept);
    EXPECT_EQ(data.substr(kept.size()), std::string(data.size() - kept.size(), '\0'));
}

// This gives gtest a readable name for each case in failure messages, for example "20000 bytes
// limited to 128K".
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.inputLength << " bytes" << (c.limit ? " limited to 128K" : "");
}

class BinToCprSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BinToCprSizes, ChunksCarryTheImageThenZeroBytes)
{
    const SizeCase c = GetParam();
    TempDir dir;
    const std::string image = Pattern(c.inputLength);
    WriteFile(dir.Path("in.bin"), image);
    ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("out.cpr"), c.limit),
              ConversionResult::Done);
    ExpectCprOf(ReadFile(dir.Path("out.cpr")), image, c.chunks);
}

// Without the option the count is the length in blocks rounded up, and never below one: 0 gives 1,
// 16385 gives 2, and 200000 gives 13, since 12 blocks hold only 196608 bytes.
INSTANTIATE_TEST_SUITE_P(WorkedSizes, BinToCprSizes,
                         ::testing::Values(SizeCase{0, false, 1}, SizeCase{1, false, 1},
                                           SizeCase{16384, false, 1}, SizeCase{16385, false, 2},
                                           SizeCase{20000, false, 2}, SizeCase{131072, false, 8},
                                           SizeCase{200000, false, 13}, SizeCase{524288, false, 32},
                                           // The 128K option always writes eight chunks.
                                           SizeCase{0, true, 8}, SizeCase{20000, true, 8},
                                           SizeCase{49152, true, 8}, SizeCase{131072, true, 8},
                                           SizeCase{200000, true, 8}));

TEST(BinToCpr, IdsAreCutToFourCharactersFromChunk100On)
{
    TempDir dir;
    // 101 whole blocks plus 5 bytes need 102 chunks, indexed 0 to 101.
    const std::string image = Pattern(101 * 16384 + 5);
    WriteFile(dir.Path("in.bin"), image);
    ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("out.cpr"), false),
              ConversionResult::Done);

    const std::string cpr = ReadFile(dir.Path("out.cpr"));
    ASSERT_EQ(cpr.size(), 12u + 16392u * 102);
    const auto idAt = [&cpr](int k) { return cpr.substr(12 + 16392u * k, 4); };
    EXPECT_EQ(idAt(99), "cb99");
    // Index 100 forms "cb100", which is cut to its first four characters, so chunks 100 and 101
    // both read "cb10".
    EXPECT_EQ(idAt(100), "cb10");
    EXPECT_EQ(idAt(101), "cb10");
    // Chunk 100 carries its own block even though chunk 10 bears the same id.
    EXPECT_EQ(cpr.substr(12 + 16392u * 100 + 8, 16384), image.substr(100 * 16384, 16384));
}

TEST(CprChunkId, FormsTheWholeTextBeforeCuttingIt)
{
    // 262015 forms "cb262015", which is cut to "cb26"; it is the last index when 262016 chunks are
    // written.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "cb00"},   {7, "cb07"},   {42, "cb42"},   {100, "cb10"},
        {109, "cb10"}, {250, "cb25"}, {1000, "cb10"}, {262015, "cb26"},
    };
    for (const auto& [index, id] : cases)
        EXPECT_EQ(CprChunkId(index), id) << index;
}

TEST(BinToCpr, ReplacesALongerExistingOutputWhole)
{
    TempDir dir;
    WriteFile(dir.Path("in.bin"), "abc");
    WriteFile(dir.Path("out.cpr"), Pattern(100000));
    ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("out.cpr"), false),
              ConversionResult::Done);
    // 16404 is one record plus the header; the test expects none of the old 100000 bytes to remain
    // past that end.
    EXPECT_EQ(ReadFile(dir.Path("out.cpr")).size(), 16404u);
}

TEST(RoundTrip, BinThroughCprComesBackZeroFilledToWholeBlocks)
{
    TempDir dir;
    // One TempDir serves every length; each pass rewrites in.bin, mid.cpr and back.bin.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{50001}}) {
        const std::string image = Pattern(length);
        WriteFile(dir.Path("in.bin"), image);
        ASSERT_EQ(ConvertBinToCpr(dir.Path("in.bin"), dir.Path("mid.cpr"), false),
                  ConversionResult::Done);
        ASSERT_EQ(ConvertCprToBin(dir.Path("mid.cpr"), dir.Path("back.bin"), false),
                  ConversionResult::Done);
        // The length is rounded up to whole blocks, and an empty image still gives one block: 0
        // gives 16384, and 50001 gives 65536.
        const std::size_t padded = length == 0 ? 16384 : (length + 16383) / 16384 * 16384;
        EXPECT_EQ(ReadFile(dir.Path("back.bin")), image + std::string(padded - length, '\0'))
            << length;
    }
}

} // namespace
