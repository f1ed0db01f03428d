// The repaint of the main window: the two page lines and the status texts, and the
// buttons of a run mode.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "interpreter/narration.h"
#include "interpreter/player.h"
#include "shell/layout.h"
#include "shell/shell.h"

namespace {

void drawLine(HDC dc, int y, const char* page) {
    std::wstring text = wideFromCp932(page);
    TextOutW(dc, layout::LINE_X, y, text.c_str(), static_cast<int>(text.size()));
}

// One pass that erases the client area: line 1 in the big font, then line 2 in the
// context's own font (the system font), or in the line font where the system font
// cannot show the texts.
void paintLines(HWND window, const ShownTexts& texts) {
    PAINTSTRUCT paint;
    InvalidateRect(window, nullptr, TRUE);
    HDC dc = BeginPaint(window, &paint);
    HGDIOBJ contextFont = SelectObject(dc, mainControls().bigFont);
    drawLine(dc, layout::NARROW_LINE_Y, texts.narrowPage);
    SelectObject(dc, mainControls().lineFont != nullptr ? mainControls().lineFont : contextFont);
    drawLine(dc, layout::WIDE_LINE_Y, texts.widePage);
    SelectObject(dc, contextFont);
    EndPaint(window, &paint);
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

void setButtonsFor(int32_t runMode) {
    const MainControls& controls = mainControls();
    ButtonStates states;
    if (!updateButtons(runMode, &states)) return;
    EnableWindow(controls.startButton, states.start);
    EnableWindow(controls.stopButton, states.stop);
    EnableWindow(controls.stepButton, states.step);
}

void paintMainWindow(HWND window, const ShownTexts& texts) {
    paintLines(window, texts);
    paintStatusParts(texts);
}
