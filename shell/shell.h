// The window shell: the main window, its message loop, commands and painting.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int PATH_BUFFER_SIZE = 520;
constexpr int STATUS_PART_NARRATION = 0;
constexpr int STATUS_PART_MACHINE = 1;
constexpr int STATUS_PART_SPEED = 2;

// The path of the file last chosen in the dialog or dropped on the window.
extern char pathBuffer[PATH_BUFFER_SIZE];

// Registers the class "tapewright"; false when that fails.
bool registerMainClass(HINSTANCE instance);

// Creates the visible main window and stores it in mainWindow; null on failure.
HWND createMainWindow(HINSTANCE instance);

// Dispatches messages until the quit message (its code is returned) or an error (0).
int runMessageLoop();

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The controls built at window creation; the painter and the speed commands use them.
struct MainControls {
    HFONT bigFont;
    HWND startButton;
    HWND stopButton;
    HWND stepButton;
    HWND statusBar;
};
const MainControls& mainControls();

// One full repaint: both page lines, the buttons and status parts 1 and 0.
void paintMainWindow(HWND window);

// The open-file dialog over pathBuffer; true when a file was chosen.
bool chooseProgramFile(HWND owner);

// One row of the speed menu.
struct SpeedSetting {
    int command;
    const char* statusText;
    int32_t delayMs;
};
constexpr int SPEED_SETTING_COUNT = 4;
constexpr int NORMAL_SPEED_ROW = 2;  // the speed at start-up
extern const SpeedSetting speedSettings[SPEED_SETTING_COUNT];

// Grays the item of the speed command, enables the three others.
void graySpeedItem(HWND window, int command);

// Grays the chosen speed's item, enables the others, shows its text and sets its delay.
void applySpeed(HWND window, const SpeedSetting& setting);

// Runs the command id from the menu or a button; unknown ids do nothing.
void runCommand(HWND window, int id);
