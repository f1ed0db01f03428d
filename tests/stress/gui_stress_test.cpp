// Stress of the real main window under Wine: hundreds of seeded random command
// sequences (start, stop, step, drop, speed), each ending in a defined state that the
// window shows, with no hang.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "headless.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"

namespace {

// チューリングテープを読み込みました
const char TAPE_LOADED[] =
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd";
// これ以上定義されていません、終わりのようです
const char HALT[] =
    "\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7";

// Upper bound for a wait, not a fixed pause: pumpUntil returns as soon as its condition holds, so
// only a failure costs the full 20 s.
constexpr int DEADLINE_MS = 20000;

// Set once by the test; the helpers below address it, so they work only after createMainWindow.
HWND window = nullptr;

// Empties this thread's queue without blocking. Commands and drops are posted, so they take effect
// only when this runs.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Handles the window's messages until condition holds or the deadline passes.
bool pumpUntil(const std::function<bool()>& condition, int deadlineMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        pumpMessages();
        // Tested after pumping and before the clock, so even a deadline of 0 handles the queued
        // messages and tests once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Sleeps until a message arrives, but at most 5 ms, because a thread's end or a changed
        // atomic may come without one.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

std::string narration() {
    HWND bar = GetDlgItem(window, ID_STATUS);
    char text[512] = "";
    // The low word is the length. SB_GETTEXTA takes no buffer size, so it must be checked first;
    // 511 characters still fit with their null.
    LRESULT length = SendMessageA(bar, SB_GETTEXTLENGTHA, STATUS_PART_NARRATION, 0);
    if (LOWORD(length) >= sizeof text) return "(too long)";
    SendMessageA(bar, SB_GETTEXTA, STATUS_PART_NARRATION, reinterpret_cast<LPARAM>(text));
    return text;
}

bool buttonsAre(bool start, bool stop, bool step) {
    // IsWindowEnabled returns a BOOL, in which any nonzero value means true, so it is made a bool
    // before the comparison.
    return (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_START)) != FALSE) == start &&
           (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_STOP)) != FALSE) == stop &&
           (IsWindowEnabled(GetDlgItem(window, ID_BUTTON_STEP)) != FALSE) == step;
}

void drop(const std::string& path) {
    // GHND zeroes the block, which supplies the second null that ends the file list. A path of 10
    // characters gets 12 bytes after the header, of which 11 are copied.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(memory);
    // Posted, so it keeps its place behind earlier commands; the block must outlive this call and
    // is not freed here.
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void command(int id) { PostMessageA(window, WM_COMMAND, id, 0); }

// The loaded state, as the window shows it.
bool loadedOnScreen(const std::string& path) {
    // The path is compared by content, which tells this load from one of the other file.
    return path == pathBuffer && !interpreterThreadAlive() && runMode.load() == RUN_PAUSED &&
           threadState.load() == THREAD_NONE && narration() == TAPE_LOADED && buttonsAre(true, false, true);
}

TEST(GuiStress, RandomCommandSequencesEndInADefinedState) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(registerMainClass(instance));
    window = createMainWindow(instance);
    ASSERT_NE(window, nullptr);

    stress::ScratchDir dir("tapewright-gui-stress");
    // The first machine rewrites 1 in q0 for ever; the second moves right until no rule fits.
    const std::string endless = dir.write("endless.txt", "q0,1,1,q0//q0,1");
    const std::string halts = dir.write("halts.txt", "q0,1,R,q0//q0,1,1");
    const std::string files[] = {endless, halts};
    // UltraHigh is listed twice, so it gets two of five draws.
    const int speeds[] = {IDM_SPEED_ULTRAHIGH, IDM_SPEED_ULTRAHIGH, IDM_SPEED_HIGH, IDM_SPEED_NORMAL,
                          IDM_SPEED_LOW};
    const int buttons[] = {ID_BUTTON_START, ID_BUTTON_STOP, ID_BUTTON_STEP};

    const unsigned seed = 5150;
    // The fixed seed repeats the choices, though thread timing still varies.
    std::mt19937 random(seed);
    const char* rounds = std::getenv("TAPEWRIGHT_STRESS_ROUNDS");
    const int sequences = rounds != nullptr ? std::atoi(rounds) : 250;
    for (int sequence = 0; sequence < sequences && !HasFatalFailure(); ++sequence) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", sequence " + std::to_string(sequence));
        int commands = 2 + static_cast<int>(random() % 8);
        for (int i = 0; i < commands; ++i) {
            // Six in ten are buttons, two speeds and two drops.
            int kind = static_cast<int>(random() % 10);
            if (kind < 6) {
                command(buttons[random() % 3]);
            } else if (kind < 8) {
                command(speeds[random() % 5]);
            } else {
                drop(files[random() % 2]);
            }
            // Let a random share of the run happen between commands.
            pumpUntil([] { return false; }, static_cast<int>(random() % 30));
        }
        // Every sequence ends in one of two defined states: a fresh load, or a run of the
        // halting machine at UltraHigh that has reached its end.
        const std::string& path = files[random() % 2];
        drop(path);
        ASSERT_TRUE(pumpUntil([&] { return loadedOnScreen(path); }, DEADLINE_MS))
            << "no loaded state after the drop of " << path;
        // The second draw happens only for the halting file, so about one sequence in six runs to
        // its halt.
        if (path == halts && random() % 3 == 0) {
            // Posted before the start, as the random commands may have left a slow speed.
            command(IDM_SPEED_ULTRAHIGH);
            command(ID_BUTTON_START);
            ASSERT_TRUE(pumpUntil(
                [] {
                    // A fresh load has no live thread either, so the phase, mode, text and buttons
                    // must show the halt too.
                    return !interpreterThreadAlive() && phase.load() == PHASE_HALT &&
                           runMode.load() == RUN_STEP && narration() == HALT && buttonsAre(false, false, false);
                },
                DEADLINE_MS))
                << "the run did not show its halt";
        }
    }
    // Run control quits while the window still exists; the last pump then clears what is left in
    // the queue.
    quitRunControl();
    DestroyWindow(window);
    pumpMessages();
}

}  // namespace
