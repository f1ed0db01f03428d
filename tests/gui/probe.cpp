// Test helper that drives a running tapewright.exe from outside, through messages the
// system carries between processes, and reports what its window shows. It reads the
// window's texts as UTF-16 and takes its arguments so, so that it works under any
// system code page and with paths in any script.
//   probe open PATH        choose PATH in the open dialog and wait for the load
//   probe open-refused PATH
//                          choose PATH in the open dialog and wait for the box titled
//                          tapewright that refuses it
//   probe close-box        close that box
//   probe command ID       post the command ID to the main window
//   probe wait-running     wait until only stop is enabled
//   probe stop-center      print the screen coordinates of the stop button's centre
//   probe window-rect      print the window's frame as WIDTHxHEIGHT+LEFT+TOP
//   probe control-rect ID  print the control ID's rectangle on the screen, the same way
//   probe wait-halt        wait until the halt is shown with all buttons disabled
//   probe wait-match       wait until the narration says a rule's value matched
//   probe version-text     open the version box from the help menu, print its text
//                          as UTF-8 and close it
//   probe sleep MS         do nothing for MS, with no window of its own
//   probe wait-paused MS   print "ready", then wait up to MS for the paused buttons;
//                          print the Unix time in ms when seen, then check that the
//                          narration, once the last frame has settled, stays the same
//                          for half a second
// Exit code 0 on success, 1 on a failed check or a missed deadline.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/resource_ids.h"

namespace {

const wchar_t TAPE_LOADED[] = L"チューリングテープを読み込みました";
const wchar_t DIALOG_TITLE[] = L"実行したいファイルを選択";
const wchar_t HALT[] = L"これ以上定義されていません、終わりのようです";
const wchar_t VALUE_MATCHED[] = L"値も一致しました";
const wchar_t VERSION_BOX_TITLE[] = L"ver";
// The control that holds a message box's text.
constexpr int MESSAGE_BOX_TEXT = 0xFFFF;

constexpr DWORD DEADLINE_MS = 15000;

HWND mainWindow() { return FindWindowW(L"tapewright", L"tapewright"); }

// Polls check every millisecond or so until it holds or ms have passed.
template <typename Check>
bool waitFor(Check check, DWORD ms) {
    DWORD start = GetTickCount();
    while (!check()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(1);
    }
    return true;
}

bool enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }

bool buttonsAre(HWND window, bool start, bool stop, bool step) {
    return enabled(window, ID_BUTTON_START) == start && enabled(window, ID_BUTTON_STOP) == stop &&
           enabled(window, ID_BUTTON_STEP) == step;
}

// Status part 0: a status bar answers WM_GETTEXT with its first part, and the system
// copies that text across processes.
std::wstring narration(HWND window) {
    wchar_t text[512] = L"";
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(window, ID_STATUS), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                        SMTO_BLOCK, 2000, &result);
    return text;
}

long long unixTimeMs() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<long long>((ticks.QuadPart - 116444736000000000ULL) / 10000);
}

struct EditSearch {
    HWND edit;
};

BOOL CALLBACK findEdit(HWND child, LPARAM context) {
    wchar_t name[32];
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"Edit") != 0) return TRUE;
    reinterpret_cast<EditSearch*>(context)->edit = child;
    return FALSE;
}

// The box the window shows over itself.
HWND warningBox() { return FindWindowW(L"#32770", L"tapewright"); }

