// Reads the resources back from the built Banksmith.exe, field by field.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework_ids.h"
#include "resource.h"
#include "version.h"

namespace {

constexpr WORD kSpanishModern = 0x0C0A;

HMODULE Program()
{
    static HMODULE module = LoadLibraryExA(BANKSMITH_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

std::vector<std::uint8_t> Resource(LPCSTR type, LPCSTR name)
{
    HRSRC found = FindResourceExA(Program(), type, name, kSpanishModern);
    if (found == nullptr)
        return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(Program(), found)));
    return std::vector<std::uint8_t>(data, data + SizeofResource(Program(), found));
}

// Little-endian reader over one resource.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Dword() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    void AlignDword() { pos_ = (pos_ + 3) & ~std::size_t{3}; }
    std::size_t Pos() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos; }

    // A zero-terminated UTF-16 string, kept to the ASCII range the
    // templates use.
    std::string Text()
    {
        std::string text;
        for (std::uint16_t c = Word(); c != 0 && pos_ <= bytes_.size(); c = Word())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }

    // A name-or-ordinal field: "#n" for an ordinal, otherwise the text.
    std::string NameOrOrdinal()
    {
        if (Peek() == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return Text();
    }

private:
    std::uint16_t Peek() const
    {
        return pos_ + 1 < bytes_.size() ? static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8) : 0;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

TEST(Resources, ProgramLoads)
{
    ASSERT_NE(Program(), nullptr) << "cannot load " << BANKSMITH_EXE;
}

struct FoundResources {
    std::set<std::string> types;
    std::vector<std::string> otherLanguages;
};

std::string ResourceName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param)
{
    auto* found = reinterpret_cast<FoundResources*>(param);
    found->types.insert(ResourceName(type));
    if (language != kSpanishModern)
        found->otherLanguages.push_back(ResourceName(type) + "/" + ResourceName(name) + " " +
                                        std::to_string(language));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param)
{
    EnumResourceLanguagesA(module, type, name, CollectLanguage, param);
    return TRUE;
}

BOOL CALLBACK CollectType(HMODULE module, LPSTR type, LONG_PTR param)
{
    EnumResourceNamesA(module, type, CollectName, param);
    return TRUE;
}

// Every resource of every type is Spanish (modern sort).
TEST(Resources, EveryResourceIsSpanishModern)
{
    FoundResources found;
    ASSERT_TRUE(EnumResourceTypesA(Program(), CollectType, reinterpret_cast<LONG_PTR>(&found)));
    EXPECT_TRUE(found.otherLanguages.empty()) << found.otherLanguages.front();
    // icon, string table, dialogs, version, group icon, manifest
    EXPECT_EQ(found.types, (std::set<std::string>{"3", "6", "5", "16", "14", "24"}));
}

