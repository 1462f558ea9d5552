// Hashes of a cartridge image: per bank as well as whole, and of the image
// that cpr2bin gives whether the file is that image's CPR or the image itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "inspect/identify/image_hashes.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

constexpr std::size_t kBank = CPR_BLOCK_SIZE;

// Serves some bytes, then fails as a device error does.
class FailingBuffer : public PipeLikeBuffer {
public:
    using PipeLikeBuffer::PipeLikeBuffer;

protected:
    int_type underflow() override { throw std::runtime_error("device error"); }
};

ImageHashes HashOf(const std::string& image, std::size_t pieceSize)
{
    ImageHasher hasher;
    for (std::size_t at = 0; at < image.size(); at += pieceSize)
        hasher.Update(image.data() + at, std::min(pieceSize, image.size() - at));
    return hasher.Hashes();
}

void ExpectSameHashes(const ImageHashes& actual, const ImageHashes& expected)
{
    EXPECT_EQ(actual.size, expected.size);
    EXPECT_EQ(actual.crc32, expected.crc32);
    EXPECT_EQ(actual.sha1, expected.sha1);
    EXPECT_EQ(actual.bankCrc32, expected.bankCrc32);
}

std::string Converted(ConversionResult (*convert)(std::istream&, std::ostream&, bool),
                      const std::string& bytes)
{
    std::istringstream in(bytes);
    std::ostringstream out;
    if (convert(in, out, false) != ConversionResult::Done)
        throw std::runtime_error("the conversion failed");
    return out.str();
}

std::string CprOf(const std::string& image)
{
    return Converted(ConvertBinToCpr, image);
}

ImageHashes HashStream(const std::string& bytes, ImageLayout& layout)
{
    PipeLikeBuffer pipe(bytes);
    std::istream in(&pipe);
    ImageHashes hashes;
    EXPECT_EQ(HashCartridge(in, layout, hashes), ConversionResult::Done);
    return hashes;
}

} // namespace

TEST(ImageHasher, HashesTheWholeImageAndEachBankInAnyPieces)
{
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, kBank - 1, kBank, kBank + 1, 2 * kBank + 100}) {
        const std::string image = Pattern(size);
        Sha1 sha1;
        sha1.Update(image.data(), image.size());
        std::vector<std::uint32_t> banks;
        for (std::size_t at = 0; at < size; at += kBank)
            banks.push_back(Crc32::Of(image.data() + at, std::min(kBank, size - at)));

        for (std::size_t piece :
             {std::size_t{1}, std::size_t{1000}, kBank - 1, kBank + 1, 3 * kBank}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", pieces of " + std::to_string(piece));
            const ImageHashes hashes = HashOf(image, piece);
            EXPECT_EQ(hashes.size, size);
            EXPECT_EQ(hashes.crc32, Crc32::Of(image.data(), image.size()));
            EXPECT_EQ(hashes.sha1, sha1.Hex());
            EXPECT_EQ(hashes.bankCrc32, banks);
        }
    }
}

// Prefixes are hashed where they end, whatever the pieces: at bank
// boundaries and inside a bank, and not at all once as long as the image.
TEST(ImageHasher, HashesEachAskedPrefixShorterThanTheImage)
{
    const std::string image = Pattern(3 * kBank);
    const std::vector<std::uint64_t> sizes = {2 * kBank, 100,       kBank + 7,
                                              kBank - 1, 3 * kBank, 5 * kBank};
    for (std::size_t piece : {std::size_t{1}, std::size_t{999}, 3 * kBank}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        ImageHasher hasher(sizes);
        for (std::size_t at = 0; at < image.size(); at += piece)
            hasher.Update(image.data() + at, std::min(piece, image.size() - at));
        const ImageHashes hashes = hasher.Hashes();
        const std::uint64_t expected[] = {100, kBank - 1, kBank + 7, 2 * kBank};
        ASSERT_EQ(hashes.prefixes.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const PrefixHashes& prefix = hashes.prefixes[i];
            const std::size_t size = static_cast<std::size_t>(expected[i]);
            EXPECT_EQ(prefix.size, expected[i]);
            EXPECT_EQ(prefix.crc32, Crc32::Of(image.data(), size));
            Sha1 sha1;
            sha1.Update(image.data(), size);
            EXPECT_EQ(prefix.sha1, sha1.Hex());
        }
        // Cutting the pieces at a prefix leaves the image's own hashes alone.
        ExpectSameHashes(hashes, HashOf(image, image.size()));
    }
}

