// Drives Banksmith.exe from outside, as a user would: starts it, finds its
// windows, presses keys, clicks buttons and asks the in-process probe. Every
// wait is bounded.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/probe.h"

namespace gui {

constexpr DWORD kTimeoutMs = 15000;

// Folder of the program under test and a scratch folder for the test's files,
// both as Windows paths.
std::string ProgramPath();
std::string WorkFolder();
std::string JoinPath(const std::string& folder, const std::string& name);

std::string ClassName(HWND window);
std::string Text(HWND window);

// Visible dialogs (#32770) of a process owned by owner (null: unowned).
std::vector<HWND> Dialogs(DWORD processId, HWND owner);

// A running copy of the program; ended when the object goes.
class Program {
public:
    explicit Program(const std::string& exePath = ProgramPath(), const std::string& arguments = "");
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return mainDialog_ != nullptr; }
    HWND MainDialog() const { return mainDialog_; }
    HWND Item(int id) const { return GetDlgItem(mainDialog_, id); }
    DWORD ThreadId() const { return info_.dwThreadId; }
    DWORD ProcessId() const { return info_.dwProcessId; }

    // The dialog that owner opens next (waits for it), or null.
    HWND WaitForDialog(HWND owner, DWORD timeoutMs = kTimeoutMs) const;
    // Waits until no dialog owned by owner is shown.
    bool WaitForNoDialog(HWND owner, DWORD timeoutMs = kTimeoutMs) const;
    bool WaitForExit(DWORD timeoutMs = kTimeoutMs);

    // Asks the probe inside the program; false when it does not answer.
    bool Probe(ProbeShared& question);
    // Waits until the user-interface thread has handled everything posted
    // before, by a probe round trip through the window's queue.
    bool Sync(HWND window);

private:
    PROCESS_INFORMATION info_ = {};
    HWND mainDialog_ = nullptr;
    HHOOK hook_ = nullptr;
    HMODULE probeModule_ = nullptr;
    HANDLE mapping_ = nullptr;
    HANDLE answered_ = nullptr;
    ProbeShared* shared_ = nullptr;
};

// Makes window the foreground window and types a key, with modifiers held.
bool PressKey(HWND window, WORD key, std::vector<WORD> modifiers = {});
// Clicks a button by message; returns at once (a modal window may follow).
void Click(HWND button);

struct MessageBoxSeen {
    HWND window = nullptr;
    std::string caption;
    std::string text;
};
// Waits for a message box owned by owner, reads it and presses OK.
MessageBoxSeen CloseMessageBox(const Program& program, HWND owner);

// A stand-in for the system help engine: a window of the class that WinHelp
// sends its requests to, recording each request and answering with success
// or failure as told.
class HelpEngine {
public:
    struct Request {
        std::string file;
        UINT command;
        DWORD context;
    };

    explicit HelpEngine(bool succeeds);
    ~HelpEngine();

    HelpEngine(const HelpEngine&) = delete;
    HelpEngine& operator=(const HelpEngine&) = delete;

    std::vector<Request> Requests();
    bool WaitForRequests(std::size_t count, DWORD timeoutMs = kTimeoutMs);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run();

    bool succeeds_;
    std::mutex mutex_;
    std::vector<Request> requests_;
    HANDLE ready_;
    DWORD threadId_ = 0;
    std::thread thread_;
};

} // namespace gui
