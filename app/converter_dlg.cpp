#include "converter_dlg.h"

#include <string>

#include "about_dlg.h"
#include "framework/win_app.h"
#include "icon_position.h"
#include "resource.h"

CConverterDlg::CConverterDlg(CWnd* parent) : CDialog(IDD_CONVERTER_DIALOG, parent)
{
    // Shared icon: never destroyed.
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CConverterDlg::~CConverterDlg() = default;

const MessageMap* CConverterDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnSysCommandMessage<CConverterDlg, &CConverterDlg::OnSysCommand>(),
        OnMessage<CConverterDlg, &CConverterDlg::OnPaint>(WM_PAINT),
        OnQueryDragIconMessage<CConverterDlg, &CConverterDlg::OnQueryDragIcon>(),
        OnClicked<CConverterDlg, &CConverterDlg::OnBinToCpr>(IDC_BIN_TO_CPR),
        OnClicked<CConverterDlg, &CConverterDlg::OnCprToBin>(IDC_CPR_TO_BIN),
        OnClicked<CConverterDlg, &CConverterDlg::OnAbout>(IDC_ABOUT),
    };
    static const MessageMap map = MakeMessageMap(CDialog::GetMessageMap(), entries);
    return &map;
}

BOOL CConverterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (const HMENU systemMenu = GetSystemMenu(FALSE)) {
        const std::string aboutItem = AfxLoadString(IDS_ABOUTBOX);
        if (!aboutItem.empty()) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutItem.c_str());
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CConverterDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CConverterDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    RECT client;
    GetClientRect(&client);
    const IconPosition at =
        CenteredIconPosition(client.right - client.left, client.bottom - client.top,
                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, at.x, at.y, m_hIcon);
}

HCURSOR CConverterDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CConverterDlg::OnBinToCpr() {}

void CConverterDlg::OnCprToBin() {}

void CConverterDlg::OnAbout()
{
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}
