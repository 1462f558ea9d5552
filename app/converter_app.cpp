#include "app/converter_app.h"

#include <commctrl.h>

#include "app/converter_dlg.h"
#include "app/framework/framework_ids.h"

CConverterApp theApp;

CConverterApp::CConverterApp() : CWinApp(nullptr) {}

CConverterApp::~CConverterApp() = default;

const MessageMap* CConverterApp::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand<CWinApp, &CWinApp::OnHelp>(ID_HELP),
    };
    static const MessageMap map = MakeMessageMap(CWinApp::GetMessageMap(), entries);
    return &map;
}

// Called once at start-up; the main dialog's modal loop is the program's
// only message loop, so returning FALSE ends the program when it closes.
BOOL CConverterApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey("Aplicaciones generadas con el Asistente para aplicaciones local");

    CConverterDlg dlg;
    // The framework clears m_pMainWnd when the dialog's window is destroyed,
    // before dlg goes out of scope.
    // cppcheck-suppress danglingLifetime
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}
