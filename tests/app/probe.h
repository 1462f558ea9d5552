// What the GUI test asks inside the running program, through a hook DLL that
// answers a registered message in the program's user-interface thread. The
// questions need the program's own process: its system menu, its dialog
// units and its cursor.
#pragma once

#include <windows.h>

#define PROBE_MESSAGE_NAME "BanksmithTestProbe"
#define PROBE_MAPPING_NAME "BanksmithTestProbeShared"
#define PROBE_ANSWERED_EVENT_NAME "BanksmithTestProbeAnswered"
// A stdcall export carries the size of its arguments on 32 bits only.
#ifdef _WIN64
#define PROBE_HOOK_PROC "ProbeGetMessage"
#else
#define PROBE_HOOK_PROC "ProbeGetMessage@12"
#endif

enum ProbeQuestion : LONG {
    kProbeSystemMenu = 1,    // the last two items of window's system menu
    kProbeMapDialogRect = 2, // rect, in window's dialog units, in pixels
    kProbeCursor = 3,        // the thread's cursor and the system cursors
    kProbeIcons = 4,         // window's icons and the program's IDR_MAINFRAME
};

struct ProbeMenuItem {
    UINT type;
    UINT id;
    char text[64];
};

struct ProbeShared {
    LONG question;
    HWND window;
    RECT rect;
    BOOL ok;
    int menuCount;
    ProbeMenuItem lastItems[2]; // next-to-last, last
    HCURSOR cursor;
    HCURSOR waitCursor;
    HCURSOR arrowCursor;
    HICON bigIcon;
    HICON smallIcon;
    HICON dragIcon;
    HICON programIcon;
};
