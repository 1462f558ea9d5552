// Looking an image up among known cartridges: all of size, CRC-32 and SHA-1
// must agree, and a cartridge that agrees in part is no match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "known_cartridges.h"

using namespace banksmith;

namespace {

const KnownCartridge kTable[] = {
    {"first", "First Game", "1990", "Someone", 131072, 0x01234567,
     "0123456789abcdef0123456789abcdef01234567"},
    {"second", "Second \"Game\"", "19??", "<homebrew>", 131072, 0x89abcdef,
     "89abcdef0123456789abcdef0123456789abcdef"},
    {"small", "Small Game", "1991", "Someone Else", 65536, 0x89abcdef,
     "89abcdef0123456789abcdef0123456789abcdef"},
};

const KnownCartridge* Find(std::uint64_t size, std::uint32_t crc32, const std::string& sha1)
{
    return FindKnownCartridge(size, crc32, sha1, kTable, std::size(kTable));
}

} // namespace

TEST(KnownCartridges, MatchNeedsSizeCrcAndSha1Alike)
{
    const std::string second = kTable[1].sha1;
    const std::string first = kTable[0].sha1;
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
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.size, c.crc32, c.sha1), c.expected) << c.name;
}

// The generated table: each entry is found by its own hashes, so no two
// entries share them, and every SHA-1 is written as the lookup compares it.
TEST(KnownCartridges, BuiltInTableFindsEachEntry)
{
    ASSERT_GT(KNOWN_CARTRIDGE_COUNT, 0u);
    for (std::size_t i = 0; i < KNOWN_CARTRIDGE_COUNT; ++i) {
        const KnownCartridge& entry = KNOWN_CARTRIDGES[i];
        EXPECT_EQ(std::strlen(entry.sha1), 40u) << entry.name;
        EXPECT_EQ(std::strspn(entry.sha1, "0123456789abcdef"), 40u) << entry.name;
        EXPECT_EQ(FindKnownCartridge(entry.size, entry.crc32, entry.sha1), &entry) << entry.name;
    }
}
