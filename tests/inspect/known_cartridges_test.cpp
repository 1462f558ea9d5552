// Looking an image up among known cartridges: all of size, CRC-32 and SHA-1
// must agree, and a cartridge that agrees in part is no match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sstream>

#include "inspect/edit/trim.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/identify/known_cartridges.h"
#include "tests/core/test_files.h"

using namespace banksmith;

namespace {

// The entries are chosen so that each lookup case pins one field. "second" and "small" share
// CRC-32 and SHA-1 and differ only in size. "first" and "second" share a size and differ in both
// hashes.
const KnownCartridge kTable[] = {
    {"first", "First Game", "1990", "Someone", 131072, 0x01234567,
     "0123456789abcdef0123456789abcdef01234567"},
    {"second", "Second \"Game\"", "19??", "<homebrew>", 131072, 0x89abcdef,
     "89abcdef0123456789abcdef0123456789abcdef"},
    {"small", "Small Game", "1991", "Someone Else", 65536, 0x89abcdef,
     "89abcdef0123456789abcdef0123456789abcdef"},
};

// Searches only this local table, so the cases do not depend on the generated built-in one.
const KnownCartridge* Find(std::uint64_t size, std::uint32_t crc32, const std::string& sha1)
{
    return FindKnownCartridge(size, crc32, sha1, kTable, std::size(kTable));
}

} // namespace

TEST(KnownCartridges, MatchNeedsSizeCrcAndSha1Alike)
{
    // The digests are copied into strings so the cases can cut and splice them.
    const std::string second = kTable[1].sha1;
    const std::string first = kTable[0].sha1;
    // Each row changes one field away from an entry and names the entry the lookup must return, or
    // nullptr. The last row has the size and CRC-32 of "first" and its SHA-1 cut to 39 characters,
    // and it finds nothing. So a digest must agree whole, not as a prefix.
    const struct {
        const char* name;
        std::uint64_t size;
        std::uint32_t crc32;
        std::string sha1;
        const KnownCartridge* expected;
    } cases[] = {
        {"match", 131072, 0x89abcdef, second, &kTable[1]},
        {"same hashes, other size", 65536, 0x89abcdef, second, &kTable[2]},
        {"no cartridge of that size", 16384, 0x89abcdef, second, nullptr},
        {"same size, other hashes", 131072, 0x76543210, "76543210" + second.substr(8), nullptr},
        {"same size and CRC, other SHA-1", 131072, 0x89abcdef, first, nullptr},
        {"same size and SHA-1, other CRC", 131072, 0x01234567, second, nullptr},
        {"SHA-1 cut short", 131072, 0x01234567, first.substr(0, 39), nullptr},
    };
    // The row's name goes into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.size, c.crc32, c.sha1), c.expected) << c.name;
}

// The generated table: each entry is found by its own hashes, so no two
// entries share them, and every SHA-1 is written as the lookup compares it.
TEST(KnownCartridges, BuiltInTableFindsEachEntry)
{
    // Stops the test on an empty table, where the loop would pass without checking anything.
    ASSERT_GT(KNOWN_CARTRIDGE_COUNT, 0u);
    for (std::size_t i = 0; i < KNOWN_CARTRIDGE_COUNT; ++i) {
        const KnownCartridge& entry = KNOWN_CARTRIDGES[i];
        // This check and the strspn check below together require exactly 40 lower-case hex digits.
        // An upper-case digit stops strspn short of 40.
        EXPECT_EQ(std::strlen(entry.sha1), 40u) << entry.name;
        EXPECT_EQ(std::strspn(entry.sha1, "0123456789abcdef"), 40u) << entry.name;
        // The result must be this very entry's address. An earlier entry with the same size and
        // hashes would be returned instead and fail the test.
        EXPECT_EQ(FindKnownCartridge(entry.size, entry.crc32, entry.sha1), &entry) << entry.name;
    }
}

