// Drives the real main window under Wine with messages: start-up, drops, the buttons,
// runs to the halt, the speed menu, the version box, the open dialog and quitting.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "shell/layout.h"
#include "shell/resource_ids.h"
#include "shell/shell.h"
#include "gui_support.h"

namespace {

using gui::DEADLINE_MS;
using gui::TAPE_LOADED;
using gui::buttonsAre;
using gui::chosenPath;
using gui::fixture;
using gui::makeDrop;
using gui::narrowLine;
using gui::pumpFor;
using gui::pumpUntil;
using gui::statusText;
using gui::theWindow;
using gui::wideLine;

// CP932 texts the window must show, byte for byte.
// 入力はありません
const char NO_INPUT[] = "\x93\xfc\x97\xcd\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// これ以上定義されていません、終わりのようです
const char HALT[] =
    "\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7";
// マシンの持っている 状態：(space)値：(space)
const char STATUS_AT_START[] =
    "\x83\x7d\x83\x56\x83\x93\x82\xcc\x8e\x9d\x82\xc1\x82\xc4\x82\xa2\x82\xe9\x20\x8f\xf3\x91"
    "\xd4\x81\x46 \x92\x6c\x81\x46 ";
// 開く(&F), 終了(&E)
const char MENU_OPEN[] = "\x8a\x4a\x82\xad(&F)";
const char MENU_EXIT[] = "\x8f\x49\x97\xb9(&E)";
// 実行したいファイルを選択
const char DIALOG_TITLE[] =
    "\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x91\x49"
    "\x91\xf0";

// Machines: one longer than the 35 bytes of the first line, one that halts after a short
// walk, one that halts after one write, one that never halts.
const char LONG_MACHINE[] = "q0,1,R,q0/q0,B,1,q1/q1,1,L,q1//q0,1,1,1";
const char WALKING_MACHINE[] = "q0,1,R,q0//q0,1,1";
const char ONE_WRITE_MACHINE[] = "q0,1,1,q1//q0,1";
const char ENDLESS_MACHINE[] = "q0,1,1,q0//q0,1";

bool pausedOnScreen() { return runMode == RUN_PAUSED && buttonsAre(true, false, true); }
bool runningOnScreen() { return runMode == RUN_CONTINUOUS && buttonsAre(false, true, false); }

bool menuGrayed(int id) {
    return (GetMenuState(GetMenu(theWindow()), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

LRESULT command(int id) { return SendMessageA(theWindow(), WM_COMMAND, id, 0); }

bool loadedOnScreen() {
    return statusText(STATUS_PART_NARRATION) == TAPE_LOADED && pausedOnScreen();
}

// Drops one file and waits until the window shows it loaded.
void dropAndWait(const std::string& path) {
    PostMessageA(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({path})), 0);
    ASSERT_TRUE(pumpUntil([&] { return chosenPath() == path && loadedOnScreen(); }));
}

void setSpeed(int commandId) { ASSERT_EQ(command(commandId), 0); }

// Runs fn on another thread until it returns true or the deadline passes; for the
// modal boxes, whose own message loops run on the test's thread meanwhile.
std::thread watchFor(const std::function<bool()>& fn, std::atomic<bool>& done) {
    return std::thread([fn, &done] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (std::chrono::steady_clock::now() < end) {
            if (fn()) {
                done = true;
                return;
            }
            Sleep(10);
        }
    });
}

struct ChildSearch {
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK collectChild(HWND child, LPARAM context) {
    auto* search = reinterpret_cast<ChildSearch*>(context);
    char name[64];
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, search->className) == 0) search->found.push_back(child);
    return TRUE;
}

std::vector<HWND> childrenOfClass(HWND parent, const char* className) {
    ChildSearch search{className, {}};
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs the program's message loop; a watchdog ends a loop that would not end by
// itself, with a code of its own (99).
int runLoopWithWatchdog() {
    DWORD loopThread = GetCurrentThreadId();
    std::atomic<bool> loopEnded{false};
    std::thread watchdog([&] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (!loopEnded && std::chrono::steady_clock::now() < end) Sleep(10);
        if (!loopEnded) PostThreadMessageA(loopThread, WM_QUIT, 99, 0);
    });
    int code = runMessageLoop();
    loopEnded = true;
    watchdog.join();
    return code;
}

// The first line shows the file's first 35 bytes as they stand.
std::string firstBytes(const char* text) { return std::string(text).substr(0, 35); }

// Every test starts with a new main window over a core as at program start, whatever
// ran before it.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(gui::freshWindow(), nullptr); }
    void TearDown() override { quitRunControl(); }
};

}  // namespace

