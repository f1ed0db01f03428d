// The main window's command table: the buttons, the file and help menus, and the speed
// settings.
#include <windows.h>

#include "interpreter/player.h"
#include "shell/layout.h"
#include "shell/main_window.h"
#include "shell/resource_ids.h"
#include "shell/texts.h"
#include "shell/version.h"

namespace {

// The speed menu's items, each naming one of the player's speeds, which hold the status
// text and the delay.
struct SpeedItem {
    int command;
    Speed speed;
};

const SpeedItem SPEED_ITEMS[] = {
    {IDM_SPEED_ULTRAHIGH, Speed::ULTRA_HIGH},
    {IDM_SPEED_HIGH, Speed::HIGH},
    {IDM_SPEED_NORMAL, Speed::NORMAL},
    {IDM_SPEED_LOW, Speed::LOW},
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

void MainWindow::speedCommand(int id) {
    for (const SpeedItem& item : SPEED_ITEMS) {
        if (item.command == id) applySpeed(item.speed);
    }
}

// Grays the speed's item, enables the others, shows the speed's text and sets it.
void MainWindow::applySpeed(Speed speed) {
    HMENU menu = GetMenu(window_);
    for (const SpeedItem& item : SPEED_ITEMS) {
        EnableMenuItem(menu, item.command, MF_BYCOMMAND | (item.speed == speed ? MF_GRAYED : MF_ENABLED));
    }
    controls_.setStatusText(layout::STATUS_PART_SPEED, wideFromCp932(speedRow(speed).statusText).c_str());
    control_.setSpeed(speed);
}

// The run's commands request no repaint: the buttons change when the window presents
// the run's next display.
void MainWindow::startCommand(int) { control_.startCommand(); }
void MainWindow::stopCommand(int) { control_.stopCommand(); }
void MainWindow::stepCommand(int) { control_.stepCommand(); }
