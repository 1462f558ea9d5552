#include "app/about_dlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

// Empty: every message gets the dialog's default handling.
const MessageMap* CAboutDlg::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetMessageMap(), nullptr, 0};
    return &map;
}