TEST_F(MainWindow, StartsWithNothingLoaded) {
    EXPECT_EQ(GetACP(), 932u);
    HWND w = theWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(mainWindow, &mainWindowDisplay());
    EXPECT_EQ(FindWindowA("tapewright", "tapewright"), w);
    EXPECT_TRUE(IsWindowVisible(w));

    // The buttons are created enabled; the first repaint disables all three.
    EXPECT_TRUE(pumpUntil([] { return buttonsAre(false, false, false); }));
    EXPECT_EQ(narrowLine(), " ");
    EXPECT_EQ(wideLine(), " ");
    EXPECT_EQ(statusText(STATUS_PART_NARRATION), NO_INPUT);
    EXPECT_EQ(statusText(STATUS_PART_MACHINE), STATUS_AT_START);
    EXPECT_EQ(statusText(STATUS_PART_SPEED), "speed:Normal");
    EXPECT_FALSE(menuGrayed(IDM_SPEED_ULTRAHIGH));
    EXPECT_FALSE(menuGrayed(IDM_SPEED_HIGH));
    EXPECT_TRUE(menuGrayed(IDM_SPEED_NORMAL));
    EXPECT_FALSE(menuGrayed(IDM_SPEED_LOW));
    EXPECT_EQ(stepDelayMs.load(), 100);
}

TEST_F(MainWindow, HasTheLayoutMenuAndStatusParts) {
    HWND w = theWindow();
    RECT frame;
    GetWindowRect(w, &frame);
    EXPECT_EQ(frame.right - frame.left, layout::WINDOW_WIDTH);
    EXPECT_EQ(frame.bottom - frame.top, layout::WINDOW_HEIGHT);

    struct Expected {
        int id;
        const char* text;
        int x;
    };
    for (const Expected& button : {Expected{ID_BUTTON_START, "start", layout::START_BUTTON_X},
                                   Expected{ID_BUTTON_STOP, "stop", layout::STOP_BUTTON_X},
                                   Expected{ID_BUTTON_STEP, "step", layout::STEP_BUTTON_X}}) {
        HWND control = GetDlgItem(w, button.id);
        ASSERT_NE(control, nullptr) << button.text;
        char text[16];
        GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, button.text);
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, button.x) << button.text;
        EXPECT_EQ(r.top, layout::BUTTON_Y) << button.text;
        EXPECT_EQ(r.right - r.left, layout::BUTTON_WIDTH) << button.text;
        EXPECT_EQ(r.bottom - r.top, layout::BUTTON_HEIGHT) << button.text;
    }

    int edges[4] = {};
    EXPECT_EQ(SendMessageA(GetDlgItem(w, ID_STATUS), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)),
              3);
    for (int i = 0; i < layout::STATUS_PART_COUNT; ++i) EXPECT_EQ(edges[i], layout::STATUS_PART_EDGES[i]);

    // The menu comes from the resource, its Japanese items as CP932 bytes.
    HMENU menu = GetMenu(w);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    char text[64];
    const char* popups[] = {"file(&M)", "speed(&S)", "help(&H)"};
    for (int i = 0; i < 3; ++i) {
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, popups[i]);
    }
    struct Item {
        int id;
        const char* text;
    };
    for (const Item& item : {Item{IDM_OPEN, MENU_OPEN}, Item{IDM_EXIT, MENU_EXIT},
                             Item{IDM_SPEED_ULTRAHIGH, "Uhigh"}, Item{IDM_SPEED_HIGH, "high"},
                             Item{IDM_SPEED_NORMAL, "normal"}, Item{IDM_SPEED_LOW, "low"},
                             Item{IDM_VERSION, "ver(&V)"}}) {
        GetMenuStringA(menu, item.id, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, item.text) << item.id;
    }
    // The system menu has no Size command, and the class carries the program's icon.
    EXPECT_EQ(GetMenuState(GetSystemMenu(w, FALSE), SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetClassLongPtrA(w, GCLP_HICON), 0u);
}

