// Reads the resources back from the built Banksmith.exe, field by field, from
// the file itself: the same checks serve every architecture, whether or not
// this machine can run it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/framework/framework_ids.h"
#include "core/version.h"
#include "res/resource.h"
#include "tests/app/windows_binaries.h"

namespace {

// The values of the Win32 constants the templates and blocks hold.
namespace win {
// Resource type ids as the resource directory holds them; pe::Resource keeps a type as the decimal
// text of its id, which is why the type set below is compared with "3", "6" and so on and the CLI
// test uses std::to_string.
constexpr unsigned kIcon = 3, kDialog = 5, kString = 6, kGroupIcon = 14, kVersion = 16,
                   kManifest = 24;
constexpr unsigned kProcessManifestId = 1, kVersionInfoId = 1;
// High window-style bits, OR'd together below into the expected style of each dialog and control.
constexpr std::uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000;
constexpr std::uint32_t kCaption = 0x00C00000, kSysMenu = 0x00080000, kGroup = 0x00020000,
                        kTabStop = 0x00010000;
// Low dialog-style bits; kSetFont also steers ReadDialog, which reads the font block only when the
// style has it.
constexpr std::uint32_t kModalFrame = 0x80, kSetFont = 0x40, kFixedSys = 0x08;
constexpr std::uint32_t kAppWindowEx = 0x00040000;
// Button and static kinds sit in the low bits of a control's style, so an expected style is
// kShown, optional group and tab-stop bits, and one of these; kPushButton and kStaticLeft are zero
// and add nothing.
constexpr std::uint32_t kPushButton = 0, kDefPushButton = 1, kAutoCheckBox = 3;
constexpr std::uint32_t kStaticLeft = 0, kStaticIcon = 3, kStaticNoPrefix = 0x80;
constexpr int kIdOk = 1;
constexpr std::uint8_t kDefaultCharset = 1;
constexpr std::uint32_t kOsWindows32 = 4, kFileTypeApp = 1;
} // namespace win

// The one language every lookup uses: a resource stored under any other language is not found by
// Resource and reads as empty.
constexpr std::uint16_t kSpanishModern = 0x0C0A;

// Gives the bytes of the app's resource of this type and ordinal, or an empty vector when pe::Find
// finds none, so a missing resource fails a later size or emptiness check instead of dereferencing
// null.
std::vector<std::uint8_t> Resource(unsigned type, unsigned name)
{
    const pe::Resource* found = pe::Find(binaries::App(), type, name, kSpanishModern);
    return found != nullptr ? found->bytes : std::vector<std::uint8_t>{};
}

// Little-endian reader over one resource.
class Reader {
public:
    // Keeps a reference, not a copy: the vector must outlive the reader, as every local or node
    // member wrapped here does.
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    // Reading at or past the end yields 0 and leaves pos_ where it is, so a short resource shows
    // up as wrong values rather than an out-of-range read.
    std::uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Dword() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    // Rounds pos_ up to a multiple of four from the start of the resource: 5, 6, 7 and 8 all
    // become 8. Template items and version nodes are padded to such boundaries.
    void AlignDword() { pos_ = (pos_ + 3) & ~std::size_t{3}; }
    std::size_t Pos() const { return pos_; }
    // May point past the end; reads from there give 0.
    void Seek(std::size_t pos) { pos_ = pos; }

    // A zero-terminated UTF-16 string, kept to the ASCII range the
    // templates use.
    std::string Text()
    {
        std::string text;
        // Ends at the zero terminator, which is consumed, or at the end of the bytes, where Word
        // yields 0; characters of 0x80 and above become '?'.
        for (std::uint16_t c = Word(); c != 0 && pos_ <= bytes_.size(); c = Word())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }

