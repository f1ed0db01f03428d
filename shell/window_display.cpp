// The main window as the core's display, the run it shows, and the pacing of its
// paints: a repaint request invalidates the window, and while displays keep coming the
// window paints at most once a frame, so that its queue empties between paints and the
// buttons and the status bar paint too. A change of run mode is painted at once.
#include <windows.h>

#include <memory>

#include "interpreter/run_control.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

constexpr UINT_PTR FRAME_TIMER = 1;
constexpr uint64_t FRAME_MS = 15;

class MainWindowDisplay : public Display {
public:
    explicit MainWindowDisplay(HWND shown) : window(shown) {}
    // Only while no repaint is pending: once a frame at most.
    void repaintSoon() override { InvalidateRect(window, nullptr, FALSE); }
    void repaintNow() override {
        paintNow = true;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

    HWND window;
    bool paintNow = false;
};

// What belongs to one main window: its display, its run and what its last paint drew.
struct MainWindowRun {
    explicit MainWindowRun(HWND window) : display(window) {}
    MainWindowDisplay display;
    RunControl control{display};
    ShownTexts painted = startupTexts();
    int32_t buttonsMode = -1;  // the run mode the buttons show; none before the first paint
    uint64_t lastPaintMs = 0;
    bool painting = false;     // a paint has been drawn since the window was made
    bool frameTimerSet = false;
};

std::unique_ptr<MainWindowRun> current;

void paintAtNextFrame(HWND window, uint64_t waitMs) {
    if (current->frameTimerSet) return;
    current->frameTimerSet = SetTimer(window, FRAME_TIMER, static_cast<UINT>(waitMs) + 1, nullptr) != 0;
}

// The buttons change with the run mode of the texts taken, not at every paint.
void followRunMode(const ShownTexts& texts) {
    if (texts.runMode == current->buttonsMode) return;
    current->buttonsMode = texts.runMode;
    setButtonsFor(texts.runMode);
}

}  // namespace

void attachMainWindowRun(HWND window) { current = std::make_unique<MainWindowRun>(window); }

void endMainWindowRun() { current.reset(); }

RunControl& runControl() { return current->control; }

const ShownTexts& paintedTexts() { return current->painted; }

LRESULT paintMainWindowFrame(HWND window, WPARAM wParam, LPARAM lParam) {
    const uint64_t now = platform::monotonicMs();
    const uint64_t sinceLast = now - current->lastPaintMs;
    const bool modeChanged = current->control.latestShownRunMode() != current->painted.runMode;
    if (current->painting && !current->display.paintNow && !modeChanged && sinceLast < FRAME_MS) {
        // Too soon: the texts stay where they are until the next frame's paint.
        paintAtNextFrame(window, FRAME_MS - sinceLast);
        return DefWindowProcW(window, WM_PAINT, wParam, lParam);
    }
    current->display.paintNow = false;
    current->painting = true;
    current->lastPaintMs = now;
    current->painted = current->control.takeShownTexts();
    followRunMode(current->painted);
    paintMainWindow(window, current->painted);
    LRESULT result = DefWindowProcW(window, WM_PAINT, wParam, lParam);
    // A request that came in while this paint ran may have been validated away by its
    // BeginPaint; the next frame shows it.
    if (current->control.repaintPending()) paintAtNextFrame(window, FRAME_MS);
    return result;
}

void onFrameTimer(HWND window) {
    KillTimer(window, FRAME_TIMER);
    current->frameTimerSet = false;
    InvalidateRect(window, nullptr, FALSE);
}
