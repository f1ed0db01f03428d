// Shared helpers of the window tests: a fresh main window for every test, pumping its
// messages with a deadline, reading its controls in both encodings, the Japanese texts
// it shows, program files under any name, dropping them on it, and playing the user of
// its modal boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/run_control.h"
#include "interpreter/shown_texts.h"
#include "window_peer.h"

namespace gui {

constexpr int DEADLINE_MS = 15000;

// A Japanese text of the window: the CP932 bytes the core holds (which the ANSI calls
// give back under code page 932) and the UTF-16 the wide calls give in any locale.
struct JapaneseText {
    const char* cp932;
    const wchar_t* utf16;
};

extern const JapaneseText NO_INPUT;         // 入力はありません
extern const JapaneseText TAPE_LOADED;      // チューリングテープを読み込みました
extern const JapaneseText HALT;             // これ以上定義されていません、終わりのようです
extern const JapaneseText STATUS_AT_START;  // マシンの持っている 状態： 値： (a space each)
extern const JapaneseText MENU_OPEN;        // 開く(&F)
extern const JapaneseText MENU_EXIT;        // 終了(&E)
extern const JapaneseText DIALOG_TITLE;     // 実行したいファイルを選択
extern const JapaneseText CANNOT_OPEN;      // ファイルを開けませんでした

// One of the program's own messages as it reads under a Japanese UI language and under
// any other.
struct MessageText {
    const wchar_t* japanese;
    const wchar_t* english;
};

extern const MessageText FILE_NOT_OPENED;   // the headline of a failed load
extern const MessageText PATH_TOO_LONG;     // the headline for a path no buffer holds
extern const MessageText IS_FOLDER;         // why a file of another kind was refused
extern const MessageText IS_DEVICE;
extern const MessageText IS_PIPE;
extern const MessageText PATH_LIMIT;        // the longest path a drop may name

// The text in the language the run was set up for: Japanese under code page 932 (Wine
// under ja_JP), English otherwise.
std::wstring expectedText(const MessageText& text);

// The ANSI code page the run was set up for: TAPEWRIGHT_CODE_PAGE, 932 when unset.
unsigned expectedCodePage();

// True when the ANSI calls answer in CP932, so that their bytes can be compared with
// the core's. Under any other code page they answer in that code page, and the checks of
// their Japanese bytes are skipped (the first call says so); the wide checks run always.
bool ansiIsCp932();

// Ends the window of the test before and creates a new main window, which makes a run
// of its own, so that every test starts from the same state whatever ran before it.
HWND freshWindow();

// Destroys the main window of the test, which ends its run (a live interpreter thread
// first), and handles what it left queued.
void endWindow();

// The main window of the current test, what the tests see of it, its run and the texts
// it presented last (the lines it paints, the status texts and buttons it shows).
HWND theWindow();
MainWindowTestPeer peer();
RunControl& run();
const ShownTexts& presented();

// The displays shown by the window's run so far, across loads; safe while its
// interpreter thread runs.
uint64_t shownDisplays();

// Handles the window's messages until condition holds or the deadline passes. One
// message at a time: while a run goes on, a repaint is always pending.
bool pumpUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS);

// Handles messages for a while, for checks that something does not happen.
void pumpFor(int ms);

// Status part in the system's code page (SB_GETTEXTA) and as UTF-16 (SB_GETTEXTW).
std::string statusText(int part);
std::wstring statusTextW(int part);

// The part shows text: its UTF-16 always, and its CP932 bytes under code page 932.
::testing::AssertionResult statusShows(int part, const JapaneseText& text);

bool buttonsAre(bool start, bool stop, bool step);

std::string windowTextA(HWND window);
std::wstring windowTextW(HWND window);

// The lines the window paints, of the display it presented last (CP932 bytes).
std::string narrowLine();
std::string wideLine();

// A UTF-16 text in the system's code page, and back.
std::string narrowFromWide(const std::wstring& text);
std::wstring wideFromNarrow(const std::string& text);

// The window's path, of the file last chosen or dropped, in the system's code page and
// as it is.
std::string chosenPath();
std::wstring chosenPathW();

// Writes a program file into the temporary folder and returns its path.
std::string fixture(const char* name, const char* text);

// Writes a program file at relative (any script, folders made as needed, also under a
// name such as com1.txt that Windows takes for a device) in a scratch folder of the test
// program, removed at its end, and returns its full path.
std::wstring fixtureW(const std::wstring& relative, const char* text);

// A FIFO made on the Linux side (Wine runs Unix programs too) at name in the scratch
// folder, with its full path; an empty path when it could not be made. With an idle
// writer, a process that holds it open and never writes holds it by the time it is
// returned. removeFifoW ends the writer and removes the FIFO, which the scratch
// folder's removal through Wine could not do without waiting for a writer for ever.
std::wstring fifoW(const std::wstring& name, bool idleWriter);
void removeFifoW(const std::wstring& path);

// A drop of files as the shell delivers it: a DROPFILES block in movable global memory,
// with narrow paths (fWide FALSE) or UTF-16 ones (fWide TRUE).
HGLOBAL makeDrop(const std::vector<std::string>& paths);
HGLOBAL makeDropW(const std::vector<std::wstring>& paths);

// Posts a drop of paths to the main window.
void postDrop(const std::vector<std::string>& paths);
void postDropW(const std::vector<std::wstring>& paths);

// The visible top-level windows of this process of that class (any title when title is
// null), and their children of a class.
std::vector<HWND> topWindows(const wchar_t* className, const wchar_t* title = nullptr);
std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* className);

// Waits on the calling thread, polling, until condition holds (true) or the deadline
// passes (false); for the threads that play the user, which have no messages to pump.
bool waitUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS);

// The same until find gives a window, which it returns; null after the deadline.
HWND waitForWindow(const std::function<HWND()>& find, int deadlineMs = DEADLINE_MS);

// Plays the user of the modal boxes that the test's thread is about to open: runs
// script on a thread of its own, while the box's own message loop runs on the test's
// thread. When the script gives up or the deadline passes, every box of the process is
// cancelled, so that a failure ends in a failed check instead of a box that waits.
class BoxUser {
public:
    explicit BoxUser(std::function<bool()> script);
    ~BoxUser();
    BoxUser(const BoxUser&) = delete;
    BoxUser& operator=(const BoxUser&) = delete;

    // Waits for the script; true when it did all it meant to.
    bool succeeded();

private:
    // Before the thread, which writes result_ as soon as it starts.
    bool result_ = false;
    bool joined_ = false;
    std::thread thread_;
};

}  // namespace gui
