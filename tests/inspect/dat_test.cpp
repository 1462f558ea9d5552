// DAT files: what is refused as not a DAT, and where; what is read of one;
// and how a file matches its entries: as it is, by its banks, by a prefix.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dat_documents.h"
#include "inspect/hashing/checksums.h"
#include "inspect/identify/cartridge_id.h"
#include "inspect/identify/dat_file.h"
#include "inspect/report/inspection.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

// One document ReadDat must refuse, with a label for the failure output and the error expected for
// it.
struct RefusedDat {
    const char* what;
    std::string document;
    std::string error; // ReadDat's message for a file named "t.dat"
    // Where the XML parser words the fault, which differs between the
    // platforms' parsers: only the start of the message is the program's.
    bool parserWords = false;
};

// A refusal names the file and, where the fault has a place, its line after a colon: "t.dat:3: "
// is the third line. Only "nothing to match" has no line, since it concerns the whole file.
TEST(DatFile, RefusesWhatIsNotADatAndSaysWhere)
{
    // Lines count from 1 by newlines: in "a rom with no name" the <rom> follows the first newline,
    // so the message says 2. The "not XML" bytes are given with their length, 12, because they
    // hold NUL bytes that would end a C string. In "nothing to match" the only <rom> has no crc,
    // so no entry is left.
    const RefusedDat cases[] = {
        {"not XML", std::string("RIFF\x10\0\0\0AMS!", 12), "t.dat:", true},
        {"not well-formed", "<datafile>\n<game name='g'>\n</datafile>", "t.dat:3: ", true},
        {"ended inside its root",
         "<datafile>\n<game name='g'><rom name='a' size='1' crc='00000000'/></game>\n",
         "t.dat:", true},
        {"another document", "<softwarelist>\n</softwarelist>",
         "t.dat:1: not a Logiqx DAT: the document is <softwarelist>, not <datafile>"},
        {"a game with no name",
         "<datafile>\n\n<game><rom name='a' size='1' crc='00000000'/></game>"
         "</datafile>",
         "t.dat:3: a <game> with no name"},
        {"a rom with no name",
         "<datafile><machine name='g'>\n<rom size='1' crc='00000000'/>"
         "</machine></datafile>",
         "t.dat:2: a <rom> of 'g' with no name"},
        {"a size that is not a number",
         "<datafile><game name='g'>\n<rom name='a' size='12k' crc='00000000'/></game></datafile>",
         "t.dat:2: the <rom> 'a' of 'g' has no size in bytes: '12k'"},
        // 20 digits may pass the largest size there is: no file is that large.
        {"a size of 20 digits",
         "<datafile><game name='g'>\n<rom name='a' size='10000000000000000000' crc='00000000'/>"
         "</game></datafile>",
         "t.dat:2: the <rom> 'a' of 'g' has no size in bytes: '10000000000000000000'"},
        {"a size past the largest number",
         "<datafile><game name='g'>\n<rom name='a' size='99999999999999999999' crc='00000000'/>"
         "</game></datafile>",
         "t.dat:2: the <rom> 'a' of 'g' has no size in bytes: '99999999999999999999'"},
        {"a crc of 7 digits",
         "<datafile><game name='g'><rom name='a' size='1' crc='0000000'/></game></datafile>",
         "t.dat:1: the <rom> 'a' of 'g' has a crc that is not 8 hexadecimal digits: '0000000'"},
        {"a sha1 that is not hex",
         "<datafile><game name='g'><rom name='a' size='1' crc='00000000' sha1='" +
             std::string(40, 'g') + "'/></game></datafile>",
         "t.dat:1: the <rom> 'a' of 'g' has a sha1 that is not 40 hexadecimal digits: '" +
             std::string(40, 'g') + "'"},
        {"an md5 of 31 digits",
         "<datafile><game name='g'><rom name='a' size='1' crc='00000000' md5='" +
             std::string(31, '0') + "'/></game></datafile>",
         "t.dat:1: the <rom> 'a' of 'g' has a md5 that is not 32 hexadecimal digits: '" +
             std::string(31, '0') + "'"},
        {"nothing to match", "<datafile><game name='g'><rom name='a' size='1'/></game></datafile>",
         "t.dat: no <rom> with a size and a crc to match files against"},
    };
    // A fresh DatFile and error each time, so nothing from an earlier case can pass for this one's
    // result.
    for (const RefusedDat& c : cases) {
        DatFile dat;
        std::string error;
        EXPECT_FALSE(ReadDat(c.document, "t.dat", dat, error)) << c.what;
        // substr(0, n) with n past the end gives the whole error, so an error shorter than
        // expected fails the comparison instead of reading past it.
        if (c.parserWords)
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.what;
    }
}