TEST_F(MainWindow, DropOfTwoFilesLoadsTheFirst) {
    std::string first = fixture("long", LONG_MACHINE);
    std::string second = fixture("walking", WALKING_MACHINE);
    HGLOBAL drop = makeDrop({first, second});
    PostMessageA(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);

    ASSERT_TRUE(pumpUntil([] { return loadedOnScreen(); }));
    EXPECT_EQ(chosenPath(), first);
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(phase.load(), PHASE_TAPE_LOADED);
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_FALSE(interpreterThreadAlive());
    // The drop has been released.
    EXPECT_EQ(GlobalSize(drop), 0u);
}

// A folder dropped on the window cannot be read: a box titled "tapewright" says so,
// naming the path, and the machine loaded before stays, paused where it was.
TEST_F(MainWindow, ADroppedFolderIsReportedAndKeepsTheMachine) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([] { return shownSteps > 0 && pausedOnScreen(); }));
    const uint32_t steps = shownSteps;
    const std::string line = narrowLine();

    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path(folder);
    if (!path.empty() && path.back() == '\\') path.pop_back();
    std::atomic<bool> closed{false};
    std::string boxText;
    std::thread watcher = watchFor(
        [&] {
            HWND box = FindWindowA("#32770", "tapewright");
            if (box == nullptr || !IsWindowVisible(box)) return false;
            for (HWND child : childrenOfClass(box, "Static")) {
                char text[1024];
                GetWindowTextA(child, text, sizeof text);
                if (text[0]) boxText += text;
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        closed);
    PostMessageA(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({path})), 0);
    ASSERT_TRUE(pumpUntil([&] { return closed.load(); }));
    watcher.join();
    EXPECT_NE(boxText.find(path), std::string::npos) << boxText;
    pumpFor(200);
    EXPECT_TRUE(interpreterThreadAlive());
    EXPECT_TRUE(pausedOnScreen());
    EXPECT_EQ(shownSteps, steps);
    EXPECT_EQ(narrowLine(), line);
    EXPECT_NE(statusText(STATUS_PART_NARRATION), TAPE_LOADED);
}

TEST_F(MainWindow, StepStartAndStopDriveTheRun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));

    uint32_t before = shownSteps;
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([&] { return shownSteps > before && pausedOnScreen(); }));
    EXPECT_EQ(shownSteps, before + 1);
    EXPECT_EQ(phase.load(), PHASE_HEAD_TO_END);
    EXPECT_TRUE(interpreterThreadAlive());

    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil(runningOnScreen));
    uint32_t running = shownSteps;
    ASSERT_TRUE(pumpUntil([&] { return shownSteps > running + 2; }));

    // Only the low word of the parameter is the command; a notification code is ignored.
    ASSERT_EQ(SendMessageA(theWindow(), WM_COMMAND, MAKEWPARAM(ID_BUTTON_STOP, BN_CLICKED), 0), 0);
    ASSERT_TRUE(pumpUntil(pausedOnScreen));
    uint32_t paused = shownSteps;
    std::string narration = statusText(STATUS_PART_NARRATION);
    pumpFor(400);
    EXPECT_EQ(shownSteps, paused);
    EXPECT_EQ(statusText(STATUS_PART_NARRATION), narration);

    // A step from the pause shows exactly one more step and pauses again.
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([&] { return shownSteps > paused && pausedOnScreen(); }));
    pumpFor(300);
    EXPECT_EQ(shownSteps, paused + 1);
}

