// The one classifier of cartridge files: each kind from its first bytes and
// its length, the damage bits that make a CPR damaged, and the walk's
// refinement of an "AMS!" file to legacy.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "core/file_kind.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using banksmith::test::Le32;

namespace {

// A header of `riff`, a RIFF size of `length` less 8, `form`, and `more`
// bytes of anything after it.
std::string Header(const std::string& riff, const std::string& form, std::uint32_t more = 0)
{
    // The RIFF size 4 + more matches the built string's length less 8; with more = 100 the size is
    // 104 and the file is 112 bytes.
    return riff + Le32(4 + more) + form + std::string(more, '\xAA');
}

TEST(FileKind, ClassifiesEachKindFromTheHeaderAndTheLength)
{
    // Across the cases, a file with both the RIFF id and the form type wrong is Bin, while one
    // with only a single field wrong is Damaged. A file that starts with "RIFF" but is cut inside
    // its header is Damaged.
    const struct {
        const char* name;
        std::string bytes;
        // Any value other than -1 or -2 is passed as given, so a length that disagrees with the
        // header's RIFF size sets kRiffSizeWrong.
        std::int64_t length; // -1: as the bytes are; -2: not measured
        FileKind kind;
        // The expected OR of the damage bits.
        unsigned damage;
        CartridgeFormat layout;
    } cases[] = {
        {"empty", "", -1, FileKind::Empty,
         kRiffIdWrong | kFormTypeWrong | kRiffSizeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"one byte", "\x01", -1, FileKind::Bin,
         kRiffIdWrong | kFormTypeWrong | kRiffSizeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"a BIN of code", std::string(16384, '\xC3'), -1, FileKind::Bin,
         kRiffIdWrong | kFormTypeWrong | kRiffSizeWrong, CartridgeFormat::Standard},
        {"\"RIF\" only", "RIF", -1, FileKind::Bin,
         kRiffIdWrong | kFormTypeWrong | kRiffSizeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"standard", Header("RIFF", "AMS!", 100), -1, FileKind::Standard, 0,
         CartridgeFormat::Standard},
        {"standard, not measured", Header("RIFF", "AMS!", 100) + "more", -2, FileKind::Standard, 0,
         CartridgeFormat::Standard},
        {"extended", Header("RIFF", "CXME", 10), -1, FileKind::Extended, 0,
         CartridgeFormat::Extended},
        {"form type \"AMS \"", Header("RIFF", "AMS ", 100), -1, FileKind::Damaged, kFormTypeWrong,
         CartridgeFormat::Standard},
        {"form type in lower case", Header("RIFF", "ams!", 100), -1, FileKind::Damaged,
         kFormTypeWrong, CartridgeFormat::Standard},
        {"form type \"cxme\"", Header("RIFF", "cxme", 100), -1, FileKind::Damaged, kFormTypeWrong,
         CartridgeFormat::Standard},
        {"RIFF id wrong", Header("RIFX", "AMS!", 100), -1, FileKind::Damaged, kRiffIdWrong,
         CartridgeFormat::Standard},
        {"RIFF id wrong, extended", Header("riff", "CXME", 10), -1, FileKind::Damaged, kRiffIdWrong,
         CartridgeFormat::Extended},
        {"neither field", Header("RIFX", "AMS ", 100), -1, FileKind::Bin,
         kRiffIdWrong | kFormTypeWrong, CartridgeFormat::Standard},
        {"RIFF size wrong", Header("RIFF", "AMS!", 100), 50, FileKind::Damaged, kRiffSizeWrong,
         CartridgeFormat::Standard},
        {"RIFF size wrong, extended", Header("RIFF", "CXME", 10), 5000, FileKind::Damaged,
         kRiffSizeWrong, CartridgeFormat::Extended},
        {"header cut in the size", "RIFF\x10\x00", -1, FileKind::Damaged,
         kFormTypeWrong | kRiffSizeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"header cut in the form type", "RIFF" + Le32(2) + "AM", -1, FileKind::Damaged,
         kFormTypeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"header cut after the RIFF size", "RIFF" + Le32(0), -1, FileKind::Damaged,
         kFormTypeWrong | kHeaderCut, CartridgeFormat::Standard},
        {"header one byte short", "RIFF" + Le32(3) + "AMS", -1, FileKind::Damaged,
         kFormTypeWrong | kHeaderCut, CartridgeFormat::Standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -2 becomes -1, the value ClassifyFile receives when a length is not measured.
        const std::int64_t length = c.length == -1   ? static_cast<std::int64_t>(c.bytes.size())
                                    : c.length == -2 ? -1
                                                     : c.length;
        // At most the 12 header bytes are passed, so bytes after the header cannot affect the
        // result; shorter inputs pass all they have, which reaches the kHeaderCut cases.
        const std::size_t shown = c.bytes.size() < 12 ? c.bytes.size() : 12;
        const FileClass file = ClassifyFile(c.bytes.data(), shown, length);
        EXPECT_EQ(file.kind, c.kind);
        EXPECT_EQ(file.damage, c.damage);
        EXPECT_EQ(file.layout, c.layout);
        // IsCpr is expected true for Damaged as well as for the good CPR kinds.
        EXPECT_EQ(file.IsCpr(), c.kind != FileKind::Bin && c.kind != FileKind::Empty);
    }
}

// An input is classified from where it stands, its length counted from
// there, and is left there.
TEST(FileKind, ClassifiesAnInputFromWhereItStands)
{
    // Four bytes of "skip" come before a 32-byte standard file.
    std::istringstream input("skip" + Header("RIFF", "AMS!", 20));
    input.seekg(4);
    // Damage 0 shows the length is counted from offset 4: 32 bytes match the RIFF size of 24,
    // whereas the whole 36 bytes would not.
    const FileClass file = ClassifyInput(input);
    EXPECT_EQ(file.kind, FileKind::Standard);
    EXPECT_EQ(file.damage, 0u);
    // The stream's position is expected back at 4.
    EXPECT_EQ(input.tellg(), std::streampos(4));
}

// The words name the kind and, for a damaged CPR, each wrong field.
TEST(FileKind, SaysTheKindInWords)
{
    const struct {
        // Initialized in order as kind, damage bits, then layout.
        FileClass file;
        const char* text;
    } cases[] = {
        {{FileKind::Empty, 0, CartridgeFormat::Standard}, "an empty file (0 bytes)"},
        {{FileKind::Bin, 0, CartridgeFormat::Standard}, "a BIN image"},
        {{FileKind::Legacy, 0, CartridgeFormat::Legacy}, "a legacy CPR (banks past 31)"},
        {{FileKind::Damaged, kFormTypeWrong | kRiffSizeWrong, CartridgeFormat::Standard},
         "a damaged CPR (its form type is not \"AMS!\" or \"CXME\", its RIFF size is not its "
         "length less 8)"},
        {{FileKind::Damaged, kFormTypeWrong | kHeaderCut, CartridgeFormat::Standard},
         "a damaged CPR (it ends inside its 12-byte header)"},
    };
    // The header-cut case names only the cut, even though kFormTypeWrong is also set.
    for (const auto& c : cases)
        EXPECT_EQ(FileClassText(c.file), c.text);
}

// Only an "AMS!"-read file whose highest bank id is "cb32" to "cb95" is
// legacy; an extended file stays extended, a BIN a BIN.
TEST(FileKind, TheWalkMakesAStandardFileLegacy)
{
    // Built with no extra bytes, giving a 12-byte file whose RIFF size is 4.
    const std::string standard = Header("RIFF", "AMS!");
    const FileClass read = ClassifyFile(standard.data(), 12, 12);
    const struct {
        std::int64_t highestBankId;
        FileKind kind;
    } cases[] = {{-1, FileKind::Standard},
                 {31, FileKind::Standard},
                 {32, FileKind::Legacy},
                 {95, FileKind::Legacy},
                 {96, FileKind::Standard}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highestBankId);
        EXPECT_EQ(WithBanks(read, c.highestBankId).kind, c.kind);
    }
    const std::string extended = Header("RIFF", "CXME");
    // Bank 40 would make a standard file Legacy, but an extended file keeps its kind.
    EXPECT_EQ(WithBanks(ClassifyFile(extended.data(), 12, 12), 40).kind, FileKind::Extended);
    EXPECT_EQ(WithBanks(ClassifyFile("\xC3", 1, 1), 40).kind, FileKind::Bin);
    const std::string damaged = Header("RIFF", "AMS ");
    // The "AMS " form type makes this file Damaged; bank 40 still changes its layout to Legacy.
    const FileClass damagedLegacy = WithBanks(ClassifyFile(damaged.data(), 12, 12), 40);
    EXPECT_EQ(damagedLegacy.kind, FileKind::Damaged);
    // Kind and layout move separately: the kind stays Damaged while the layout becomes Legacy.
    EXPECT_EQ(damagedLegacy.layout, CartridgeFormat::Legacy);
}

} // namespace