// Whether this is Wine's Windows, whose XmlLite takes some documents that
// Windows' refuses.
bool UnderWine()
{
#ifdef _WIN32
    // ntdll.dll is mapped into every Windows process, so GetModuleHandleW finds it without loading
    // anything; Wine's ntdll exports wine_get_version, which Windows' own does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The table that the web tests run on the browser's parser too: every
// parser reads the same documents, and refuses the same at the same line.
std::string DocumentOf(const banksmith::test::Json& row)
{
    std::string document;
    for (const auto& line : row.at("lines"))
        document += (document.empty() ? "" : "\n") + line.get<std::string>();
    return document;
}

TEST(DatFile, EveryParserTakesTheSameDocumentsAlike)
{
    // The table holds two arrays: "read" rows, each of which must give one entry with the row's
    // title, and "refused" rows, each refused at the row's line.
    const auto table = banksmith::test::Json::parse(kDatDocuments);
    for (const auto& row : table.at("read")) {
        DatFile dat;
        std::string error;
        ASSERT_TRUE(ReadDat(DocumentOf(row), "t.dat", dat, error))
            << row.at("what").get<std::string>() << ": " << error;
        ASSERT_EQ(dat.entries.size(), 1u) << row.at("what").get<std::string>();
        EXPECT_EQ(dat.entries[0].title, row.at("title").get<std::string>())
            << row.at("what").get<std::string>();
    }
    for (const auto& row : table.at("refused")) {
        DatFile dat;
        std::string error;
        // Under Wine, a row carrying a "wine" member is expected to be read, not refused; the
        // member's text goes into the failure message.
        if (UnderWine() && row.contains("wine")) {
            EXPECT_TRUE(ReadDat(DocumentOf(row), "t.dat", dat, error))
                << row.at("what").get<std::string>() << ": Wine's XmlLite no longer "
                << row.at("wine").get<std::string>();
            continue;
        }
        EXPECT_FALSE(ReadDat(DocumentOf(row), "t.dat", dat, error))
            << row.at("what").get<std::string>();
        // For a row whose line is 3 this is "t.dat:3: ", which every refusal of that row must
        // start with.
        const std::string where = "t.dat:" + std::to_string(row.at("line").get<int>()) + ": ";
        EXPECT_EQ(error.substr(0, where.size()), where)
            << row.at("what").get<std::string>() << ": " << error;
        // In words: no number in place of them.
        const std::string reason = error.substr(std::min(where.size(), error.size()));
        // At least three letters in a row, and no hexadecimal literal such as a raw code, so the
        // reason is given in words.
        EXPECT_TRUE(std::regex_search(reason, std::regex("[A-Za-z]{3}")) &&
                    !std::regex_search(reason, std::regex("0x[0-9A-Fa-f]")))
            << row.at("what").get<std::string>() << ": " << error;
    }
}

// A full DAT with an XML declaration, a DOCTYPE, a header name, and both a <game> and a <machine>.
TEST(DatFile, ReadsGamesAndMachinesWithTheirRoms)
{
    const std::string document = R"xml(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
  <header><name>Amstrad GX4000</name><description>2026</description></header>
  <game name="One (2019)">
    <description>One &amp; Only</description>
    <rom name="one.cpr" size="524556" crc="ABCDEF01" sha1="0123456789ABCDEF0123456789abcdef01234567"/>
    <rom name="one.txt" size="12"/>
  </game>
  <machine name="Two">
    <rom name="two.bin" size="16384" crc="00000002" md5="0123456789ABCDEF0123456789abcdef"/>
  </machine>
</datafile>)xml";
    DatFile dat;
    std::string error;
    ASSERT_TRUE(ReadDat(document, "gx.dat", dat, error)) << error;
    // file keeps the name passed to ReadDat, not anything from the document.
    EXPECT_EQ(dat.file, "gx.dat");
    EXPECT_EQ(dat.name, "Amstrad GX4000");
    ASSERT_EQ(dat.entries.size(), 2u); // one.txt has no crc
    const DatEntry& one = dat.entries[0];
    EXPECT_EQ(one.game, "One (2019)");
    // The &amp; entity in the description is decoded.
    EXPECT_EQ(one.title, "One & Only");
    EXPECT_EQ(one.rom, "one.cpr");
    EXPECT_EQ(one.size, 524556u);
    // The crc is parsed as hexadecimal into a number, upper case accepted.
    EXPECT_EQ(one.crc32, 0xABCDEF01u);
    // Digests are kept in lower case whatever case the DAT uses: one's mixed-case sha1 comes back
    // all lower.
    EXPECT_EQ(one.sha1, "0123456789abcdef0123456789abcdef01234567");
    // A digest the DAT does not give stays empty.
    EXPECT_EQ(one.md5, "");
    const DatEntry& two = dat.entries[1];
    EXPECT_EQ(two.title, "Two"); // no description: the name
    EXPECT_EQ(two.md5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(two.sha1, "");
}

// A <rom> for these bytes, with the digests the DAT gives ("crc", "sha1",
// "md5" in `given`), any of them spoilt where `spoil` names it.
std::string RomFor(const std::string& name, const std::string& bytes, const std::string& given,
                   const std::string& spoil = "")
{
    Sha1 sha1;
    Md5 md5;
    sha1.Update(bytes.data(), bytes.size());
    md5.Update(bytes.data(), bytes.size());
    // Gives the attribute only when `given` names its kind (a substring search, so "crc sha1"
    // names two). When `spoil` is that kind, the first hex digit is changed, '0' to '1' and
    // anything else to '0', so the digest is wrong but still well formed.
    auto digest = [&](const std::string& kind, std::string hex) {
        if (given.find(kind) == std::string::npos)
            return std::string();
        if (spoil == kind)
            hex[0] = hex[0] == '0' ? '1' : '0';
        return " " + kind + "='" + hex + "'";
    };
    // The rom and its game share one name, and the size is always written; a <rom> without a crc
    // is dropped by ReadDat, as one.txt is above.
    return "<game name='" + name + "'><rom name='" + name + "' size='" +
           std::to_string(bytes.size()) + "'" +
           digest("crc", Crc32Hex(Crc32::Of(bytes.data(), bytes.size()))) +
           digest("sha1", sha1.Hex()) + digest("md5", md5.Hex()) + "/></game>";
}

// Wraps the games in a <datafile> root and reads them as "t.dat"; a refusal fails through EXPECT
// but still returns the DatFile as ReadDat left it.
DatFile DatOf(const std::string& games)
{
    DatFile dat;
    std::string error;
    EXPECT_TRUE(ReadDat("<datafile>" + games + "</datafile>", "t.dat", dat, error)) << error;
    return dat;
}

struct MatchCase {
    const char* what;
    std::string games; // the DAT's
    std::string file;
    const char* rom; // the entry matched, or "" for none
    DatMatchKind kind;
    // True in these cases exactly where the entry is a CPR and the file matches it through its
    // banks or a prefix rather than byte for byte.
    bool rewrapped;
    // The image bytes a Prefix match covers, compared with DatMatch::imageBytes; 0 for the other
    // kinds.
    std::uint64_t prefixSize;
};

TEST(DatMatch, AFileMatchesAsItIsByItsBanksOrByAPrefix)
{
    const std::string image = Pattern(3 * kBlock);
    const std::string cpr = CprOfImage(image);
    // Two more banks after the image: an over-dump whose first three banks are the image.
    const std::string over = image + Pattern(2 * kBlock);
    // A CPR whose last chunk is cut short: its image is the entry's less the
    // zeros that complete the last bank, which bin2cpr puts back.
    const std::string shortImage = image.substr(0, 40000);
    // Built chunk by chunk so the third chunk keeps its short length of 40000 - 2 * kBlock bytes,
    // unlike shortCpr, the entry's file made by CprOfImage from the same 40000 bytes.
    const std::string shortLast = CprFile(
        ChunkRecord(BlockId(0), kBlock, image.substr(0, kBlock)) +
        ChunkRecord(BlockId(1), kBlock, image.substr(kBlock, kBlock)) +
        ChunkRecord(BlockId(2), 40000 - 2 * kBlock, image.substr(2 * kBlock, 40000 - 2 * kBlock)));
    const std::string shortCpr = CprOfImage(shortImage);
    // One bank, whole or short: the CPR of one chunk.
    const std::string oneBank = image.substr(0, kBlock);
    const std::string shortBank = image.substr(0, 1000);
    // A spoilt sha1 or md5 leaves no match although size and crc agree, so each digest the entry
    // gives must agree. With two games, File wins over Banks whichever comes first, and of two
    // prefixes the longer wins. An entry for the longer over-dump does not match the shorter
    // image.
    const MatchCase cases[] = {
        {"a CPR as it is", RomFor("g.cpr", cpr, "crc sha1 md5"), cpr, "g.cpr", DatMatchKind::File,
         false, 0},
        {"a BIN as it is", RomFor("g.bin", image, "crc sha1"), image, "g.bin", DatMatchKind::File,
         false, 0},
        {"by size and crc where that is all the entry gives", RomFor("g.bin", image, "crc"), image,
         "g.bin", DatMatchKind::File, false, 0},
        {"a sha1 that differs", RomFor("g.cpr", cpr, "crc sha1 md5", "sha1"), cpr, "",
         DatMatchKind::File, false, 0},
        {"an md5 that differs", RomFor("g.cpr", cpr, "crc md5", "md5"), cpr, "", DatMatchKind::File,
         false, 0},
        {"a crc that differs", RomFor("g.cpr", cpr, "crc", "crc"), cpr, "", DatMatchKind::File,
         false, 0},
        {"the BIN of a CPR entry", RomFor("g.cpr", cpr, "crc sha1"), image, "g.cpr",
         DatMatchKind::Banks, true, 0},
        {"the one-bank BIN of a CPR entry", RomFor("g.cpr", CprOfImage(oneBank), "crc sha1"),
         oneBank, "g.cpr", DatMatchKind::Banks, true, 0},
        {"the short one-bank BIN of a CPR entry", RomFor("g.cpr", CprOfImage(shortBank), "crc"),
         shortBank, "g.cpr", DatMatchKind::Banks, true, 0},
        {"the one-bank CPR of a BIN entry", RomFor("g.bin", oneBank, "crc"), CprOfImage(oneBank),
         "g.bin", DatMatchKind::Banks, false, 0},
        {"a CPR of a BIN entry", RomFor("g.bin", image, "crc sha1"), cpr, "g.bin",
         DatMatchKind::Banks, false, 0},
        {"a re-wrapped CPR: its last chunk short", RomFor("g.cpr", shortCpr, "crc sha1 md5"),
         shortLast, "g.cpr", DatMatchKind::Banks, true, 0},
        {"an over-dump of a BIN entry", RomFor("g.bin", image, "crc sha1"), over, "g.bin",
         DatMatchKind::Prefix, false, 3 * kBlock},
        {"an over-dump of a CPR entry", RomFor("g.cpr", cpr, "crc md5"), CprOfImage(over), "g.cpr",
         DatMatchKind::Prefix, true, 3 * kBlock},
        {"as it is before by its banks, whatever the order",
         RomFor("bin", image, "crc") + RomFor("cpr", cpr, "crc"), cpr, "cpr", DatMatchKind::File,
         false, 0},
        {"the longest prefix",
         RomFor("one", image.substr(0, kBlock), "crc") + RomFor("three", image, "crc"), over,
         "three", DatMatchKind::Prefix, false, 3 * kBlock},
        {"a prefix is not the whole", RomFor("g.bin", over, "crc sha1"), image, "",
         DatMatchKind::File, false, 0},
    };
    for (const MatchCase& c : cases) {
        const std::vector<DatFile> dats = {DatOf(c.games)};
        std::istringstream file(c.file);
        // IdentifyCartridge reads the file on its own; its matches are compared with what
        // InspectCartridge finds in a second stream of the same bytes.
        const CartridgeId id = IdentifyCartridge(file, dats);
        // Done even when nothing matches: an unknown file is a result of identification, not a
        // failure.
        ASSERT_EQ(id.outcome, ConversionResult::Done) << c.what;
        // info finds the same in its one pass over the file.
        std::istringstream again(c.file);
        SummaryReport report;
        bool hasWarnings = false;
        ASSERT_EQ(InspectCartridge(again, report, hasWarnings, InspectDepth::Full, dats),
                  ConversionResult::Done)
            << c.what;
        // With DATs given, the report keeps a match list, empty or not.
        ASSERT_TRUE(report.Kept().datMatches.has_value()) << c.what;
        const std::vector<DatMatch>& inInfo = *report.Kept().datMatches;
        ASSERT_EQ(inInfo.size(), id.datMatches.size()) << c.what;
        for (std::size_t i = 0; i < inInfo.size(); ++i) {
            // The entry pointers must be equal, so both results point into the same DatFile in
            // dats.
            EXPECT_EQ(inInfo[i].entry, id.datMatches[i].entry) << c.what;
            EXPECT_EQ(inInfo[i].kind, id.datMatches[i].kind) << c.what;
            EXPECT_EQ(inInfo[i].rewrapped, id.datMatches[i].rewrapped) << c.what;
            EXPECT_EQ(inInfo[i].imageBytes, id.datMatches[i].imageBytes) << c.what;
        }
        // An empty expected rom, tested by its first character, means no match.
        if (*c.rom == '\0') {
            EXPECT_TRUE(id.datMatches.empty()) << c.what;
            EXPECT_FALSE(id.IsKnown()) << c.what;
            continue;
        }
        ASSERT_EQ(id.datMatches.size(), 1u) << c.what;
        const DatMatch& match = id.datMatches[0];
        EXPECT_EQ(match.entry->rom, c.rom) << c.what;
        EXPECT_EQ(match.kind, c.kind) << c.what;
        EXPECT_EQ(match.rewrapped, c.rewrapped) << c.what;
        EXPECT_EQ(match.imageBytes, c.prefixSize) << c.what;
        // A prefix match is reported but does not make the file known; File and Banks matches do.
        EXPECT_EQ(id.IsKnown(), c.kind != DatMatchKind::Prefix) << c.what;
    }
}

// Counts the bytes read through it from a string, which it can seek in.
class CountingBuffer : public std::stringbuf {
public:
    // Opened for input only over a copy of the bytes; seeking works as with any stringbuf.
    explicit CountingBuffer(const std::string& bytes) : std::stringbuf(bytes, std::ios::in) {}
    // Bytes handed out so far, summed over both read paths below; after a seek back, bytes read
    // again count again.
    std::uint64_t read = 0;

protected:
    // Bulk reads, as istream::read makes, arrive here; the count is what was actually got, less
    // than size at the end of the bytes.
    std::streamsize xsgetn(char* to, std::streamsize size) override
    {
        const std::streamsize got = std::stringbuf::xsgetn(to, size);
        read += static_cast<std::uint64_t>(got);
        return got;
    }
    // Single-character reads that take the character, as get() does, arrive here; end of file adds
    // nothing.
    int_type uflow() override
    {
        const int_type ch = std::stringbuf::uflow();
        read += traits_type::eq_int_type(ch, traits_type::eof()) ? 0 : 1;
        return ch;
    }
};

// info --dat reads the file no more than info does: the DATs are matched in
// the report's pass.
TEST(DatMatch, InfoReadsTheFileOnceWithDatsAsWithout)
{
    const std::string image = Pattern(3 * kBlock);
    const std::vector<DatFile> dats = {DatOf(RomFor("g.cpr", CprOfImage(image), "crc sha1"))};
    // The same image as a BIN and as its CPR.
    for (const std::string& file : {image, CprOfImage(image)}) {
        // Indexed by withDats: read[0] without DATs, read[1] with them.
        std::uint64_t read[2] = {};
        for (const bool withDats : {false, true}) {
            CountingBuffer buffer(file);
            std::istream input(&buffer);
            SummaryReport report;
            bool hasWarnings = false;
            ASSERT_EQ(InspectCartridge(input, report, hasWarnings, InspectDepth::Full,
                                       withDats ? dats : std::vector<DatFile>{}),
                      ConversionResult::Done);
            EXPECT_EQ(report.Kept().datMatches.has_value(), withDats);
            read[withDats] = buffer.read;
        }
        // A full inspection reads every byte at least once.
        EXPECT_GE(read[0], file.size());
        // Matching adds no reading at all, not even a seek back and a second pass.
        EXPECT_EQ(read[1], read[0]);
    }
}

TEST(DatMatch, EachDatGivesItsOwnMatchAndItsOwnWords)
{
    const std::string image = Pattern(2 * kBlock);
    // The middle DAT, 100 bytes of 'x', matches nothing and so adds nothing to the name. The
    // others match the first two banks of a three-bank file, one as a re-wrapped CPR and one as a
    // BIN.
    const std::vector<DatFile> dats = {DatOf(RomFor("a.cpr", CprOfImage(image), "crc sha1")),
                                       DatOf(RomFor("c.bin", std::string(100, 'x'), "crc")),
                                       DatOf(RomFor("b.bin", image, "crc md5"))};
    // One bank more than the entries hold, so both matches are prefixes; banks are numbered from
    // 0, so the extra bank is "bank 2".
    std::istringstream file(image + Pattern(kBlock));
    const CartridgeId id = IdentifyCartridge(file, dats);
    // The matches appear in the order of the DATs, joined by "; ", each with its DAT's file name.
    EXPECT_EQ(KnownName(id),
              "a.cpr [a.cpr] in t.dat: its banks, re-wrapped, in the first 32 KiB; bank 2 is not "
              "part of it; b.bin [b.bin] in t.dat: in the first 32 KiB; bank 2 is not part of it");
}

} // namespace
