// The main window's children and fonts: the three buttons, the status bar, and the fonts
// of the two lines and of the status bar.
#pragma once

#include <windows.h>

#include <string>

#include "interpreter/player.h"

class WindowControls {
public:
    WindowControls() = default;
    // Deletes the fonts; the children go with their window.
    ~WindowControls();
    WindowControls(const WindowControls&) = delete;
    WindowControls& operator=(const WindowControls&) = delete;

    // Builds the fonts, the buttons (enabled, until a run mode is presented) and the
    // status bar with its parts, on window.
    void create(HWND window, HINSTANCE instance);

    void setButtons(const ButtonStates& states) const;
    void setStatusText(int part, const wchar_t* text) const;

    // Line 1's font, and line 2's: null while the system font shows the window's texts.
    HFONT bigFont() const { return bigFont_; }
    HFONT lineFont() const { return lineFont_; }

private:
    void createFonts();
    void createButtons(HWND window, HINSTANCE instance);
    void createStatusBar(HWND window);

    HFONT bigFont_ = nullptr;
    HFONT lineFont_ = nullptr;
    HFONT statusFont_ = nullptr;
    HWND startButton_ = nullptr;
    HWND stopButton_ = nullptr;
    HWND stepButton_ = nullptr;
    HWND statusBar_ = nullptr;
};