// Types path into the open dialog's file name field and confirms it; 0 on success.
int chooseInDialog(HWND window, const wchar_t* path) {
    PostMessageW(window, WM_COMMAND, IDM_OPEN, 0);
    HWND dialog = nullptr;
    if (!waitFor([&] { return (dialog = FindWindowW(nullptr, DIALOG_TITLE)) != nullptr; },
                 DEADLINE_MS)) {
        std::fprintf(stderr, "probe: no open dialog\n");
        return 1;
    }
    EditSearch search{nullptr};
    waitFor([&] {
        EnumChildWindows(dialog, findEdit, reinterpret_cast<LPARAM>(&search));
        return search.edit != nullptr;
    }, DEADLINE_MS);
    if (search.edit == nullptr) {
        std::fprintf(stderr, "probe: no file name field\n");
        return 1;
    }
    SendMessageW(search.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return 0;
}

int openFile(HWND window, const wchar_t* path) {
    if (chooseInDialog(window, path) != 0) return 1;
    if (!waitFor([&] { return narration(window) == TAPE_LOADED && buttonsAre(window, true, false, true); },
                 DEADLINE_MS)) {
        std::fprintf(stderr, "probe: the file was not loaded\n");
        return 1;
    }
    return 0;
}

int openRefused(HWND window, const wchar_t* path) {
    if (chooseInDialog(window, path) != 0) return 1;
    if (!waitFor([] { return warningBox() != nullptr && IsWindowVisible(warningBox()); }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: no box refused the file\n");
        return 1;
    }
    return 0;
}

// Opens the box as the help menu does; IDOK posted to it closes it as its button would.
int versionText(HWND window) {
    PostMessageW(window, WM_COMMAND, IDM_VERSION, 0);
    HWND box = nullptr;
    if (!waitFor([&] { return (box = FindWindowW(L"#32770", VERSION_BOX_TITLE)) != nullptr; }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: no version box\n");
        return 1;
    }
    wchar_t text[256] = L"";
    if (!waitFor([&] { return GetDlgItemTextW(box, MESSAGE_BOX_TEXT, text, 256) > 0; }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: the version box shows no text\n");
        return 1;
    }
    char utf8[1024];
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (size <= 0) return 1;
    std::printf("%s\n", utf8);
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (!waitFor([&] { return !IsWindow(box); }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: the version box did not close\n");
        return 1;
    }
    return 0;
}

int waitPaused(HWND window, DWORD ms) {
    std::printf("ready\n");
    std::fflush(stdout);
    if (!waitFor([&] { return buttonsAre(window, true, false, true); }, ms)) {
        std::fprintf(stderr, "probe: the run did not pause\n");
        return 1;
    }
    std::printf("paused %lld\n", unixTimeMs());
    std::fflush(stdout);
    // A paint that came between the stop and the run's pause may show the step before
    // the paused one for a frame; the next frame shows the paused step.
    Sleep(100);
    std::wstring text = narration(window);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 500) {
        if (narration(window) != text || !buttonsAre(window, true, false, true)) {
            std::fprintf(stderr, "probe: the narration still changes after the pause\n");
            return 1;
        }
        Sleep(10);
    }
    std::printf("stable\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    if (std::wstring(argv[1]) == L"sleep" && argc == 3) {
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
        return 0;
    }
    HWND window = nullptr;
    if (!waitFor([&] { return (window = mainWindow()) != nullptr; }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: no tapewright window\n");
        return 1;
    }
    std::wstring what = argv[1];
    if (what == L"open" && argc == 3) return openFile(window, argv[2]);
    if (what == L"open-refused" && argc == 3) return openRefused(window, argv[2]);
    if (what == L"close-box") return PostMessageW(warningBox(), WM_COMMAND, IDOK, 0) ? 0 : 1;
    if (what == L"command" && argc == 3) {
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(_wtoi(argv[2])), 0);
        return 0;
    }
    if (what == L"wait-running")
        return waitFor([&] { return buttonsAre(window, false, true, false); }, DEADLINE_MS) ? 0 : 1;
    if (what == L"stop-center") {
        RECT r;
        GetWindowRect(GetDlgItem(window, ID_BUTTON_STOP), &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    if (what == L"window-rect" || (what == L"control-rect" && argc == 3)) {
        HWND target = what == L"window-rect" ? window : GetDlgItem(window, _wtoi(argv[2]));
        RECT r;
        if (target == nullptr || !GetWindowRect(target, &r)) return 1;
        std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
        return 0;
    }
    if (what == L"wait-halt")
        return waitFor([&] { return narration(window) == HALT && buttonsAre(window, false, false, false); },
                       60000)
                   ? 0
                   : 1;
    if (what == L"wait-match")
        return waitFor([&] { return narration(window) == VALUE_MATCHED; }, 60000) ? 0 : 1;
    if (what == L"version-text") return versionText(window);
    if (what == L"wait-paused" && argc == 3)
        return waitPaused(window, static_cast<DWORD>(_wtoi(argv[2])));
    std::fprintf(stderr, "probe: unknown request\n");
    return 1;
}
