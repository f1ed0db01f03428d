// The main window as the core's display, and the pacing of its paints: a repaint
// request invalidates the window, and while steps keep coming the window paints at most
// once a frame, so that its queue empties between paints and the buttons and the status
// bar paint too.
#include <windows.h>

#include "interpreter/step_display.h"
#include "shell/shell.h"

namespace {

constexpr UINT_PTR FRAME_TIMER = 1;
constexpr double FRAME_MS = 15.0;

class MainWindowDisplay : public Display {
public:
    // Only while no repaint is pending: once a frame at most.
    void repaintSoon() override { InvalidateRect(window, nullptr, FALSE); }
    void repaintNow() override {
        paintNow = true;
        SendMessageW(window, WM_PAINT, 0, 0);
    }

    HWND window = nullptr;
    bool paintNow = false;
};

MainWindowDisplay display;
ShownTexts painted{};
double lastPaintMs = -1e9;
bool frameTimerSet = false;

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void paintAtNextFrame(HWND window, double waitMs) {
    if (frameTimerSet) return;
    frameTimerSet = SetTimer(window, FRAME_TIMER, static_cast<UINT>(waitMs) + 1, nullptr) != 0;
}

}  // namespace

Display& mainWindowDisplay() { return display; }

const ShownTexts& paintedTexts() { return painted; }

void attachMainWindowDisplay(HWND window) {
    display.window = window;
    display.paintNow = false;
    lastPaintMs = -1e9;
    frameTimerSet = false;
}

LRESULT paintMainWindowFrame(HWND window, WPARAM wParam, LPARAM lParam) {
    double now = nowMs();
    double sinceLast = now - lastPaintMs;
    if (!display.paintNow && sinceLast < FRAME_MS) {
        // Too soon: the texts stay where they are until the next frame's paint.
        paintAtNextFrame(window, FRAME_MS - sinceLast);
        return DefWindowProcW(window, WM_PAINT, wParam, lParam);
    }
    display.paintNow = false;
    lastPaintMs = now;
    painted = takeShownTexts();
    paintMainWindow(window, painted);
    LRESULT result = DefWindowProcW(window, WM_PAINT, wParam, lParam);
    // A request that came in while this paint ran may have been validated away by its
    // BeginPaint; the next frame shows it.
    if (repaintPending.load()) paintAtNextFrame(window, FRAME_MS);
    return result;
}

void onFrameTimer(HWND window) {
    KillTimer(window, FRAME_TIMER);
    frameTimerSet = false;
    InvalidateRect(window, nullptr, FALSE);
}