TEST(Resources, IconIsOneImageOf32By32At32Bits)
{
    const auto group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_EQ(group.size(), 6u + 14u);
    Reader dir(group);
    EXPECT_EQ(dir.Word(), 0);  // reserved
    EXPECT_EQ(dir.Word(), 1);  // icon
    ASSERT_EQ(dir.Word(), 1);  // one image
    EXPECT_EQ(dir.Byte(), 32);
    EXPECT_EQ(dir.Byte(), 32);
    EXPECT_EQ(dir.Byte(), 0);  // colour count
    EXPECT_EQ(dir.Byte(), 0);
    EXPECT_EQ(dir.Word(), 1);   // planes
    EXPECT_EQ(dir.Word(), 32);  // bits per pixel
    EXPECT_EQ(dir.Dword(), 4264u);
    const WORD imageId = dir.Word();

    const auto image = Resource(RT_ICON, MAKEINTRESOURCEA(imageId));
    ASSERT_EQ(image.size(), 4264u);
    Reader header(image);
    EXPECT_EQ(header.Dword(), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(header.Dword(), 32u);  // width
    EXPECT_EQ(header.Dword(), 64u);  // colour and mask rows
    EXPECT_EQ(header.Word(), 1);
    EXPECT_EQ(header.Word(), 32);
}

// The entries of the string table: index in its block of 16 and text.
std::vector<std::string> StringBlock(UINT firstId)
{
    const auto block = Resource(RT_STRING, MAKEINTRESOURCEA(firstId / 16 + 1));
    std::vector<std::string> strings;
    if (block.empty())
        return strings;
    Reader reader(block);
    for (int i = 0; i < 16; ++i) {
        const WORD length = reader.Word();
        std::string text;
        for (WORD c = 0; c < length; ++c)
            text += static_cast<char>(reader.Word());
        strings.push_back(text);
    }
    return strings;
}

TEST(Resources, StringTableHoldsTheAboutItemAndTheHelpFailure)
{
    const auto aboutBlock = StringBlock(IDS_ABOUTBOX);
    ASSERT_EQ(aboutBlock.size(), 16u);
    for (UINT i = 0; i < 16; ++i)
        EXPECT_EQ(aboutBlock[i], i == IDS_ABOUTBOX % 16 ? "&Acerca de Banksmith..." : "") << i;

    const auto helpBlock = StringBlock(AFX_IDP_FAILED_TO_LAUNCH_HELP);
    ASSERT_EQ(helpBlock.size(), 16u);
    EXPECT_EQ(helpBlock[AFX_IDP_FAILED_TO_LAUNCH_HELP % 16], "Failed to launch help.");

    // No application title (0xE000): the name comes from the executable.
    char text[64];
    EXPECT_EQ(LoadStringA(Program(), 0xE000, text, sizeof text), 0);
}

struct ControlTemplate {
    std::string windowClass;
    int id;
    std::string text;
    short x, y, cx, cy;
    DWORD style;
};

struct DialogTemplate {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    std::string menu, windowClass, caption;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::string typeface;
    std::vector<ControlTemplate> controls;
};

bool ReadDialog(const std::vector<std::uint8_t>& bytes, DialogTemplate& dialog)
{
    Reader reader(bytes);
    if (reader.Word() != 1 || reader.Word() != 0xFFFF)  // extended template
        return false;
    dialog.helpId = reader.Dword();
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
    const WORD count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    dialog.menu = reader.NameOrOrdinal();
    dialog.windowClass = reader.NameOrOrdinal();
    dialog.caption = reader.Text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.Word();
        dialog.weight = reader.Word();
        dialog.italic = reader.Byte();
        dialog.charset = reader.Byte();
        dialog.typeface = reader.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        reader.AlignDword();
        ControlTemplate control;
        EXPECT_EQ(reader.Dword(), 0u) << "help id of control " << i;
        EXPECT_EQ(reader.Dword(), 0u) << "extended style of control " << i;
        control.style = reader.Dword();
        control.x = reader.Short();
        control.y = reader.Short();
        control.cx = reader.Short();
        control.cy = reader.Short();
        control.id = static_cast<int>(reader.Dword());
        control.windowClass = reader.NameOrOrdinal();
        control.text = reader.NameOrOrdinal();
        EXPECT_EQ(reader.Word(), 0) << "creation data of control " << i;
        dialog.controls.push_back(control);
    }
    return true;
}

void ExpectControls(const std::vector<ControlTemplate>& actual,
                    const std::vector<ControlTemplate>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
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

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
const std::string kButton = "#128";  // 0x0080
const std::string kStatic = "#130";  // 0x0082

void ExpectFont(const DialogTemplate& dialog)
{
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, DEFAULT_CHARSET);
    EXPECT_EQ(dialog.typeface, "MS Shell Dlg");
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.windowClass, "");
    EXPECT_EQ(dialog.helpId, 0u);
}

TEST(Resources, MainDialogTemplate)
{
    DialogTemplate dialog;
    ASSERT_TRUE(ReadDialog(Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_CONVERTER_DIALOG)), dialog));
    EXPECT_EQ(dialog.style, kDialogStyle | WS_VISIBLE) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 173);
    EXPECT_EQ(dialog.cy, 81);
    EXPECT_EQ(dialog.caption.rfind("Banksmith - ", 0), 0u) << dialog.caption;
    EXPECT_GT(dialog.caption.size(), std::strlen("Banksmith - "));
    ExpectFont(dialog);
    ExpectControls(dialog.controls,
                   {
                       {kButton, IDOK, "Exit", 116, 60, 50, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
                       {kButton, IDC_BIN_TO_CPR, "BIN TO CPR", 30, 10, 50, 14, kShown | WS_TABSTOP | BS_PUSHBUTTON},
                       {kButton, IDC_CPR_TO_BIN, "CPR TO BIN", 93, 10, 50, 14, kShown | WS_TABSTOP | BS_PUSHBUTTON},
                       {kButton, IDC_ABOUT, "About", 62, 60, 50, 14, kShown | WS_TABSTOP | BS_PUSHBUTTON},
                       {kButton, IDC_LIMIT_128K, "Limit output to 128k", 47, 32, 79, 10,
                        kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
                   });
}

TEST(Resources, AboutBoxTemplate)
{
    DialogTemplate dialog;
    ASSERT_TRUE(ReadDialog(Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUTBOX)), dialog));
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
                       {kStatic, IDC_STATIC, "#128", 11, 17, 20, 20, kShown | SS_ICON},
                       {kStatic, IDC_STATIC, "Banksmith Version 1.0", 40, 10, 119, 8,
                        kShown | WS_GROUP | SS_LEFT | SS_NOPREFIX},
                       {kStatic, IDC_STATIC, dialog.controls[2].text, 40, 28, 188, 8, kShown | WS_GROUP | SS_LEFT},
                       {kButton, IDOK, "Aceptar", 178, 7, 50, 16, kShown | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
                   });
}