    // A name-or-ordinal field: "#n" for an ordinal, otherwise the text.
    std::string NameOrOrdinal()
    {
        // 0xFFFF means the next word is an ordinal, so FF FF 80 00 reads as "#128"; a field that
        // is a lone zero word reads as "", meaning none.
        if (Peek() == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return Text();
    }

private:
    std::uint16_t Peek() const
    {
        // With fewer than two bytes left this gives 0, so NameOrOrdinal falls back to reading
        // text, which is then "".
        return pos_ + 1 < bytes_.size()
                   ? static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8)
                   : 0;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

// Every resource of every type is Spanish (modern sort).
TEST(Resources, EveryResourceIsSpanishModern)
{
    const std::vector<pe::Resource>& resources = binaries::App().resources;
    // An empty list means the file could not be read; LoadError says why.
    ASSERT_FALSE(resources.empty()) << binaries::LoadError(binaries::Named().app);
    std::set<std::string> types;
    for (const pe::Resource& resource : resources) {
        types.insert(resource.type);
        EXPECT_EQ(resource.language, kSpanishModern) << resource.type << "/" << resource.name;
    }
    // icon, string table, dialogs, version, group icon, manifest
    EXPECT_EQ(types, (std::set<std::string>{"3", "6", "5", "16", "14", "24"}));
}

TEST(Resources, IconIsOneImageOf32By32At32Bits)
{
    // A group directory is a 6-byte header and one 14-byte entry per image, so this size allows
    // exactly one image.
    const auto group = Resource(win::kGroupIcon, IDR_MAINFRAME);
    ASSERT_EQ(group.size(), 6u + 14u);
    Reader dir(group);
    EXPECT_EQ(dir.Word(), 0); // reserved
    EXPECT_EQ(dir.Word(), 1); // icon
    ASSERT_EQ(dir.Word(), 1); // one image
    EXPECT_EQ(dir.Byte(), 32);
    EXPECT_EQ(dir.Byte(), 32);
    EXPECT_EQ(dir.Byte(), 0); // colour count
    EXPECT_EQ(dir.Byte(), 0);
    EXPECT_EQ(dir.Word(), 1);  // planes
    EXPECT_EQ(dir.Word(), 32); // bits per pixel
    // The entry's byte count of the image, which must also equal the size of the icon resource it
    // points to.
    EXPECT_EQ(dir.Dword(), 4264u);
    // The entry's last word is the ordinal of the icon resource that holds the image, looked up
    // next.
    const unsigned imageId = dir.Word();

    const auto image = Resource(win::kIcon, imageId);
    ASSERT_EQ(image.size(), 4264u);
    Reader header(image);
    EXPECT_EQ(header.Dword(), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(header.Dword(), 32u); // width
    EXPECT_EQ(header.Dword(), 64u); // colour and mask rows
    EXPECT_EQ(header.Word(), 1);
    EXPECT_EQ(header.Word(), 32);
}

// The entries of the string table: index in its block of 16 and text.
std::vector<std::string> StringBlock(unsigned firstId)
{
    // Each string-table resource holds 16 strings: ids 16k to 16k+15 are in block k+1. For 0xE000,
    // 57344 / 16 + 1 gives block 3585, at index 57344 % 16 = 0.
    const auto block = Resource(win::kString, firstId / 16 + 1);
    std::vector<std::string> strings;
    // An absent block gives an empty list, which callers tell apart from a block of 16.
    if (block.empty())
        return strings;
    Reader reader(block);
    // Each entry is a word count of UTF-16 units followed by that many units, with no terminator;
    // an unused slot is a zero count and reads as "". Units are narrowed to char.
    for (int i = 0; i < 16; ++i) {
        const std::uint16_t length = reader.Word();
        std::string text;
        for (std::uint16_t c = 0; c < length; ++c)
            text += static_cast<char>(reader.Word());
        strings.push_back(text);
    }
    return strings;
}

TEST(Resources, StringTableHoldsTheAboutItemAndTheHelpFailure)
{
    const auto aboutBlock = StringBlock(IDS_ABOUTBOX);
    ASSERT_EQ(aboutBlock.size(), 16u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(aboutBlock[i], i == IDS_ABOUTBOX % 16 ? "&Acerca de Banksmith..." : "") << i;

    const auto helpBlock = StringBlock(AFX_IDP_FAILED_TO_LAUNCH_HELP);
    ASSERT_EQ(helpBlock.size(), 16u);
    EXPECT_EQ(helpBlock[AFX_IDP_FAILED_TO_LAUNCH_HELP % 16], "Failed to launch help.");

    // No application title (0xE000): the name comes from the executable.
    const auto titleBlock = StringBlock(0xE000);
    EXPECT_TRUE(titleBlock.empty() || titleBlock[0].empty());
}

// One control item of an extended dialog template; ExpectControls compares every field.
struct ControlTemplate {
    std::string windowClass;
    int id;
    std::string text;
    short x, y, cx, cy;
    std::uint32_t style;
};

// Header of an extended dialog template and its controls; the font fields are set only when the
// style has kSetFont.
struct DialogTemplate {
    std::uint32_t helpId, exStyle, style;
    short x, y, cx, cy;
    std::string menu, windowClass, caption;
    std::uint16_t pointSize, weight;
    std::uint8_t italic, charset;
    std::string typeface;
    std::vector<ControlTemplate> controls;
};

// Parses an extended template into dialog and returns false for any other form. Checks on each
// control's help id, extended style and creation data use EXPECT, so a mismatch fails the calling
// test without stopping the parse.
bool ReadDialog(const std::vector<std::uint8_t>& bytes, DialogTemplate& dialog)
{
    Reader reader(bytes);
    // Version 1 then signature 0xFFFF mark the extended form; if the first word is not 1, the
    // second is not read and the result is false all the same.
    if (reader.Word() != 1 || reader.Word() != 0xFFFF) // extended template
        return false;
    dialog.helpId = reader.Dword();
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
    // Number of control items, which the loop below reads after the header strings and font.
    const std::uint16_t count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    dialog.menu = reader.NameOrOrdinal();
    dialog.windowClass = reader.NameOrOrdinal();
    dialog.caption = reader.Text();
    if (dialog.style & win::kSetFont) {
        dialog.pointSize = reader.Word();
        dialog.weight = reader.Word();
        dialog.italic = reader.Byte();
        dialog.charset = reader.Byte();
        dialog.typeface = reader.Text();
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // Each control item starts on a double-word boundary after the previous one's
        // variable-length strings.
        reader.AlignDword();
        ControlTemplate control;
        EXPECT_EQ(reader.Dword(), 0u) << "help id of control " << i;
        EXPECT_EQ(reader.Dword(), 0u) << "extended style of control " << i;
        control.style = reader.Dword();
        control.x = reader.Short();
        control.y = reader.Short();
        control.cx = reader.Short();
        control.cy = reader.Short();
        // Extended templates give the control id as a double word.
        control.id = static_cast<int>(reader.Dword());
        control.windowClass = reader.NameOrOrdinal();
        control.text = reader.NameOrOrdinal();
        // Creation data size must be zero; the parse does not skip any creation bytes.
        EXPECT_EQ(reader.Word(), 0) << "creation data of control " << i;
        dialog.controls.push_back(control);
    }
    return true;
}

// Compares controls in template order. A count mismatch stops here, since ASSERT returns from this
// function, before any index is used.
void ExpectControls(const std::vector<ControlTemplate>& actual,
                    const std::vector<ControlTemplate>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Names the control by 1-based position and expected text in every failure message.
        SCOPED_TRACE("control " + std::to_string(i + 1) + " " + expected[i].text);
        EXPECT_EQ(actual[i].windowClass, expected[i].windowClass);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].cx, expected[i].cx);
        EXPECT_EQ(actual[i].cy, expected[i].cy);
        EXPECT_EQ(actual[i].style, expected[i].style) << std::hex << actual[i].style;
    }
}

// Style both dialogs share; the main dialog adds kVisible.
constexpr std::uint32_t kDialogStyle =
    win::kPopup | win::kCaption | win::kSysMenu | win::kModalFrame | win::kSetFont | win::kFixedSys;
constexpr std::uint32_t kShown = win::kChild | win::kVisible;
// Ordinals of the predefined button and static classes as NameOrOrdinal renders them.
const std::string kButton = "#128"; // 0x0080
const std::string kStatic = "#130"; // 0x0082

// Font and empty menu, class and help id that both dialogs share.
void ExpectFont(const DialogTemplate& dialog)
{
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, win::kDefaultCharset);
    EXPECT_EQ(dialog.typeface, "MS Shell Dlg");
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.windowClass, "");
    EXPECT_EQ(dialog.helpId, 0u);
}

