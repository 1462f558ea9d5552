/*
 * The main dialog of the converter. Each conversion button picks its ConversionCommand, and
 * RunConversion drives it: it reads the 128k check box, asks for an input and an output path
 * through the common file dialogs, calls the core converter, and shows a warning when
 * ConversionMessage gives text for the outcome. The system menu gains an About item, and the
 * dialog paints its own icon while minimised.
 */
#include "app/converter_dlg.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "app/about_dlg.h"
#include "app/framework/win_app.h"
#include "app/icon_position.h"
#include "res/resource.h"

// What the two conversion buttons differ in. Filters are pairs of
// description and pattern, ended by an empty string.
struct ConversionCommand {
    const char* openFilter;
    const char* saveFilter;
    banksmith::ConversionResult (*convert)(const std::string& inputPath,
                                           const std::string& outputPath, bool limitTo128k);
    ConversionDirection direction;
};

namespace {

// Each filter holds one description/pattern pair; the literal's own terminating zero after the
// explicit \0 makes the double zero that ends the list.
const ConversionCommand kBinToCpr = {"*.bin\0*.bin\0", "*.cpr\0*.cpr\0",
                                     &banksmith::ConvertBinToCpr, ConversionDirection::BinToCpr};
const ConversionCommand kCprToBin = {"*.cpr\0*.cpr\0", "*.bin\0*.bin\0",
                                     &banksmith::ConvertCprToBin, ConversionDirection::CprToBin};

} // namespace

// The icon is shared, not owned: it is never destroyed.
CConverterDlg::CConverterDlg(CWnd* parent)
    : CDialog(IDD_CONVERTER_DIALOG, parent),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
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
    // Entries not found here fall through to CDialog's map, so IDOK and IDCANCEL keep ending the
    // dialog.
    static const MessageMap map = MakeMessageMap(CDialog::GetMessageMap(), entries);
    return &map;
}

BOOL CConverterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (const HMENU systemMenu = GetSystemMenu(FALSE)) {
        const std::string aboutItem = AfxLoadString(IDS_ABOUTBOX);
        // The separator and the About item are added only when the string resource loads; with no
        // text the system menu is left as it was.
        if (!aboutItem.empty()) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutItem.c_str());
        }
    }

    // The same icon is set as both the big and the small icon of the window.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CConverterDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The low four bits of a system command id are used by the system, so they are masked off
    // before the comparison with IDM_ABOUTBOX.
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
    // For example a 36×36 client area and a 32×32 icon give (36 - 32 + 1) / 2 = 2 on both axes.
    const IconPosition at =
        CenteredIconPosition(client.right - client.left, client.bottom - client.top,
                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, at.x, at.y, m_hIcon);
}

HCURSOR CConverterDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CConverterDlg::OnBinToCpr()
{
    RunConversion(kBinToCpr);
}

void CConverterDlg::OnCprToBin()
{
    RunConversion(kCprToBin);
}

void CConverterDlg::RunConversion(const ConversionCommand& command)
{
    // The wait cursor stays up through both file dialogs and the conversion, and is ended on every
    // return.
    CWaitCursor wait(*this);
    // The option as it stands at the click, for the whole command.
    const bool limitTo128k = ::SendMessageA(GetDlgItem(IDC_LIMIT_128K), BM_GETCHECK, 0, 0) != 0;

    std::string inputPath;
    // Cancelling either dialog ends the command with nothing read or written and no message shown.
    if (!AskForPath(false, command.openFilter, inputPath))
        return;
    std::string outputPath;
    if (!AskForPath(true, command.saveFilter, outputPath))
        return;

    const banksmith::ConversionResult outcome = command.convert(inputPath, outputPath, limitTo128k);
    if (const char* message = ConversionMessage(outcome, command.direction))
        AfxMessageBox(message, MB_ICONWARNING);
}

bool CConverterDlg::AskForPath(bool save, const char* filter, std::string& chosen)
{
    char path[260];
    path[0] = '\0'; // no name proposed
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = filter;
    // With no custom filter given, index 0 shows the first pair of the filter list.
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    // No OFN_OVERWRITEPROMPT and no default extension: an existing output is
    // replaced without a question, and a name is used as typed.
    dialog.Flags = save ? OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Both calls fill path and return zero on cancel or error; chosen is left untouched in that
    // case.
    const BOOL chose = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chose)
        return false;
    chosen = path;
    return true;
}

void CConverterDlg::OnAbout()
{
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}
