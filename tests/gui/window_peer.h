// The window tests' and the window benchmark's way into the main window behind a
// handle: its run, the display it presented last, its controls and its path, and a load
// as a drop or the open dialog makes one.
#pragma once

#include <windows.h>

#include "shell/main_window.h"

class MainWindowTestPeer {
public:
    // window is a live main window.
    explicit MainWindowTestPeer(HWND window) : window_(*MainWindow::fromHandle(window)) {}

    RunControl& run() const { return window_.control_; }
    // The texts the window presented last: the lines it paints and the status texts
    // and buttons it shows.
    const ShownTexts& presented() const { return window_.presented_; }
    const WindowControls& controls() const { return window_.controls_; }
    const PathBuffer& path() const { return window_.path_; }
    void load(const wchar_t* path) const { window_.loadFile(path); }

private:
    MainWindow& window_;
};