TEST(Resources, MainDialogTemplate)
{
    DialogTemplate dialog;
    ASSERT_TRUE(ReadDialog(Resource(win::kDialog, IDD_CONVERTER_DIALOG), dialog));
    EXPECT_EQ(dialog.style, kDialogStyle | win::kVisible) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, win::kAppWindowEx);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 173);
    EXPECT_EQ(dialog.cy, 81);
    // The caption must begin with "Banksmith - " and have text after it; what follows is not
    // fixed.
    EXPECT_EQ(dialog.caption.rfind("Banksmith - ", 0), 0u) << dialog.caption;
    EXPECT_GT(dialog.caption.size(), std::strlen("Banksmith - "));
    ExpectFont(dialog);
    ExpectControls(dialog.controls, {
                                        {kButton, win::kIdOk, "Exit", 116, 60, 50, 14,
                                         kShown | win::kTabStop | win::kDefPushButton},
                                        {kButton, IDC_BIN_TO_CPR, "BIN TO CPR", 30, 10, 50, 14,
                                         kShown | win::kTabStop | win::kPushButton},
                                        {kButton, IDC_CPR_TO_BIN, "CPR TO BIN", 93, 10, 50, 14,
                                         kShown | win::kTabStop | win::kPushButton},
                                        {kButton, IDC_ABOUT, "About", 62, 60, 50, 14,
                                         kShown | win::kTabStop | win::kPushButton},
                                        {kButton, IDC_LIMIT_128K, "Limit output to 128k", 47, 32,
                                         79, 10, kShown | win::kTabStop | win::kAutoCheckBox},
                                    });
}

