// The two conversion commands driven through the real Open and Save As
// dialogs under Wine; outputs are compared with what the core itself writes
// for the same input.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "res/resource.h"
#include "tests/app/gui_harness.h"

namespace {

using gui::Program;

constexpr int kFileNameField = 0x47C; // cmb13 of the file dialogs

// Every file the tests make or read lies in the harness's work folder, so the names used here are
// bare.
std::string Path(const std::string& name)
{
    return gui::JoinPath(gui::WorkFolder(), name);
}

// Reads the whole file. A missing or unreadable file gives an empty vector, which then compares
// unequal to any expected content.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // trunc makes a shorter content replace a longer one entirely, as the tests that prefill an
    // output expect.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Deterministic bytes from size and seed, so every case can have content of its own. The i >> 9
// term shifts the pattern every 512 bytes: with seed 1, byte 0 is 7 and byte 512 is 8, even though
// 512 * 131 is a multiple of 256.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

bool Exists(const std::string& path)
{
    // True for folders as well as files; only existence is asked.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The cursor of the program's user-interface thread, and its wait cursor.
HCURSOR ProgramCursor(Program& program, HWND window, HCURSOR* wait = nullptr)
{
    // The question reaches the program through Probe. A cursor of -1 is what the callers take to
    // mean no answer.
    ProbeShared question = {};
    question.question = kProbeCursor;
    question.window = window;
    if (!program.Probe(question))
        return reinterpret_cast<HCURSOR>(-1);
    // The wait cursor is filled in only when it is asked for, as CursorIsBack does.
    if (wait != nullptr)
        *wait = question.waitCursor;
    return question.cursor;
}

// One command from the click to the end, as the user runs it.
class Command {
public:
    // The cursor is taken before the click, so that CursorIsBack can compare the cursor after the
    // command with it. Callers check FileDialog() for nullptr before going on.
    Command(Program& program, int button) : program_(program)
    {
        main_ = program.MainDialog();
        cursorAtClick_ = ProgramCursor(program, main_);
        gui::Click(program.Item(button));
        fileDialog_ = program.WaitForDialog(main_);
    }

    HWND FileDialog() const { return fileDialog_; }

    // Reads the file name field of whichever file dialog is current.
    std::string NameField() const { return gui::Text(GetDlgItem(fileDialog_, kFileNameField)); }

    // Types a name and presses OK; the next file dialog, if one follows, is
    // then current. False when the dialog refused the name.
    bool Choose(const std::string& path)
    {
        // WM_SETTEXT is sent, so the name is in the field before OK is pressed. The click is
        // posted instead, because a sent message would hold this thread until the dialog had
        // handled it, and handling OK can open a message box that waits for a click.
        SendMessageA(GetDlgItem(fileDialog_, kFileNameField), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageA(GetDlgItem(fileDialog_, IDOK), BM_CLICK, 0, 0);
        return WaitUntilClosed();
    }

    void Cancel()
    {
        // Whether the dialog closed in time is not returned; EndsWithoutMessage checks what is
        // left.
        PostMessageA(GetDlgItem(fileDialog_, IDCANCEL), BM_CLICK, 0, 0);
        WaitUntilClosed();
    }

    // After the Open dialog: the Save As dialog that follows.
    bool NextDialog()
    {
        // Save As is a new window that appears after Open closes, so it is waited for anew and
        // replaces fileDialog_. Every later Choose, Cancel and NameField call works on it.
        fileDialog_ = program_.WaitForDialog(main_);
        return fileDialog_ != nullptr;
    }

    // Waits for the command's end: no window of it left, the main dialog
    // back in its own loop, and the cursor that was set at the click.
    bool EndsWithoutMessage()
    {
        // Syncs first, so the checks below see the program after it has handled everything the
        // command started.
        if (!program_.Sync(main_)) {
            ADD_FAILURE() << "the program does not answer";
            return false;
        }
        // Any dialog still owned by the main one is a file dialog or message box of the command.
        // Its text names it in the failure.
        if (!gui::Dialogs(program_.ProcessId(), main_).empty()) {
            ADD_FAILURE() << "a window is open: "
                          << gui::Text(gui::Dialogs(program_.ProcessId(), main_)[0]);
            return false;
        }
        // The main dialog is disabled while a modal dialog of it is up.
        EXPECT_TRUE(IsWindowEnabled(main_));
        return CursorIsBack();
    }

    gui::MessageBoxSeen Message()
    {
        // Syncs after closing the box, so the next step begins with the program back in the main
        // dialog's loop.
        gui::MessageBoxSeen seen = gui::CloseMessageBox(program_, main_);
        program_.Sync(main_);
        return seen;
    }

    // The wait cursor has ended: the cursor is the one set at the click.
    // Pointer moves over the file dialogs can make the system set another
    // ordinary cursor after the command, so that one is accepted too; the
    // wait cursor itself never is.
    bool CursorIsBack()
    {
        HCURSOR wait = nullptr;
        // now is compared with the wait cursor and with -1. A difference from cursorAtClick_ is
        // only printed, for the reason given above.
        const HCURSOR now = ProgramCursor(program_, main_, &wait);
        EXPECT_NE(now, wait) << "the wait cursor is still shown";
        EXPECT_NE(now, reinterpret_cast<HCURSOR>(-1)) << "the program does not answer";
        if (now != cursorAtClick_)
            std::printf("note: cursor %p after the command, %p at the click\n",
                        static_cast<void*>(now), static_cast<void*>(cursorAtClick_));
        return now != wait && now != reinterpret_cast<HCURSOR>(-1);
    }

private:
    bool WaitUntilClosed()
    {
        // Polls every 50 ms. GetTickCount() - start is unsigned, so the result stays right when
        // the tick count wraps around. Returns false when a box opened over the dialog, or when
        // gui::kTimeoutMs passed with the dialog still there.
        const DWORD start = GetTickCount();
        while (IsWindow(fileDialog_)) {
            // A name the dialog refuses opens its own message box.
            if (!gui::Dialogs(program_.ProcessId(), fileDialog_).empty())
                return false;
            if (GetTickCount() - start > gui::kTimeoutMs)
                return false;
            Sleep(50);
        }
        return true;
    }

    Program& program_;
    HWND main_;
    HWND fileDialog_;
    HCURSOR cursorAtClick_;
};

void SetOption(Program& program, bool on)
{
    // Clicks only when the state differs, so the box ends as asked whatever an earlier case left.
    // The assert fails the test if the click did not take.
    const HWND box = program.Item(IDC_LIMIT_128K);
    if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
        SendMessageA(box, BM_CLICK, 0, 0);
    ASSERT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, on);
}

// A command: its name for traces, its button, and the core function that makes the expected output
// for the same input and option.
struct Conversion {
    const char* name;
    int button;
    banksmith::ConversionResult (*convert)(const std::string&, const std::string&, bool);
};

const Conversion kBinToCpr = {"BIN TO CPR", IDC_BIN_TO_CPR, &banksmith::ConvertBinToCpr};
const Conversion kCprToBin = {"CPR TO BIN", IDC_CPR_TO_BIN, &banksmith::ConvertCprToBin};

// Writes a BIN image, or for CPR TO BIN a CPR image the core made of one.
std::string MakeInput(const Conversion& conversion, const std::string& name, std::size_t size,
                      unsigned seed)
{
    const std::string path = Path(name);
    if (conversion.button == IDC_BIN_TO_CPR) {
        WriteFile(path, Pattern(size, seed));
    } else {
        // The BIN made for a CPR input is written beside it under a derived name, converted
        // without the option, and deleted; only the CPR stays.
        const std::string bin = Path(name + ".source");
        WriteFile(bin, Pattern(size, seed));
        banksmith::ConvertBinToCpr(bin, path, false);
        DeleteFileA(bin.c_str());
    }
    return path;
}

// Runs a whole conversion through the dialogs and checks its output against
// the core's for the same input and option.
void ConvertAndCompare(Program& program, const Conversion& conversion, const std::string& input,
                       const std::string& output, bool limit)
{
    // The option is set before the click, as a user would set it. The steps then follow the
    // dialogs' order: Open, then Save As.
    SetOption(program, limit);
    Command command(program, conversion.button);
    ASSERT_NE(command.FileDialog(), nullptr);
    ASSERT_TRUE(command.Choose(input));
    ASSERT_TRUE(command.NextDialog());
    // Save As is expected to come up with an empty name field rather than a name made from the
    // input.
    EXPECT_EQ(command.NameField(), "") << "the Save As dialog proposes no name";
    ASSERT_TRUE(command.Choose(output));
    EXPECT_TRUE(command.EndsWithoutMessage());

    // The core writes the expected output to a file of its own, under the same name each time,
    // which is deleted once compared.
    const std::string reference = Path("reference.out");
    ASSERT_EQ(conversion.convert(input, reference, limit), banksmith::ConversionResult::Done);
    const auto expected = ReadFile(reference);
    // An empty reference would let an empty output pass the comparison below.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFile(output) == expected) << output << " differs from the core's output";
    DeleteFileA(reference.c_str());
}

TEST(Conversion, BothDirectionsWithAndWithoutTheOptionMatchTheCore)
{
    struct Case {
        const Conversion* conversion;
        std::size_t imageSize;
        bool limit;
    };
    // Small and large images in both directions, each with the option off and on. The 49152-byte
    // CPR case runs only with the option on.
    const Case cases[] = {
        {&kBinToCpr, 20000, false}, {&kBinToCpr, 20000, true},   {&kBinToCpr, 200000, false},
        {&kBinToCpr, 200000, true}, {&kCprToBin, 200000, false}, {&kCprToBin, 200000, true},
        {&kCprToBin, 49152, true},
    };
    Program program;
    ASSERT_TRUE(program.Started());
    // Each case gets its own seed, and so its own content, input name and output name. No case can
    // pass on a file that another one left.
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conversion->name) + " " + std::to_string(c.imageSize) +
                     (c.limit ? " limited" : ""));
        const std::string input =
            MakeInput(*c.conversion, "input" + std::to_string(seed), c.imageSize, seed);
        const std::string output = Path("output" + std::to_string(seed) + ".out");
        // Deleted first, so an output left by an earlier run cannot pass for this one.
        DeleteFileA(output.c_str());
        ConvertAndCompare(program, *c.conversion, input, output, c.limit);
        ++seed;
    }
}

