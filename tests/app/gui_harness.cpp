/*
 * Starts the program under test as a child process, waits for its first visible unowned dialog,
 * and installs a WH_GETMESSAGE hook from the probe library on the program's main thread. Probe
 * writes a question into a named shared mapping, posts a registered message to a window and waits
 * on a named event for the answer, which is read back from the mapping. Window lookups enumerate
 * top-level windows and filter them by process, visibility, the dialog class and the owner. Every
 * wait polls every 50 ms and gives up after its timeout. HelpEngine runs a hidden window of the
 * WinHelp class on its own thread and records each WM_COPYDATA request under a mutex.
 */
#include "tests/app/gui_harness.h"

#include <algorithm>
#include <cstdio>

namespace gui {

namespace {

// The path macros may contain forward slashes, and the Win32 calls here get them converted to
// backslashes.
std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct DialogSearch {
    DWORD processId;
    HWND owner;
    std::vector<HWND> found;
};

// Always returns TRUE so that EnumWindows goes on through every top-level window. A null owner in
// the search matches only unowned windows.
BOOL CALLBACK CollectDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) &&
        ClassName(window) == "#32770" && GetWindow(window, GW_OWNER) == search->owner)
        search->found.push_back(window);
    return TRUE;
}

} // namespace

std::string ProgramPath()
{
    return WindowsPath(BANKSMITH_EXE);
}

std::string WorkFolder()
{
    const std::string folder = WindowsPath(BANKSMITH_GUI_WORK);
    // CreateDirectoryA fails when the folder already exists, and that result is ignored, so every
    // call after the first simply returns the same path.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string ClassName(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// SendMessageTimeoutA with SMTO_ABORTIFHUNG keeps a hung program from hanging the test. length
// receives the count of characters copied, and any text longer than 511 characters is cut.
std::string Text(HWND window)
{
    char text[512] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, kTimeoutMs, &length))
        return "<no answer>";
    return std::string(text, length);
}

std::vector<HWND> Dialogs(DWORD processId, HWND owner)
{
    DialogSearch search{processId, owner, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Program::Program(const std::string& exePath, const std::string& arguments)
{
    // Keep the pointer off the program's windows (file dialogs open near the
    // top left), so that no mouse move changes its cursor behind the test's
    // back.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);

    // The quotes keep a path with spaces, such as one under "Program Files", together as one
    // argument.
    std::string commandLine = "\"" + exePath + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Wine now and then fails a start that the next attempt makes; that says
    // nothing about the program, which has not run yet.
    bool created = false;
    for (int attempt = 0; attempt < 3 && !created; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        created = CreateProcessA(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &info_) != FALSE;
    }
    if (!created) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", exePath.c_str(), GetLastError());
        return;
    }
    // After the program first waits for input, this polls for an unowned dialog until the timeout.
    // If none appears, mainDialog_ stays null, Started() is false and no probe is set up.
    WaitForInputIdle(info_.hProcess, kTimeoutMs);
    const DWORD start = GetTickCount();
    // The unsigned subtraction still gives the elapsed time when the tick count wraps around.
    while (mainDialog_ == nullptr && GetTickCount() - start < kTimeoutMs) {
        const std::vector<HWND> found = Dialogs(info_.dwProcessId, nullptr);
        if (!found.empty())
            mainDialog_ = found.front();
        else
            Sleep(50);
    }
    if (mainDialog_ == nullptr)
        return;

    // The mapping and the auto-reset event carry names, so the code inside the program can open
    // them by the same names. Any failure leaves a null handle, which Probe checks through
    // shared_.
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(ProbeShared), PROBE_MAPPING_NAME);
    answered_ = CreateEventA(nullptr, FALSE, FALSE, PROBE_ANSWERED_EVENT_NAME);
    shared_ = static_cast<ProbeShared*>(
        MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeShared)));
    probeModule_ = LoadLibraryA(WindowsPath(BANKSMITH_PROBE_DLL).c_str());
    if (probeModule_ != nullptr) {
        // Through void*: FARPROC and HOOKPROC have different signatures.
        auto proc = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(probeModule_, PROBE_HOOK_PROC)));
        if (proc != nullptr)
            hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, probeModule_, info_.dwThreadId);
    }
}

Program::~Program()
{
    // The hook is removed first, before the process is ended and the mapping and library are
    // released.
    if (hook_ != nullptr)
        UnhookWindowsHookEx(hook_);
    if (info_.hProcess != nullptr) {
        // A zero wait only checks whether the program is still running. A program that has already
        // exited is not terminated.
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, kTimeoutMs);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    if (shared_ != nullptr)
        UnmapViewOfFile(shared_);
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
    if (answered_ != nullptr)
        CloseHandle(answered_);
    if (probeModule_ != nullptr)
        FreeLibrary(probeModule_);
}

// Searches once before checking the clock, so even a timeout of 0 gets one search. When several
// dialogs match, the first one in enumeration order is returned.
HWND Program::WaitForDialog(HWND owner, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        const std::vector<HWND> found = Dialogs(info_.dwProcessId, owner);
        if (!found.empty())
            return found.front();
        if (GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(50);
    }
}

