// The application object: start-up state derived from the executable's path,
// the main window, the wait cursor, message boxes and the help command.
#pragma once

#include <windows.h>

#include <string>

#include "app/framework/cmd_target.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // Registers the object as the application; there is one per process.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once by WinMain after the framework state is set up. Returning
    // FALSE ends the program; this framework has no message loop of its own,
    // so the main window runs its own (a modal dialog).
    virtual BOOL InitInstance();
    // Called once when the program ends; its result is the exit code.
    virtual int ExitInstance();

    // Records where profile settings would live. Nothing is read or written.
    void SetRegistryKey(const char* registryKey);

    // Adds delta (1 to begin, -1 to end) to the count of wait-cursor requests
    // and sets the wait cursor, or restores the cursor that was current at
    // the first begin once the count is back at 0.
    virtual void DoWaitCursor(int delta);

    virtual int DoMessageBox(const char* text, UINT type, UINT helpId);

    // Takes the application name and the help file path from the path of
    // the running executable.
    void InitFromModule(HINSTANCE instance);

    // The ID_HELP command: asks the help engine for the topic of the dialog
    // that is active, and warns when the engine cannot be started.
    void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    std::string m_pszAppName;
    std::string m_pszHelpFilePath;
    std::string m_pszRegistryKey;
    std::string m_pszProfileName;
    CWnd* m_pMainWnd = nullptr;

    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
    HCURSOR m_hcurWait = nullptr;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();

// The string resource id, or "" when the resources lack it.
std::string AfxLoadString(UINT id);

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = 0);

// Application name from an executable path: the file name without its folder
// and its last extension.
std::string AppNameFromModulePath(const std::string& modulePath);
// Help file path from an executable path: its extension replaced by ".HLP".
std::string HelpPathFromModulePath(const std::string& modulePath);
