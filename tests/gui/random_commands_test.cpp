// Seeded random sequences of start, stop, step, drops and speed changes on the real
// window: every sequence must end in a state the window shows, and nothing may hang.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace {

// チューリングテープを読み込みました
const char TAPE_LOADED[] =
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd";

// A short run, a run that halts at once, and one that never halts.
const char* const MACHINES[] = {"q0,1,R,q0//q0,1,1", "q0,1,1,q1//q0,1", "q0,1,1,q0//q0,1"};
const int SPEEDS[] = {IDM_SPEED_ULTRAHIGH, IDM_SPEED_HIGH, IDM_SPEED_NORMAL, IDM_SPEED_LOW};
constexpr int DEADLINE_MS = 15000;

HWND window;
std::string paths[3];

bool pumpUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    // One message at a time: while a run goes on, a repaint is always pending.
    for (;;) {
        MSG message;
        bool handled = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (handled) DispatchMessageA(&message);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        if (!handled) MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
}

std::string narration() {
    char text[512] = "";
    HWND bar = GetDlgItem(window, ID_STATUS);
    if (LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, 0, 0)) >= sizeof text) return "";
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

bool buttonsAre(bool start, bool stop, bool step) {
    return (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_START)) != FALSE) == start &&
           (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_STOP)) != FALSE) == stop &&
           (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_STEP)) != FALSE) == step;
}

void drop(const std::string& path) {
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(memory);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

class RandomCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(registerMainClass(instance));
        window = createMainWindow(instance);
        ASSERT_NE(window, nullptr);
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        for (int i = 0; i < 3; ++i) {
            paths[i] = std::string(folder) + "tapewright_random_" + std::to_string(i) + ".txt";
            FILE* file = std::fopen(paths[i].c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputs(MACHINES[i], file);
            std::fclose(file);
        }
    }
};

}  // namespace

TEST_F(RandomCommands, EverySequenceEndsInAShownState) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        drop(paths[random() % 3]);
        int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            switch (random() % 6) {
                case 0: SendMessageA(window, WM_COMMAND, ID_BUTTON_START, 0); break;
                case 1: SendMessageA(window, WM_COMMAND, ID_BUTTON_STOP, 0); break;
                case 2: SendMessageA(window, WM_COMMAND, ID_BUTTON_STEP, 0); break;
                case 3: drop(paths[random() % 3]); break;
                default: SendMessageA(window, WM_COMMAND, SPEEDS[random() % 4], 0); break;
            }
            int pause = static_cast<int>(random() % 30);
            pumpUntil([] { return false; }, pause);
        }

        // A stop leaves a live thread paused, and the window must come to show it.
        SendMessageA(window, WM_COMMAND, ID_BUTTON_STOP, 0);
        if (interpreterThreadAlive()) {
            ASSERT_TRUE(pumpUntil([] { return buttonsAre(true, false, true) || !interpreterThreadAlive(); }))
                << "a live thread that never shows the pause";
        }
        // With no thread left (it halted, or a stop before the first start left nothing
        // to run until the next load) the next repaint shows the buttons of the mode.
        if (!interpreterThreadAlive()) {
            InvalidateRect(window, nullptr, FALSE);
            ASSERT_TRUE(pumpUntil([] { return buttonsAre(true, false, true); }));
        }

        // A load ends whatever ran and shows the new text, ready to start.
        drop(paths[seed % 3]);
        ASSERT_FALSE(interpreterThreadAlive());
        ASSERT_EQ(threadState.load(), THREAD_NONE);
        ASSERT_TRUE(pumpUntil([] { return narration() == TAPE_LOADED && buttonsAre(true, false, true); }));
    }
}
