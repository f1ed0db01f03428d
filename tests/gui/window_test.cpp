// Drives the real main window under Wine with messages: start-up, drops, the buttons,
// runs to the halt, the speed menu, the version box, the open dialog, files that cannot
// be read, paths in Japanese and of any length, the paints during a run and quitting.
// The texts are read through the wide calls under any code page, and through the ANSI
// calls as CP932 bytes where the system's code page is 932.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>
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
#include "shell/file_dialog.h"
#include "shell/fonts.h"
#include "shell/layout.h"
#include "shell/main_window.h"
#include "shell/resource_ids.h"
#include "shell/warning_box.h"
#include "gui_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using gui::CANNOT_OPEN;
using gui::DEADLINE_MS;
using gui::DIALOG_TITLE;
using gui::HALT;
using gui::MENU_EXIT;
using gui::MENU_OPEN;
using gui::NO_INPUT;
using gui::STATUS_AT_START;
using gui::TAPE_LOADED;
using gui::ansiIsCp932;
using gui::childrenOfClass;
using gui::fixture;
using gui::makeDrop;
using gui::pumpFor;
using gui::pumpUntil;
using gui::waitForWindow;
using gui::windowTextA;
using gui::windowTextW;

// Machines: one longer than the 35 bytes of the first line, one that halts after a short
// walk, one that halts after one write, one that never halts.
const char LONG_MACHINE[] = "q0,1,R,q0/q0,B,1,q1/q1,1,L,q1//q0,1,1,1";
const char WALKING_MACHINE[] = "q0,1,R,q0//q0,1,1";
const char ONE_WRITE_MACHINE[] = "q0,1,1,q1//q0,1";
const char ENDLESS_MACHINE[] = "q0,1,1,q0//q0,1";

bool isAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    return true;
}

// The open dialog, found by its title in UTF-16, whatever the code page.
HWND findOpenDialog() {
    std::vector<HWND> found = gui::topWindows(L"#32770", DIALOG_TITLE.utf16);
    return found.empty() ? nullptr : found.front();
}

// A box other than the open dialog (a message box, the dialog's own complaint).
HWND findBoxBesides(HWND dialog) {
    for (HWND box : gui::topWindows(L"#32770")) {
        if (box != dialog) return box;
    }
    return nullptr;
}

// The texts of a box's static controls run together, in UTF-16 and in the system's
// code page.
struct BoxTexts {
    std::wstring wide;
    std::string ansi;
};

BoxTexts staticTexts(HWND box) {
    BoxTexts texts;
    for (HWND child : childrenOfClass(box, L"Static")) {
        texts.wide += windowTextW(child);
        texts.ansi += windowTextA(child);
    }
    return texts;
}

// The box that the window shows over itself.
HWND findWarningBox() {
    std::vector<HWND> boxes = gui::topWindows(L"#32770", L"tapewright");
    return boxes.empty() ? nullptr : boxes.front();
}

// The static control of a box that holds its text, and whether its font shows every
// character of it (a box whose font has no Japanese shows a Japanese path as boxes).
HWND textControl(HWND box) {
    for (HWND child : childrenOfClass(box, L"Static")) {
        if (GetWindowTextLengthW(child) > 0) return child;
    }
    return nullptr;
}

bool textShowsInItsFont(HWND control) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    // The line breaks are no characters to draw.
    std::wstring text;
    for (wchar_t c : windowTextW(control)) {
        if (c >= L' ') text += c;
    }
    return font != nullptr && !text.empty() && fontShows(font, text);
}

// The box's frame lies on the screen.
bool onScreen(HWND box) {
    RECT frame;
    GetWindowRect(box, &frame);
    return frame.left >= 0 && frame.top >= 0 && frame.right <= GetSystemMetrics(SM_CXSCREEN) &&
           frame.bottom <= GetSystemMetrics(SM_CYSCREEN);
}

