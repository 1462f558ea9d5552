// ROM headers found at the start of a bank and the ASIC unlock sequence found
// as data, whatever the pieces the image streams in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/report/rom_contents.h"

using namespace banksmith;

namespace {

constexpr std::size_t kBank = CPR_BLOCK_SIZE;
const std::string kUnlock(reinterpret_cast<const char*>(kAsicUnlock), sizeof kAsicUnlock);

// A bank that begins with a header whose name table, at &C010, holds `name`
// with bit 7 set on its last character.
std::string RomBank(unsigned char type, unsigned char mark, unsigned char version, std::string name)
{
    std::string bank(kBank, '\0');
    const char header[] = {
        static_cast<char>(type), static_cast<char>(mark), static_cast<char>(version), 0, 0x10,
        static_cast<char>(0xC0)};
    bank.replace(0, sizeof header, header, sizeof header);
    name.back() = static_cast<char>(name.back() | 0x80);
    bank.replace(0x10, name.size(), name);
    return bank;
}

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The places of the first `count` sequences of a run of them.
std::vector<std::uint64_t> PlacesOf(std::size_t count)
{
    std::vector<std::uint64_t> places;
    for (std::size_t i = 0; i < count; ++i)
        places.push_back(i * kUnlock.size());
    return places;
}

RomContents Scan(const std::string& image, std::size_t piece)
{
    RomScanner scanner;
    for (std::size_t at = 0; at < image.size(); at += piece)
        scanner.Update(image.data() + at, std::min(piece, image.size() - at));
    return scanner.Contents();
}

TEST(RomContents, HeadersAtTheStartOfBanks)
{
    std::string noName = RomBank(0x01, 0, 5, "X");
    noName[0x10] = 0x01; // a control character where the name should be
    std::string tableOutside = RomBank(0x01, 0, 5, "CPM ROM");
    tableOutside[5] = 0x40; // &4010: not in a ROM at &C000
    // &C005, inside the header, whose byte &C0 reads as the name "@".
    std::string tableInHeader = RomBank(0x01, 0, 5, "CPM ROM");
    tableInHeader[4] = 0x05;
    // The lower ROM begins with code: 01 89 7F is LD BC,&7F89.
    std::string code(kBank, '\0');
    code.replace(0, 5, "\x01\x89\x7F\xED\x49");
    // Marks and versions are digits; a name has at most 16 characters.
    const std::string image =
        code + RomBank(0x80, 1, 4, "BASIC") + noName + RomBank(0x01, 0, 5, "CPM ROM") +
        tableOutside + RomBank(0x03, 0, 1, "ODD TYPE") + tableInHeader +
        RomBank(0x01, 10, 1, "MARK TEN") + RomBank(0x01, 1, 10, "VERSION TEN") +
        RomBank(0x02, 1, 2, "SIXTEEN LETTERS!") + RomBank(0x02, 1, 2, "SEVENTEEN LETTERS");
    // Whole banks are read where they lie, split ones gathered: kBank + 3 mixes both.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5000}, kBank + 3, image.size()}) {
        const RomContents contents = Scan(image, piece);
        ASSERT_EQ(contents.roms.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(contents.roms[0].bank, 1u);
        EXPECT_EQ(RomText(contents.roms[0]), "ROM type &80 (built-in) \"BASIC\" 1.4");
        EXPECT_EQ(contents.roms[1].bank, 3u);
        EXPECT_EQ(RomText(contents.roms[1]), "ROM type &01 (background) \"CPM ROM\" 0.5");
        EXPECT_EQ(contents.roms[2].bank, 9u);
        EXPECT_EQ(RomText(contents.roms[2]), "ROM type &02 (extension) \"SIXTEEN LETTERS!\" 1.2");
    }
}

TEST(RomContents, UnlockSequenceAnywhereInTheImage)
{
    const struct {
        const char* name;
        std::string image;
        std::vector<std::uint64_t> at;
        std::uint64_t count; // of the sequences, the places of the first 16 kept
    } cases[] = {
        {"none", std::string(kBank, '\xFF'), {}, 0},
        {"across a bank boundary", std::string(kBank - 5, '\0') + kUnlock, {kBank - 5}, 1},
        {"after a false start", "\xFF\x77\xB3" + kUnlock + "x" + kUnlock, {3, 19}, 2},
        {"cut short at the end", kUnlock.substr(0, 14), {}, 0},
        {"more than are kept", Repeated(kUnlock, 17), PlacesOf(16), 17},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const RomContents contents = Scan(c.image, piece);
            EXPECT_EQ(contents.unlockAt, c.at);
            EXPECT_EQ(contents.unlockCount, c.count);
        }
    }
}

} // namespace
