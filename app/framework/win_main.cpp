// Start-up: the application object has registered itself during static
// initialisation; set up the framework state and hand over to it.
#include <windows.h>

#include "app/framework/win_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // No system boxes for critical errors or missing files: failures reach
    // the program as outcomes.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    app->InitFromModule(instance);
    app->InitInstance();
    return app->ExitInstance();
}
