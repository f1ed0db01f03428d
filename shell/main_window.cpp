// The main window: its class, creation, message loop and window procedure.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "interpreter/run_control.h"
#include "platform/platform_win32.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace {

const char CLASS_NAME[] = "tapewright";

MainControls controls;

struct ButtonLayout {
    const char* text;
    int x;
    int id;
    HWND MainControls::*handle;
};

const ButtonLayout BUTTONS[] = {
    {"start", 240, ID_BUTTON_START, &MainControls::startButton},
    {"stop", 300, ID_BUTTON_STOP, &MainControls::stopButton},
    {"step", 360, ID_BUTTON_STEP, &MainControls::stepButton},
};

LRESULT onCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    DeleteMenu(GetSystemMenu(window, FALSE), SC_SIZE, MF_BYCOMMAND);
    DragAcceptFiles(window, TRUE);
    controls.bigFont = CreateFontA(30, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   FF_ROMAN | VARIABLE_PITCH, nullptr);
    HINSTANCE instance = reinterpret_cast<const CREATESTRUCTA*>(lParam)->hInstance;
    for (const ButtonLayout& button : BUTTONS) {
        controls.*button.handle =
            CreateWindowExA(0, "BUTTON", button.text, WS_CHILD | WS_VISIBLE, button.x, 80, 50, 25,
                            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)),
                            instance, nullptr);
    }
    InitCommonControls();
    controls.statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | CCS_BOTTOM | SBARS_SIZEGRIP,
                                             nullptr, window, ID_STATUS);
    int rightEdges[3] = {300, 550, -1};
    SendMessageA(controls.statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rightEdges));
    // The program starts at Normal, whose delay is the initial stepDelayMs.
    const SpeedSetting& normal = speedSettings[NORMAL_SPEED_ROW];
    SendMessageA(controls.statusBar, SB_SETTEXTA, STATUS_PART_SPEED,
                 reinterpret_cast<LPARAM>(normal.statusText));
    graySpeedItem(window, normal.command);
    return DefWindowProcA(window, WM_CREATE, wParam, lParam);
}

LRESULT onDestroy() {
    DeleteObject(controls.bigFont);
    PostQuitMessage(0);
    return 0;
}

LRESULT onPaint(HWND window, WPARAM wParam, LPARAM lParam) {
    uint32_t requests = platform::repaintRequestCount();
    paintMainWindow(window);
    LRESULT result = DefWindowProcA(window, WM_PAINT, wParam, lParam);
    // The interpreter asks for repaints by invalidating the window. A request that came
    // in after this paint read the texts was validated away by its BeginPaint calls, so
    // it is renewed, or the last step of a run (its halt) might never be shown.
    if (platform::repaintRequestCount() != requests) InvalidateRect(window, nullptr, FALSE);
    return result;
}

LRESULT onCommand(HWND window, WPARAM wParam) {
    runCommand(window, LOWORD(wParam));
    return 0;
}

// The drop handle is released as soon as the file has been read.
void releaseDrop(void* drop) { DragFinish(static_cast<HDROP>(drop)); }

LRESULT onDropFiles(HWND window, WPARAM wParam, LPARAM lParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    DragQueryFileA(drop, 0, pathBuffer, PATH_BUFFER_SIZE);
    loadProgramFile(window, pathBuffer, releaseDrop, drop);
    return DefWindowProcA(window, WM_DROPFILES, wParam, lParam);
}

}  // namespace

const MainControls& mainControls() { return controls; }

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return onCreate(window, wParam, lParam);
        case WM_DESTROY:
            return onDestroy();
        case WM_PAINT:
            return onPaint(window, wParam, lParam);
        case WM_COMMAND:
            return onCommand(window, wParam);
        case WM_DROPFILES:
            return onDropFiles(window, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool registerMainClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAINICON));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINMENU);
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

HWND createMainWindow(HINSTANCE instance) {
    HWND window = CreateWindowExA(WS_EX_OVERLAPPEDWINDOW | WS_EX_ACCEPTFILES, CLASS_NAME,
                                  "tapewright", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 100, 100, 700,
                                  180, nullptr, nullptr, instance, nullptr);
    mainWindow = window;
    return window;
}

int runMessageLoop() {
    MSG message;
    for (;;) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 0;
        DispatchMessageA(&message);
    }
}
