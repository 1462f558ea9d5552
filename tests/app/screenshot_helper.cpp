// Steps for scripts/screenshots.sh: each run does one thing to the running
// Banksmith.exe and prints the rectangle of the window to photograph as
// "WIDTHxHEIGHT+X+Y". Waits are bounded; a missing window ends with status 1.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kTimeoutMs = 15000;

struct Search {
    HWND owner;
    const char* captionPrefix;
    HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    char name[16] = {}, caption[256] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) && std::strcmp(name, "#32770") == 0 &&
        GetWindow(window, GW_OWNER) == search->owner &&
        std::strncmp(caption, search->captionPrefix, std::strlen(search->captionPrefix)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog(HWND owner, const char* captionPrefix = "")
{
    const DWORD start = GetTickCount();
    for (;;) {
        Search search{owner, captionPrefix, nullptr};
        EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || GetTickCount() - start > kTimeoutMs)
            return search.found;
        Sleep(50);
    }
}

int PrintRect(HWND window)
{
    if (window == nullptr)
        return 1;
    Sleep(300); // let it paint
    RECT rect;
    GetWindowRect(window, &rect);
    std::printf("%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left,
                rect.top);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string step = argv[1];
    const HWND main = WaitForDialog(nullptr, "Banksmith - ");
    if (main == nullptr)
        return 1;
    if (step == "main")
        return PrintRect(main);
    if (step == "exit") {
        PostMessageA(GetDlgItem(main, IDOK), BM_CLICK, 0, 0);
        return 0;
    }
    if (step == "click" && argc == 3) {
        // A button of the main dialog that opens a window owned by it.
        PostMessageA(GetDlgItem(main, std::atoi(argv[2])), BM_CLICK, 0, 0);
        return PrintRect(WaitForDialog(main));
    }
    HWND open = WaitForDialog(main);
    if (open == nullptr)
        return 1;
    if (step == "name" && argc == 3) {
        // Types a name in the file dialog and presses its OK button, then
        // shows the window that follows.
        SendMessageA(GetDlgItem(open, 0x47C), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
        PostMessageA(GetDlgItem(open, IDOK), BM_CLICK, 0, 0);
        const DWORD start = GetTickCount();
        while (IsWindow(open) && GetTickCount() - start < kTimeoutMs)
            Sleep(50);
        return PrintRect(WaitForDialog(main));
    }
    if (step == "press" && argc == 3) {
        // Presses a button of the window the main dialog has open.
        PostMessageA(GetDlgItem(open, std::atoi(argv[2])), BM_CLICK, 0, 0);
        return 0;
    }
    return 2;
}
