// Test helper that drives a running tapewright.exe from outside, through messages the
// system carries between processes, and reports what its window shows.
//   probe open PATH        choose PATH in the open dialog and wait for the load
//   probe command ID       post the command ID to the main window
//   probe wait-running     wait until only stop is enabled
//   probe stop-center      print the screen coordinates of the stop button's centre
//   probe window-rect      print the window's frame as WIDTHxHEIGHT+LEFT+TOP
//   probe control-rect ID  print the control ID's rectangle on the screen, the same way
//   probe wait-halt        wait until the halt is shown with all buttons disabled
//   probe wait-match       wait until the narration says a rule's value matched
//   probe sleep MS         do nothing for MS, with no window of its own
//   probe wait-paused MS   print "ready", then wait up to MS for the paused buttons;
//                          print the Unix time in ms when seen, then check that the
//                          narration, once the last frame has settled, stays the same
//                          for half a second
// Exit code 0 on success, 1 on a failed check or a missed deadline.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/resource_ids.h"

namespace {

// チューリングテープを読み込みました
const char TAPE_LOADED[] =
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd";
// 実行したいファイルを選択
const char DIALOG_TITLE[] =
    "\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x91\x49"
    "\x91\xf0";

// これ以上定義されていません、終わりのようです
const char HALT[] =
    "\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7";

// 値も一致しました
const char VALUE_MATCHED[] = "\x92\x6c\x82\xe0\x88\xea\x92\x76\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

constexpr DWORD DEADLINE_MS = 15000;

HWND mainWindow() { return FindWindowA("tapewright", "tapewright"); }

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
std::string narration(HWND window) {
    char text[512] = "";
    DWORD_PTR result = 0;
    SendMessageTimeoutA(GetDlgItem(window, ID_STATUS), WM_GETTEXT, sizeof text,
                        reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000, &result);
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
    char name[32];
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0) return TRUE;
    reinterpret_cast<EditSearch*>(context)->edit = child;
    return FALSE;
}

int openFile(HWND window, const char* path) {
    PostMessageA(window, WM_COMMAND, IDM_OPEN, 0);
    HWND dialog = nullptr;
    if (!waitFor([&] { return (dialog = FindWindowA(nullptr, DIALOG_TITLE)) != nullptr; },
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
    SendMessageA(search.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (!waitFor([&] { return narration(window) == TAPE_LOADED && buttonsAre(window, true, false, true); },
                 DEADLINE_MS)) {
        std::fprintf(stderr, "probe: the file was not loaded\n");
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
    std::string text = narration(window);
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

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    if (std::string(argv[1]) == "sleep" && argc == 3) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    HWND window = nullptr;
    if (!waitFor([&] { return (window = mainWindow()) != nullptr; }, DEADLINE_MS)) {
        std::fprintf(stderr, "probe: no tapewright window\n");
        return 1;
    }
    std::string what = argv[1];
    if (what == "open" && argc == 3) return openFile(window, argv[2]);
    if (what == "command" && argc == 3) {
        PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[2])), 0);
        return 0;
    }
    if (what == "wait-running")
        return waitFor([&] { return buttonsAre(window, false, true, false); }, DEADLINE_MS) ? 0 : 1;
    if (what == "stop-center") {
        RECT r;
        GetWindowRect(GetDlgItem(window, ID_BUTTON_STOP), &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    if (what == "window-rect" || (what == "control-rect" && argc == 3)) {
        HWND target = what == "window-rect" ? window : GetDlgItem(window, std::atoi(argv[2]));
        RECT r;
        if (target == nullptr || !GetWindowRect(target, &r)) return 1;
        std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
        return 0;
    }
    if (what == "wait-halt")
        return waitFor([&] { return narration(window) == HALT && buttonsAre(window, false, false, false); },
                       60000)
                   ? 0
                   : 1;
    if (what == "wait-match")
        return waitFor([&] { return narration(window) == VALUE_MATCHED; }, 60000) ? 0 : 1;
    if (what == "wait-paused" && argc == 3)
        return waitPaused(window, static_cast<DWORD>(std::atoi(argv[2])));
    std::fprintf(stderr, "probe: unknown request\n");
    return 1;
}
