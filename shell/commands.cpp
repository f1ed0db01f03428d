// The command table of the menu and the buttons, and the speed settings.
#include <windows.h>

#include <commctrl.h>

#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

const SpeedSetting speedSettings[SPEED_SETTING_COUNT] = {
    {IDM_SPEED_ULTRAHIGH, "speed:UltraHigh", 0},
    {IDM_SPEED_HIGH, "speed:High", 50},
    {IDM_SPEED_NORMAL, "speed:Normal", 100},
    {IDM_SPEED_LOW, "speed:Low", 200},
};

void graySpeedItem(HWND window, int command) {
    HMENU menu = GetMenu(window);
    for (const SpeedSetting& row : speedSettings)
        EnableMenuItem(menu, row.command,
                       MF_BYCOMMAND | (row.command == command ? MF_GRAYED : MF_ENABLED));
}

void applySpeed(HWND window, const SpeedSetting& setting) {
    graySpeedItem(window, setting.command);
    SendMessageA(mainControls().statusBar, SB_SETTEXTA, STATUS_PART_SPEED,
                 reinterpret_cast<LPARAM>(setting.statusText));
    stepDelayMs = setting.delayMs;
}

namespace {

void openCommand(HWND window, int) {
    if (chooseProgramFile(window)) loadProgramFile(window, pathBuffer);
}

// Ends the loop without destroying the window.
void exitCommand(HWND, int) { PostQuitMessage(0); }

void versionCommand(HWND window, int) {
    MessageBoxA(window, "tapewright ver 0.6", "ver", MB_OK);
}

void speedCommand(HWND window, int row) { applySpeed(window, speedSettings[row]); }

void start(HWND, int) { startCommand(); }
void stop(HWND, int) { stopCommand(); }
void step(HWND, int) { stepCommand(); }

struct CommandEntry {
    int id;
    void (*run)(HWND window, int argument);
    int argument;
};

const CommandEntry commandTable[] = {
    {ID_BUTTON_START, start, 0},
    {ID_BUTTON_STOP, stop, 0},
    {ID_BUTTON_STEP, step, 0},
    {IDM_OPEN, openCommand, 0},
    {IDM_EXIT, exitCommand, 0},
    {IDM_VERSION, versionCommand, 0},
    {IDM_SPEED_ULTRAHIGH, speedCommand, 0},
    {IDM_SPEED_HIGH, speedCommand, 1},
    {IDM_SPEED_NORMAL, speedCommand, 2},
    {IDM_SPEED_LOW, speedCommand, 3},
};

}  // namespace

void runCommand(HWND window, int id) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.id == id) {
            entry.run(window, entry.argument);
            return;
        }
    }
}