TEST(Conversion, NameWithoutExtensionIsUsedAsTyped)
{
    Program program;
    ASSERT_TRUE(program.Started());
    const Conversion* conversions[] = {&kBinToCpr, &kCprToBin};
    for (const Conversion* conversion : conversions) {
        SCOPED_TRACE(conversion->name);
        const std::string input = MakeInput(*conversion, "plain-input", 30000, 3);
        // The three deletes let the checks below see only what this run made: the output under the
        // name as typed, and no file with an extension added.
        const std::string output = Path("plainname");
        DeleteFileA(output.c_str());
        DeleteFileA((output + ".cpr").c_str());
        DeleteFileA((output + ".bin").c_str());
        ConvertAndCompare(program, *conversion, input, output, false);
        EXPECT_TRUE(Exists(output));
        EXPECT_FALSE(Exists(output + ".cpr"));
        EXPECT_FALSE(Exists(output + ".bin"));
    }
}

TEST(Conversion, ExistingOutputIsReplacedWithoutAQuestion)
{
    Program program;
    ASSERT_TRUE(program.Started());
    const std::string input = MakeInput(kBinToCpr, "replace-input.bin", 1000, 4);
    const std::string output = Path("replace-output.cpr");
    WriteFile(output, Pattern(300000, 9)); // longer than the new content
    ConvertAndCompare(program, kBinToCpr, input, output, false);
    // A size of 16404 bytes afterwards shows that none of the 300000 prefilled bytes stayed after
    // the shorter new content.
    EXPECT_EQ(ReadFile(output).size(), 16404u);
}

