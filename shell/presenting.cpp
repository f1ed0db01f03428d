// Presenting the run's displays in the main window, and painting them: while displays
// keep coming the window presents at most once a frame, so that its queue empties
// between presents and the buttons and the status bar paint too; a change of run mode
// and a load are presented at once.
#include <windows.h>

#include <string>

#include "interpreter/narration.h"
#include "interpreter/player.h"
#include "platform/platform.h"
#include "shell/layout.h"
#include "shell/main_window.h"
#include "shell/texts.h"

// Called on the interpreter thread: posted, so that it never waits for the window.
void MainWindow::repaintSoon() { PostMessageW(window_, WM_DISPLAY_READY, 0, 0); }

// Called by a load, on the window thread: presented and painted before it returns.
void MainWindow::repaintNow() {
    present();
    UpdateWindow(window_);
}

// Texts handed over and not yet presented, or a run mode other than the one presented.
bool MainWindow::displayWaiting() const {
    return control_.repaintPending() || control_.latestShownRunMode() != presented_.runMode;
}

LRESULT MainWindow::onDisplayReady() {
    if (control_.latestShownRunMode() != presented_.runMode) {
        present();
    } else if (control_.repaintPending()) {
        const uint64_t sinceLast = platform::monotonicMs() - lastPresentMs_;
        if (sinceLast >= FRAME_MS) {
            present();
        } else {
            presentAtNextFrame(FRAME_MS - sinceLast);
        }
    }
    return 0;
}

void MainWindow::presentAtNextFrame(uint64_t waitMs) {
    if (frameTimerSet_) return;
    frameTimerSet_ = SetTimer(window_, FRAME_TIMER, static_cast<UINT>(waitMs) + 1, nullptr) != 0;
    if (!frameTimerSet_) present();
}

LRESULT MainWindow::onTimer(WPARAM wParam, LPARAM lParam) {
    if (wParam == FRAME_TIMER) {
        KillTimer(window_, FRAME_TIMER);
        frameTimerSet_ = false;
        if (displayWaiting()) present();
    }
    return DefWindowProcW(window_, WM_TIMER, wParam, lParam);
}

void MainWindow::present() {
    presented_ = control_.takeShownTexts();
    lastPresentMs_ = platform::monotonicMs();
    followRunMode();
    showStatusTexts();
    // Both lines are painted anew on a white client area.
    InvalidateRect(window_, nullptr, TRUE);
}

// The buttons change with the run mode of the texts presented, not at every present;
// a run mode other than the three leaves them as they are.
void MainWindow::followRunMode() {
    if (presented_.runMode == buttonsMode_) return;
    buttonsMode_ = presented_.runMode;
    ButtonStates states;
    if (updateButtons(presented_.runMode, &states)) controls_.setButtons(states);
}

// Status part 1, then part 0; a phase without a narration leaves part 0 as it was.
void MainWindow::showStatusTexts() const {
    char text[COMPOSED_TEXT_SIZE];
    formatMachineStatus(presented_.stateText, presented_.valueText, text);
    controls_.setStatusText(layout::STATUS_PART_MACHINE, wideFromCp932(text).c_str());
    if (formatNarration(presented_.phase, presented_.stateText, presented_.valueText, text)) {
        controls_.setStatusText(layout::STATUS_PART_NARRATION, wideFromCp932(text).c_str());
    }
}

LRESULT MainWindow::onPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    const HGDIOBJ contextFont = GetCurrentObject(dc, OBJ_FONT);
    drawNarrowLine(dc);
    drawWideLine(dc, contextFont);
    SelectObject(dc, contextFont);
    EndPaint(window_, &paint);
    return 0;
}

namespace {

void drawLine(HDC dc, int y, const char* page) {
    std::wstring text = wideFromCp932(page);
    TextOutW(dc, layout::LINE_X, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

// Line 1, in the big font.
void MainWindow::drawNarrowLine(HDC dc) const {
    SelectObject(dc, controls_.bigFont());
    drawLine(dc, layout::NARROW_LINE_Y, presented_.narrowPage);
}

// Line 2, in the context's own font (the system font), or in the line font where the
// system font cannot show the texts.
void MainWindow::drawWideLine(HDC dc, HGDIOBJ contextFont) const {
    SelectObject(dc, controls_.lineFont() != nullptr ? controls_.lineFont() : contextFont);
    drawLine(dc, layout::WIDE_LINE_Y, presented_.widePage);
}
