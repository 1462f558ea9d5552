// Banksmith.exe driven from outside under Wine: the main dialog, the about
// box, the system menu, closing, help and start-up.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "res/resource.h"
#include "tests/app/gui_harness.h"

namespace {

using gui::Program;

// The Startup test deletes this key and its Banksmith subkey under HKEY_CURRENT_USER, runs the
// program, and expects the key to be absent afterwards.
constexpr const char* kRegistryKey =
    "Software\\Aplicaciones generadas con el Asistente para aplicaciones local";

// One row per child control of the main dialog. The style is compared as a whole value, so any
// extra or missing bit fails the row.
struct ControlExpectation {
    int id;
    const char* text;
    RECT dialogUnits; // x, y, width, height
    DWORD style;
};

// The bits that every button in the table shares; each row ORs in its own button type.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The row order must match the order that GetWindow with GW_CHILD and then GW_HWNDNEXT walks the
// children.
const ControlExpectation kMainControls[] = {
    {IDOK, "Exit", {116, 60, 50, 14}, kShown | BS_DEFPUSHBUTTON},
    {IDC_BIN_TO_CPR, "BIN TO CPR", {30, 10, 50, 14}, kShown | BS_PUSHBUTTON},
    {IDC_CPR_TO_BIN, "CPR TO BIN", {93, 10, 50, 14}, kShown | BS_PUSHBUTTON},
    {IDC_ABOUT, "About", {62, 60, 50, 14}, kShown | BS_PUSHBUTTON},
    {IDC_LIMIT_128K, "Limit output to 128k", {47, 32, 79, 10}, kShown | BS_AUTOCHECKBOX},
};

// GetWindowRect gives screen coordinates. MapWindowPoints, with a null source and a count of 2,
// treats the RECT as its two corner POINTs and moves both into the parent's client coordinates.
RECT ClientRectOf(HWND child, HWND parent)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT Centre(const RECT& rect)
{
    // Integer division truncates. For example, left 0 and right 1023 give 511.
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool HasFocus(const Program& program, HWND control)
{
    // The focus is read through the program's own GUI thread. The test process's focus says
    // nothing about the program's windows.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(program.ThreadId(), &info) && info.hwndFocus == control;
}

// The system menu's id for the about box, seen from inside the program.
TEST(MainDialog, CaptionControlsStylesAndPlacement)
{
    Program program;
    ASSERT_TRUE(program.Started());
    const HWND dialog = program.MainDialog();
    EXPECT_EQ(gui::Text(dialog), "Banksmith - banksmith.example.org");

    // On failure the style is streamed in hex so the stray bits can be read.
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) << std::hex << style;
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Controls in template order, which is the order of the child windows.
    HWND child = GetWindow(dialog, GW_CHILD);
    // The loop steps the child handle alongside the table, so a missing control stops the loop at
    // the ASSERT_NE rather than reading a null handle.
    for (const ControlExpectation& expected : kMainControls) {
        SCOPED_TRACE(expected.text);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), expected.id);
        EXPECT_EQ(gui::ClassName(child), "Button");
        EXPECT_EQ(gui::Text(child), expected.text);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), expected.style)
            << std::hex << GetWindowLongA(child, GWL_STYLE);
        // The dialog manager maps the position and the size each on its own.
        ProbeShared question = {};
        question.question = kProbeMapDialogRect;
        question.window = dialog;
        // MapDialogRect converts each of the four fields separately. Here right and bottom hold a
        // width and a height, so after mapping they are pixel sizes. That is why they are compared
        // with differences of the actual edges and not with its right and bottom.
        question.rect = expected.dialogUnits;
        // Dialog units depend on the dialog's font as the program sees it, so the conversion is
        // asked of the program through the probe hook.
        ASSERT_TRUE(program.Probe(question));
        ASSERT_TRUE(question.ok);
        const RECT actual = ClientRectOf(child, dialog);
        EXPECT_EQ(actual.left, question.rect.left);
        EXPECT_EQ(actual.top, question.rect.top);
        EXPECT_EQ(actual.right - actual.left, question.rect.right);
        EXPECT_EQ(actual.bottom - actual.top, question.rect.bottom);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the last table row, any further sibling means an extra control.
    EXPECT_EQ(child, nullptr) << "a control more than the template has";

    // The client area is the template's 173 by 81 dialog units.
    ProbeShared size = {};
    size.question = kProbeMapDialogRect;
    size.window = dialog;
    // The client rect from GetClientRect always starts at 0,0, so only the mapped right and bottom
    // need comparing.
    size.rect = RECT{0, 0, 173, 81};
    ASSERT_TRUE(program.Probe(size));
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.rect.right);
    EXPECT_EQ(client.bottom, size.rect.bottom);

    EXPECT_TRUE(HasFocus(program, program.Item(IDOK)));
    // The 128k box starts unchecked.
    EXPECT_EQ(SendMessageA(program.Item(IDC_LIMIT_128K), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Centred in the work area.
    RECT work, window;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(dialog, &window);
    // A tolerance of 1 covers the truncation in Centre. For example, a work area of 0 to 1023 has
    // centre 511, while a window at 100 to 924 has centre 512.
    EXPECT_NEAR(Centre(window).x, Centre(work).x, 1);
    EXPECT_NEAR(Centre(window).y, Centre(work).y, 1);

    // The icon, IDR_MAINFRAME: big and small, and the drag image.
    ProbeShared icons = {};
    icons.question = kProbeIcons;
    icons.window = dialog;
    ASSERT_TRUE(program.Probe(icons));
    EXPECT_NE(icons.programIcon, nullptr);
    // The big icon, the small icon and the drag image must all be the very handle that the program
    // loads from its own resource.
    EXPECT_EQ(icons.bigIcon, icons.programIcon);
    EXPECT_EQ(icons.smallIcon, icons.programIcon);
    EXPECT_EQ(icons.dragIcon, icons.programIcon);
}

TEST(MainDialog, SystemMenuEndsWithSeparatorAndAboutItem)
{
    Program program;
    ASSERT_TRUE(program.Started());
    ProbeShared question = {};
    question.question = kProbeSystemMenu;
    question.window = program.MainDialog();
    ASSERT_TRUE(program.Probe(question));
    ASSERT_TRUE(question.ok);
    // lastItems[0] is the next-to-last item of the system menu and lastItems[1] the last.
    EXPECT_TRUE(question.lastItems[0].type & MFT_SEPARATOR);
    EXPECT_FALSE(question.lastItems[1].type & MFT_SEPARATOR);
    EXPECT_EQ(question.lastItems[1].id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_STREQ(question.lastItems[1].text, "&Acerca de Banksmith...");
}

// Each way of closing the main dialog ends the program.
TEST(MainDialog, ExitEnterSpaceEscAndCloseBoxEndTheProgram)
{
    // Captureless lambdas convert to these plain function pointers, which lets the table be a
    // const array.
    struct Way {
        const char* name;
        void (*close)(Program&);
    };
    const Way ways[] = {
        {"Exit button", [](Program& p) { gui::Click(p.Item(IDOK)); }},
        {"Enter", [](Program& p) { EXPECT_TRUE(gui::PressKey(p.MainDialog(), VK_RETURN)); }},
        {"Space on Exit", [](Program& p) { EXPECT_TRUE(gui::PressKey(p.MainDialog(), VK_SPACE)); }},
        {"Esc", [](Program& p) { EXPECT_TRUE(gui::PressKey(p.MainDialog(), VK_ESCAPE)); }},
        {"Alt+F4",
         [](Program& p) { EXPECT_TRUE(gui::PressKey(p.MainDialog(), VK_F4, {VK_MENU})); }},
        {"close box", [](Program& p) { PostMessageA(p.MainDialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way ends the process, so every way gets a freshly started Program.
        Program program;
        ASSERT_TRUE(program.Started());
        way.close(program);
        EXPECT_TRUE(program.WaitForExit());
    }
}

// Opens the about box one way, checks it and closes it another way.
void CheckAboutBox(Program& program, void (*open)(Program&), void (*close)(Program&, HWND))
{
    const HWND dialog = program.MainDialog();
    open(program);
    // The ASSERT stops the check before a null handle is used when no box appears.
    const HWND about = program.WaitForDialog(dialog);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(gui::Text(about), "Acerca de Banksmith");
    // The about box is modal, so its owner stays disabled until the box closes.
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EXPECT_EQ(gui::Text(GetDlgItem(about, IDOK)), "Aceptar");
    const HWND icon = GetWindow(about, GW_CHILD);
    DWORD_PTR image = 0;
    // SMTO_ABORTIFHUNG keeps a hung program from blocking the test. If the call fails, image keeps
    // its 0 and the EXPECT below fails.
    SendMessageTimeoutA(icon, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, gui::kTimeoutMs, &image);
    EXPECT_NE(image, 0u) << "the about box shows the icon";
    // The text that follows the icon in child order is the version line.
    EXPECT_EQ(gui::Text(GetWindow(icon, GW_HWNDNEXT)), "Banksmith Version 1.0");

    RECT owner, box;
    GetWindowRect(dialog, &owner);
    GetWindowRect(about, &box);
    EXPECT_NEAR(Centre(box).x, Centre(owner).x, 1);
    EXPECT_NEAR(Centre(box).y, Centre(owner).y, 1);

    close(program, about);
    EXPECT_TRUE(program.WaitForNoDialog(dialog));
    // The owner is enabled again in the program's thread, so its state is read only after Sync
    // succeeds.
    ASSERT_TRUE(program.Sync(dialog));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindow(dialog)) << "closing the about box leaves the program running";
}

TEST(AboutBox, OpensFromButtonAndSystemMenuAndClosesEachWay)
{
    struct Opening {
        const char* name;
        void (*open)(Program&);
    };
    // The three system command ids are posted as WM_SYSCOMMAND's wParam, exactly as the system
    // menu would send them.
    const Opening openings[] = {
        {"About button", [](Program& p) { gui::Click(p.Item(IDC_ABOUT)); }},
        {"system menu 0x10",
         [](Program& p) { PostMessageA(p.MainDialog(), WM_SYSCOMMAND, 0x10, 0); }},
        {"system menu 0x17",
         [](Program& p) { PostMessageA(p.MainDialog(), WM_SYSCOMMAND, 0x17, 0); }},
        {"system menu 0x1F",
         [](Program& p) { PostMessageA(p.MainDialog(), WM_SYSCOMMAND, 0x1F, 0); }},
    };
    struct Closing {
        const char* name;
        void (*close)(Program&, HWND);
    };
    const Closing closings[] = {
        {"Aceptar", [](Program&, HWND about) { gui::Click(GetDlgItem(about, IDOK)); }},
        {"Esc", [](Program&, HWND about) { EXPECT_TRUE(gui::PressKey(about, VK_ESCAPE)); }},
        {"close box",
         [](Program&, HWND about) { PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    // One process serves all 4 × 3 combinations, so every close must leave the main dialog enabled
    // and able to open the next box.
    Program program;
    ASSERT_TRUE(program.Started());
    for (const Opening& opening : openings) {
        for (const Closing& closing : closings) {
            SCOPED_TRACE(std::string(opening.name) + ", closed by " + closing.name);
            CheckAboutBox(program, opening.open, closing.close);
        }
    }
}

TEST(AboutBox, OtherSystemCommandsDoNotOpenIt)
{
    Program program;
    ASSERT_TRUE(program.Started());
    // Three other command ids that must leave no dialog behind.
    const UINT others[] = {0x20, 0x0F, 0x110};
    for (UINT id : others) {
        PostMessageA(program.MainDialog(), WM_SYSCOMMAND, id, 0);
        // PostMessageA returns before the message is handled, so the check for dialogs comes only
        // after Sync.
        ASSERT_TRUE(program.Sync(program.MainDialog()));
        EXPECT_TRUE(gui::Dialogs(program.ProcessId(), program.MainDialog()).empty()) << id;
    }
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower away from negative values, which it does not accept.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string HelpFileFor(const std::string& exePath)
{
    // This swaps the extension, for example "C:\\a\\Banksmith.exe" becomes "C:\\a\\Banksmith.HLP".
    // With no dot at all, rfind gives npos and the whole path gets ".HLP" appended.
    return exePath.substr(0, exePath.rfind('.')) + ".HLP";
}

TEST(Help, F1AsksForTheDialogsTopicInTheProgramsHelpFile)
{
    // The engine is built with true here. The next test uses false, and there every F1 ends in the
    // warning box.
    gui::HelpEngine engine(true);
    Program program;
    ASSERT_TRUE(program.Started());
    const HWND dialog = program.MainDialog();

    ASSERT_TRUE(gui::PressKey(dialog, VK_F1));
    // Each press must reach the engine before the next step, so the requests are awaited by count.
    ASSERT_TRUE(engine.WaitForRequests(1));

    gui::Click(program.Item(IDC_ABOUT));
    const HWND about = program.WaitForDialog(dialog);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(gui::PressKey(about, VK_F1));
    ASSERT_TRUE(engine.WaitForRequests(2));
    gui::Click(GetDlgItem(about, IDOK));
    ASSERT_TRUE(program.WaitForNoDialog(dialog));

    // Shift+F1 is no help request.
    ASSERT_TRUE(gui::PressKey(dialog, VK_F1, {VK_SHIFT}));
    // Sync lets a request that Shift+F1 might have caused arrive before the count below is taken.
    ASSERT_TRUE(program.Sync(dialog));

    const auto requests = engine.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The requests come in press order: first the main dialog's, then the about box's.
    EXPECT_EQ(requests[0].context, 0x20066u);
    EXPECT_EQ(requests[1].context, 0x20064u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT));
        // Both sides are lowercased because Windows file names ignore case.
        EXPECT_EQ(Lower(request.file), Lower(HelpFileFor(gui::ProgramPath())));
    }
    EXPECT_TRUE(gui::Dialogs(program.ProcessId(), dialog).empty()) << "no warning when help starts";
}

TEST(Help, FailingEngineGivesTheWarningInEachDialog)
{
    gui::HelpEngine engine(false);
    Program program;
    ASSERT_TRUE(program.Started());
    const HWND dialog = program.MainDialog();

    ASSERT_TRUE(gui::PressKey(dialog, VK_F1));
    // A failing engine makes the program show a message box, which is read and closed here.
    gui::MessageBoxSeen seen = gui::CloseMessageBox(program, dialog);
    ASSERT_NE(seen.window, nullptr);
    EXPECT_EQ(seen.caption, "Banksmith");
    EXPECT_EQ(seen.text, "Failed to launch help.");

    gui::Click(program.Item(IDC_ABOUT));
    const HWND about = program.WaitForDialog(dialog);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(gui::PressKey(about, VK_F1));
    seen = gui::CloseMessageBox(program, about);
    ASSERT_NE(seen.window, nullptr);
    EXPECT_EQ(seen.text, "Failed to launch help.");
    // The about box is still open and modal: the main dialog stays disabled.
    EXPECT_TRUE(IsWindowVisible(about));
    EXPECT_FALSE(IsWindowEnabled(dialog));
    gui::Click(GetDlgItem(about, IDOK));
    EXPECT_TRUE(program.WaitForNoDialog(dialog));
    // Both presses reached the engine even though each one failed.
    EXPECT_EQ(engine.Requests().size(), 2u);
}

TEST(Startup, RenamedCopyUsesItsOwnNameForMessagesAndHelp)
{
    const std::string copy = gui::JoinPath(gui::WorkFolder(), "Convertidor.exe");
    // FALSE lets an earlier run's copy be overwritten.
    ASSERT_TRUE(CopyFileA(gui::ProgramPath().c_str(), copy.c_str(), FALSE));
    // The failing engine forces the message box, whose caption shows the name the program takes
    // for itself.
    gui::HelpEngine engine(false);
    {
        // The inner block ends the Program object before the copy is deleted.
        Program program(copy);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(gui::PressKey(program.MainDialog(), VK_F1));
        const gui::MessageBoxSeen seen = gui::CloseMessageBox(program, program.MainDialog());
        EXPECT_EQ(seen.caption, "Convertidor");
        ASSERT_EQ(engine.Requests().size(), 1u);
        EXPECT_EQ(Lower(engine.Requests()[0].file), Lower(HelpFileFor(copy)));
    }
    DeleteFileA(copy.c_str());
}

TEST(Startup, CommandLineArgumentsChangeNothing)
{
    // The empty list, file names, switches and a quoted path that does not exist.
    const char* const argumentLists[] = {"", "input.bin output.cpr", "/? --help -x",
                                         "\"C:\\no such\\file.cpr\""};
    for (const char* arguments : argumentLists) {
        SCOPED_TRACE(arguments);
        Program program(gui::ProgramPath(), arguments);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(gui::Text(program.MainDialog()), "Banksmith - banksmith.example.org");
        // Called with a null second argument, gui::Dialogs finds exactly one dialog. Called with
        // the main dialog, it finds none, so no other box opened over it.
        EXPECT_EQ(gui::Dialogs(program.ProcessId(), nullptr).size(), 1u);
        EXPECT_TRUE(gui::Dialogs(program.ProcessId(), program.MainDialog()).empty());
        EXPECT_EQ(SendMessageA(program.Item(IDC_LIMIT_128K), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_TRUE(HasFocus(program, program.Item(IDOK)));
        gui::Click(program.Item(IDOK));
        EXPECT_TRUE(program.WaitForExit());
    }
}

TEST(Startup, RegistryKeyIsNeverCreated)
{
    const std::string profileKey = std::string(kRegistryKey) + "\\Banksmith";
    // The subkey goes first because RegDeleteKeyA does not delete a key that still has subkeys.
    // Errors are ignored, since either key may not exist.
    RegDeleteKeyA(HKEY_CURRENT_USER, profileKey.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
    {
        gui::HelpEngine engine(true);
        Program program;
        ASSERT_TRUE(program.Started());
        // The run passes through the about box, help and Exit before the key is looked for.
        gui::Click(program.Item(IDC_ABOUT));
        const HWND about = program.WaitForDialog(program.MainDialog());
        ASSERT_NE(about, nullptr);
        gui::Click(GetDlgItem(about, IDOK));
        ASSERT_TRUE(program.WaitForNoDialog(program.MainDialog()));
        ASSERT_TRUE(gui::PressKey(program.MainDialog(), VK_F1));
        ASSERT_TRUE(engine.WaitForRequests(1));
        gui::Click(program.Item(IDOK));
        ASSERT_TRUE(program.WaitForExit());
    }
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key);
    // The key is closed only when it was opened.
    if (opened == ERROR_SUCCESS)
        RegCloseKey(key);
    EXPECT_EQ(opened, ERROR_FILE_NOT_FOUND);
}

} // namespace