// A bank that one byte value fills, to its last byte, says which; a bank
// cut short at the image's end too.
TEST(ImageHasher, TellsTheBanksThatOneByteFills)
{
    std::string lastByteSet(kBank, '\0');
    lastByteSet.back() = 1;
    std::string firstByteSet(kBank, '\xFF');
    firstByteSet.front() = 0;
    const std::string image = std::string(kBank, '\0') + std::string(kBank, '\xFF') + lastByteSet +
                              firstByteSet + Pattern(kBank) + std::string(100, '\xFF');
    const std::vector<int> expected = {0x00, 0xFF, -1, -1, -1, 0xFF};
    for (std::size_t piece : {std::size_t{1}, std::size_t{999}, image.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        EXPECT_EQ(HashOf(image, piece).bankFill, expected);
    }
}

// The hash is of the image, not of the file that holds it: a CPR and the
// BIN that cpr2bin makes of it, zero-filled to whole banks, hash alike.
TEST(HashCartridge, CprAndBinOfOneImageHashAlike)
{
    const std::string image = Pattern(20000);
    const std::string zeroFilled = image + std::string(2 * kBank - image.size(), '\0');
    const std::string cpr = CprOf(image);

    ImageLayout cprLayout = ImageLayout::Bin;
    ImageLayout binLayout = ImageLayout::Cpr;
    const ImageHashes fromCpr = HashStream(cpr, cprLayout);
    const ImageHashes fromBin = HashStream(zeroFilled, binLayout);
    EXPECT_EQ(cprLayout, ImageLayout::Cpr);
    EXPECT_EQ(binLayout, ImageLayout::Bin);
    ExpectSameHashes(fromCpr, fromBin);
    ExpectSameHashes(fromCpr, HashOf(zeroFilled, zeroFilled.size()));

    // The image before the zero fill is another image.
    ImageLayout layout;
    const ImageHashes unfilled = HashStream(image, layout);
    EXPECT_EQ(unfilled.size, image.size());
    EXPECT_NE(unfilled.sha1, fromCpr.sha1);
    EXPECT_EQ(unfilled.bankCrc32.back(), Crc32::Of(image.data() + kBank, image.size() - kBank));

    TempDir dir;
    WriteFile(dir.Path("game.cpr"), cpr);
    ImageHashes fromFile;
    ASSERT_EQ(HashCartridge(dir.Path("game.cpr"), layout, fromFile), ConversionResult::Done);
    EXPECT_EQ(layout, ImageLayout::Cpr);
    ExpectSameHashes(fromFile, fromCpr);
}

// Whatever the file, a CPR's hash is that of what cpr2bin writes of it, and
// a BIN image is hashed as it is: "RIFF" at 0 or "AMS!" at 8 makes a CPR,
// damaged or cut short as it may be (core/file_kind.h).
TEST(HashCartridge, HashesWhatCpr2BinGives)
{
    const std::string header = "RIFF" + Le32(4) + "AMS!";
    const std::string cpr = CprOf(Pattern(40000));
    const struct {
        const char* name;
        std::string bytes;
        ImageLayout layout;
    } cases[] = {
        {"empty file", "", ImageLayout::Bin},
        {"shorter than a header", header.substr(0, 11), ImageLayout::Cpr},
        {"shorter than an id", "RIF", ImageLayout::Bin},
        {"header alone", header, ImageLayout::Cpr},
        {"form type not AMS!", "RIFF" + Le32(4) + "AMS " + Pattern(100), ImageLayout::Cpr},
        {"RIFF id wrong", "RIFX" + Le32(4) + "AMS!" + Pattern(100), ImageLayout::Cpr},
        {"neither RIFF nor AMS!", "RIFX" + Le32(4) + "AMS " + Pattern(100), ImageLayout::Bin},
        {"cut inside a chunk", cpr.substr(0, 20000), ImageLayout::Cpr},
        {"odd chunk lengths", header + "cb00" + Le32(3) + "abc" + "cb01" + Le32(1) + "d",
         ImageLayout::Cpr},
        {"trailing bytes", cpr + "xyz", ImageLayout::Cpr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageLayout layout;
        const ImageHashes hashes = HashStream(c.bytes, layout);
        EXPECT_EQ(layout, c.layout);
        const std::string image =
            c.layout == ImageLayout::Cpr ? Converted(ConvertCprToBin, c.bytes) : c.bytes;
        ExpectSameHashes(hashes, HashOf(image, kBank));
    }
}

// An extended ("CXME") file is hashed as its pages by their numbers, as
// extract gives them, whatever their order in the file and with a page no
// chunk holds as zeros: the image id names, not cpr2bin's, which the
// "NBBK" count leads.
TEST(HashCartridge, HashesAnExtendedFilesPagesByNumber)
{
    const std::string page0 = Pattern(kBank), page2 = Pattern(kBank + 7).substr(7);
    const std::string body = std::string("NBBK") + Le32(2) + std::string("\x00\x20", 2) +
                             std::string("CX\x00\x02", 4) + Le32(kBank) + page2 +
                             std::string("CX\x00\x00", 4) + Le32(kBank) + page0;
    const std::string file =
        "RIFF" + Le32(static_cast<std::uint32_t>(4 + body.size())) + "CXME" + body;
    std::istringstream in(file);
    ImageLayout layout = ImageLayout::Bin;
    ImageHashes hashes;
    ASSERT_EQ(HashCartridge(in, layout, hashes), ConversionResult::Done);
    EXPECT_EQ(layout, ImageLayout::Cpr);
    ExpectSameHashes(hashes, HashOf(page0 + std::string(kBank, '\0') + page2, kBank));
}

TEST(HashCartridge, InputThatFailsIsReadFailed)
{
    const std::string cpr = CprOf(Pattern(40000));
    for (const std::string& bytes : {Pattern(5), Pattern(40000), cpr.substr(0, 12), cpr}) {
        FailingBuffer failing(bytes);
        std::istream in(&failing);
        ImageLayout layout;
        ImageHashes hashes;
        EXPECT_EQ(HashCartridge(in, layout, hashes), ConversionResult::ReadFailed)
            << bytes.size() << " bytes";
    }
}

TEST(HashCartridge, FilesThatCannotBeRead)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    ImageLayout layout;
    ImageHashes hashes;
    EXPECT_EQ(HashCartridge(dir.Path("missing.cpr"), layout, hashes),
              ConversionResult::InputOpenFailed);
    EXPECT_EQ(HashCartridge(dir.Path("folder"), layout, hashes), FolderAsInputResult());
}