// Types path into the dialog's file name field, as a wide WM_SETTEXT, and confirms it;
// false when there is no such field or it does not hold the whole path.
bool typeIntoOpenDialog(HWND dialog, const std::wstring& path) {
    std::vector<HWND> edits = childrenOfClass(dialog, L"Edit");
    if (edits.empty()) return false;
    SendMessageW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    if (windowTextW(edits.front()) != path) return false;
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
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

// Every test starts with a new main window, with a run of its own, whatever ran before
// it; its window and run end with the test. What the tests ask of it on screen:
class Window : public gui::WindowTest {
public:
    bool pausedOnScreen() const { return Peer::runMode(run()) == RUN_PAUSED && buttonsAre(true, false, true); }
    bool runningOnScreen() const {
        return Peer::runMode(run()) == RUN_CONTINUOUS && buttonsAre(false, true, false);
    }

    // The window has painted display (counted since the load) and shows the pause. The
    // count of displays alone runs ahead of the paint, which may wait for the next frame.
    bool pausedAtDisplay(uint64_t display) const { return presented().display == display && pausedOnScreen(); }

    bool loadedOnScreen() const {
        return statusShows(layout::STATUS_PART_NARRATION, TAPE_LOADED) && pausedOnScreen();
    }

    bool menuGrayed(int id) const {
        return (GetMenuState(GetMenu(theWindow()), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    HWND control(int id) const { return GetDlgItem(theWindow(), id); }

    LRESULT command(int id) const { return SendMessageW(theWindow(), WM_COMMAND, id, 0); }

    void setSpeed(int commandId) const { ASSERT_EQ(command(commandId), 0); }

    // Drops one file and waits until the window shows it loaded.
    void dropAndWait(const std::string& path) const {
        postDrop({path});
        ASSERT_TRUE(pumpUntil([&] { return chosenPath() == path && loadedOnScreen(); }));
    }

    void dropAndWaitW(const std::wstring& path) const {
        postDropW({path});
        ASSERT_TRUE(pumpUntil([&] { return chosenPathW() == path && loadedOnScreen(); }));
    }
};

// A machine paused after its first step, as the window shows it, to check later that
// nothing of it changed: its thread, its buttons, its lines and its status texts.
struct PausedMachine {
    explicit PausedMachine(const Window& test) : window(test) {}

    const Window& window;
    uint64_t steps = window.shownDisplays();
    std::string line = window.narrowLine();
    std::wstring narration = window.statusTextW(layout::STATUS_PART_NARRATION);
    std::wstring machine = window.statusTextW(layout::STATUS_PART_MACHINE);

    void expectKept() const {
        pumpFor(200);
        EXPECT_TRUE(Peer::interpreterThreadAlive(window.run()));
        EXPECT_TRUE(window.pausedOnScreen());
        EXPECT_EQ(window.shownDisplays(), steps);
        EXPECT_EQ(window.narrowLine(), line);
        EXPECT_EQ(window.statusTextW(layout::STATUS_PART_NARRATION), narration);
        EXPECT_EQ(window.statusTextW(layout::STATUS_PART_MACHINE), machine);
    }
};

}  // namespace

TEST_F(Window, StartsWithNothingLoaded) {
    EXPECT_EQ(GetACP(), gui::expectedCodePage());
    HWND w = theWindow();
    ASSERT_NE(w, nullptr);
    // The window's run is a fresh one: nothing loaded, shown or running.
    EXPECT_EQ(shownDisplays(), 0u);
    EXPECT_FALSE(Peer::interpreterThreadAlive(run()));
    EXPECT_EQ(Peer::threadState(run()), THREAD_NONE);
    EXPECT_EQ(Peer::runMode(run()), RUN_STEP);
    EXPECT_EQ(run().run().phase, PHASE_NO_INPUT);
    EXPECT_EQ(FindWindowA("tapewright", "tapewright"), w);
    EXPECT_EQ(FindWindowW(L"tapewright", L"tapewright"), w);
    EXPECT_EQ(windowTextW(w), L"tapewright");
    EXPECT_TRUE(IsWindowUnicode(w));
    EXPECT_TRUE(IsWindowVisible(w));

    // The buttons are created enabled; the first repaint disables all three.
    EXPECT_TRUE(pumpUntil([this] { return buttonsAre(false, false, false); }));
    EXPECT_EQ(narrowLine(), " ");
    EXPECT_EQ(wideLine(), " ");
    EXPECT_TRUE(statusShows(layout::STATUS_PART_NARRATION, NO_INPUT));
    EXPECT_TRUE(statusShows(layout::STATUS_PART_MACHINE, STATUS_AT_START));
    EXPECT_EQ(statusText(layout::STATUS_PART_SPEED), "speed:Normal");
    EXPECT_EQ(statusTextW(layout::STATUS_PART_SPEED), L"speed:Normal");
    EXPECT_FALSE(menuGrayed(IDM_SPEED_ULTRAHIGH));
    EXPECT_FALSE(menuGrayed(IDM_SPEED_HIGH));
    EXPECT_TRUE(menuGrayed(IDM_SPEED_NORMAL));
    EXPECT_FALSE(menuGrayed(IDM_SPEED_LOW));
    EXPECT_EQ(Peer::stepDelayMs(run()), 100);
}

TEST_F(Window, HasTheLayoutMenuAndStatusParts) {
    HWND w = theWindow();
    RECT frame;
    GetWindowRect(w, &frame);
    EXPECT_EQ(frame.right - frame.left, layout::WINDOW_WIDTH);
    EXPECT_EQ(frame.bottom - frame.top, layout::WINDOW_HEIGHT);

    struct Expected {
        int id;
        const char* text;
        const wchar_t* wide;
        int x;
    };
    for (const Expected& button :
         {Expected{ID_BUTTON_START, "start", L"start", layout::START_BUTTON_X},
          Expected{ID_BUTTON_STOP, "stop", L"stop", layout::STOP_BUTTON_X},
          Expected{ID_BUTTON_STEP, "step", L"step", layout::STEP_BUTTON_X}}) {
        HWND control = GetDlgItem(w, button.id);
        ASSERT_NE(control, nullptr) << button.text;
        char text[16];
        GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, button.text);
        EXPECT_EQ(windowTextW(control), button.wide);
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

    // The menu comes from the resource, stored as UTF-16; under code page 932 the ANSI
    // calls give its Japanese items as CP932 bytes.
    HMENU menu = GetMenu(w);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    char text[64];
    wchar_t wide[64];
    const char* popups[] = {"file(&M)", "speed(&S)", "help(&H)"};
    const wchar_t* widePopups[] = {L"file(&M)", L"speed(&S)", L"help(&H)"};
    for (int i = 0; i < 3; ++i) {
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, popups[i]);
        GetMenuStringW(menu, i, wide, 64, MF_BYPOSITION);
        EXPECT_STREQ(wide, widePopups[i]);
    }
    struct Item {
        int id;
        const char* text;
        const wchar_t* wide;
    };
    for (const Item& item : {Item{IDM_OPEN, MENU_OPEN.cp932, MENU_OPEN.utf16},
                             Item{IDM_EXIT, MENU_EXIT.cp932, MENU_EXIT.utf16},
                             Item{IDM_SPEED_ULTRAHIGH, "Uhigh", L"Uhigh"},
                             Item{IDM_SPEED_HIGH, "high", L"high"},
                             Item{IDM_SPEED_NORMAL, "normal", L"normal"},
                             Item{IDM_SPEED_LOW, "low", L"low"},
                             Item{IDM_VERSION, "ver(&V)", L"ver(&V)"}}) {
        GetMenuStringW(menu, item.id, wide, 64, MF_BYCOMMAND);
        EXPECT_STREQ(wide, item.wide) << item.id;
        if (isAscii(item.text) || ansiIsCp932()) {
            GetMenuStringA(menu, item.id, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ(text, item.text) << item.id;
        }
    }
    // The system menu has no Size command, and the class carries the program's icon.
    EXPECT_EQ(GetMenuState(GetSystemMenu(w, FALSE), SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetClassLongPtrA(w, GCLP_HICON), 0u);
}

namespace {

// The characters of text that font has no glyph for.
std::wstring missingGlyphs(HFONT font, const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    std::wstring missing;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (glyphs[i] == 0xFFFF) missing += text[i];
    }
    return missing;
}

}  // namespace

// Each font the window draws texts in has a glyph for every character of them, in any
// locale (an English Windows's own fonts hold no Japanese, and the font it gives for the
// Japanese character set may hold no Latin letters): the status bar's for the status
// texts, line 1's and line 2's for the program's text, Latin or Japanese.
TEST_F(Window, ItsFontsShowEveryCharacterOfItsTexts) {
    std::wstring status = std::wstring(NO_INPUT.utf16) + TAPE_LOADED.utf16 + HALT.utf16 +
                          STATUS_AT_START.utf16 + L"speed:UltraHigh q0 B";
    std::wstring program = L"q0,1,R,q0/q0,B,L,q1//q0,1,1 ";
    for (wchar_t c = L' '; c <= L'~'; ++c) program += c;
    program += TAPE_LOADED.utf16;
    HFONT statusFont = reinterpret_cast<HFONT>(
        SendMessageW(GetDlgItem(theWindow(), ID_STATUS), WM_GETFONT, 0, 0));
    ASSERT_NE(statusFont, nullptr);
    const WindowControls& controls = peer().controls();
    HFONT lineFont = controls.lineFont() != nullptr ? controls.lineFont()
                                                    : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(missingGlyphs(statusFont, status), L"");
    EXPECT_EQ(missingGlyphs(controls.bigFont(), program), L"");
    EXPECT_EQ(missingGlyphs(lineFont, program), L"");
}

// A drop of two files loads the first: narrow paths (fWide FALSE), and UTF-16 paths whose
// folder and file names are Japanese (fWide TRUE).
TEST_F(Window, DropOfTwoFilesLoadsTheFirst) {
    struct Row {
        const char* what;
        std::wstring first;
        std::wstring second;
        bool wide;
    };
    const Row rows[] = {
        {"narrow paths", gui::wideFromNarrow(fixture("long", LONG_MACHINE)),
         gui::wideFromNarrow(fixture("walking", WALKING_MACHINE)), false},
        {"Japanese names", fixtureW(L"テスト\\テープ.txt", LONG_MACHINE),
         fixtureW(L"テスト\\二本目のテープ.txt", WALKING_MACHINE), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HGLOBAL drop = row.wide ? gui::makeDropW({row.first, row.second})
                                : makeDrop({gui::narrowFromWide(row.first), gui::narrowFromWide(row.second)});
        PostMessageW(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);

        ASSERT_TRUE(pumpUntil([&] { return chosenPathW() == row.first && loadedOnScreen(); }));
        if (!row.wide) {
            EXPECT_EQ(chosenPath(), gui::narrowFromWide(row.first));
        }
        EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
        EXPECT_EQ(Peer::runMode(run()), RUN_PAUSED);
        EXPECT_EQ(Peer::threadState(run()), THREAD_NONE);
        ASSERT_FALSE(Peer::interpreterThreadAlive(run()));
        EXPECT_EQ(run().run().phase, PHASE_TAPE_LOADED);
        // The drop has been released.
        EXPECT_EQ(GlobalSize(drop), 0u);
        // The next row's load must be seen as a load.
        const uint64_t before = shownDisplays();
        ASSERT_EQ(command(ID_BUTTON_STEP), 0);
        ASSERT_TRUE(pumpUntil([&] { return shownDisplays() > before && pausedAtDisplay(1); }));
    }
}

// A dropped path of the longest length Windows has, and one longer than any it has,
// load nothing and change nothing: the first is tried and named in the box of a failed
// load, the second is too long for the buffer and named as such with the longest length.
// Either path is shortened in the middle so that the box stays on the screen.
TEST_F(Window, AVeryLongDroppedPathIsNamedShortened) {
    std::wstring path = fixtureW(L"テープ.txt", LONG_MACHINE);
    dropAndWaitW(path);
    const uint64_t steps = shownDisplays();
    struct Row {
        const char* what;
        std::size_t length;
        const gui::MessageText& headline;
        bool limitNamed;
    };
    const Row rows[] = {
        {"the longest path", PATH_BUFFER_CHARS - 1, gui::FILE_NOT_OPENED, false},
        {"longer than the buffer", PATH_BUFFER_CHARS + 100, gui::PATH_TOO_LONG, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring head = L"C:\\長い\\";
        const std::wstring dropped = head + std::wstring(row.length - head.size() - 4, L'a') + L".txt";
        std::vector<std::wstring> lines;
        bool boxOnScreen = false;
        bool fontShowsText = false;
        gui::BoxUser user([&] {
            HWND box = waitForWindow(findWarningBox);
            if (box == nullptr) return false;
            std::wstring text = staticTexts(box).wide;
            for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
                end = text.find(L'\n', start);
                if (end == std::wstring::npos) end = text.size();
                lines.push_back(text.substr(start, end - start));
            }
            boxOnScreen = onScreen(box);
            fontShowsText = textShowsInItsFont(textControl(box));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        });
        const std::wstring chosenBefore = chosenPathW();
        HGLOBAL drop = gui::makeDropW({dropped});
        PostMessageW(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        EXPECT_TRUE(pumpUntil([&] { return GlobalSize(drop) == 0; })) << "the drop was not released";
        ASSERT_TRUE(user.succeeded()) << "no box titled tapewright";
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], gui::expectedText(row.headline));
        // The start and the end of the path around "...".
        const std::wstring& shown = lines[1];
        const std::size_t dots = shown.find(L"...");
        ASSERT_NE(dots, std::wstring::npos) << "not shortened";
        EXPECT_LT(shown.size(), 1000u);
        EXPECT_EQ(dropped.compare(0, dots, shown, 0, dots), 0);
        const std::wstring tail = shown.substr(dots + 3);
        EXPECT_EQ(dropped.substr(dropped.size() - tail.size()), tail);
        EXPECT_GE(tail.size(), 4u);
        if (row.limitNamed) {
            EXPECT_EQ(lines[2], gui::expectedText(gui::PATH_LIMIT));
        }
        EXPECT_TRUE(boxOnScreen);
        EXPECT_TRUE(fontShowsText);
        EXPECT_TRUE(chosenPathW() == (row.limitNamed ? chosenBefore : dropped)) << "the window's path";
        EXPECT_EQ(shownDisplays(), steps);
        EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
        EXPECT_TRUE(loadedOnScreen());
    }
}

// A path is shortened in the middle to the width given, never splitting a surrogate
// pair, and left as it is when it fits.
TEST(ShortenMiddle, KeepsStartAndEndWithinTheWidth) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring fits = L"C:\\short.txt";
    EXPECT_EQ(shortenMiddle(fits, font, 10000), fits);
    struct Row {
        const char* what;
        std::wstring text;
        int width;
    };
    std::wstring pairs;
    for (int i = 0; i < 1000; ++i) pairs += L"\xD842\xDFB7";  // 𠮷, outside the BMP
    const Row rows[] = {
        {"a long Latin path", L"C:\\" + std::wstring(5000, L'x') + L"\\end.txt", 300},
        {"surrogate pairs", pairs, 200},
        {"narrower than the dots", L"C:\\abcdefgh.txt", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring& text = row.text;
        const std::wstring shortened = shortenMiddle(text, font, row.width);
        const std::size_t dots = shortened.find(L"...");
        ASSERT_NE(dots, std::wstring::npos);
        EXPECT_EQ(text.compare(0, dots, shortened, 0, dots), 0);
        const std::wstring tail = shortened.substr(dots + 3);
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_FALSE(dots > 0 && IS_HIGH_SURROGATE(shortened[dots - 1]));
        EXPECT_FALSE(!tail.empty() && IS_LOW_SURROGATE(tail[0]));
        if (row.width > 100) {
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            SIZE size;
            GetTextExtentPoint32W(dc, shortened.c_str(), static_cast<int>(shortened.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            EXPECT_LE(size.cx, row.width);
            EXPECT_GT(shortened.size(), 10u);
        }
    }
}

// Right after a load, nothing of the machine before is on screen: line 2 shows a single
// space and the machine status a space for the state and one for the value, as at
// start-up.
TEST_F(Window, ALoadClearsThePreviousMachine) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    // Running until the state and the symbol it reads are on screen.
    ASSERT_TRUE(pumpUntil([this] {
        return std::string(presented().stateText) == "q0" &&
               std::string(presented().valueText) == "1" &&
               statusTextW(layout::STATUS_PART_MACHINE) != STATUS_AT_START.utf16 &&
               wideLine().find('[') != std::string::npos;
    }));

    // Loaded during the run.
    std::wstring next = fixtureW(L"次のテープ.txt", LONG_MACHINE);
    dropAndWaitW(next);
    EXPECT_EQ(wideLine(), " ");
    EXPECT_STREQ(presented().stateText, " ");
    EXPECT_STREQ(presented().valueText, " ");
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    EXPECT_TRUE(statusShows(layout::STATUS_PART_MACHINE, STATUS_AT_START));
    EXPECT_TRUE(statusShows(layout::STATUS_PART_NARRATION, TAPE_LOADED));
    setSpeed(IDM_SPEED_NORMAL);
}

namespace {

// The system's message for an error code, as the box quotes it.
std::wstring systemMessage(DWORD error) {
    wchar_t text[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, 512, nullptr);
    std::wstring message = text;
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return message;
}

// Files that cannot be read, and how the user comes to choose them.
enum class Route { NARROW_DROP, WIDE_DROP, DIALOG };

// What a row leaves to be let go of once its box is checked: a file held open, a FIFO,
// a file named like a device (removed by the name that means the file, since the
// scratch folder's removal would take it for the device).
struct Held {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring fifo;
    std::wstring deviceNamed;

    void release() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (!fifo.empty()) gui::removeFifoW(fifo);
        if (!deviceNamed.empty()) {
            EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + deviceNamed).c_str()));
        }
        file = INVALID_HANDLE_VALUE;
        fifo.clear();
        deviceNamed.clear();
    }
};

std::wstring deviceNamed(const gui::WindowTest& test, Held& held, const wchar_t* name) {
    held.deviceNamed = test.fixtureW(name, WALKING_MACHINE);
    return held.deviceNamed;
}

struct UnreadableFile {
    const char* what;
    Route route;
    // Makes the file (or its absence), in the test's scratch folder where it makes one,
    // and gives its path; what must stay held until the check is over goes into held.
    std::wstring (*prepare)(const gui::WindowTest& test, Held& held);
    // The box's last line: the system's message for error, or for a file of another
    // kind (error 0) what it is.
    DWORD error;
    const gui::MessageText* kind;
};

std::wstring heldOpen(const gui::WindowTest& test, Held& held, const wchar_t* name) {
    std::wstring path = test.fixtureW(name, WALKING_MACHINE);
    held.file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    EXPECT_NE(held.file, INVALID_HANDLE_VALUE);
    return path;
}

const UnreadableFile UNREADABLE_FILES[] = {
    {"a dropped folder", Route::NARROW_DROP,
     [](const gui::WindowTest&, Held&) {
         wchar_t folder[MAX_PATH];
         GetTempPathW(MAX_PATH, folder);
         std::wstring path(folder);
         if (!path.empty() && path.back() == L'\\') path.pop_back();
         return path;
     },
     0, &gui::IS_FOLDER},
    {"a dropped file that is gone", Route::WIDE_DROP,
     [](const gui::WindowTest& test, Held&) {
         std::wstring path = test.fixtureW(L"消えたテープ.txt", WALKING_MACHINE);
         EXPECT_TRUE(DeleteFileW(path.c_str()));
         return path;
     },
     ERROR_FILE_NOT_FOUND, nullptr},
    {"a dropped file that another program holds", Route::WIDE_DROP,
     [](const gui::WindowTest& test, Held& held) { return heldOpen(test, held, L"使用中.txt"); },
     ERROR_SHARING_VIOLATION, nullptr},
    {"a file that another program holds, chosen in the dialog", Route::DIALOG,
     [](const gui::WindowTest& test, Held& held) { return heldOpen(test, held, L"使用中のテープ.txt"); },
     ERROR_SHARING_VIOLATION, nullptr},
    // Windows maps these names to devices, with any extension and in any folder: a read
    // of COM1 or AUX never returns, NUL reads as empty.
    {"com1.txt chosen in the dialog", Route::DIALOG,
     [](const gui::WindowTest& test, Held& held) { return deviceNamed(test, held, L"devices\\com1.txt"); },
     0, &gui::IS_DEVICE},
    {"aux.txt chosen in the dialog", Route::DIALOG,
     [](const gui::WindowTest& test, Held& held) { return deviceNamed(test, held, L"devices\\aux.txt"); },
     0, &gui::IS_DEVICE},
    {"a dropped nul.txt", Route::WIDE_DROP,
     [](const gui::WindowTest& test, Held& held) { return deviceNamed(test, held, L"devices\\nul.txt"); },
     0, &gui::IS_DEVICE},
    // A read waits for as long as the writer stays idle.
    {"a dropped FIFO whose writer is idle", Route::WIDE_DROP,
     [](const gui::WindowTest& test, Held& held) { return held.fifo = test.fifoW(L"idle-writer.txt", true); },
     0, &gui::IS_PIPE},
    {"a dropped FIFO without a writer", Route::WIDE_DROP,
     [](const gui::WindowTest& test, Held& held) { return held.fifo = test.fifoW(L"no-writer.txt", false); },
     0, &gui::IS_PIPE},
};

}  // namespace

