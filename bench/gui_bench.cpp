// Figures of the real main window (run under Wine in Xvfb by scripts/bench.sh --gui):
// displays, WM_PAINT messages and drawn frames per second at UltraHigh, how soon
// a paused run acts on step, start and a load's exit request, and the wall time of
// examples/skip_ones.txt at Normal against its ideal.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "shell/main_window.h"
#include "shell/resource_ids.h"
#include "tests/core/support/run_control_peer.h"
#include "tests/gui/window_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double msSince(Clock::time_point start) { return secondsSince(start) * 1000.0; }

// Handles messages as the program's own loop does, blocking while there are none,
// until condition holds or seconds have passed.
bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    auto start = Clock::now();
    for (;;) {
        MSG message;
        while (secondsSince(start) < seconds && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
            if (condition()) return true;
        }
        if (condition()) return true;
        double left = seconds - secondsSince(start);
        if (left <= 0) return false;
        DWORD wait = left < 0.05 ? static_cast<DWORD>(left * 1000) + 1 : 50;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}

std::wstring writeMachine(const wchar_t* name, const std::string& text) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"tapewright_bench_" + name + L".txt";
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

void printLatencies(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms (%zu samples)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), ms.size());
    std::fflush(stdout);
}

// What the window's procedure counts: the paint messages the window handles and the
// paints that drew a new display. The window keeps it as a property, where the
// procedure that counts finds it, with the shell's own procedure that it calls first.
struct PaintCounts {
    WNDPROC shellProc = nullptr;
    long paintMessages = 0;
    long framesDrawn = 0;
    uint64_t lastDrawnDisplay = 0;
};

const wchar_t PAINT_COUNTS[] = L"tapewright.bench.paints";

LRESULT CALLBACK countingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    PaintCounts& counts = *static_cast<PaintCounts*>(GetPropW(w, PAINT_COUNTS));
    LRESULT result = CallWindowProcW(counts.shellProc, w, message, wParam, lParam);
    if (message == WM_PAINT) {
        ++counts.paintMessages;
        if (MainWindowTestPeer(w).presented().display != counts.lastDrawnDisplay) {
            counts.lastDrawnDisplay = MainWindowTestPeer(w).presented().display;
            ++counts.framesDrawn;
        }
    }
    if (message == WM_NCDESTROY) RemovePropW(w, PAINT_COUNTS);
    return result;
}

// The real main window under measurement, its paints counted. Its run ends with it.
class WindowBench {
public:
    explicit WindowBench(HWND window) : window_(window) {
        SetPropW(window_, PAINT_COUNTS, &counts_);
        counts_.shellProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingProc)));
    }
    ~WindowBench() { DestroyWindow(window_); }
    WindowBench(const WindowBench&) = delete;
    WindowBench& operator=(const WindowBench&) = delete;

    // UltraHigh: a run that never halts, measured for 5 s after its fixed pause.
    void ultraHigh(const std::wstring& path) {
        command(IDM_SPEED_ULTRAHIGH);
        load(path);
        command(ID_BUTTON_START);
        pumpUntil([this] { return shownDisplays() > 40; }, 10);
        uint64_t displaysBefore = shownDisplays();
        long messagesBefore = counts_.paintMessages;
        long framesBefore = counts_.framesDrawn;
        auto start = Clock::now();
        pumpUntil([] { return false; }, 5);
        double span = secondsSince(start);
        std::printf("UltraHigh: %.0f displays/s, %.0f frames drawn/s, %.0f WM_PAINT/s (over %.1f s)\n",
                    (shownDisplays() - displaysBefore) / span, (counts_.framesDrawn - framesBefore) / span,
                    (counts_.paintMessages - messagesBefore) / span, span);
        std::fflush(stdout);
    }

    // How soon a paused run acts on step, start and a load, each sent at a spread moment
    // after the pause began; the window's thread waits for the run's next display
    // spinning.
    void pausedReactions(const std::wstring& path) {
        std::vector<double> step, start, loads;
        pausedRun(path);
        for (int i = 0; i < 100; ++i) {
            pumpUntil([] { return false; }, 0.002 + (i % 10) * 0.001);
            uint64_t from = shownDisplays();
            auto begin = Clock::now();
            command(ID_BUTTON_STEP);
            while (shownDisplays() == from) {
            }
            step.push_back(msSince(begin));
            pumpUntil([this] { return Peer::runMode(runControl()) == RUN_PAUSED; }, 1);

            from = shownDisplays();
            begin = Clock::now();
            command(ID_BUTTON_START);
            while (shownDisplays() == from) {
            }
            start.push_back(msSince(begin));
            command(ID_BUTTON_STOP);
            pumpUntil([] { return false; }, 0.005);

            // A load's first step: its exit request, until the paused thread has ended.
            begin = Clock::now();
            runControl().endPreviousThread();
            loads.push_back(msSince(begin));
            pausedRun(path);
        }
        printLatencies("Paused run acting on step", step);
        printLatencies("Paused run acting on start", start);
        printLatencies("Paused run ended by a load", loads);
    }

    // Normal: a machine from start to its halt, against the ideal of its displays'
    // delays and the fixed pause.
    void normalRun(const std::wstring& path) {
        command(IDM_SPEED_NORMAL);
        load(path);
        uint64_t runFrom = shownDisplays();
        auto start = Clock::now();
        command(ID_BUTTON_START);
        pumpUntil([this] { return !Peer::interpreterThreadAlive(runControl()); }, 60);
        double wall = secondsSince(start);
        uint64_t displays = shownDisplays() - runFrom;
        double ideal = displays * 0.100 + 0.100;
        std::printf("Normal: %llu displays in %.3f s, ideal %.3f s (%+.1f%%)\n",
                    static_cast<unsigned long long>(displays), wall, ideal, (wall / ideal - 1) * 100);
        std::fflush(stdout);
    }

private:
    MainWindowTestPeer peer() const { return MainWindowTestPeer(window_); }
    RunControl& runControl() const { return peer().run(); }
    uint64_t shownDisplays() const { return Peer::shownDisplays(runControl()); }

    void load(const std::wstring& path) const {
        peer().load(path.c_str());
        pumpUntil([] { return false; }, 0.05);
    }

    void command(int id) const { SendMessageW(window_, WM_COMMAND, id, 0); }

    // A never-halting run that is paused past its fixed pause: the window has painted a
    // walk back to the start, which comes after it (the run itself is the thread's).
    void pausedRun(const std::wstring& path) const {
        command(IDM_SPEED_ULTRAHIGH);
        load(path);
        command(ID_BUTTON_START);
        pumpUntil([this] { return peer().presented().phase == PHASE_HEAD_TO_START; }, 10);
        command(ID_BUTTON_STOP);
        pumpUntil([] { return false; }, 0.02);
    }

    HWND window_;
    PaintCounts counts_;
};

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    MainWindow* made = MainWindow::registerClass(instance) ? MainWindow::create(instance) : nullptr;
    if (made == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    WindowBench bench(made->handle());
    pumpUntil([] { return false; }, 0.5);

    std::wstring endlessPath = writeMachine(L"endless", "q0,1,1,q0//q0,1");
    std::wstring skipOnesPath = writeMachine(L"skip_ones", "q0,1,R,q0//q0,1,1");
    bench.ultraHigh(endlessPath);
    bench.pausedReactions(endlessPath);
    // examples/skip_ones.txt at Normal.
    bench.normalRun(skipOnesPath);
    return 0;
}
