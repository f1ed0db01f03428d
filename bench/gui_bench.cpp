// Figures of the real main window (run under Wine in Xvfb by scripts/bench.sh --gui):
// displayed steps and repaints per second at UltraHigh, the wall time of the worked
// example at Normal against its ideal, and the CPU time taken while paused for 10 s.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND window = nullptr;
WNDPROC shellProc = nullptr;
long paints = 0;

// Counts the paints the window handles, then lets the shell handle the message.
LRESULT CALLBACK countingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++paints;
    return CallWindowProcA(shellProc, w, message, wParam, lParam);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Handles messages as the program's own loop does, blocking while there are none,
// until condition holds or seconds have passed.
bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    auto start = Clock::now();
    for (;;) {
        // At UltraHigh a paint is always due, so the queue is never empty: the time is
        // checked after every message.
        MSG message;
        while (secondsSince(start) < seconds && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
            if (condition()) return true;
        }
        if (condition()) return true;
        double left = seconds - secondsSince(start);
        if (left <= 0) return false;
        DWORD wait = left < 0.05 ? static_cast<DWORD>(left * 1000) + 1 : 50;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}

std::string writeMachine(const char* name, const std::string& text) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "tapewright_bench_" + name + ".txt";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// A drop as the shell delivers it, then the wait until the load has happened.
void drop(const std::string& path) {
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(memory);
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    pumpUntil([] { return phase.load() == PHASE_TAPE_LOADED && runMode.load() == RUN_PAUSED; }, 10);
}

void command(int id) { SendMessageA(window, WM_COMMAND, id, 0); }

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerMainClass(instance) || (window = createMainWindow(instance)) == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    shellProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingProc)));
    pumpUntil([] { return false; }, 0.5);

    std::string endless = "q0,1,1,q0//q0,1";
    std::string endlessPath = writeMachine("endless", endless);
    std::string examplePath = writeMachine("example", "q0,1,R,q0//q0,1,1");

    // UltraHigh: a run that never halts, measured for 5 s after its fixed pause.
    command(IDM_SPEED_ULTRAHIGH);
    drop(endlessPath);
    command(ID_BUTTON_START);
    pumpUntil([] { return shownSteps.load() > 40; }, 10);
    uint32_t stepsBefore = shownSteps.load();
    long paintsBefore = paints;
    auto start = Clock::now();
    pumpUntil([] { return false; }, 5);
    double span = secondsSince(start);
    std::printf("UltraHigh: %.0f displayed steps/s, %.0f repaints/s (over %.1f s)\n",
                (shownSteps.load() - stepsBefore) / span, (paints - paintsBefore) / span, span);

    // Normal: the worked example from start to its halt.
    command(IDM_SPEED_NORMAL);
    drop(examplePath);
    uint32_t exampleFrom = shownSteps.load();
    start = Clock::now();
    command(ID_BUTTON_START);
    pumpUntil([] { return !interpreterThreadAlive(); }, 60);
    double wall = secondsSince(start);
    uint32_t displays = shownSteps.load() - exampleFrom;
    double ideal = displays * 0.100 + 0.100;
    std::printf("Normal: %u displays in %.3f s, ideal %.3f s (%+.1f%%)\n", displays, wall, ideal,
                (wall / ideal - 1) * 100);

    // Paused: the first step of a run, then 10 s of waiting with the window's loop.
    drop(endlessPath);
    command(ID_BUTTON_STEP);
    pumpUntil([] { return runMode.load() == RUN_PAUSED && shownSteps.load() > 0; }, 10);
    double cpuBefore = processCpuSeconds();
    start = Clock::now();
    pumpUntil([] { return false; }, 10);
    std::printf("Paused: %.3f s CPU in %.1f s\n", processCpuSeconds() - cpuBefore, secondsSince(start));

    quitRunControl();
    DestroyWindow(window);
    return 0;
}
