// The repaint of the main window: the two page lines, the buttons and the status texts.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "shell/layout.h"
#include "shell/shell.h"

namespace {

void drawLine(HDC dc, int y, const char* page) {
    std::wstring text = wideFromCp932(page);
    TextOutW(dc, layout::LINE_X, y, text.c_str(), static_cast<int>(text.size()));
}

// Two passes: the first erases and draws line 1 in the big font; the second, without
// erasing, draws line 2 in a fresh context's default font (the system font), or in the
// line font where the system font cannot show the texts.
void paintLines(HWND window, const ShownTexts& texts) {
    PAINTSTRUCT paint;
    InvalidateRect(window, nullptr, TRUE);
    HDC dc = BeginPaint(window, &paint);
    SelectObject(dc, mainControls().bigFont);
    drawLine(dc, layout::NARROW_LINE_Y, texts.narrowPage);
    EndPaint(window, &paint);

    InvalidateRect(window, nullptr, FALSE);
    dc = BeginPaint(window, &paint);
    if (mainControls().lineFont != nullptr) SelectObject(dc, mainControls().lineFont);
    drawLine(dc, layout::WIDE_LINE_Y, texts.widePage);
    EndPaint(window, &paint);
}

void paintButtons() {
    const MainControls& controls = mainControls();
    ButtonStates states;
    if (!updateButtons(runMode.load(), &states)) return;
    EnableWindow(controls.startButton, states.start);
    EnableWindow(controls.stopButton, states.stop);
    EnableWindow(controls.stepButton, states.step);
}

void setStatusPart(int part, const char* text) {
    std::wstring wide = wideFromCp932(text);
    SendMessageW(mainControls().statusBar, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(wide.c_str()));
}

// Status part 1, then part 0; a phase without a narration leaves part 0 as it was.
void paintStatusParts(const ShownTexts& texts) {
    char text[COMPOSED_TEXT_SIZE];
    formatMachineStatus(texts.stateText, texts.valueText, text);
    setStatusPart(STATUS_PART_MACHINE, text);
    if (formatNarration(texts.phase, texts.stateText, texts.valueText, text)) {
        setStatusPart(STATUS_PART_NARRATION, text);
    }
}

}  // namespace

void paintMainWindow(HWND window, const ShownTexts& texts) {
    paintLines(window, texts);
    paintButtons();
    paintStatusParts(texts);
}
