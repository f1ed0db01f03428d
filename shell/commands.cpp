// The main window's command table: the buttons, the file and help menus, and the speed
// settings.
#include <windows.h>

#include "shell/layout.h"
#include "shell/main_window.h"
#include "shell/resource_ids.h"
#include "shell/version.h"

namespace {

// One row of the speed menu.
struct SpeedSetting {
    int command;
    const wchar_t* statusText;
    int32_t delayMs;
};

const SpeedSetting SPEED_SETTINGS[] = {
    {IDM_SPEED_ULTRAHIGH, L"speed:UltraHigh", 0},
    {IDM_SPEED_HIGH, L"speed:High", 50},
    {IDM_SPEED_NORMAL, L"speed:Normal", 100},
    {IDM_SPEED_LOW, L"speed:Low", 200},
};

}  // namespace

const MainWindow::Command MainWindow::COMMANDS[] = {
    {ID_BUTTON_START, &MainWindow::startCommand},
    {ID_BUTTON_STOP, &MainWindow::stopCommand},
    {ID_BUTTON_STEP, &MainWindow::stepCommand},
    {IDM_OPEN, &MainWindow::openCommand},
    {IDM_EXIT, &MainWindow::exitCommand},
    {IDM_VERSION, &MainWindow::versionCommand},
    {IDM_SPEED_ULTRAHIGH, &MainWindow::speedCommand},
    {IDM_SPEED_HIGH, &MainWindow::speedCommand},
    {IDM_SPEED_NORMAL, &MainWindow::speedCommand},
    {IDM_SPEED_LOW, &MainWindow::speedCommand},
};

// Only the low word of the parameter is the command; every command returns 0, also one
// that is not in the table.
LRESULT MainWindow::onCommand(WPARAM wParam) {
    const int id = LOWORD(wParam);
    for (const Command& command : COMMANDS) {
        if (command.id == id) {
            (this->*command.run)(id);
            break;
        }
    }
    return 0;
}

// One dialog at a time: the dialog's own message loop, and a load's box, dispatch the
// window's messages, and an open command that comes meanwhile (from the menu, or
// posted) is ignored rather than opening a dialog inside the dialog.
void MainWindow::openCommand(int) {
    if (dialogUp_ || loading_) return;
    dialogUp_ = true;
    const bool chosen = chooseProgramFile(window_, path_);
    dialogUp_ = false;
    if (chosen) loadFile(path_.data());
}

// Ends the loop without destroying the window.
void MainWindow::exitCommand(int) { PostQuitMessage(0); }

void MainWindow::versionCommand(int) { MessageBoxW(window_, TAPEWRIGHT_VERSION_TEXT, L"ver", MB_OK); }

void MainWindow::speedCommand(int id) { applySpeed(id); }

// Grays the chosen speed's item, enables the others, shows its text and sets its delay.
void MainWindow::applySpeed(int speedCommandId) {
    HMENU menu = GetMenu(window_);
    for (const SpeedSetting& row : SPEED_SETTINGS) {
        EnableMenuItem(menu, row.command, MF_BYCOMMAND | (row.command == speedCommandId ? MF_GRAYED : MF_ENABLED));
    }
    for (const SpeedSetting& row : SPEED_SETTINGS) {
        if (row.command != speedCommandId) continue;
        controls_.setStatusText(layout::STATUS_PART_SPEED, row.statusText);
        control_.stepDelayMs = row.delayMs;
    }
}

// The run's commands request no repaint: the buttons change when the run presents its
// next display.
void MainWindow::startCommand(int) { control_.startCommand(); }
void MainWindow::stopCommand(int) { control_.stopCommand(); }
void MainWindow::stepCommand(int) { control_.stepCommand(); }