// At UltraHigh a stop lands at any point of a step, also between the step's repaint
// request and its pause; the window must still come to show the pause.
TEST_F(MainWindow, StopAtUltraHighAlwaysShowsThePause) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        uint32_t before = shownSteps;
        ASSERT_EQ(command(ID_BUTTON_START), 0);
        // Running for real: the paused thread has noticed the start.
        ASSERT_TRUE(pumpUntil([&] { return runningOnScreen() && shownSteps > before + 5; }));
        ASSERT_EQ(command(ID_BUTTON_STOP), 0);
        ASSERT_TRUE(pumpUntil(pausedOnScreen, 5000));
    }
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(MainWindow, RunsToTheHalt) {
    dropAndWait(fixture("walking", WALKING_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([] {
        return statusText(STATUS_PART_NARRATION) == HALT && buttonsAre(false, false, false) &&
               !interpreterThreadAlive();
    })) << "phase " << phase << " mode " << runMode << " thread " << interpreterThreadAlive()
        << " steps " << shownSteps << " line " << wideLine() << " halt shown "
        << (statusText(STATUS_PART_NARRATION) == HALT) << " buttons off "
        << buttonsAre(false, false, false) << " invalid " << GetUpdateRect(theWindow(), nullptr, FALSE);
    EXPECT_EQ(runMode.load(), RUN_STEP);
    EXPECT_EQ(threadState.load(), THREAD_BUILT);
    EXPECT_EQ(phase.load(), PHASE_HALT);
    // The lines show the last step, with the halted token in brackets.
    EXPECT_NE(wideLine().find(']'), std::string::npos);
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(MainWindow, HaltInSingleStepWaitsForTheNextStep) {
    dropAndWait(fixture("one_write", ONE_WRITE_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    for (int steps = 0; phase != PHASE_HALT; ++steps) {
        ASSERT_LT(steps, 2000) << "no halt";
        uint32_t before = shownSteps;
        ASSERT_EQ(command(ID_BUTTON_STEP), 0);
        ASSERT_TRUE(pumpUntil([&] { return shownSteps > before && runMode == RUN_PAUSED; }));
    }
    ASSERT_TRUE(pumpUntil([] { return statusText(STATUS_PART_NARRATION) == HALT && pausedOnScreen(); }));
    pumpFor(200);
    EXPECT_TRUE(interpreterThreadAlive());
    EXPECT_TRUE(pausedOnScreen());

    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([] { return buttonsAre(false, false, false) && !interpreterThreadAlive(); }));
    EXPECT_EQ(statusText(STATUS_PART_NARRATION), HALT);
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(MainWindow, LoadDuringARunEndsTheOldRun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil(runningOnScreen));

    std::string next = fixture("long", LONG_MACHINE);
    PostMessageA(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({next})), 0);
    ASSERT_TRUE(pumpUntil([&] { return chosenPath() == next && loadedOnScreen(); }));
    EXPECT_FALSE(interpreterThreadAlive());
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    uint32_t after = shownSteps;
    pumpFor(300);
    EXPECT_EQ(shownSteps, after);
    EXPECT_TRUE(loadedOnScreen());
}

TEST_F(MainWindow, SpeedCommandsGrayTheirItemAndSetTheDelay) {
    struct Expected {
        int command;
        const char* text;
        int delay;
    };
    const Expected rows[] = {{IDM_SPEED_ULTRAHIGH, "speed:UltraHigh", 0},
                             {IDM_SPEED_HIGH, "speed:High", 50},
                             {IDM_SPEED_LOW, "speed:Low", 200},
                             {IDM_SPEED_NORMAL, "speed:Normal", 100}};
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.text);
        setSpeed(row.command);
        for (const Expected& other : rows)
            EXPECT_EQ(menuGrayed(other.command), other.command == row.command) << other.command;
        EXPECT_EQ(statusText(STATUS_PART_SPEED), row.text);
        EXPECT_EQ(stepDelayMs.load(), row.delay);
    }
}