TEST(Resources, AboutBoxTemplate)
{
    DialogTemplate dialog;
    ASSERT_TRUE(ReadDialog(Resource(win::kDialog, IDD_ABOUTBOX), dialog));
    EXPECT_EQ(dialog.style, kDialogStyle) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 235);
    EXPECT_EQ(dialog.cy, 55);
    EXPECT_EQ(dialog.caption, "Acerca de Banksmith");
    ExpectFont(dialog);
    ASSERT_EQ(dialog.controls.size(), 4u);
    EXPECT_FALSE(dialog.controls[2].text.empty()) << "copyright line";
    ExpectControls(dialog.controls,
                   {
                       {kStatic, IDC_STATIC, "#128", 11, 17, 20, 20, kShown | win::kStaticIcon},
                       {kStatic, IDC_STATIC, "Banksmith Version 1.0", 40, 10, 119, 8,
                        kShown | win::kGroup | win::kStaticLeft | win::kStaticNoPrefix},
                       {kStatic, IDC_STATIC, dialog.controls[2].text, 40, 28, 188, 8,
                        kShown | win::kGroup | win::kStaticLeft},
                       {kButton, win::kIdOk, "Aceptar", 178, 7, 50, 16,
                        kShown | win::kGroup | win::kTabStop | win::kDefPushButton},
                   });
}

