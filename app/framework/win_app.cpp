/*
 * Keeps the one application object in a file-level pointer that the constructor sets and the
 * destructor clears. It also derives the application name and the help file path from the
 * executable's path. The Afx functions reach the application through that pointer; when none is
 * registered, they fall back to the module handle or an ownerless message box.
 */
#include "app/framework/win_app.h"

#include "app/framework/dialog.h"
#include "app/framework/framework_ids.h"

namespace {

CWinApp* currentApp = nullptr;

std::size_t FileNameStart(const std::string& path)
{
    // Backslash, slash and the drive colon all end a folder part; for "C:conv.exe" the name starts
    // after the colon.
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Position of the dot that starts the extension of the file name, or npos.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // A dot inside a folder name is not an extension: in "C:\dir.v2\app" the file name has none.
    if (dot == std::string::npos || dot < FileNameStart(path))
        return std::string::npos;
    return dot;
}

} // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr)
        m_pszAppName = appName;
    m_hcurWait = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    currentApp = this;
}

CWinApp::~CWinApp()
{
    if (currentApp == this)
        currentApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetRegistryKey(const char* registryKey)
{
    m_pszRegistryKey = registryKey;
    // The profile name copies the application name as it stands now, which is the one
    // InitFromModule set, since WinMain runs that first.
    m_pszProfileName = m_pszAppName;
}

void CWinApp::DoWaitCursor(int delta)
{
    m_nWaitCursorCount += delta;
    if (m_nWaitCursorCount > 0) {
        const HCURSOR previous = SetCursor(m_hcurWait);
        // Only the first begin records the cursor to restore: with two nested begins and two ends,
        // the second end, back at 0, restores the cursor from before the first begin.
        if (delta > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = previous;
    } else {
        // An end with no begin pending leaves the count at 0 rather than negative.
        m_nWaitCursorCount = 0;
        SetCursor(m_hcurWaitCursorRestore);
    }
}

int CWinApp::DoMessageBox(const char* text, UINT type, UINT /*helpId*/)
{
    // The box is modal to the window the user works in: the main window, or
    // the dialog it has open. Owning it by a disabled main window would
    // enable that window again when the box closes.
    HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (owner != nullptr)
        owner = GetLastActivePopup(owner);
    return MessageBoxA(owner, text, m_pszAppName.c_str(), type);
}

void CWinApp::InitFromModule(HINSTANCE instance)
{
    m_hInstance = instance;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    // On failure length is 0, which gives an empty path: the derived name is empty and the help
    // path is just ".HLP".
    const std::string modulePath(path, length);
    if (m_pszAppName.empty())
        m_pszAppName = AppNameFromModulePath(modulePath);
    m_pszHelpFilePath = HelpPathFromModulePath(modulePath);
}

void CWinApp::OnHelp()
{
    if (m_pMainWnd == nullptr || m_pMainWnd->m_hWnd == nullptr)
        return;
    const HWND mainWindow = m_pMainWnd->m_hWnd;
    const CDialog* active = CDialog::FromHandle(GetLastActivePopup(mainWindow));
    if (active == nullptr)
        return;
    // The help topic is the dialog's template id offset by HID_BASE_RESOURCE.
    const DWORD context = HID_BASE_RESOURCE + active->m_nIDHelp;

    DoWaitCursor(1);
    const BOOL started = WinHelpA(mainWindow, m_pszHelpFilePath.c_str(), HELP_CONTEXT, context);
    DoWaitCursor(-1);
    if (!started)
        AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP, MB_ICONEXCLAMATION);
}

CWinApp* AfxGetApp()
{
    return currentApp;
}

HINSTANCE AfxGetResourceHandle()
{
    if (currentApp != nullptr && currentApp->m_hInstance != nullptr)
        return currentApp->m_hInstance;
    return GetModuleHandleA(nullptr);
}

std::string AfxLoadString(UINT id)
{
    // A string resource is at most 4,097 characters long.
    char text[4100];
    const int length = LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    // LoadStringA returns 0 for a missing id, which gives an empty string.
    return std::string(text, length > 0 ? length : 0);
}

int AfxMessageBox(const char* text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return MessageBoxA(nullptr, text, nullptr, type);
    return app->DoMessageBox(text, type, helpId);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    return AfxMessageBox(AfxLoadString(textId).c_str(), type, helpId);
}

std::string AppNameFromModulePath(const std::string& modulePath)
{
    const std::size_t start = FileNameStart(modulePath);
    const std::size_t end = ExtensionStart(modulePath);
    // For "C:\tools\conv.exe" start is 9 and end is 13, giving "conv".
    return modulePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string HelpPathFromModulePath(const std::string& modulePath)
{
    // With no extension the whole path is kept: "C:\dir.v2\app" gives "C:\dir.v2\app.HLP".
    return modulePath.substr(0, ExtensionStart(modulePath)) + ".HLP";
}