// A file that cannot be read is reported at once in a box titled "tapewright" that names
// the path and why, in the user's language and in a font that shows it: the system's
// reason, or what the path names when it is no regular file (COM1, AUX and NUL under
// any extension, a FIFO with or without a writer, a folder), which is never read, so that
// nothing holds the window up. The machine loaded before stays, paused where it was: its
// text, its thread, its buttons; the narration never says the tape was loaded. Afterwards
// the window answers its menus and buttons, and the machine runs to its halt.
TEST_F(Window, AnUnreadableFileIsReportedAndKeepsTheMachine) {
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE, gui::expectedCodePage() == 932)
        << "UI language " << GetUserDefaultUILanguage();
    dropAndWait(fixture("walking", WALKING_MACHINE));
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([this] { return shownDisplays() > 0 && pausedAtDisplay(1); }));
    const PausedMachine before(*this);
    ASSERT_NE(before.narration, TAPE_LOADED.utf16);

    for (const UnreadableFile& file : UNREADABLE_FILES) {
        SCOPED_TRACE(file.what);
        Held held;
        const std::wstring path = file.prepare(*this, held);
        ASSERT_FALSE(path.empty());
        std::atomic<bool> boxClosed{false};
        BoxTexts box;
        std::wstring narrationWithBox;
        HWND ansiFound = nullptr;
        HWND boxFound = nullptr;
        bool fontShowsText = false;
        bool boxOnScreen = false;
        std::chrono::steady_clock::time_point chosen;
        std::chrono::steady_clock::time_point shown;
        gui::BoxUser user([&] {
            if (file.route == Route::DIALOG) {
                HWND dialog = waitForWindow(findOpenDialog);
                if (dialog == nullptr || !typeIntoOpenDialog(dialog, path)) return false;
                // From the moment the dialog has handed the path over.
                if (!gui::waitUntil([&] { return !IsWindow(dialog); })) return false;
                chosen = std::chrono::steady_clock::now();
            }
            boxFound = waitForWindow(findWarningBox);
            shown = std::chrono::steady_clock::now();
            if (boxFound == nullptr) return false;
            ansiFound = FindWindowA("#32770", "tapewright");
            box = staticTexts(boxFound);
            fontShowsText = textShowsInItsFont(textControl(boxFound));
            boxOnScreen = onScreen(boxFound);
            narrationWithBox = statusTextW(layout::STATUS_PART_NARRATION);
            PostMessageW(boxFound, WM_COMMAND, IDOK, 0);
            boxClosed = true;
            return true;
        });
        // The folder's path is plain ASCII, the same in every code page.
        const std::string narrowPath = gui::narrowFromWide(path);
        if (file.route != Route::DIALOG) chosen = std::chrono::steady_clock::now();
        switch (file.route) {
            case Route::DIALOG: EXPECT_EQ(command(IDM_OPEN), 0); break;
            case Route::NARROW_DROP: postDrop({narrowPath}); break;
            case Route::WIDE_DROP: postDropW({path}); break;
        }
        EXPECT_TRUE(pumpUntil([&] { return boxClosed.load(); }));
        ASSERT_TRUE(user.succeeded()) << "no box titled tapewright";
        held.release();
        std::printf("[   NOTE   ] %s: the box came %lld ms after the choice\n", file.what,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(shown - chosen).count()));

        // The headline, the path and why, a line each.
        const std::wstring why = file.kind != nullptr ? gui::expectedText(*file.kind) : systemMessage(file.error);
        EXPECT_EQ(box.wide, gui::expectedText(gui::FILE_NOT_OPENED) + L"\n" + path + L"\n" + why);
        EXPECT_TRUE(fontShowsText) << "the box's font lacks some of its characters";
        EXPECT_TRUE(boxOnScreen);
        if (file.route == Route::NARROW_DROP) {
            EXPECT_EQ(ansiFound, boxFound);
            EXPECT_NE(box.ansi.find(narrowPath), std::string::npos) << box.ansi;
        }
        if (ansiIsCp932()) {
            EXPECT_EQ(ansiFound, boxFound);
            EXPECT_EQ(box.ansi.rfind(CANNOT_OPEN.cp932, 0), 0u) << box.ansi;
        }
        EXPECT_EQ(narrationWithBox, before.narration);
        before.expectKept();
        EXPECT_FALSE(statusShows(layout::STATUS_PART_NARRATION, TAPE_LOADED));
    }

    // The window answers: a speed from its menu, and start runs the kept machine on.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(theWindow(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0);
    setSpeed(IDM_SPEED_ULTRAHIGH);
    EXPECT_TRUE(menuGrayed(IDM_SPEED_ULTRAHIGH));
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    EXPECT_TRUE(pumpUntil([this] { return statusShows(layout::STATUS_PART_NARRATION, HALT) && buttonsAre(false, false, false); }));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, StepStartAndStopDriveTheRun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));

    uint64_t before = shownDisplays();
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([&] { return shownDisplays() > before && pausedAtDisplay(1); }));
    EXPECT_EQ(shownDisplays(), before + 1);
    // The run is the live thread's to read: its phase is taken from the paint.
    EXPECT_EQ(presented().phase, PHASE_HEAD_TO_END);
    EXPECT_TRUE(Peer::interpreterThreadAlive(run()));

    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));
    uint64_t running = shownDisplays();
    ASSERT_TRUE(pumpUntil([&] { return shownDisplays() > running + 2; }));

    // Only the low word of the parameter is the command; a notification code is ignored.
    ASSERT_EQ(SendMessageW(theWindow(), WM_COMMAND, MAKEWPARAM(ID_BUTTON_STOP, BN_CLICKED), 0), 0);
    ASSERT_TRUE(pumpUntil([this] { return pausedOnScreen(); }));
    uint64_t paused = shownDisplays();
    std::string narration = statusText(layout::STATUS_PART_NARRATION);
    std::wstring wideNarration = statusTextW(layout::STATUS_PART_NARRATION);
    pumpFor(400);
    EXPECT_EQ(shownDisplays(), paused);
    EXPECT_EQ(statusText(layout::STATUS_PART_NARRATION), narration);
    EXPECT_EQ(statusTextW(layout::STATUS_PART_NARRATION), wideNarration);

    // A step from the pause shows exactly one more step and pauses again.
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([&] { return shownDisplays() > paused && pausedOnScreen(); }));
    pumpFor(300);
    EXPECT_EQ(shownDisplays(), paused + 1);
}

