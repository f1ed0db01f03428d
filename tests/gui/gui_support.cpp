// Shared helpers of the window tests: a fresh main window for every test, pumping its
// messages with a deadline, reading its controls, and dropping program files on it.
#include "gui_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "headless/headless.h"
#include "interpreter/run_control.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace gui {

const char TAPE_LOADED[] =
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd";

namespace {
HWND window = nullptr;
}  // namespace

HWND freshWindow() {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        EXPECT_TRUE(registerMainClass(instance));
        registered = true;
    }
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    // The destruction's quit message, and whatever else the last test left queued.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    headless::resetCoreForTests();
    std::memset(pathBuffer, 0, sizeof pathBuffer);
    window = createMainWindow(instance);
    return window;
}

HWND theWindow() { return window; }

std::string narrowLine() { return paintedTexts().narrowPage; }

std::string wideLine() { return paintedTexts().widePage; }

std::string chosenPath() {
    char path[MAX_PATH * 4] = "";
    WideCharToMultiByte(CP_ACP, 0, pathBuffer, -1, path, sizeof path, nullptr, nullptr);
    return path;
}

bool pumpUntil(const std::function<bool()>& condition, int deadlineMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        MSG message;
        bool handled = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (handled) DispatchMessageA(&message);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        if (!handled) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

std::string statusText(int part) {
    HWND bar = GetDlgItem(theWindow(), ID_STATUS);
    char text[512] = "";
    LRESULT length = SendMessageA(bar, SB_GETTEXTLENGTHA, part, 0);
    if (LOWORD(length) >= sizeof text) return "(too long)";
    SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

bool buttonsAre(bool start, bool stop, bool step) {
    HWND w = theWindow();
    return (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_START)) != FALSE) == start &&
           (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_STOP)) != FALSE) == stop &&
           (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_STEP)) != FALSE) == step;
}

std::string fixture(const char* name, const char* text) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "tapewright_gui_" + name + ".txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        std::fputs(text, file);
        std::fclose(file);
    }
    return path;
}

HGLOBAL makeDrop(const std::vector<std::string>& paths) {
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) bytes += path.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* out = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        std::memcpy(out, path.c_str(), path.size() + 1);
        out += path.size() + 1;
    }
    *out = '\0';
    GlobalUnlock(memory);
    return memory;
}

}  // namespace gui
