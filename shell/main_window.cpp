// The main window: its class, creation, message loop and window procedure.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <initializer_list>
#include <string>

#include "interpreter/run_control.h"
#include "shell/layout.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace {

const wchar_t CLASS_NAME[] = L"tapewright";
const wchar_t WINDOW_TITLE[] = L"tapewright";

MainControls controls;

struct ButtonLayout {
    const wchar_t* text;
    int x;
    int id;
    HWND MainControls::*handle;
};

const ButtonLayout BUTTONS[] = {
    {L"start", layout::START_BUTTON_X, ID_BUTTON_START, &MainControls::startButton},
    {L"stop", layout::STOP_BUTTON_X, ID_BUTTON_STOP, &MainControls::stopButton},
    {L"step", layout::STEP_BUTTON_X, ID_BUTTON_STEP, &MainControls::stepButton},
};

void createButtons(HWND window, HINSTANCE instance) {
    for (const ButtonLayout& button : BUTTONS) {
        controls.*button.handle = CreateWindowExW(
            0, L"BUTTON", button.text, WS_CHILD | WS_VISIBLE, button.x, layout::BUTTON_Y,
            layout::BUTTON_WIDTH, layout::BUTTON_HEIGHT, window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), instance, nullptr);
    }
}

// Fonts that show the window's Japanese in any locale: line 1's big font, line 2's
// (the system font where it can) and the status bar's.
void createFonts() {
    LOGFONTW big = {};
    big.lfHeight = layout::BIG_FONT_HEIGHT;
    big.lfWeight = FW_BOLD;
    big.lfCharSet = SHIFTJIS_CHARSET;
    big.lfOutPrecision = OUT_DEFAULT_PRECIS;
    big.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    big.lfQuality = DEFAULT_QUALITY;
    big.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
    controls.bigFont = createFontThatShows(big, windowCharacters());

    HFONT systemFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    controls.lineFont = nullptr;
    if (!fontShows(systemFont, windowCharacters())) {
        LOGFONTW line;
        GetObjectW(systemFont, sizeof line, &line);
        controls.lineFont = createFontThatShows(line, windowCharacters());
    }

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    controls.statusFont = createFontThatShows(metrics.lfStatusFont, windowCharacters());
}

void createStatusBar(HWND window) {
    InitCommonControls();
    controls.statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | CCS_BOTTOM | SBARS_SIZEGRIP,
                                             nullptr, window, ID_STATUS);
    SendMessageW(controls.statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(controls.statusFont), FALSE);
    int edges[layout::STATUS_PART_COUNT];
    for (int i = 0; i < layout::STATUS_PART_COUNT; ++i) edges[i] = layout::STATUS_PART_EDGES[i];
    SendMessageW(controls.statusBar, SB_SETPARTS, layout::STATUS_PART_COUNT,
                 reinterpret_cast<LPARAM>(edges));
}

LRESULT onCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    attachMainWindowRun(window);
    DeleteMenu(GetSystemMenu(window, FALSE), SC_SIZE, MF_BYCOMMAND);
    DragAcceptFiles(window, TRUE);
    createFonts();
    createButtons(window, reinterpret_cast<const CREATESTRUCTW*>(lParam)->hInstance);
    createStatusBar(window);
    // The program starts at Normal, the player's initial speed.
    applySpeed(window, *findSpeedSetting(IDM_SPEED_NORMAL));
    return DefWindowProcW(window, WM_CREATE, wParam, lParam);
}

LRESULT onDestroy() {
    endMainWindowRun();
    for (HFONT font : {controls.bigFont, controls.lineFont, controls.statusFont}) {
        if (font != nullptr) DeleteObject(font);
    }
    PostQuitMessage(0);
    return 0;
}

LRESULT onCommand(HWND window, WPARAM wParam) {
    runCommand(window, LOWORD(wParam));
    return 0;
}

// A path longer than the buffer is not cut into another path: it is named in a box, and
// nothing is loaded.
LRESULT onDropFiles(HWND window, WPARAM wParam, LPARAM lParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) {
        DragFinish(drop);
    } else if (length >= PATH_BUFFER_CHARS) {
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(drop, 0, &path[0], length + 1));
        DragFinish(drop);
        std::wstring limit = messageText(Message::PATH_LIMIT);
        limit.replace(limit.find(L"{}"), 2, std::to_wstring(PATH_BUFFER_CHARS - 1));
        showWarning(window, messageText(Message::PATH_TOO_LONG), path, limit);
    } else {
        DragQueryFileW(drop, 0, pathBuffer, PATH_BUFFER_CHARS);
        loadFileAt(window, pathBuffer, drop);
    }
    return DefWindowProcW(window, WM_DROPFILES, wParam, lParam);
}

LRESULT onTimer(HWND window, WPARAM wParam, LPARAM lParam) {
    onFrameTimer(window);
    return DefWindowProcW(window, WM_TIMER, wParam, lParam);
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
            return paintMainWindowFrame(window, wParam, lParam);
        case WM_TIMER:
            return onTimer(window, wParam, lParam);
        case WM_COMMAND:
            return onCommand(window, wParam);
        case WM_DROPFILES:
            return onDropFiles(window, wParam, lParam);
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool registerMainClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAINICON));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassW(&windowClass) != 0;
}

HWND createMainWindow(HINSTANCE instance) {
    // The paint's erase leaves the buttons and the status bar alone, so that they stay
    // drawn while the lines are painted frame after frame.
    HWND window = CreateWindowExW(WS_EX_OVERLAPPEDWINDOW | WS_EX_ACCEPTFILES, CLASS_NAME, WINDOW_TITLE,
                                  WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, layout::WINDOW_X,
                                  layout::WINDOW_Y, layout::WINDOW_WIDTH, layout::WINDOW_HEIGHT,
                                  nullptr, nullptr, instance, nullptr);
    return window;
}

int runMessageLoop() {
    MSG message;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 0;
        DispatchMessageW(&message);
    }
}
