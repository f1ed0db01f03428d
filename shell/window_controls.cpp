// The main window's buttons, status bar and fonts: made at its creation, set when a
// display is presented.
#include "shell/window_controls.h"

#include <commctrl.h>

#include <initializer_list>

#include "shell/fonts.h"
#include "shell/layout.h"
#include "shell/resource_ids.h"

namespace {

// Creates the main window's buttons, status bar and fonts, and keeps their handles so that later
// calls can enable buttons and change status text. create comes first: setButtons and
// setStatusText only send to the handles it stored. It is meant for one call per object, since it
// overwrites the handles without releasing earlier ones. The fonts belong to this object, while
// the controls are children of the window.
struct ButtonLayout {
    const wchar_t* text;
    int x;
    int id;
};

// createButtons picks these rows by index, 0 start, 1 stop, 2 step, so reordering them would swap
// the stored handles.
const ButtonLayout BUTTONS[] = {
    {L"start", layout::START_BUTTON_X, ID_BUTTON_START},
    {L"stop", layout::STOP_BUTTON_X, ID_BUTTON_STOP},
    {L"step", layout::STEP_BUTTON_X, ID_BUTTON_STEP},
};

HWND createButton(HWND window, HINSTANCE instance, const ButtonLayout& button) {
    // For a child window the menu argument carries the control's id, which comes back in
    // WM_COMMAND.
    return CreateWindowExW(0, L"BUTTON", button.text, WS_CHILD | WS_VISIBLE, button.x, layout::BUTTON_Y,
                           layout::BUTTON_WIDTH, layout::BUTTON_HEIGHT, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), instance, nullptr);
}

}  // namespace

WindowControls::~WindowControls() {
    // lineFont_ stays null when the system font suffices. That stock font is not stored here, so
    // it is not deleted.
    for (HFONT font : {bigFont_, lineFont_, statusFont_}) {
        if (font != nullptr) DeleteObject(font);
    }
}

void WindowControls::create(HWND window, HINSTANCE instance) {
    // Fonts come first because createStatusBar hands statusFont_ to the bar.
    createFonts();
    createButtons(window, instance);
    createStatusBar(window);
}

// Fonts that show the window's Japanese in any locale: line 1's big font, line 2's
// (the system font where it can) and the status bar's.
void WindowControls::createFonts() {
    LOGFONTW big = {};
    big.lfHeight = layout::BIG_FONT_HEIGHT;
    big.lfWeight = FW_BOLD;
    big.lfCharSet = SHIFTJIS_CHARSET;
    big.lfOutPrecision = OUT_DEFAULT_PRECIS;
    big.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    big.lfQuality = DEFAULT_QUALITY;
    big.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
    bigFont_ = createFontThatShows(big, windowCharacters());

    HFONT systemFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (!fontShows(systemFont, windowCharacters())) {
        LOGFONTW line;
        // Only the description of the stock font is taken, as the starting point for a font that
        // covers the characters.
        GetObjectW(systemFont, sizeof line, &line);
        lineFont_ = createFontThatShows(line, windowCharacters());
    }

    NONCLIENTMETRICSW metrics = {};
    // SystemParametersInfoW needs the structure's size set before the call.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    statusFont_ = createFontThatShows(metrics.lfStatusFont, windowCharacters());
}

void WindowControls::createButtons(HWND window, HINSTANCE instance) {
    startButton_ = createButton(window, instance, BUTTONS[0]);
    stopButton_ = createButton(window, instance, BUTTONS[1]);
    stepButton_ = createButton(window, instance, BUTTONS[2]);
}

void WindowControls::createStatusBar(HWND window) {
    // Registers the common control classes, the status bar's among them, before one is created.
    InitCommonControls();
    statusBar_ = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | CCS_BOTTOM | SBARS_SIZEGRIP, nullptr, window,
                                     ID_STATUS);
    SendMessageW(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont_), FALSE);
    // SB_SETPARTS reads an array of int, each the right edge of a part in client coordinates.
    int edges[layout::STATUS_PART_COUNT];
    for (int i = 0; i < layout::STATUS_PART_COUNT; ++i) edges[i] = layout::STATUS_PART_EDGES[i];
    SendMessageW(statusBar_, SB_SETPARTS, layout::STATUS_PART_COUNT, reinterpret_cast<LPARAM>(edges));
}

// In the order start, stop, step.
void WindowControls::setButtons(const ButtonStates& states) const {
    EnableWindow(startButton_, states.start);
    EnableWindow(stopButton_, states.stop);
    EnableWindow(stepButton_, states.step);
}

void WindowControls::setStatusText(int part, const wchar_t* text) const {
    SendMessageW(statusBar_, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(text));
}
