// Shared helpers of the window tests: their fixture, which gives every test a fresh main
// window and reads its controls in both encodings, pumping messages with a deadline, the
// Japanese texts the window shows, program files under any name, dropping them on it,
// and playing the user of its modal boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "headless/scratch_dir.h"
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

// Handles the window's messages until condition holds or the deadline passes. One
// message at a time: while a run goes on, a repaint is always pending.
bool pumpUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS);

// Handles messages for a while, for checks that something does not happen.
void pumpFor(int ms);

std::string windowTextA(HWND window);
std::wstring windowTextW(HWND window);

// A UTF-16 text in the system's code page, and back.
std::string narrowFromWide(const std::wstring& text);
std::wstring wideFromNarrow(const std::string& text);

// Writes a program file into the temporary folder and returns its path.
std::string fixture(const char* name, const char* text);

// A drop of files as the shell delivers it: a DROPFILES block in movable global memory,
// with narrow paths (fWide FALSE) or UTF-16 ones (fWide TRUE).
HGLOBAL makeDrop(const std::vector<std::string>& paths);
HGLOBAL makeDropW(const std::vector<std::wstring>& paths);

// The visible top-level windows of this process of that class (any title when title is
// null), and their children of a class.
std::vector<HWND> topWindows(const wchar_t* className, const wchar_t* title = nullptr);
std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* className);

// Ends the writer of a FIFO that WindowTest::fifoW made, and removes the FIFO, which
// the scratch folder's removal through Wine could not do without waiting for a writer
// for ever.
void removeFifoW(const std::wstring& path);

// Waits on the calling thread, polling, until condition holds (true) or the deadline
// passes (false); for the threads that play the user, which have no messages to pump.
bool waitUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS);

// The same until find gives a window, which it returns; null after the deadline.
HWND waitForWindow(const std::function<HWND()>& find, int deadlineMs = DEADLINE_MS);

// The fixture of the tests of one main window: every test gets a new main window, with
// a run of its own, and a scratch folder for its files, so that it starts from the same
// state whatever ran before it. Both end with the test: the window first, which ends
// its run (a live interpreter thread first), then the folder, once the process's
// current folder is again the one the test began in.
class WindowTest : public ::testing::Test {
public:
    HWND theWindow() const { return window_; }
    // What the tests see of the window: its run, and the texts it presented last (the
    // lines it paints, the status texts and buttons it shows).
    MainWindowTestPeer peer() const { return MainWindowTestPeer(window_); }
    RunControl& run() const { return peer().run(); }
    const ShownTexts& presented() const { return peer().presented(); }

    // The displays shown by the window's run so far, across loads; safe while its
    // interpreter thread runs.
    uint64_t shownDisplays() const;

    // Status part in the system's code page (SB_GETTEXTA) and as UTF-16 (SB_GETTEXTW).
    std::string statusText(int part) const;
    std::wstring statusTextW(int part) const;

    // The part shows text: its UTF-16 always, and its CP932 bytes under code page 932.
    ::testing::AssertionResult statusShows(int part, const JapaneseText& text) const;

    bool buttonsAre(bool start, bool stop, bool step) const;

    // The lines the window paints, of the display it presented last (CP932 bytes).
    std::string narrowLine() const { return presented().narrowPage; }
    std::string wideLine() const { return presented().widePage; }

    // The window's path, of the file last chosen or dropped, in the system's code page
    // and as it is.
    std::string chosenPath() const { return narrowFromWide(chosenPathW()); }
    std::wstring chosenPathW() const { return peer().path().data(); }

    // Posts a drop of paths to the main window.
    void postDrop(const std::vector<std::string>& paths) const;
    void postDropW(const std::vector<std::wstring>& paths) const;

    // Writes a program file at relative (any script, folders made as needed, also under
    // a name such as com1.txt that Windows takes for a device) in the test's scratch
    // folder, and returns its full path.
    std::wstring fixtureW(const std::wstring& relative, const char* text) const;

    // A FIFO made on the Linux side (Wine runs Unix programs too) at name in the scratch
    // folder, with its full path; an empty path when it could not be made. With an idle
    // writer, a process that holds it open and never writes holds it by the time it is
    // returned. removeFifoW ends it.
    std::wstring fifoW(const std::wstring& name, bool idleWriter) const;

protected:
    void SetUp() override;
    void TearDown() override;

private:
    const headless::ScratchDir scratch_{"tapewright-gui"};
    HWND window_ = nullptr;
    // The process's current folder when the test began: the open dialog makes the
    // folder it showed the current one, and Windows removes no folder that is current.
    std::wstring startFolder_;
};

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