// At UltraHigh a stop lands at any point of a step, also between the step's repaint
// request and its pause; the window must still come to show the pause.
TEST_F(Window, StopAtUltraHighAlwaysShowsThePause) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        uint64_t before = shownDisplays();
        ASSERT_EQ(command(ID_BUTTON_START), 0);
        // Running for real: the paused thread has noticed the start.
        ASSERT_TRUE(pumpUntil([&] { return runningOnScreen() && shownDisplays() > before + 5; }));
        ASSERT_EQ(command(ID_BUTTON_STOP), 0);
        ASSERT_TRUE(pumpUntil([this] { return pausedOnScreen(); }, 5000));
    }
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, RunsToTheHalt) {
    dropAndWait(fixture("walking", WALKING_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] {
        return statusShows(layout::STATUS_PART_NARRATION, HALT) && buttonsAre(false, false, false) &&
               !Peer::interpreterThreadAlive(run());
    })) << "painted phase " << presented().phase << " mode " << Peer::runMode(run())
        << " thread " << Peer::interpreterThreadAlive(run()) << " steps " << shownDisplays()
        << " line " << wideLine() << " halt shown "
        << statusShows(layout::STATUS_PART_NARRATION, HALT).message() << " buttons off "
        << buttonsAre(false, false, false) << " invalid " << GetUpdateRect(theWindow(), nullptr, FALSE);
    EXPECT_EQ(Peer::runMode(run()), RUN_STEP);
    EXPECT_EQ(Peer::threadState(run()), THREAD_BUILT);
    EXPECT_EQ(run().run().phase, PHASE_HALT);
    // The lines show the last step, with the halted token in brackets.
    EXPECT_NE(wideLine().find(']'), std::string::npos);
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, HaltInSingleStepWaitsForTheNextStep) {
    dropAndWait(fixture("one_write", ONE_WRITE_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    // The run is the live thread's to read: the phase is taken from each display's paint.
    for (uint64_t steps = 0; presented().phase != PHASE_HALT; ++steps) {
        ASSERT_LT(steps, 2000u) << "no halt";
        uint64_t before = shownDisplays();
        ASSERT_EQ(command(ID_BUTTON_STEP), 0);
        ASSERT_TRUE(pumpUntil([&] {
            return shownDisplays() > before && presented().display == steps + 1 &&
                   Peer::runMode(run()) == RUN_PAUSED;
        }));
    }
    ASSERT_TRUE(pumpUntil([this] { return statusShows(layout::STATUS_PART_NARRATION, HALT) && pausedOnScreen(); }));
    pumpFor(200);
    EXPECT_TRUE(Peer::interpreterThreadAlive(run()));
    EXPECT_TRUE(pausedOnScreen());

    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([this] {
        return buttonsAre(false, false, false) && !Peer::interpreterThreadAlive(run());
    }));
    EXPECT_TRUE(statusShows(layout::STATUS_PART_NARRATION, HALT));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, LoadDuringARunEndsTheOldRun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));

    std::string next = fixture("long", LONG_MACHINE);
    postDrop({next});
    ASSERT_TRUE(pumpUntil([&] { return chosenPath() == next && loadedOnScreen(); }));
    EXPECT_FALSE(Peer::interpreterThreadAlive(run()));
    EXPECT_EQ(Peer::threadState(run()), THREAD_NONE);
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    uint64_t after = shownDisplays();
    pumpFor(300);
    EXPECT_EQ(shownDisplays(), after);
    EXPECT_TRUE(loadedOnScreen());
}