// An over-dump: a known image followed by banks that are not part of it. The
// whole image comes first, then the longest known prefix.
TEST(KnownCartridges, LeadingBytesMatchAsAPrefix)
{
    constexpr std::size_t kBank = 16384;
    const std::string cartridge = banksmith::test::Pattern(8 * kBank);
    const std::string small = cartridge.substr(0, 2 * kBank);
    const auto hashesOf = [](const std::string& image) {
        // Hashes each image with the two table sizes, 2 and 8 banks, given to the hasher. These
        // are the lengths FindKnownMatch can report as a matching prefix.
        ImageHasher hasher({2 * kBank, 8 * kBank});
        hasher.Update(image.data(), image.size());
        return hasher.Hashes();
    };
    const ImageHashes ofCartridge = hashesOf(cartridge);
    const ImageHashes ofSmall = hashesOf(small);
    // The sha1 pointers borrow from ofSmall and ofCartridge, which must outlive this table.
    const KnownCartridge table[] = {
        {"small", "Small", "1990", "Someone", 2 * kBank, ofSmall.crc32, ofSmall.sha1.c_str()},
        {"cart", "Cart", "1991", "Loriciel Software", 8 * kBank, ofCartridge.crc32,
         ofCartridge.sha1.c_str()},
    };
    const auto find = [&table](const std::string& image, std::uint64_t& prefix) {
        ImageHasher hasher({2 * kBank, 8 * kBank});
        hasher.Update(image.data(), image.size());
        const KnownMatch match = FindKnownMatch(hasher.Hashes(), table, std::size(table));
        prefix = match.prefixSize;
        return match.entry;
    };
    // 8 banks of the cartridge, the same 8 again, then 16 banks of 0xFF: 32 banks, of which the
    // first 128 KiB match "cart".
    const std::string mirrored =
        cartridge + cartridge.substr(0, 8 * kBank) + std::string(16 * kBank, '\xFF');
    const struct {
        const char* name;
        std::string image;
        const KnownCartridge* entry;
        std::uint64_t prefix;
        // The expected KnownLine text, or nullptr to skip it. A prefix of 0 marks a match of the
        // whole image, which the line words differently.
        const char* line;
    } cases[] = {
        {"the whole image", cartridge, &table[1], 0,
         "known as: Cart (Loriciel Software, 1991) [cart]"},
        {"over-dumped to 32 banks", mirrored, &table[1], 8 * kBank,
         "known as: cart (Cart, Loriciel Software, 1991) in the first 128 KiB; banks 8\u201331 are "
         "not part of it"},
        {"one bank more", cartridge + std::string(100, '\0'), &table[1], 8 * kBank,
         "known as: cart (Cart, Loriciel Software, 1991) in the first 128 KiB; bank 8 is not part "
         "of it"},
        {"only the smaller one's prefix", small + "x", &table[0], 2 * kBank, nullptr},
        {"a byte changed in the prefix", "y" + cartridge.substr(1) + "z", nullptr, 0,
         "not in the list of known cartridges"},
        {"shorter than any entry", small.substr(0, kBank), nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t prefix = 0;
        EXPECT_EQ(find(c.image, prefix), c.entry);
        EXPECT_EQ(prefix, c.prefix);
        if (c.line != nullptr) {
            // The match is rebuilt from the expected values, so the text is checked apart from
            // whether the lookup above succeeded.
            KnownMatch match;
            match.entry = c.entry;
            match.prefixSize = c.prefix;
            // The image size names the banks past the prefix. 32 banks give "banks 8–31", while
            // 131172 bytes end in a part bank and give "bank 8".
            EXPECT_EQ(KnownLine(match, c.image.size()), c.line);
        }
    }
}

// trim drops what lies past a known prefix, though it is no padding.
TEST(KnownCartridges, TrimKeepsAKnownPrefix)
{
    constexpr std::size_t kBank = 16384;
    const std::string cartridge = banksmith::test::Pattern(8 * kBank);
    ImageHasher hasher;
    hasher.Update(cartridge.data(), cartridge.size());
    const ImageHashes hashes = hasher.Hashes();
    const KnownCartridge table[] = {
        {"cart", "Cart", "1991", "Loriciel Software", 8 * kBank, hashes.crc32, hashes.sha1.c_str()},
    };
    // 8 banks, then the cartridge less its first bank (7), then 8 banks again: 23 banks, none of
    // them one-byte padding.
    std::istringstream over(cartridge + cartridge.substr(kBank) + cartridge.substr(0, 8 * kBank));
    const TrimPlan plan = PlanTrim(over, kTrimDecides, table, std::size(table));
    EXPECT_EQ(plan.outcome, ConversionResult::Done);
    EXPECT_EQ(plan.refusal, "");
    // Of the 23 banks only the 8 of the known prefix are kept, and banks 8–22 are dropped.
    EXPECT_EQ(plan.banks, 23u);
    EXPECT_EQ(plan.keep, 8u);
    EXPECT_EQ(plan.dropped, "banks 8\u201322, past cart (Cart) in the first 128 KiB");
    std::ostringstream out;
    ASSERT_EQ(WriteTrim(over, plan, out), ConversionResult::Done);
    // The written image is exactly the known cartridge, byte for byte.
    EXPECT_EQ(out.str(), cartridge);
}
