// Modal dialogs from templates. One static dialog procedure serves every
// dialog: the object travels in DialogBoxParam's last argument, is stored in
// the window at WM_INITDIALOG, and every message goes to the object's maps.
#pragma once

#include <windows.h>

#include "app/framework/wnd.h"

class CDialog : public CWnd {
public:
    // Without a parent the dialog is owned by the application's main window.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override = default;

    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    const MessageMap* GetMessageMap() const override;

    // Creates the dialog from its template and runs its modal loop. Returns
    // the value given to EndDialog, or -1 when the dialog cannot be created.
    INT_PTR DoModal();

    // Called before the dialog is first shown; TRUE lets the dialog manager
    // give the focus to the first control that can take it.
    virtual BOOL OnInitDialog();
    // Called by "OK" or Enter; ends the dialog with IDOK.
    virtual void OnOK();
    // Called by Esc and the close box; ends the dialog with IDCANCEL.
    virtual void OnCancel();

    void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }

    // The dialog object of a window made by DoModal, or null.
    static CDialog* FromHandle(HWND window);

    UINT m_nIDHelp; // the template id; the help context is based on it

protected:
    // Default handling: the dialog manager does what it does for a message
    // that the dialog procedure leaves unprocessed.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void Default() { m_defaultRequested = true; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR InitDialog();
    void OnHelpKey();
    void CenterWindow();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_defaultRequested = false;
};
