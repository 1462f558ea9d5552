// The vocabularies of the options: each table well formed, the reader ids
// those of the models, and the web module's types and the page's menus
// offering exactly the words of the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/edit/fix.h"
#include "inspect/media/chip_image.h"
#include "inspect/readers/reader_models.h"
#include "inspect/reading/cartridge_family.h"

using namespace banksmith;

namespace {

using Words = std::vector<std::string>;

// A name seen twice makes set::insert return false, every entry needs non-empty help, and Named
// must find this very entry rather than an earlier one with an equal name.
template <typename Entry>
void ExpectWellFormed(const char* what, const Vocabulary<Entry>& vocabulary)
{
    std::set<std::string> seen;
    for (const Entry& entry : vocabulary) {
        EXPECT_TRUE(seen.insert(entry.name).second) << what << ": " << entry.name << " twice";
        EXPECT_NE(std::string(entry.help), "") << what << ": " << entry.name;
        EXPECT_EQ(vocabulary.Named(entry.name), &entry) << what;
    }
}

// If two entries shared a value, Of could point at only one of them, so the other entry fails
// here.
template <typename Entry>
void ExpectValuesDistinct(const char* what, const Vocabulary<Entry>& vocabulary)
{
    for (const Entry& entry : vocabulary)
        EXPECT_EQ(vocabulary.Of(entry.value), &entry) << what << ": " << entry.name;
}

TEST(Choices, EachTableNamesEachWordOnceWithHelpAndEachValueOnce)
{
    ExpectWellFormed("slot sizes", kSlotSizes);
    ExpectWellFormed("chip types", kChipTypes);
    ExpectWellFormed("fills", kSlotFills);
    ExpectWellFormed("boards", kChipBoards);
    ExpectWellFormed("formats", kCartridgeFormats);
    ExpectWellFormed("readings", kFixReadings);
    ExpectWellFormed("readers", kReaderIds);
    ExpectValuesDistinct("slot sizes", kSlotSizes);
    ExpectValuesDistinct("fills", kSlotFills);
    ExpectValuesDistinct("boards", kChipBoards);
    ExpectValuesDistinct("formats", kCartridgeFormats);
    ExpectValuesDistinct("readings", kFixReadings);
}

// The cases pin each table's case rule: slot 512k is taken like 512K, yet fill FF is not taken
// like ff; chips 27c040 and 1m are taken while 27C512 and 1024K are refused.
TEST(Choices, WordsAreTakenInTheirTablesCase)
{
    struct Case {
        const char* word;
        bool taken;
    };
    for (const auto& [word, taken] : {Case{"512K", true}, Case{"512k", true}, Case{"1M", false}})
        EXPECT_EQ(kSlotSizes.Named(word) != nullptr, taken) << "slot " << word;
    for (const auto& [word, taken] :
         {Case{"27c040", true}, Case{"1m", true}, Case{"1024K", false}, Case{"27C512", false}})
        EXPECT_EQ(ChipNamed(word) != nullptr, taken) << "chip " << word;
    for (const auto& [word, taken] : {Case{"ff", true}, Case{"FF", false}, Case{"", false}})
        EXPECT_EQ(kSlotFills.Named(word) != nullptr, taken) << "fill " << word;
    for (const auto& [word, taken] : {Case{"none", true}, Case{"Etomuc", false}})
        EXPECT_EQ(kChipBoards.Named(word) != nullptr, taken) << "board " << word;
}

// The lists that messages name: the last two joined by "or".
TEST(Choices, AListOfWordsEndsInOr)
{
    const struct {
        Words names;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{"by-id"}, "by-id"},
        {{"by-id", "by-order"}, "by-id or by-order"},
        {{"128K", "256K", "512K"}, "128K, 256K or 512K"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesText(c.names), c.text);
}

TEST(Choices, AChipIsNamedByTypeOrSizeAndTheSizeIsItsBytes)
{
    for (const ChipType& chip : kChipTypes) {
        EXPECT_EQ(ChipNamed(chip.name), &chip);
        EXPECT_EQ(ChipNamed(chip.size), &chip);
        // The size word ends in its unit letter, which SizeText spells out: 512K, below 1024
        // kChipKiB bytes, must print as 512 KiB, and from 1024 kChipKiB on the unit is MiB.
        EXPECT_EQ(SizeText(chip.bytes),
                  std::string(chip.size).replace(std::string(chip.size).size() - 1, 1,
                                                 chip.bytes >= 1024 * kChipKiB ? " MiB" : " KiB"));
    }
}

TEST(Choices, TheReaderIdsAreTheModelsIds)
{
    // Each entry's value() gives a model whose Id is the entry's name, and below, each model made
    // with and without extended has an entry, so table and models match both ways.
    for (const auto& reader : kReaderIds)
        EXPECT_EQ(std::string(reader.value()->Id()), reader.name);
    for (const bool extended : {false, true})
        for (const auto& model : MakeReaderModels(extended))
            EXPECT_NE(kReaderIds.Named(model->Id()), nullptr) << model->Id();
}

#ifdef BANKSMITH_SOURCE_DIR

// Compiled only when BANKSMITH_SOURCE_DIR names the source tree; a file that cannot be opened
// records a failure and yields empty text, which then fails the comparisons that use it.
std::string SourceFile(const std::string& path)
{
    std::ifstream in(std::string(BANKSMITH_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Words Quoted(const std::string& text)
{
    Words words;
    // Takes the text between each pair of double quotes, with no escapes: the line "by-id" |
    // "by-order" gives by-id and by-order.
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
         it != std::sregex_iterator(); ++it)
        words.push_back((*it)[1]);
    return words;
}

// The string literals of `member` of `interface` in banksmith.d.ts: its
// union of words.
Words UnionOf(const std::string& types, const std::string& interface, const std::string& member)
{
    // The trailing space keeps a longer interface name with the same start from matching; the body
    // runs to the first closing brace at a line's start, or to the file's end if there is none.
    const std::string::size_type start = types.find("export interface " + interface + " ");
    if (start == std::string::npos)
        return {Words{"no interface " + interface}};
    const std::string body = types.substr(start, types.find("\n}", start) - start);
    std::smatch line;
    // The member must follow a line's leading spaces directly, optionally marked with ?, so a
    // member whose name merely ends in it is not taken; the rest of that line is its union.
    if (!std::regex_search(body, line, std::regex("\n\\s*" + member + "\\??: ([^\n]*)")))
        return {Words{"no member " + member}};
    return Quoted(line[1]);
}

// The values of the options of <select id="id"> in page.html, and their text.
Words MenuOf(const std::string& page, const std::string& id, Words* texts = nullptr)
{
    const std::string::size_type start = page.find("<select id=\"" + id + "\"");
    if (start == std::string::npos)
        return {Words{"no menu " + id}};
    const std::string menu = page.substr(start, page.find("</select>", start) - start);
    Words values;
    // An option with no value attribute uses its text as value: <option>ff</option> gives ff, and
    // <option value="auto">Auto</option> gives auto with text Auto. Only these two exact forms are
    // matched.
    const std::regex option("<option(?: value=\"([^\"]*)\")?>([^<]*)</option>");
    for (auto it = std::sregex_iterator(menu.begin(), menu.end(), option);
         it != std::sregex_iterator(); ++it) {
        values.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        if (texts != nullptr)
            texts->push_back((*it)[2]);
    }
    return values;
}

Words With(Words first, const Words& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST(Choices, TheModulesTypesOfferTheTablesWords)
{
    const std::string types = SourceFile("web/banksmith.d.ts");
    Words boardsShown;
    // ChipTable's board union leaves out the None board, while ChipOptions takes every board word.
    for (const auto& board : kChipBoards)
        if (board.value != ChipBoard::None)
            boardsShown.emplace_back(board.name);
    struct Case {
        const char* interface;
        const char* member;
        Words words;
    };
    const Case cases[] = {
        {"FixOptions", "reading", kFixReadings.Names()},
        {"FixOptions", "format", kCartridgeFormats.Names()},
        {"CprInfo", "family", kCartridgeFormats.Names()},
        {"InfoOptions", "slot", kSlotSizes.Names()},
        {"ChipOptions", "slot", With({"auto"}, kSlotSizes.Names())},
        {"ChipOptions", "chip", With({"auto"}, ChipWords())},
        {"ChipOptions", "fill", kSlotFills.Names()},
        {"ChipOptions", "board", kChipBoards.Names()},
        {"ChipOptions", "reading", With({"auto"}, kFixReadings.Names())},
        {"ChipTable", "fill", kSlotFills.Names()},
        {"ChipTable", "board", boardsShown},
    };
    // Vectors compare in order, so each union must list its words in table order, not just the
    // same set.
    for (const Case& c : cases)
        EXPECT_EQ(UnionOf(types, c.interface, c.member), c.words) << c.interface << "." << c.member;
}

TEST(Choices, ThePagesMenusOfferTheTablesWords)
{
    const std::string page = SourceFile("web/page.html");
    Words chipTexts;
    EXPECT_EQ(MenuOf(page, "chip-type", &chipTexts), With({"auto"}, kChipTypes.Names()));
    // The first menu text belongs to auto, so entry i's text sits at i + 1, as name (size text);
    // the bound stops at a short menu, whose wrong length already failed above.
    for (std::size_t i = 0; i < kChipTypes.size() && i + 1 < chipTexts.size(); ++i)
        EXPECT_EQ(chipTexts[i + 1],
                  std::string(kChipTypes[i].name) + " (" + SizeText(kChipTypes[i].bytes) + ")");
    EXPECT_EQ(MenuOf(page, "chip-slot"), With({"auto"}, kSlotSizes.Names()));
    EXPECT_EQ(MenuOf(page, "chip-fill"), kSlotFills.Names());
    EXPECT_EQ(MenuOf(page, "chip-board"), kChipBoards.Names());
    EXPECT_EQ(MenuOf(page, "chip-reading"), With({"auto"}, kFixReadings.Names()));
}

// page.js names the readers of info's verdicts as people know them, but
// Banksmith's own readings, which it does not list among them.
TEST(Choices, ThePageNamesEveryReaderOfTheTable)
{
    const std::string script = SourceFile("web/page.js");
    // Gives the text from the start marker up to the end marker, empty if the start is missing and
    // running to the script's end if the end is.
    const auto between = [&script](const std::string& start, const std::string& end) {
        const std::string::size_type at = script.find(start);
        return at == std::string::npos ? std::string()
                                       : script.substr(at, script.find(end, at) - at);
    };
    std::set<std::string> named;
    for (const std::string& reader : Quoted(between("const ownReadings = new Set([", "]);")))
        named.insert(reader);
    const std::string names = between("const readerNames = {", "};");
    // Object keys at a line's start, quoted or not, in lowercase letters, digits and hyphens, as
    // in "by-id": or pages:.
    const std::regex key(R"re(\n\s*"?([a-z0-9-]+)"?:)re");
    for (auto it = std::sregex_iterator(names.begin(), names.end(), key);
         it != std::sregex_iterator(); ++it)
        named.insert((*it)[1]);
    std::set<std::string> readers;
    for (const auto& reader : kReaderIds)
        readers.insert(reader.name);
    // "pages" is the extended files' own reading, judged against itself.
    named.insert("pages");
    // The sets must be equal: a reader the page neither names nor lists as its own fails, and so
    // does a name the table lacks.
    EXPECT_EQ(named, readers);
}

// Where fix needs a choice, the page offers each reading and each format
// past the first, the one fix writes unasked, on a button of its own words.
TEST(Choices, ThePageLabelsEveryChoiceFixOffers)
{
    const std::string script = SourceFile("web/page.js");
    const std::string::size_type at = script.find("const labels = {");
    ASSERT_NE(at, std::string::npos);
    const std::string labels = script.substr(at, script.find("};", at) - at);
    std::set<std::string> labelled;
    const std::regex key(R"re(\n\s*"?([a-z0-9-]+)"?:)re");
    for (auto it = std::sregex_iterator(labels.begin(), labels.end(), key);
         it != std::sregex_iterator(); ++it)
        labelled.insert((*it)[1]);
    std::set<std::string> offered;
    for (const auto& reading : kFixReadings)
        offered.insert(reading.name);
    // Index 0 is skipped, so a label for the first format makes the sets differ.
    for (std::size_t i = 1; i < kCartridgeFormats.size(); ++i)
        offered.insert(kCartridgeFormats[i].name);
    EXPECT_EQ(labelled, offered);
}

#endif

} // namespace