// One node of a version resource: key, value and children.
struct VersionNode {
    std::string key;
    std::uint16_t type = 0;
    std::vector<std::uint8_t> value;
    std::vector<VersionNode> children;
};

// Reads the node at start: words for total length, value length and type, then key, padding,
// value, padding, and children until length bytes from start are used. Each child is read
// recursively, then skipped by its own length rounded up to a double word.
VersionNode ReadVersionNode(const std::vector<std::uint8_t>& bytes, std::size_t start)
{
    Reader reader(bytes);
    reader.Seek(start);
    VersionNode node;
    const std::uint16_t length = reader.Word();
    const std::uint16_t valueLength = reader.Word();
    node.type = reader.Word();
    node.key = reader.Text();
    reader.AlignDword();
    // Text values count characters, binary values bytes.
    const std::size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
    for (std::size_t i = 0; i < valueBytes; ++i)
        node.value.push_back(reader.Byte());
    reader.AlignDword();
    // A child needs at least its three header words, so fewer than 6 bytes left before the node's
    // end ends the list.
    while (reader.Pos() + 6 <= start + length) {
        node.children.push_back(ReadVersionNode(bytes, reader.Pos()));
        Reader child(bytes);
        child.Seek(reader.Pos());
        const std::uint16_t childLength = child.Word();
        // A zero length would never advance, so it ends the loop.
        if (childLength == 0)
            break;
        // A child at offset 92 with length 30 ends at 122, and the next child starts at 124, the
        // next multiple of four.
        reader.Seek((reader.Pos() + childLength + 3) & ~std::size_t{3});
    }
    return node;
}

// Narrows UTF-16 units to char up to the first zero unit; an odd trailing byte is ignored.
std::string TextValue(const VersionNode& node)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const int c = node.value[i] | node.value[i + 1] << 8;
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

TEST(Resources, VersionBlock)
{
    const auto bytes = Resource(win::kVersion, win::kVersionInfoId);
    // The version the header gives, which CMake writes from the project's.
    constexpr std::uint32_t kVersionHigh = BANKSMITH_VERSION_MAJOR << 16 | BANKSMITH_VERSION_MINOR;
    constexpr std::uint32_t kVersionLow = BANKSMITH_VERSION_PATCH << 16 | BANKSMITH_VERSION_BUILD;
    ASSERT_FALSE(bytes.empty());
    const VersionNode root = ReadVersionNode(bytes, 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    // VS_FIXEDFILEINFO: thirteen double words.
    ASSERT_EQ(root.value.size(), 13u * 4u);
    Reader fixed(root.value);
    const std::vector<std::uint32_t> expectedFixed = {
        0xFEEF04BD,   // signature
        0x00010000,   // structure version
        kVersionHigh, // file version: major, minor
        kVersionLow,  // patch, build
        kVersionHigh, // product version
        kVersionLow,
        0x3F,
        0, // flags mask, flags
        win::kOsWindows32,
        win::kFileTypeApp,
        0,
        0,
        0, // date
    };
    for (std::size_t i = 0; i < expectedFixed.size(); ++i)
        EXPECT_EQ(fixed.Dword(), expectedFixed[i]) << "double word " << i;

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& stringInfo = root.children[0];
    EXPECT_EQ(stringInfo.key, "StringFileInfo");
    ASSERT_EQ(stringInfo.children.size(), 1u);
    const VersionNode& table = stringInfo.children[0];
    // Language 0c0a followed by 04e4, the same two words the Translation value holds.
    EXPECT_EQ(table.key, "0c0a04e4");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", ""},
        {"FileDescription", "Banksmith"},
        {"FileVersion", BANKSMITH_VERSION_STRING},
        {"InternalName", "Banksmith.exe"},
        {"LegalCopyright", ""},
        {"OriginalFilename", "Banksmith.exe"},
        {"ProductName", "Banksmith"},
        {"ProductVersion", BANKSMITH_VERSION_STRING},
    };
    ASSERT_EQ(table.children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.children[i].key, expected[i].first);
        // For these keys the text is not fixed, only required to be non-empty.
        if (expected[i].second.empty())
            EXPECT_FALSE(TextValue(table.children[i]).empty()) << expected[i].first;
        else
            EXPECT_EQ(TextValue(table.children[i]), expected[i].second);
    }
    // The version string must be the four numbers joined by dots.
    EXPECT_EQ(std::string(BANKSMITH_VERSION_STRING),
              std::to_string(BANKSMITH_VERSION_MAJOR) + "." +
                  std::to_string(BANKSMITH_VERSION_MINOR) + "." +
                  std::to_string(BANKSMITH_VERSION_PATCH) + "." +
                  std::to_string(BANKSMITH_VERSION_BUILD));

    const VersionNode& varInfo = root.children[1];
    EXPECT_EQ(varInfo.key, "VarFileInfo");
    ASSERT_EQ(varInfo.children.size(), 1u);
    EXPECT_EQ(varInfo.children[0].key, "Translation");
    // Two little-endian words: 0x0C0A, then 0x04E4.
    EXPECT_EQ(varInfo.children[0].value, (std::vector<std::uint8_t>{0x0A, 0x0C, 0xE4, 0x04}));
}