// A load is presented and painted before it returns, also during a run at UltraHigh,
// whose displays the window presents only once a frame: once the drop has been handled,
// with no message pumped, the window shows the new text loaded and paused, and nothing
// of it is left to paint.
TEST_F(Window, ALoadIsPaintedBeforeItReturns) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));
    HGLOBAL drop = makeDrop({fixture("long", LONG_MACHINE)});
    SendMessageW(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    EXPECT_TRUE(loadedOnScreen());
    EXPECT_FALSE(GetUpdateRect(theWindow(), nullptr, FALSE));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, SpeedCommandsGrayTheirItemAndSetTheDelay) {
    struct Expected {
        int command;
        const char* text;
        const wchar_t* wide;
        int delay;
    };
    const Expected rows[] = {{IDM_SPEED_ULTRAHIGH, "speed:UltraHigh", L"speed:UltraHigh", 0},
                             {IDM_SPEED_HIGH, "speed:High", L"speed:High", 50},
                             {IDM_SPEED_LOW, "speed:Low", L"speed:Low", 200},
                             {IDM_SPEED_NORMAL, "speed:Normal", L"speed:Normal", 100}};
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.text);
        setSpeed(row.command);
        for (const Expected& other : rows)
            EXPECT_EQ(menuGrayed(other.command), other.command == row.command) << other.command;
        EXPECT_EQ(statusText(layout::STATUS_PART_SPEED), row.text);
        EXPECT_EQ(statusTextW(layout::STATUS_PART_SPEED), row.wide);
        EXPECT_EQ(Peer::stepDelayMs(run()), row.delay);
    }
}

