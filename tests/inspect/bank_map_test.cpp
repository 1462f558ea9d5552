// The map of the banks from info's summary: what each bank holds, its ROM
// header, the banks past a known cartridge and a chip's slots; as lines for
// a few banks and as a strip of letters for many.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "inspect/report/bank_map.h"
#include "inspect/report/json_writer.h"
#include "tests/cli/json.h"

using namespace banksmith;

namespace {

constexpr std::uint64_t kBank = CPR_BLOCK_SIZE;

// A summary of `fill.size()` banks, each holding the byte given (-1: code).
CprSummary Summary(std::vector<int> fill)
{
    CprSummary summary;
    summary.image.size = fill.size() * kBank;
    summary.image.bankFill = std::move(fill);
    return summary;
}

std::string Text(const CprSummary& summary, std::uint64_t slotBytes = 0)
{
    std::ostringstream out;
    WriteBankMapText(out, BankMap(summary, slotBytes), slotBytes);
    return out.str();
}

// The object that holds WriteBankMapJson's members.
banksmith::test::Json Json(const CprSummary& summary, std::uint64_t slotBytes = 0)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginObject();
    WriteBankMapJson(json, BankMap(summary, slotBytes));
    json.EndObject();
    return banksmith::test::Json::parse(out.str());
}

TEST(BankMap, EachBankSaysWhatItHolds)
{
    const KnownCartridge known = {"game", "Game", "1990", "Someone", 2 * kBank, 0, ""};
    CprSummary summary = Summary({-1, 0, 0xFF, -1, -1, 0x55});
    summary.mirrorRuns = {{3, 4, 0}};
    summary.code.roms = {RomHeader{0, 0x80, 1, 4, 0, "BASIC"}};
    summary.known = {&known, 2 * kBank};
    EXPECT_EQ(Text(summary), "map          bank 0: code/data; ROM \"BASIC\"\n"
                             "             bank 1: only 0x00\n"
                             "             bank 2: only 0xFF; past the known cartridge\n"
                             "             bank 3: mirror of bank 0; past the known cartridge\n"
                             "             bank 4: mirror of bank 1; past the known cartridge\n"
                             "             bank 5: code/data; past the known cartridge\n");

    const banksmith::test::Json map = Json(summary, 2 * kBank).at("bank_map");
    ASSERT_EQ(map.size(), 6u);
    // The letter is the strip's: a ROM header's before what the bank holds.
    const struct {
        const char* holds;
        const char* letter;
        bool pastKnown;
        std::int64_t slot;
    } expected[] = {{"code", "R", false, 0},  {"00", "0", false, 0},    {"ff", "F", true, 1},
                    {"mirror", "M", true, 1}, {"mirror", "M", true, 2}, {"code", "C", true, 2}};
    for (std::size_t bank = 0; bank < map.size(); ++bank) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(map.at(bank).at("bank").get<std::int64_t>(), static_cast<std::int64_t>(bank));
        EXPECT_EQ(map.at(bank).at("holds").get<std::string>(), expected[bank].holds);
        EXPECT_EQ(map.at(bank).at("letter").get<std::string>(), expected[bank].letter);
        EXPECT_EQ(map.at(bank).at("past_known").get<bool>(), expected[bank].pastKnown);
        EXPECT_EQ(map.at(bank).at("slot").get<std::int64_t>(), expected[bank].slot);
    }
    EXPECT_EQ(map.at(0).at("rom").get<std::string>(), "BASIC");
    EXPECT_EQ(map.at(4).at("mirror_of").get<std::int64_t>(), 1);
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line for each of up to 32 banks, numbered as wide as the last; from 33
// banks a strip and its key.
TEST(BankMap, ALineForEachOfUpTo32Banks)
{
    const std::string key = "R ROM header, C code/data, 0 only 0x00, F only 0xFF, M mirror of an "
                            "earlier bank";
    const struct {
        std::size_t banks;
        std::size_t lines;
        std::string first, last;
    } cases[] = {
        {0, 1, "map          no banks", "map          no banks"},
        {1, 1, "map          bank 0: code/data", "map          bank 0: code/data"},
        {10, 10, "map          bank 0: code/data", "             bank 9: code/data"},
        {11, 11, "map          bank  0: code/data", "             bank 10: code/data"},
        {32, 32, "map          bank  0: code/data", "             bank 31: code/data"},
        {33, 2, "map          CCCCCCCC CCCCCCCC CCCCCCCC CCCCCCCC C",
         "             banks 0-32: " + key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.banks) + " banks");
        const std::vector<std::string> lines =
            LinesOf(Text(Summary(std::vector<int>(c.banks, -1))));
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
    }
}

// A known cartridge that ends inside a bank: the bank that holds its end is
// part of it.
TEST(BankMap, TheBankOfAKnownCartridgesEndIsPartOfIt)
{
    const KnownCartridge known = {"game", "Game", "1990", "Someone", 20000, 0, ""};
    CprSummary summary = Summary({-1, -1, -1});
    summary.known = {&known, 20000};
    const std::vector<BankMapEntry> map = BankMap(summary, 0);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_FALSE(map[0].pastKnown);
    EXPECT_FALSE(map[1].pastKnown);
    EXPECT_TRUE(map[2].pastKnown);
}

TEST(BankMap, ManyBanksMakeAStripWithItsKey)
{
    std::vector<int> fill(40, -1);
    for (std::size_t bank = 8; bank < 16; ++bank)
        fill[bank] = 0xFF;
    fill[39] = 0;
    CprSummary summary = Summary(fill);
    summary.mirrorRuns = {{16, 17, 0}};
    summary.code.roms = {RomHeader{0, 1, 0, 5, 0, "GAME"}};
    EXPECT_EQ(Text(summary),
              "map          RCCCCCCC FFFFFFFF MMCCCCCC CCCCCCCC CCCCCCC0\n"
              "             banks 0-39: R ROM header, C code/data, 0 only 0x00, F only 0xFF, M "
              "mirror of an earlier bank\n");
    // A chip's slots of 128 KiB: eight banks each, apart by bars.
    const std::string slots = Text(summary, 8 * kBank);
    EXPECT_EQ(slots.substr(0, slots.find('\n') + 1),
              "map          RCCCCCCC|FFFFFFFF|MMCCCCCC|CCCCCCCC|CCCCCCC0\n");
}

// The JSON's key, which a picture of the map shows, says what the strip's
// does, letter for letter.
TEST(BankMap, JsonKeyIsTheStrips)
{
    const KnownCartridge known = {"game", "Game", "1990", "Someone", 2 * kBank, 0, ""};
    CprSummary summary = Summary(std::vector<int>(40, -1));
    summary.known = {&known, 2 * kBank};
    const std::string text = Text(summary);
    const std::string keyLine = text.substr(text.rfind("banks 0-39"));

    const banksmith::test::Json key = Json(summary).at("bank_map_key");
    ASSERT_EQ(key.size(), 6u);
    for (const banksmith::test::Json& entry : key)
        EXPECT_NE(keyLine.find(entry.at("letter").get<std::string>() + ' ' +
                               entry.at("text").get<std::string>()),
                  std::string::npos)
            << entry.at("letter").get<std::string>() << " in " << keyLine;
}

} // namespace
