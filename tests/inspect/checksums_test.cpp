// CRC-32 and SHA-1 against their published test vectors, and fed in pieces
// that cross the 64-byte block boundaries where SHA-1 code goes wrong.
#include <gtest/gtest.h>

#include <string>

#include "inspect/hashing/checksums.h"
#include "tests/core/test_files.h"

using namespace banksmith;

namespace {

struct Vector {
    std::string message;
    const char* crc32;
    const char* sha1;
    const char* md5;
};

// CRC-32: the "check" value of the CRC catalogues and zlib's; SHA-1: FIPS
// 180-2's examples and the NIST vectors; MD5: RFC 1321's where it gives the
// message, Python's hashlib elsewhere. An empty crc32 is not published.
const Vector kVectors[] = {
    {"", "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "d41d8cd98f00b204e9800998ecf8427e"},
    {"abc", "352441c2", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "900150983cd24fb0d6963f7d28e17f72"},
    {"123456789", "cbf43926", "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
     "25f9e794323b453885f5181f1b624d0b"},
    {"The quick brown fox jumps over the lazy dog", "414fa339",
     "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "9e107d9d372bb6826bd81d3542a419d6"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "", "a49b2446a02c645bf419f995b67091253a04a259", "03dd8807a93175fb062dfb55dc7d359c"},
    {std::string(1000000, 'a'), "", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "7707d6ae4e027c70eea2a935c2296f21"},
};

// Runs of 'a' on either side of the lengths where the padding and its length
// field no longer fit the last block; digests from Python's hashlib and zlib.
const Vector kPaddingEdges[] = {
    {std::string(55, 'a'), "aadfe34e", "c1c8bbdc22796e28c0e15163d20899b65621d65a",
     "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "79790d37", "c2db330f6083854c99d4b5bfb6e8f29f201be699",
     "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "6824c5de", "03f09f5b158a7a8cdad920bddc29b81c18a551f5",
     "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "89b46555", "0098ba824b5c16427bd7a1122a5a442a25ec644d",
     "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "f33faf5d", "11655326c708d70319be2610e8a57d9a5b959d3b",
     "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(119, 'a'), "4144ebae", "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56",
     "8a7bd0732ed6a28ce75f6dabc90e1613"},
    {std::string(120, 'a'), "d9987447", "f34c1488385346a55709ba056ddd08280dd4c6d6",
     "5f61c0ccad4cac44c75ff505e1f1e537"},
};

template <typename Digest> std::string HexOf(const std::string& bytes)
{
    Digest digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.Hex();
}

std::string Sha1Hex(const std::string& bytes)
{
    return HexOf<Sha1>(bytes);
}

void ExpectDigests(const Vector& v)
{
    const std::string shown = std::to_string(v.message.size()) + " bytes";
    EXPECT_EQ(Sha1Hex(v.message), v.sha1) << shown;
    EXPECT_EQ(HexOf<Md5>(v.message), v.md5) << shown;
    if (*v.crc32 != '\0') {
        EXPECT_EQ(Crc32Hex(Crc32::Of(v.message.data(), v.message.size())), v.crc32) << shown;
    }
}

} // namespace

TEST(Checksums, PublishedVectors)
{
    for (const Vector& v : kVectors)
        ExpectDigests(v);
}

TEST(Checksums, LengthsAtThePaddingEdges)
{
    for (const Vector& v : kPaddingEdges)
        ExpectDigests(v);
}

TEST(Checksums, OneMillionAsInPiecesOfOddSizes)
{
    Sha1 sha1;
    Crc32 crc;
    const std::string piece(997, 'a');
    for (std::size_t left = 1000000; left > 0;) {
        const std::size_t size = left < piece.size() ? left : piece.size();
        sha1.Update(piece.data(), size);
        crc.Update(piece.data(), size);
        left -= size;
    }
    EXPECT_EQ(sha1.Hex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    const std::string whole(1000000, 'a');
    EXPECT_EQ(crc.Value(), Crc32::Of(whole.data(), whole.size()));
}

// Every split of messages up to three blocks long: the pieces give what the
// whole gives, whichever side of a block boundary or of the padding's length
// field the split falls.
TEST(Checksums, TwoPiecesGiveWhatOneGives)
{
    const std::string bytes = banksmith::test::Pattern(3 * 64 + 1);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        Sha1 whole;
        whole.Update(bytes.data(), length);
        const std::string wholeMd5 = HexOf<Md5>(bytes.substr(0, length));
        const std::uint32_t wholeCrc = Crc32::Of(bytes.data(), length);
        for (std::size_t split = 0; split <= length; ++split) {
            Sha1 sha1;
            Md5 md5;
            Crc32 crc;
            sha1.Update(bytes.data(), split);
            md5.Update(bytes.data(), split);
            crc.Update(bytes.data(), split);
            sha1.Update(bytes.data() + split, length - split);
            md5.Update(bytes.data() + split, length - split);
            crc.Update(bytes.data() + split, length - split);
            ASSERT_EQ(sha1.Value(), whole.Value()) << length << " split at " << split;
            ASSERT_EQ(md5.Hex(), wholeMd5) << length << " split at " << split;
            ASSERT_EQ(crc.Value(), wholeCrc) << length << " split at " << split;
            const std::uint32_t combined =
                Crc32::Combine(Crc32::Of(bytes.data(), split),
                               Crc32::Of(bytes.data() + split, length - split), length - split);
            ASSERT_EQ(combined, wholeCrc) << length << " combined at " << split;
        }
    }
}

TEST(Checksums, ValueLeavesTheHashOpenForMoreInput)
{
    Sha1 sha1;
    sha1.Update("ab", 2);
    EXPECT_EQ(sha1.Hex(), Sha1Hex("ab"));
    sha1.Update("c", 1);
    EXPECT_EQ(sha1.Hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    Md5 md5;
    md5.Update("ab", 2);
    EXPECT_EQ(md5.Hex(), HexOf<Md5>("ab"));
    md5.Update("c", 1);
    EXPECT_EQ(md5.Hex(), "900150983cd24fb0d6963f7d28e17f72");
}

// Second pieces of a bank, of many banks and of odd lengths: every bit of the
// second length counts in the combination.
TEST(Checksums, CombinedCrcsOfLongPieces)
{
    const std::string bytes = banksmith::test::Pattern(3 * 1024 * 1024 + 5);
    const std::uint32_t whole = Crc32::Of(bytes.data(), bytes.size());
    for (std::size_t split : {std::size_t{1}, std::size_t{16384}, std::size_t{1000003},
                              bytes.size() - 16384, bytes.size() - 1}) {
        const std::size_t second = bytes.size() - split;
        EXPECT_EQ(Crc32::Combine(Crc32::Of(bytes.data(), split),
                                 Crc32::Of(bytes.data() + split, second), second),
                  whole)
            << "split at " << split;
    }
}