TEST_F(MainWindow, TheDelayChangesDuringARun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_LOW);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil(runningOnScreen));
    // At 200 ms a step, one second holds at most six steps, however slow the machine.
    uint32_t slowStart = shownSteps;
    pumpFor(1000);
    EXPECT_LE(shownSteps - slowStart, 6u);

    setSpeed(IDM_SPEED_ULTRAHIGH);
    uint32_t fastStart = shownSteps;
    EXPECT_TRUE(pumpUntil([&] { return shownSteps - fastStart > 50; }, 5000));

    ASSERT_EQ(command(ID_BUTTON_STOP), 0);
    ASSERT_TRUE(pumpUntil(pausedOnScreen));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(MainWindow, UnknownCommandsDoNothing) {
    dropAndWait(fixture("walking", WALKING_MACHINE));
    uint32_t steps = shownSteps;
    for (int id : {0, 40004, 40009, 126, 2, 65535}) {
        EXPECT_EQ(command(id), 0) << id;
    }
    pumpFor(300);
    EXPECT_EQ(shownSteps, steps);
    EXPECT_TRUE(loadedOnScreen());
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_EQ(statusText(STATUS_PART_SPEED), "speed:Normal");
    EXPECT_EQ(stepDelayMs.load(), 100);
    EXPECT_TRUE(menuGrayed(IDM_SPEED_NORMAL));
}

TEST_F(MainWindow, VersionBoxShowsTheVersion) {
    std::atomic<bool> closed{false};
    std::string seenText;
    std::thread watcher = watchFor(
        [&] {
            HWND box = FindWindowA(nullptr, "ver");
            if (box == nullptr || !IsWindowVisible(box)) return false;
            for (HWND child : childrenOfClass(box, "Static")) {
                char text[64];
                GetWindowTextA(child, text, sizeof text);
                if (text[0]) seenText = text;
            }
            if (GetDlgItem(box, IDOK) == nullptr) return false;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        closed);
    EXPECT_EQ(command(IDM_VERSION), 0);
    watcher.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(seenText, "tapewright ver 0.6");
}

TEST_F(MainWindow, CancelledOpenDialogChangesNothing) {
    std::string path = fixture("walking", WALKING_MACHINE);
    dropAndWait(path);
    uint32_t steps = shownSteps;
    std::atomic<bool> closed{false};
    std::string initialName;
    std::thread watcher = watchFor(
        [&] {
            HWND dialog = FindWindowA(nullptr, DIALOG_TITLE);
            if (dialog == nullptr || !IsWindowVisible(dialog)) return false;
            for (HWND edit : childrenOfClass(dialog, "Edit")) {
                char text[MAX_PATH * 4];
                GetWindowTextA(edit, text, sizeof text);
                if (text[0]) initialName = text;
            }
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
        closed);
    EXPECT_EQ(command(IDM_OPEN), 0);
    watcher.join();
    EXPECT_TRUE(closed);
    // The dialog offers the last path (its folder becomes the dialog's current one);
    // cancelling loads nothing.
    ASSERT_FALSE(initialName.empty());
    EXPECT_EQ(path.substr(path.size() - initialName.size()), initialName);
    EXPECT_EQ(chosenPath(), path);
    pumpFor(200);
    EXPECT_EQ(shownSteps, steps);
    EXPECT_TRUE(loadedOnScreen());
}

TEST_F(MainWindow, OpenDialogLoadsTheChosenFile) {
    std::string path = fixture("long", LONG_MACHINE);
    std::atomic<bool> closed{false};
    std::thread watcher = watchFor(
        [&] {
            HWND dialog = FindWindowA(nullptr, DIALOG_TITLE);
            if (dialog == nullptr || !IsWindowVisible(dialog)) return false;
            std::vector<HWND> edits = childrenOfClass(dialog, "Edit");
            if (edits.empty()) return false;
            SendMessageA(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        },
        closed);
    // Start from another file so the load is visible.
    dropAndWait(fixture("walking", WALKING_MACHINE));
    EXPECT_EQ(command(IDM_OPEN), 0);
    watcher.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(pumpUntil(loadedOnScreen));
    EXPECT_EQ(chosenPath(), path);
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
}

// Ending the message loop: by the exit command, and by closing the window.
TEST_F(MainWindow, ExitDuringARunEndsTheLoop) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil(runningOnScreen));

    PostMessageA(theWindow(), WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(runLoopWithWatchdog(), 0);
    // The exit command leaves the window in place; the thread still runs until quit.
    EXPECT_TRUE(IsWindow(theWindow()));
    quitRunControl();
    EXPECT_FALSE(interpreterThreadAlive());
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(MainWindow, ClosingTheWindowEndsTheLoop) {
    HWND w = theWindow();
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(runLoopWithWatchdog(), 0);
    EXPECT_FALSE(IsWindow(w));
}