bool Program::WaitForNoDialog(HWND owner, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    while (!Dialogs(info_.dwProcessId, owner).empty()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

bool Program::WaitForExit(DWORD timeoutMs)
{
    return info_.hProcess != nullptr &&
           WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool Program::Probe(ProbeShared& question)
{
    if (shared_ == nullptr || hook_ == nullptr)
        return false;
    // Registered once per test process. The same name gives the same message number in every
    // process of the session.
    static const UINT probeMessage = RegisterWindowMessageA(PROBE_MESSAGE_NAME);
    *shared_ = question;
    // Clears any signal left over from an earlier probe that timed out, so the wait below answers
    // only this question.
    ResetEvent(answered_);
    if (!PostMessageA(question.window, probeMessage, 0, 0))
        return false;
    if (WaitForSingleObject(answered_, kTimeoutMs) != WAIT_OBJECT_0)
        return false;
    // The answer is copied back over the caller's question only after the event has signalled.
    question = *shared_;
    return true;
}

// Any question would do for the round trip: only the fact that an answer came back matters, and
// the answer itself is discarded.
bool Program::Sync(HWND window)
{
    ProbeShared question = {};
    question.question = kProbeCursor;
    question.window = window;
    return Probe(question);
}

// SendInput types into whatever window has the focus, so this keeps asking for the foreground
// until window has it or the timeout ends. With Ctrl and Shift as modifiers and S as the key, six
// inputs go out: Ctrl down, Shift down, S down, S up, Shift up, Ctrl up. The result is true only
// if all of them were injected.
bool PressKey(HWND window, WORD key, std::vector<WORD> modifiers)
{
    SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - start > kTimeoutMs)
            return false;
        Sleep(50);
        SetForegroundWindow(window);
    }
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD modifier : modifiers)
        add(modifier, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        add(*it, KEYEVENTF_KEYUP);
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
           inputs.size();
}

void Click(HWND button)
{
    // Posting instead of sending keeps the test from blocking while the button's handler runs a
    // modal loop.
    PostMessageA(button, BM_CLICK, 0, 0);
}

// If no box appears, this returns with a null window and empty texts. The caption and text are
// read before OK is pressed, and the result of the final wait is ignored.
MessageBoxSeen CloseMessageBox(const Program& program, HWND owner)
{
    MessageBoxSeen seen;
    seen.window = program.WaitForDialog(owner);
    if (seen.window == nullptr)
        return seen;
    seen.caption = Text(seen.window);
    seen.text = Text(GetDlgItem(seen.window, 0xFFFF));
    PostMessageA(GetDlgItem(seen.window, IDOK), BM_CLICK, 0, 0);
    program.WaitForNoDialog(owner);
    return seen;
}

HelpEngine::HelpEngine(bool succeeds) : succeeds_(succeeds)
{
    // A manual-reset event: the constructor returns only once the thread has its window and
    // message queue, or after the timeout.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(ready_, kTimeoutMs);
}

HelpEngine::~HelpEngine()
{
    // WM_QUIT ends Run's GetMessageA loop, and Run then destroys its window and unregisters the
    // class before join returns.
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(ready_);
}

std::vector<HelpEngine::Request> HelpEngine::Requests()
{
    // Returns a copy taken under the lock, so callers read it without racing the window thread.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool HelpEngine::WaitForRequests(std::size_t count, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (Requests().size() < count) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

// The layout WinHelp sends in WM_COPYDATA: the request, then the file name.
struct HelpRequestData {
    WORD size;
    WORD command;
    LONG data;
    LONG reserved;
    // Counted in bytes from the start of this block, this is where the file name starts.
    WORD fileOffset;
    WORD dataOffset;
};

LRESULT CALLBACK HelpEngine::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        // The pointer is null until Run stores it, and a message arriving before then is answered
        // with FALSE.
        auto* engine = reinterpret_cast<HelpEngine*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (engine != nullptr && copy->cbData >= sizeof(HelpRequestData)) {
            const auto* data = static_cast<const HelpRequestData*>(copy->lpData);
            Request request;
            request.command = data->command;
            request.context = static_cast<DWORD>(data->data);
            // The file name is read only when its offset lies inside the copied data. Otherwise
            // the request is recorded with an empty file.
            if (data->fileOffset < copy->cbData)
                request.file = reinterpret_cast<const char*>(data) + data->fileOffset;
            std::lock_guard<std::mutex> lock(engine->mutex_);
            engine->requests_.push_back(request);
            return engine->succeeds_ ? TRUE : FALSE;
        }
        return FALSE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void HelpEngine::Run()
{
    threadId_ = GetCurrentThreadId();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &HelpEngine::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MS_WINHELP";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("MS_WINHELP", "Help engine stand-in", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    MSG message;
    // Creates this thread's message queue before ready_ is set, so the destructor's
    // PostThreadMessageA always has a queue to post to.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); // make the queue
    SetEvent(ready_);
    // GetMessageA returns 0 for WM_QUIT and −1 on error, and either one ends the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    DestroyWindow(window);
    UnregisterClassA("MS_WINHELP", GetModuleHandleA(nullptr));
}

} // namespace gui
