// The program's entry: the main window and its message loop.
#include "shell/shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    if (!registerMainClass(instance)) return 0;
    if (createMainWindow(instance) == nullptr) return 0;
    int code = runMessageLoop();
    // A live interpreter thread is ended here, so quitting neither hangs nor aborts; the
    // exit command ends the loop without destroying the window.
    endMainWindowRun();
    return code;
}