TEST_F(Window, TheDelayChangesDuringARun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_LOW);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));
    // At 200 ms a step, one second holds at most six steps, however slow the machine.
    uint64_t slowStart = shownDisplays();
    pumpFor(1000);
    EXPECT_LE(shownDisplays() - slowStart, 6u);

    setSpeed(IDM_SPEED_ULTRAHIGH);
    uint64_t fastStart = shownDisplays();
    EXPECT_TRUE(pumpUntil([&] { return shownDisplays() - fastStart > 50; }, 5000));

    ASSERT_EQ(command(ID_BUTTON_STOP), 0);
    ASSERT_TRUE(pumpUntil([this] { return pausedOnScreen(); }));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, UnknownCommandsDoNothing) {
    dropAndWait(fixture("walking", WALKING_MACHINE));
    uint64_t steps = shownDisplays();
    for (int id : {0, 40004, 40009, 126, 2, 65535}) {
        EXPECT_EQ(command(id), 0) << id;
    }
    pumpFor(300);
    EXPECT_EQ(shownDisplays(), steps);
    EXPECT_TRUE(loadedOnScreen());
    EXPECT_EQ(Peer::threadState(run()), THREAD_NONE);
    EXPECT_EQ(statusText(layout::STATUS_PART_SPEED), "speed:Normal");
    EXPECT_EQ(statusTextW(layout::STATUS_PART_SPEED), L"speed:Normal");
    EXPECT_EQ(Peer::stepDelayMs(run()), 100);
    EXPECT_TRUE(menuGrayed(IDM_SPEED_NORMAL));
}

