// The program's entry: the main window and its message loop.
#include "shell/main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    if (!MainWindow::registerClass(instance)) return 0;
    MainWindow* window = MainWindow::create(instance);
    if (window == nullptr) return 0;
    const HWND handle = window->handle();
    int code = runMessageLoop();
    // The exit command ends the loop with the window still there: destroyed now, it ends
    // a live interpreter thread, so that quitting neither hangs nor aborts.
    if (IsWindow(handle)) DestroyWindow(handle);
    return code;
}
