// Loaded into Banksmith.exe by the GUI test with SetWindowsHookEx: answers
// the probe message with facts only the program's own thread can see.
#include "tests/app/probe.h"

namespace {

void ReadMenuItem(HMENU menu, int position, ProbeMenuItem& item)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    // The text goes straight into the shared item, which holds at most 64 bytes.
    info.dwTypeData = item.text;
    info.cch = sizeof item.text;
    // On failure the text is left empty, while type and id keep what they held before.
    item.text[0] = '\0';
    if (GetMenuItemInfoA(menu, position, TRUE, &info)) {
        item.type = info.fType;
        item.id = info.wID;
    }
}

void Answer(ProbeShared& shared)
{
    // ok is set to FALSE first, so an unknown question or a failed call reports FALSE.
    shared.ok = FALSE;
    switch (shared.question) {
    case kProbeSystemMenu: {
        const HMENU menu = GetSystemMenu(shared.window, FALSE);
        if (menu == nullptr)
            break;
        shared.menuCount = GetMenuItemCount(menu);
        // Fewer than two items leaves lastItems untouched.
        if (shared.menuCount < 2)
            break;
        ReadMenuItem(menu, shared.menuCount - 2, shared.lastItems[0]);
        ReadMenuItem(menu, shared.menuCount - 1, shared.lastItems[1]);
        shared.ok = TRUE;
        break;
    }
    // The rect is converted in place, in the window's dialog units.
    case kProbeMapDialogRect: shared.ok = MapDialogRect(shared.window, &shared.rect); break;
    case kProbeCursor:
        shared.cursor = GetCursor();
        shared.waitCursor = LoadCursorA(nullptr, IDC_WAIT);
        shared.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
        shared.ok = TRUE;
        break;
    case kProbeIcons:
        shared.bigIcon =
            reinterpret_cast<HICON>(SendMessageA(shared.window, WM_GETICON, ICON_BIG, 0));
        shared.smallIcon =
            reinterpret_cast<HICON>(SendMessageA(shared.window, WM_GETICON, ICON_SMALL, 0));
        shared.dragIcon =
            reinterpret_cast<HICON>(SendMessageA(shared.window, WM_QUERYDRAGICON, 0, 0));
        // The program's own module and its icon resource 128, compared by the test with the
        // window's icons.
        shared.programIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
        shared.ok = TRUE;
        break;
    default: break;
    }
}

void AnswerProbe()
{
    // The mapping and the event are opened by name, as created by the test process.
    const HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, PROBE_MAPPING_NAME);
    const HANDLE answered = OpenEventA(EVENT_MODIFY_STATE, FALSE, PROBE_ANSWERED_EVENT_NAME);
    if (mapping != nullptr && answered != nullptr) {
        if (auto* shared = static_cast<ProbeShared*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeShared)))) {
            Answer(*shared);
            UnmapViewOfFile(shared);
            // The event is set only after the view is unmapped, once the answer has been written.
            // With no mapping or no view it is never set.
            SetEvent(answered);
        }
    }
    if (answered != nullptr)
        CloseHandle(answered);
    if (mapping != nullptr)
        CloseHandle(mapping);
}

} // namespace

// The 32-bit stdcall decoration of this export matches PROBE_HOOK_PROC.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeGetMessage(int code, WPARAM removed, LPARAM lParam)
{
    // The static registers the message once, on the first call in the process.
    static const UINT probeMessage = RegisterWindowMessageA(PROBE_MESSAGE_NAME);
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    // Only a removed message is answered, so a peek that leaves the message in the queue does not
    // answer it twice.
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == probeMessage)
        AnswerProbe();
    // Other hooks in the chain still see every message.
    return CallNextHookEx(nullptr, code, removed, lParam);
}