// Matches may overlap, since the search resumes one past each hit: "aa" occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(Resources, ManifestAsksForCommonControls6)
{
    const auto bytes = Resource(win::kManifest, win::kProcessManifestId);
    ASSERT_FALSE(bytes.empty());
    // Raw bytes, so UTF-8 text stays as encoded and matches the escaped description below.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0),
              0u);
    // Every line feed must follow a carriage return.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare line feed at " << at;
    EXPECT_NE(text.find("manifestVersion=\"1.0\""), std::string::npos);
    const char* const expected[] = {
        "version=\"1.0.0.0\"",
        "name=\"Microsoft.Windows.Banksmith\"",
        "<description>Descripci\xC3\xB3n de su aplicaci\xC3\xB3n</description>",
        "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"",
        "language=\"*\"",
    };
    for (const char* part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Both identities, the program's and the one it depends on, name the
    // processor the program was built for.
    const std::string arch = std::string("processorArchitecture=\"") +
                             (binaries::Named().arch == "x86_64" ? "amd64" : "X86") + "\"";
    // Two identities, each with the build's processor and type win32, and no third
    // processorArchitecture anywhere.
    EXPECT_EQ(Count(text, "<assemblyIdentity"), 2u);
    EXPECT_EQ(Count(text, arch), 2u) << arch;
    EXPECT_EQ(Count(text, "processorArchitecture="), 2u);
    EXPECT_EQ(Count(text, "type=\"win32\""), 2u);
}

// banksmith-cli.exe's only resource: the manifest that makes UTF-8 its code
// page, for the processor it was built for.
TEST(Resources, CliManifestSetsUtf8CodePage)
{
    const std::vector<pe::Resource>& resources = binaries::Cli().resources;
    // Exactly one resource, else LoadError explains an unreadable file.
    ASSERT_EQ(resources.size(), 1u) << binaries::LoadError(binaries::Named().cli);
    EXPECT_EQ(resources[0].type, std::to_string(win::kManifest));
    EXPECT_EQ(resources[0].name, std::to_string(win::kProcessManifestId));
    const std::string text(resources[0].bytes.begin(), resources[0].bytes.end());
    EXPECT_NE(text.find(">UTF-8</activeCodePage>"), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"Banksmith.CommandLine\""), std::string::npos);
    const std::string arch = binaries::Named().arch == "x86_64" ? "amd64" : "X86";
    // The CLI manifest names the processor exactly once.
    EXPECT_EQ(Count(text, "processorArchitecture=\"" + arch + "\""), 1u) << arch;
}

} // namespace
