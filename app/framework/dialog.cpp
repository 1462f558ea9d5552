/*
 * Runs template dialogs modally through one shared dialog procedure. DoModal passes the object's
 * address to DialogBoxParam. At WM_INITDIALOG, DialogProc stores it in the window's DWLP_USER slot
 * and then routes later messages to Dispatch. Dispatch tries the dialog's maps, then the
 * application's for commands, and turns the outcome into the dialog-procedure return convention.
 * At WM_NCDESTROY the link is cut, and the application forgets a main window that was this dialog.
 */
#include "app/framework/dialog.h"

#include "app/framework/framework_ids.h"
#include "app/framework/win_app.h"

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

const MessageMap* CDialog::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand<CDialog, &CDialog::OnOK>(IDOK),
        OnCommand<CDialog, &CDialog::OnCancel>(IDCANCEL),
    };
    static const MessageMap map = MakeMessageMap(CWnd::GetMessageMap(), entries);
    return &map;
}

INT_PTR CDialog::DoModal()
{
    HWND owner = nullptr;
    // Owner: the given parent, else the application's main window unless that window is this
    // dialog itself, else none.
    if (m_pParentWnd != nullptr) {
        owner = m_pParentWnd->m_hWnd;
    } else if (CWinApp* app = AfxGetApp();
               app != nullptr && app->m_pMainWnd != this && app->m_pMainWnd != nullptr) {
        owner = app->m_pMainWnd->m_hWnd;
    }
    return DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner,
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CDialog::OnPaint()
{
    Default();
}

CDialog* CDialog::FromHandle(HWND window)
{
    // Only windows whose dialog procedure is DialogProc carry a CDialog pointer in DWLP_USER, so
    // any other window gives null.
    if (window == nullptr ||
        GetWindowLongPtrA(window, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&DialogProc))
        return nullptr;
    return reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        // Stored before OnInitDialog runs, so messages sent during initialisation already find the
        // object.
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        return dialog->InitDialog();
    }
    CDialog* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG or after WM_NCDESTROY find no object and get
    // default handling.
    if (dialog == nullptr)
        return FALSE;
    if (message == WM_NCDESTROY) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == dialog)
            app->m_pMainWnd = nullptr;
        dialog->m_hWnd = nullptr;
        SetWindowLongPtrA(window, DWLP_USER, 0);
        return FALSE;
    }
    return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR CDialog::InitDialog()
{
    const BOOL result = OnInitDialog();
    CenterWindow();
    return result;
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP) {
        OnHelpKey();
        return TRUE;
    }
    // Reset for each message, so that only a Default() call made while handling this message
    // counts.
    m_defaultRequested = false;
    LRESULT result = 0;
    bool handled = HandleMapped(message, wParam, lParam, result);
    if (!handled && message == WM_COMMAND && AfxGetApp() != nullptr)
        handled = AfxGetApp()->HandleMapped(message, wParam, lParam, result);
    // FALSE hands the message to the dialog manager: either no handler took it, or the handler
    // asked for default handling.
    if (!handled || m_defaultRequested)
        return FALSE;
    // "The dialog box procedure should return TRUE if it processed the
    // message"; the few messages below return their value directly instead.
    switch (message) {
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return static_cast<INT_PTR>(result);
    // Other handled messages report their result through DWLP_MSGRESULT.
    default: SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result); return TRUE;
    }
}

// F1 without Shift, Ctrl or Alt becomes the help command of the main window,
// whichever dialog has the focus.
void CDialog::OnHelpKey()
{
    const int modifiers[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int key : modifiers) {
        // A negative GetKeyState means the key is down; holding any modifier cancels the help
        // command.
        if (GetKeyState(key) < 0)
            return;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr)
        app->m_pMainWnd->SendMessage(WM_COMMAND, ID_HELP, 0);
}

// Centres the dialog over its owner, or in the work area of its monitor when
// it has none, and keeps it inside that work area.
void CDialog::CenterWindow()
{
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);
    const bool overOwner = owner != nullptr && IsWindowVisible(owner) && !::IsIconic(owner);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(overOwner ? owner : m_hWnd, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT work = monitor.rcWork;

    RECT area = work;
    if (overOwner)
        GetWindowRect(owner, &area);
    RECT self;
    GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;

    // Example: a work area of 0..1920, an owner spanning 1700..1900 and a width of 400 give x =
    // 1800 - 200 = 1600; the right edge at 2000 passes 1920, so x becomes 1520.
    int x = (area.left + area.right) / 2 - width / 2;
    int y = (area.top + area.bottom) / 2 - height / 2;
    if (x + width > work.right)
        x = work.right - width;
    // The left and top checks come second, so a dialog wider or taller than the work area keeps
    // its left or top edge visible.
    if (x < work.left)
        x = work.left;
    if (y + height > work.bottom)
        y = work.bottom - height;
    if (y < work.top)
        y = work.top;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