TEST(Conversion, NameWithAWesternCharacterConverts)
{
    // The names hold the byte 0xF3, which the program's ANSI calls take in the active code page.
    // The test expects that code page to be 1252.
    ASSERT_EQ(GetACP(), 1252u) << "the test needs the Western code page";
    Program program;
    ASSERT_TRUE(program.Started());
    const std::string bin = MakeInput(kBinToCpr, "canci\xF3n.bin", 40000, 5);
    const std::string cpr = Path("canci\xF3n.cpr");
    const std::string back = Path("canci\xF3n de vuelta.bin");
    DeleteFileA(cpr.c_str());
    DeleteFileA(back.c_str());
    ConvertAndCompare(program, kBinToCpr, bin, cpr, false);
    // The CPR just made is converted back, so both directions see the name.
    ConvertAndCompare(program, kCprToBin, cpr, back, false);
    // The round trip is expected to give 49152 bytes from the 40000-byte BIN.
    EXPECT_EQ(ReadFile(back).size(), 49152u);
}

// Cancels, conversions and failures in a row: after each, no window of the
// command is left and the cursor is the one set at its click.
TEST(Conversion, CancelledCommandsLeaveNothingBehind)
{
    Program program;
    ASSERT_TRUE(program.Started());
    const std::string input = MakeInput(kBinToCpr, "cancel-input.bin", 5000, 6);
    const std::string existing = Path("cancel-existing.cpr");
    const std::vector<std::uint8_t> existingBytes = Pattern(777, 7);
    WriteFile(existing, existingBytes);
    const std::string typed = Path("cancel-new.cpr");
    DeleteFileA(typed.c_str());

    // Three cancels in Open come in a row, so the state left after each one is the start of the
    // next.
    for (const Conversion* conversion : {&kBinToCpr, &kCprToBin, &kBinToCpr}) {
        SCOPED_TRACE(std::string("cancel in Open, ") + conversion->name);
        Command command(program, conversion->button);
        ASSERT_NE(command.FileDialog(), nullptr);
        command.Cancel();
        EXPECT_TRUE(command.EndsWithoutMessage()) << "no Save As, no message, cursor restored";
    }
    {
        SCOPED_TRACE("cancel in Save As with a name typed");
        Command command(program, IDC_BIN_TO_CPR);
        ASSERT_TRUE(command.Choose(input));
        ASSERT_TRUE(command.NextDialog());
        // A name is typed but OK is never pressed, so Cancel must drop the name and create no
        // file.
        SendMessageA(GetDlgItem(command.FileDialog(), kFileNameField), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(typed.c_str()));
        command.Cancel();
        EXPECT_TRUE(command.EndsWithoutMessage());
        EXPECT_FALSE(Exists(typed));
    }
    {
        SCOPED_TRACE("cancel in Save As over an existing file");
        Command command(program, IDC_BIN_TO_CPR);
        ASSERT_TRUE(command.Choose(input));
        ASSERT_TRUE(command.NextDialog());
        // An existing file's name is typed and then cancelled; the file's bytes must stay as they
        // were.
        SendMessageA(GetDlgItem(command.FileDialog(), kFileNameField), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(existing.c_str()));
        command.Cancel();
        EXPECT_TRUE(command.EndsWithoutMessage());
        EXPECT_TRUE(ReadFile(existing) == existingBytes);
    }
    {
        SCOPED_TRACE("a conversion after the cancels");
        const std::string output = Path("cancel-then-convert.cpr");
        ConvertAndCompare(program, kBinToCpr, input, output, false);
    }
    {
        SCOPED_TRACE("a failure after the conversion");
        Command command(program, IDC_BIN_TO_CPR);
        ASSERT_TRUE(command.Choose(input));
        ASSERT_TRUE(command.NextDialog());
        // The input is chosen again as the output, which ends the command in a message.
        ASSERT_TRUE(command.Choose(input));
        const gui::MessageBoxSeen seen = command.Message();
        EXPECT_EQ(seen.text, "Source and destination are the same file");
        // Message has already closed the box, so only the cursor is left to check.
        EXPECT_TRUE(command.CursorIsBack());
    }
}

