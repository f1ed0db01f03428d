// The repaint of the main window: the two page lines, the buttons and the status texts.
#include <windows.h>

#include <commctrl.h>

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/shell.h"

namespace {

void setStatusPart(int part, const char* text) {
    SendMessageA(mainControls().statusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text));
}

}  // namespace

void paintMainWindow(HWND window) {
    const MainControls& controls = mainControls();
    char line[WIDE_PAGE_WIDTH + 2];
    PAINTSTRUCT paint;

    // Two passes: the first erases and draws line 1 in the big font; the second,
    // without erasing, draws line 2 in a fresh context's default font.
    InvalidateRect(window, nullptr, TRUE);
    HDC dc = BeginPaint(window, &paint);
    SelectObject(dc, controls.bigFont);
    readSharedText(narrowPage, line, sizeof line);
    TextOutA(dc, 10, 10, line, lstrlenA(line));
    EndPaint(window, &paint);

    InvalidateRect(window, nullptr, FALSE);
    dc = BeginPaint(window, &paint);
    readSharedText(widePage, line, sizeof line);
    TextOutA(dc, 10, 50, line, lstrlenA(line));
    EndPaint(window, &paint);

    ButtonStates states;
    if (updateButtons(runMode.load(), &states)) {
        EnableWindow(controls.startButton, states.start);
        EnableWindow(controls.stopButton, states.stop);
        EnableWindow(controls.stepButton, states.step);
    }

    char state[TOKEN_TEXT_SIZE];
    char value[TOKEN_TEXT_SIZE];
    readSharedText(stateText, state, sizeof state);
    readSharedText(valueText, value, sizeof value);
    char text[COMPOSED_TEXT_SIZE];
    formatMachineStatus(state, value, text);
    setStatusPart(STATUS_PART_MACHINE, text);
    if (formatNarration(phase.load(), state, value, text)) setStatusPart(STATUS_PART_NARRATION, text);
}