TEST_F(Window, VersionBoxShowsTheVersion) {
    BoxTexts seen;
    std::wstring title;
    HWND ansiFound = nullptr;
    gui::BoxUser user([&] {
        HWND box = waitForWindow([] {
            std::vector<HWND> boxes = gui::topWindows(L"#32770", L"ver");
            return boxes.empty() || GetDlgItem(boxes.front(), IDOK) == nullptr ? nullptr : boxes.front();
        });
        if (box == nullptr) return false;
        ansiFound = FindWindowA(nullptr, "ver");
        title = windowTextW(box);
        seen = staticTexts(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(command(IDM_VERSION), 0);
    ASSERT_TRUE(user.succeeded());
    EXPECT_NE(ansiFound, nullptr);
    EXPECT_EQ(title, L"ver");
    EXPECT_EQ(seen.ansi, "tapewright ver 0.6");
    EXPECT_EQ(seen.wide, L"tapewright ver 0.6");
}

// The dialog is titled 実行したいファイルを選択, offers the last path and the text filter
// first; cancelling loads nothing.
TEST_F(Window, CancelledOpenDialogChangesNothing) {
    struct Row {
        const char* what;
        std::wstring path;
        bool ascii;
    };
    const Row rows[] = {
        {"an ASCII path", gui::wideFromNarrow(fixture("walking", WALKING_MACHINE)), true},
        {"a Japanese name", fixtureW(L"テスト\\テープ.txt", WALKING_MACHINE), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dropAndWaitW(row.path);
        uint64_t steps = shownDisplays();
        std::wstring initialName;
        std::wstring filter;
        std::string ansiName;
        std::string ansiTitle;
        HWND ansiFound = nullptr;
        HWND found = nullptr;
        gui::BoxUser user([&] {
            found = waitForWindow(findOpenDialog);
            if (found == nullptr) return false;
            ansiFound = FindWindowA(nullptr, DIALOG_TITLE.cp932);
            ansiTitle = windowTextA(found);
            filter = windowTextW(GetDlgItem(found, cmb1));
            for (HWND edit : childrenOfClass(found, L"Edit")) {
                if (GetWindowTextLengthW(edit) > 0) {
                    initialName = windowTextW(edit);
                    ansiName = windowTextA(edit);
                }
            }
            PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(command(IDM_OPEN), 0);
        ASSERT_TRUE(user.succeeded()) << "no dialog titled " << DIALOG_TITLE.cp932;
        if (ansiIsCp932()) {
            EXPECT_EQ(ansiFound, found);
            EXPECT_EQ(ansiTitle, DIALOG_TITLE.cp932);
        }
        EXPECT_EQ(filter, L"text(*.txt)");
        // The dialog offers the last path (its folder becomes the dialog's current one).
        ASSERT_FALSE(initialName.empty());
        ASSERT_LE(initialName.size(), row.path.size());
        EXPECT_EQ(row.path.substr(row.path.size() - initialName.size()), initialName);
        if (row.ascii || ansiIsCp932()) {
            const std::string path = gui::narrowFromWide(row.path);
            EXPECT_EQ(path.substr(path.size() - ansiName.size()), ansiName);
        }
        EXPECT_EQ(chosenPathW(), row.path);
        pumpFor(200);
        EXPECT_EQ(shownDisplays(), steps);
        EXPECT_TRUE(loadedOnScreen());
    }
}

// One open dialog at a time: an open command posted while the dialog is up, or while a
// load shows its box, opens no dialog (a nested one overwrote the state of the one
// around it). The window keeps answering: a command posted after it runs, the dialog or
// the box still closes, nothing opens later, and the open command works again.
TEST_F(Window, AnOpenCommandWhileTheDialogOrALoadIsUpIsIgnored) {
    std::wstring gone = fixtureW(L"消えたテープ.txt", WALKING_MACHINE);
    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    struct Row {
        const char* what;
        bool dialog;  // the open dialog, or the box of a load that cannot read its file
        std::size_t dialogsWhileUp;
    };
    const Row rows[] = {{"the open dialog", true, 1}, {"a load's box", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dropAndWait(fixture("walking", WALKING_MACHINE));
        setSpeed(IDM_SPEED_NORMAL);
        bool answered = false;
        std::size_t dialogs = 0;
        std::atomic<bool> closed{false};
        gui::BoxUser user([&] {
            HWND up = waitForWindow(row.dialog ? findOpenDialog : findWarningBox);
            if (up == nullptr) return false;
            PostMessageW(theWindow(), WM_COMMAND, IDM_OPEN, 0);
            PostMessageW(theWindow(), WM_COMMAND, IDM_SPEED_LOW, 0);
            // Posted commands run in order: once the speed is Low the open command has
            // run, and a dialog it opened would be up.
            answered = gui::waitUntil([this] { return statusTextW(layout::STATUS_PART_SPEED) == L"speed:Low"; });
            dialogs = gui::topWindows(L"#32770", DIALOG_TITLE.utf16).size();
            PostMessageW(up, WM_COMMAND, IDCANCEL, 0);
            closed = gui::waitUntil([&] { return !IsWindow(up); });
            return closed.load();
        });
        if (row.dialog) {
            EXPECT_EQ(command(IDM_OPEN), 0);
        } else {
            postDropW({gone});
            EXPECT_TRUE(pumpUntil([&] { return closed.load(); }));
        }
        const bool closedByTheUser = user.succeeded();
        EXPECT_TRUE(answered) << "the command after the open command did not run";
        EXPECT_EQ(dialogs, row.dialogsWhileUp);
        ASSERT_TRUE(closedByTheUser);
        pumpFor(300);
        EXPECT_EQ(findOpenDialog(), nullptr);
        EXPECT_TRUE(loadedOnScreen());

        gui::BoxUser again([] {
            HWND dialog = waitForWindow(findOpenDialog);
            if (dialog == nullptr) return false;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(command(IDM_OPEN), 0);
        EXPECT_TRUE(again.succeeded()) << "the open command no longer opens the dialog";
    }
    setSpeed(IDM_SPEED_NORMAL);
}

// The file typed into the dialog is loaded: an ASCII path typed as ANSI text, and a path
// with Japanese folder and file names typed as UTF-16.
TEST_F(Window, OpenDialogLoadsTheChosenFile) {
    struct Row {
        const char* what;
        std::wstring path;
        bool typedAsAnsi;
    };
    const Row rows[] = {{"an ASCII path", gui::wideFromNarrow(fixture("long", LONG_MACHINE)), true},
                        {"a Japanese name", fixtureW(L"テスト\\長いテープ.txt", LONG_MACHINE), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Start from another file so the load is visible.
        dropAndWait(fixture("walking", WALKING_MACHINE));
        gui::BoxUser user([&] {
            HWND dialog = waitForWindow(findOpenDialog);
            if (dialog == nullptr) return false;
            if (!row.typedAsAnsi) return typeIntoOpenDialog(dialog, row.path);
            std::vector<HWND> edits = childrenOfClass(dialog, L"Edit");
            if (edits.empty()) return false;
            std::string path = gui::narrowFromWide(row.path);
            SendMessageA(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_EQ(command(IDM_OPEN), 0);
        ASSERT_TRUE(user.succeeded());
        EXPECT_TRUE(pumpUntil([this] { return loadedOnScreen(); }));
        EXPECT_EQ(chosenPathW(), row.path);
        if (row.typedAsAnsi) {
            EXPECT_EQ(chosenPath(), gui::narrowFromWide(row.path));
        }
        EXPECT_EQ(narrowLine(), firstBytes(LONG_MACHINE));
    }
}

// Typed paths of 600 characters and more than the dialog's buffer, or a name that the
// current folder makes too long, would overrun the dialog's own buffer of MAX_PATH
// characters (Wine's does, and takes the program with it): confirmed, they are refused
// with a box of the program's, パスが長すぎます (The path is too long, under a UI
// language other than Japanese), and the dialog stays. A shorter path
// that does not exist gets the dialog's own complaint. Either way the program keeps
// running and nothing changes, neither the window's path nor the machine.
TEST_F(Window, ALongTypedPathInTheDialogChangesNothing) {
    std::wstring path = fixtureW(L"テープ.txt", ENDLESS_MACHINE);
    dropAndWaitW(path);
    ASSERT_EQ(command(ID_BUTTON_STEP), 0);
    ASSERT_TRUE(pumpUntil([this] { return shownDisplays() > 0 && pausedAtDisplay(1); }));
    const PausedMachine before(*this);

    // Folders of Latin and Japanese names under the temporary folder, none of which
    // exists, to length characters in all.
    auto missingPath = [](std::size_t length) {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        std::wstring typed = folder;
        for (int i = 0; typed.size() < length; ++i) typed += (i % 2 ? L"長いパスの途中\\" : L"long-path-part\\");
        typed.resize(length - 4);
        return typed + L".txt";
    };
    struct Row {
        const char* what;
        std::wstring typed;
        bool refused;
    };
    const Row rows[] = {
        {"600 characters", missingPath(600), true},
        {"more than the buffer", missingPath(PATH_BUFFER_CHARS + 1000), true},
        {"a name the folder makes too long", std::wstring(MAX_PATH - 10, L'n') + L".txt", true},
        {"200 characters", missingPath(200), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::wstring title;
        std::wstring complaint;
        bool dialogStayed = false;
        gui::BoxUser user([&] {
            HWND dialog = waitForWindow(findOpenDialog);
            if (dialog == nullptr || !typeIntoOpenDialog(dialog, row.typed)) return false;
            HWND box = waitForWindow([&] { return findBoxBesides(dialog); });
            if (box == nullptr) return false;
            title = windowTextW(box);
            complaint = staticTexts(box).wide;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            if (!gui::waitUntil([&] { return !IsWindow(box); })) return false;
            dialogStayed = IsWindowVisible(dialog) != FALSE;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(command(IDM_OPEN), 0);
        ASSERT_TRUE(user.succeeded());
        EXPECT_TRUE(dialogStayed);
        if (row.refused) {
            EXPECT_EQ(title, L"tapewright");
            EXPECT_EQ(complaint, gui::expectedText(gui::PATH_TOO_LONG));
        } else {
            EXPECT_NE(complaint, gui::expectedText(gui::PATH_TOO_LONG));
        }
        // Still running and answering.
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(theWindow(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0);
        EXPECT_EQ(chosenPathW(), path);
        before.expectKept();
    }
}

// Where the dialog's buffer of MAX_PATH characters ends, for each way a typed path is
// joined: to the current folder, to the current drive, or taken as it is.
TEST(TypedPathGuard, KnowsWhereTheDialogsBufferEnds) {
    struct Row {
        std::wstring typed;
        std::size_t folderChars;
        bool fits;
    };
    const std::size_t FULL = MAX_PATH - 1;  // the longest path with its NUL
    const Row rows[] = {
        {std::wstring(FULL - 21, L'n'), 20, true},
        {std::wstring(FULL - 20, L'n'), 20, false},
        {L"テープ.txt", 0, true},
        {L"\\" + std::wstring(FULL - 3, L'n'), 200, true},
        {L"\\" + std::wstring(FULL - 2, L'n'), 200, false},
        {L"C:" + std::wstring(FULL - 2, L'n'), 200, true},
        {L"C:" + std::wstring(FULL - 1, L'n'), 200, false},
        {L"C:\\" + std::wstring(600, L'n'), 0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(typedPathFitsDialog(row.typed.c_str(), row.folderChars), row.fits)
            << row.typed.size() << " characters in a folder of " << row.folderChars;
    }
}

namespace {

// What the screen shows of a control, read back from the display: how many of the
// pixels inside its border are the main window's white, and how many are as dark as
// the text of an enabled button.
struct ScreenPixels {
    int total = 0;
    int white = 0;
    int dark = 0;
    bool drawn() const { return total > 0 && white < total; }
};

ScreenPixels screenPixels(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // Inside the 3D border, which is dark on every button.
    InflateRect(&r, -4, -4);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    ScreenPixels pixels;
    if (width <= 0 || height <= 0) return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    const auto* pixel = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) {
        uint32_t rgb = pixel[i] & 0xFFFFFF;
        int r8 = (rgb >> 16) & 0xFF, g8 = (rgb >> 8) & 0xFF, b8 = rgb & 0xFF;
        ++pixels.total;
        if (rgb == 0xFFFFFF) ++pixels.white;
        if (r8 + g8 + b8 < 3 * 64) ++pixels.dark;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

// At UltraHigh steps come faster than frames; the window paints at most once a frame and
// its paint leaves the buttons and the status bar alone, so on screen they stay drawn
// all through the run, enabled as the run mode says, and the halt is drawn at the end.
TEST_F(Window, ButtonsAndStatusBarStayDrawnDuringAnUltraHighRun) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));
    std::vector<std::wstring> narrations;
    for (int sample = 0; sample < 10; ++sample) {
        SCOPED_TRACE("sample " + std::to_string(sample));
        pumpFor(100);
        ScreenPixels start = screenPixels(control(ID_BUTTON_START));
        ScreenPixels stop = screenPixels(control(ID_BUTTON_STOP));
        ScreenPixels step = screenPixels(control(ID_BUTTON_STEP));
        ScreenPixels status = screenPixels(control(ID_STATUS));
        EXPECT_TRUE(start.drawn() && stop.drawn() && step.drawn() && status.drawn())
            << "white of all: start " << start.white << "/" << start.total << ", stop " << stop.white
            << "/" << stop.total << ", step " << step.white << "/" << step.total << ", status bar "
            << status.white << "/" << status.total;
        // Only stop is enabled: its text is black, the others' gray.
        EXPECT_GT(stop.dark, 0);
        EXPECT_EQ(start.dark, 0);
        EXPECT_EQ(step.dark, 0);
        std::wstring narration = statusTextW(layout::STATUS_PART_NARRATION);
        if (narrations.empty() || narrations.back() != narration) narrations.push_back(narration);
    }
    EXPECT_GE(narrations.size(), 3u) << "the narration kept being painted";
    EXPECT_TRUE(runningOnScreen());

    // A halting machine at the same speed: the halt is narrated and drawn, with every
    // button disabled and drawn so.
    dropAndWait(fixture("walking", WALKING_MACHINE));
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] {
        return statusShows(layout::STATUS_PART_NARRATION, HALT) && buttonsAre(false, false, false) &&
               !Peer::interpreterThreadAlive(run());
    }));
    pumpFor(200);
    for (int id : {ID_BUTTON_START, ID_BUTTON_STOP, ID_BUTTON_STEP}) {
        ScreenPixels button = screenPixels(control(id));
        EXPECT_TRUE(button.drawn()) << id;
        EXPECT_EQ(button.dark, 0) << id << " is drawn disabled";
    }
    EXPECT_TRUE(screenPixels(control(ID_STATUS)).drawn());
    EXPECT_EQ(run().run().phase, PHASE_HALT);
    setSpeed(IDM_SPEED_NORMAL);
}

// Ending the message loop: by the exit command, and by closing the window.
TEST_F(Window, ExitDuringARunEndsTheLoop) {
    dropAndWait(fixture("endless", ENDLESS_MACHINE));
    setSpeed(IDM_SPEED_ULTRAHIGH);
    ASSERT_EQ(command(ID_BUTTON_START), 0);
    ASSERT_TRUE(pumpUntil([this] { return runningOnScreen(); }));

    PostMessageA(theWindow(), WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(runLoopWithWatchdog(), 0);
    // The exit command leaves the window in place; the thread still runs until quit.
    EXPECT_TRUE(IsWindow(theWindow()));
    run().quit();
    EXPECT_FALSE(Peer::interpreterThreadAlive(run()));
    setSpeed(IDM_SPEED_NORMAL);
}

TEST_F(Window, ClosingTheWindowEndsTheLoop) {
    HWND w = theWindow();
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(runLoopWithWatchdog(), 0);
    EXPECT_FALSE(IsWindow(w));
}