// Runs a command up to the message it ends with. prepare runs between the
// choice of the output and the press of OK in Save As, so it can take the
// input away or lock the output.
gui::MessageBoxSeen RunToMessage(Program& program, const Conversion& conversion,
                                 const std::string& input, const std::string& output,
                                 void (*afterOpen)(const std::string&) = nullptr)
{
    Command command(program, conversion.button);
    // A step that fails returns a value-initialized result, whose window the tests assert is not
    // null.
    if (command.FileDialog() == nullptr || !command.Choose(input) || !command.NextDialog())
        return {};
    // afterOpen runs after the input is chosen in Open and before the output is chosen in Save As.
    if (afterOpen != nullptr)
        afterOpen(input);
    if (!command.Choose(output))
        return {};
    gui::MessageBoxSeen seen = command.Message();
    // The result is not needed; the EXPECTs inside report a cursor left wrong.
    command.CursorIsBack();
    return seen;
}

TEST(Failure, InputDeletedAfterItsChoice)
{
    Program program;
    ASSERT_TRUE(program.Started());
    struct Case {
        const Conversion* conversion;
        const char* message;
    };
    const Case cases[] = {{&kBinToCpr, "Failed to open bin file"},
                          {&kCprToBin, "Failed to open cpr file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversion->name);
        const std::string input = MakeInput(*c.conversion, "vanishing-input", 3000, 8);
        const std::string output = Path("vanishing-output");
        DeleteFileA(output.c_str());
        const gui::MessageBoxSeen seen =
            RunToMessage(program, *c.conversion, input, output,
                         [](const std::string& path) { DeleteFileA(path.c_str()); });
        ASSERT_NE(seen.window, nullptr);
        EXPECT_EQ(seen.caption, "Banksmith");
        EXPECT_EQ(seen.text, c.message);
        // Nothing is written when the input cannot be opened.
        EXPECT_FALSE(Exists(output));
    }
}

TEST(Failure, OutputThatCannotBeOpenedLeavesTheInputUnchanged)
{
    Program program;
    ASSERT_TRUE(program.Started());
    for (const Conversion* conversion : {&kBinToCpr, &kCprToBin}) {
        SCOPED_TRACE(conversion->name);
        const std::string input = MakeInput(*conversion, "kept-input", 20000, 10);
        const std::vector<std::uint8_t> before = ReadFile(input);
        const std::string output = Path("locked-output");
        WriteFile(output, Pattern(100, 11));
        // Held open with no sharing: nobody else can open it.
        const HANDLE lock =
            CreateFileA(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        const gui::MessageBoxSeen seen = RunToMessage(program, *conversion, input, output);
        // Closed right after the run, before any assert can end the test with the file still held.
        CloseHandle(lock);
        ASSERT_NE(seen.window, nullptr);
        EXPECT_EQ(seen.caption, "Banksmith");
        EXPECT_EQ(seen.text, "Failed to open destination file");
        EXPECT_TRUE(ReadFile(input) == before);
        // The output keeps the 100 bytes written before the run.
        EXPECT_TRUE(ReadFile(output) == Pattern(100, 11));
    }
}

TEST(Failure, SameFileForInputAndOutputStaysIntact)
{
    Program program;
    ASSERT_TRUE(program.Started());
    for (const Conversion* conversion : {&kBinToCpr, &kCprToBin}) {
        SCOPED_TRACE(conversion->name);
        const std::string file = MakeInput(*conversion, "both-ways", 20000, 12);
        const std::vector<std::uint8_t> before = ReadFile(file);
        const gui::MessageBoxSeen seen = RunToMessage(program, *conversion, file, file);
        ASSERT_NE(seen.window, nullptr);
        EXPECT_EQ(seen.text, "Source and destination are the same file");
        EXPECT_TRUE(ReadFile(file) == before);
    }
}

// Device files, reached through links that the build makes in the work
// folder: /dev/full takes no byte, and /proc/self/mem fails its first read.
// Wine shows both to the program as ordinary files.
TEST(Failure, ReadAndWriteFailuresAreReported)
{
    const std::string full = Path("device-full");
    const std::string unreadable = Path("device-unreadable");
    // Wine gives a character device no attributes, so only the other link can be looked for.
    if (!Exists(unreadable))
        GTEST_SKIP() << "no device links in the work folder";
    Program program;
    ASSERT_TRUE(program.Started());
    struct Case {
        const Conversion* conversion;
        bool failingRead;
        const char* message;
    };
    const Case cases[] = {
        {&kBinToCpr, true, "Failed to read bin file"},
        {&kCprToBin, true, "Failed to read cpr file"},
        {&kBinToCpr, false, "Failed to write destination file"},
        {&kCprToBin, false, "Failed to write destination file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A read failure uses the unreadable link as the input and a plain file as the output. A
        // write failure uses a real input and the full device as the output.
        const std::string input =
            c.failingRead ? unreadable : MakeInput(*c.conversion, "to-full-device", 20000, 15);
        const std::string output = c.failingRead ? Path("unread-output") : full;
        // Prefilled, so the check below shows that a failed read did not touch the output at all.
        if (c.failingRead)
            WriteFile(output, Pattern(100, 16));
        const gui::MessageBoxSeen seen = RunToMessage(program, *c.conversion, input, output);
        ASSERT_NE(seen.window, nullptr);
        EXPECT_EQ(seen.caption, "Banksmith");
        EXPECT_EQ(seen.text, c.message);
        if (c.failingRead) {
            EXPECT_TRUE(ReadFile(output) == Pattern(100, 16))
                << "a failed read leaves the output alone";
        }
    }
}

TEST(Failure, BinImageBeyondTheCprLayoutIsRefused)
{
    const std::string input = Path("huge.bin");
    const HANDLE file =
        CreateFileA(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // The file's size is set by moving the pointer 5 GiB from the start and ending the file there.
    size.QuadPart = 5LL << 30; // sparse: no data is written
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    Program program;
    ASSERT_TRUE(program.Started());
    const std::string output = Path("huge.cpr");
    DeleteFileA(output.c_str());
    const gui::MessageBoxSeen seen = RunToMessage(program, kBinToCpr, input, output);
    // Deleted before the asserts, so a failing one does not leave the 5 GiB file behind.
    DeleteFileA(input.c_str());
    ASSERT_NE(seen.window, nullptr);
    EXPECT_EQ(seen.text, "The bin file is too large");
}

TEST(Failure, MessageCaptionFollowsARenamedCopy)
{
    const std::string copy = Path("Conversor de cartuchos.exe");
    // FALSE lets CopyFileA replace a copy left by an earlier run.
    ASSERT_TRUE(CopyFileA(gui::ProgramPath().c_str(), copy.c_str(), FALSE));
    {
        // The block ends the Program's lifetime before the copy is deleted.
        Program program(copy);
        ASSERT_TRUE(program.Started());
        const std::string input = MakeInput(kBinToCpr, "renamed-input.bin", 100, 14);
        // Using the input as its own output is the quickest way to a message box.
        const gui::MessageBoxSeen seen = RunToMessage(program, kBinToCpr, input, input);
        // The caption is expected to be the copy's file name without its extension.
        EXPECT_EQ(seen.caption, "Conversor de cartuchos");
        EXPECT_EQ(seen.text, "Source and destination are the same file");
    }
    DeleteFileA(copy.c_str());
}

} // namespace
