// The main window's class, its creation and end, its window procedure, drops and loads,
// and the message loop.
#include "shell/main_window.h"

#include <shellapi.h>

#include <memory>
#include <string>

#include "shell/layout.h"
#include "shell/load_file.h"
#include "shell/resource_ids.h"
#include "shell/texts.h"
#include "shell/warning_box.h"

namespace {

const wchar_t CLASS_NAME[] = L"tapewright";
const wchar_t WINDOW_TITLE[] = L"tapewright";

}  // namespace

bool MainWindow::registerClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAINICON));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassW(&windowClass) != 0;
}

MainWindow* MainWindow::create(HINSTANCE instance) {
    // The window takes the object over as it is made (WM_NCCREATE) and deletes it with
    // itself (WM_NCDESTROY); an object no window took is deleted here.
    std::unique_ptr<MainWindow> made(new MainWindow);
    MainWindow* self = made.get();
    // The paint's erase leaves the buttons and the status bar alone, so that they stay
    // drawn while the lines are painted frame after frame.
    HWND window = CreateWindowExW(WS_EX_OVERLAPPEDWINDOW | WS_EX_ACCEPTFILES, CLASS_NAME, WINDOW_TITLE,
                                  WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, layout::WINDOW_X,
                                  layout::WINDOW_Y, layout::WINDOW_WIDTH, layout::WINDOW_HEIGHT,
                                  nullptr, nullptr, instance, &made);
    return window != nullptr ? self : nullptr;
}

void MainWindow::attach(HWND window, const CREATESTRUCTW& creation) {
    auto* made = static_cast<std::unique_ptr<MainWindow>*>(creation.lpCreateParams);
    if (made == nullptr) return;
    MainWindow* self = made->release();
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
}

MainWindow* MainWindow::fromHandle(HWND window) {
    return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) attach(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
    MainWindow* self = fromHandle(window);
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = self->handleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete self;
    }
    return result;
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return onCreate(wParam, lParam);
        case WM_DESTROY: return onDestroy();
        case WM_PAINT: return onPaint();
        case WM_TIMER: return onTimer(wParam, lParam);
        case WM_COMMAND: return onCommand(wParam);
        case WM_DROPFILES: return onDropFiles(wParam, lParam);
        case WM_DISPLAY_READY: return onDisplayReady();
        default: return DefWindowProcW(window_, message, wParam, lParam);
    }
}

LRESULT MainWindow::onCreate(WPARAM wParam, LPARAM lParam) {
    DeleteMenu(GetSystemMenu(window_, FALSE), SC_SIZE, MF_BYCOMMAND);
    DragAcceptFiles(window_, TRUE);
    controls_.create(window_, reinterpret_cast<const CREATESTRUCTW*>(lParam)->hInstance);
    // The program starts at the player's initial speed, Normal.
    applySpeed(INITIAL_SPEED);
    // Nothing loaded: the start-up texts, with every button disabled.
    present();
    return DefWindowProcW(window_, WM_CREATE, wParam, lParam);
}

// The run ends with the window: a live interpreter thread is ended first.
LRESULT MainWindow::onDestroy() {
    control_.quit();
    PostQuitMessage(0);
    return 0;
}

// A path longer than the buffer is not cut into another path: it is named in a box, and
// nothing is loaded.
LRESULT MainWindow::onDropFiles(WPARAM wParam, LPARAM lParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) {
        DragFinish(drop);
    } else if (length >= PATH_BUFFER_CHARS) {
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(drop, 0, &path[0], length + 1));
        DragFinish(drop);
        const uint64_t longest = PATH_BUFFER_CHARS - 1;
        showWarning(window_, messageText(MessageId::WINDOW_PATH_TOO_LONG), path,
                    pluralMessageText(MessageId::WINDOW_PATH_LIMIT, longest, {{"count", std::to_string(longest)}}));
    } else {
        DragQueryFileW(drop, 0, path_.data(), PATH_BUFFER_CHARS);
        loadFile(path_.data(), drop);
    }
    return DefWindowProcW(window_, WM_DROPFILES, wParam, lParam);
}

void MainWindow::loadFile(const wchar_t* path, HDROP drop) {
    loading_ = true;
    platform::FileStart file;
    // A file that cannot be read leaves the machine loaded before: its text, its thread
    // and its buttons.
    if (readFileForLoad(window_, path, drop, file)) control_.loadProgramFile(file.bytes.data(), file.bytes.size());
    loading_ = false;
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