// One node of a version resource: key, value and children.
struct VersionNode {
    std::string key;
    WORD type = 0;
    std::vector<std::uint8_t> value;
    std::vector<VersionNode> children;
};

VersionNode ReadVersionNode(const std::vector<std::uint8_t>& bytes, std::size_t start)
{
    Reader reader(bytes);
    reader.Seek(start);
    VersionNode node;
    const WORD length = reader.Word();
    const WORD valueLength = reader.Word();
    node.type = reader.Word();
    node.key = reader.Text();
    reader.AlignDword();
    // Text values count characters, binary values bytes.
    const std::size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
    for (std::size_t i = 0; i < valueBytes; ++i)
        node.value.push_back(reader.Byte());
    reader.AlignDword();
    while (reader.Pos() + 6 <= start + length) {
        node.children.push_back(ReadVersionNode(bytes, reader.Pos()));
        Reader child(bytes);
        child.Seek(reader.Pos());
        const WORD childLength = child.Word();
        if (childLength == 0)
            break;
        reader.Seek((reader.Pos() + childLength + 3) & ~std::size_t{3});
    }
    return node;
}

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
    const auto bytes = Resource(RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO));
    ASSERT_FALSE(bytes.empty());
    const VersionNode root = ReadVersionNode(bytes, 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS, 0u);
    EXPECT_EQ(fixed.dwFileDateLS, 0u);

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& stringInfo = root.children[0];
    EXPECT_EQ(stringInfo.key, "StringFileInfo");
    ASSERT_EQ(stringInfo.children.size(), 1u);
    const VersionNode& table = stringInfo.children[0];
    EXPECT_EQ(table.key, "0c0a04e4");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", ""},
        {"FileDescription", "Banksmith"},
        {"FileVersion", "1.0.0.1"},
        {"InternalName", "Banksmith.exe"},
        {"LegalCopyright", ""},
        {"OriginalFilename", "Banksmith.exe"},
        {"ProductName", "Banksmith"},
        {"ProductVersion", "1.0.0.1"},
    };
    ASSERT_EQ(table.children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.children[i].key, expected[i].first);
        if (expected[i].second.empty())
            EXPECT_FALSE(TextValue(table.children[i]).empty()) << expected[i].first;
        else
            EXPECT_EQ(TextValue(table.children[i]), expected[i].second);
    }
    EXPECT_EQ(std::string(BANKSMITH_VERSION_STRING), "1.0.0.1");

    const VersionNode& varInfo = root.children[1];
    EXPECT_EQ(varInfo.key, "VarFileInfo");
    ASSERT_EQ(varInfo.children.size(), 1u);
    EXPECT_EQ(varInfo.children[0].key, "Translation");
    EXPECT_EQ(varInfo.children[0].value, (std::vector<std::uint8_t>{0x0A, 0x0C, 0xE4, 0x04}));
}

TEST(Resources, ManifestAsksForCommonControls6)
{
    const auto bytes = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    ASSERT_FALSE(bytes.empty());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0), 0u);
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
    // Both identities: the program's and the one it depends on.
    std::size_t identities = 0, x86 = 0, win32 = 0;
    for (std::size_t at = text.find("<assemblyIdentity"); at != std::string::npos;
         at = text.find("<assemblyIdentity", at + 1))
        ++identities;
    for (std::size_t at = text.find("processorArchitecture=\"X86\""); at != std::string::npos;
         at = text.find("processorArchitecture=\"X86\"", at + 1))
        ++x86;
    for (std::size_t at = text.find("type=\"win32\""); at != std::string::npos;
         at = text.find("type=\"win32\"", at + 1))
        ++win32;
    EXPECT_EQ(identities, 2u);
    EXPECT_EQ(x86, 2u);
    EXPECT_EQ(win32, 2u);
}

}  // namespace
