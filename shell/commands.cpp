// The command table of the menu and the buttons, and the speed settings: each menu item
// names one of the player's speeds, which hold the status text and the delay.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "interpreter/run_control.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"
#include "shell/version.h"

const SpeedSetting speedSettings[SPEED_SETTING_COUNT] = {
    {IDM_SPEED_ULTRAHIGH, Speed::ULTRA_HIGH},
    {IDM_SPEED_HIGH, Speed::HIGH},
    {IDM_SPEED_NORMAL, Speed::NORMAL},
    {IDM_SPEED_LOW, Speed::LOW},
};

const SpeedSetting* findSpeedSetting(int command) {
    for (const SpeedSetting& row : speedSettings) {
        if (row.command == command) return &row;
    }
    return nullptr;
}

void applySpeed(HWND window, const SpeedSetting& setting) {
    HMENU menu = GetMenu(window);
    for (const SpeedSetting& row : speedSettings) {
        EnableMenuItem(menu, row.command,
                       MF_BYCOMMAND | (row.command == setting.command ? MF_GRAYED : MF_ENABLED));
    }
    const std::wstring text = wideFromCp932(speedRow(setting.speed).statusText);
    SendMessageW(mainControls().statusBar, SB_SETTEXTW, STATUS_PART_SPEED, reinterpret_cast<LPARAM>(text.c_str()));
    runControl().setSpeed(setting.speed);
}

namespace {

void openCommand(HWND window, int) {
    if (chooseProgramFile(window)) loadFileAt(window, pathBuffer);
}

// Ends the loop without destroying the window.
void exitCommand(HWND, int) { PostQuitMessage(0); }

void versionCommand(HWND window, int) { MessageBoxW(window, TAPEWRIGHT_VERSION_TEXT, L"ver", MB_OK); }

void speedCommand(HWND window, int id) { applySpeed(window, *findSpeedSetting(id)); }

void start(HWND, int) { runControl().startCommand(); }
void stop(HWND, int) { runControl().stopCommand(); }
void step(HWND, int) { runControl().stepCommand(); }

struct CommandEntry {
    int id;
    void (*run)(HWND window, int id);
};

const CommandEntry commandTable[] = {
    {ID_BUTTON_START, start},
    {ID_BUTTON_STOP, stop},
    {ID_BUTTON_STEP, step},
    {IDM_OPEN, openCommand},
    {IDM_EXIT, exitCommand},
    {IDM_VERSION, versionCommand},
    {IDM_SPEED_ULTRAHIGH, speedCommand},
    {IDM_SPEED_HIGH, speedCommand},
    {IDM_SPEED_NORMAL, speedCommand},
    {IDM_SPEED_LOW, speedCommand},
};

}  // namespace

void runCommand(HWND window, int id) {
    for (const CommandEntry& entry : commandTable) {
        if (entry.id == id) {
            entry.run(window, id);
            return;
        }
    }
}
