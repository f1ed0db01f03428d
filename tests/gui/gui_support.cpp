// Shared helpers of the window tests: their fixture, which gives every test a fresh main
// window and reads its controls in both encodings, pumping messages with a deadline, the
// Japanese texts the window shows, program files under any name, dropping them on it,
// and playing the user of its modal boxes.
#include "gui_support.h"

#include <commctrl.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "headless/scratch_dir.h"
#include "shell/main_window.h"
#include "shell/resource_ids.h"
#include "tests/core/support/run_control_peer.h"

namespace gui {

// The UTF-16 is written out as the user reads it, not converted from the bytes, so that
// a wrong conversion in the shell cannot agree with its own expectation.
const JapaneseText NO_INPUT = {"\x93\xfc\x97\xcd\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
                               L"入力はありません"};
const JapaneseText TAPE_LOADED = {
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd",
    L"チューリングテープを読み込みました"};
const JapaneseText HALT = {
    "\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7",
    L"これ以上定義されていません、終わりのようです"};
// The blanks count: statusShows compares the whole text, so the blank after each colon, the last
// one included, has to match. At the start both the state and the value are empty, which leaves
// just the two labels and their blanks.
const JapaneseText STATUS_AT_START = {
    "\x83\x7d\x83\x56\x83\x93\x82\xcc\x8e\x9d\x82\xc1\x82\xc4\x82\xa2\x82\xe9\x20\x8f\xf3\x91"
    "\xd4\x81\x46 \x92\x6c\x81\x46 ",
    L"マシンの持っている 状態： 値： "};
// A hex escape takes in every hex digit that follows it. The "(" ends \xad here; a letter from A
// to F or a digit in its place would become part of the escape, and the literal would have to be
// split.
const JapaneseText MENU_OPEN = {"\x8a\x4a\x82\xad(&F)", L"開く(&F)"};
const JapaneseText MENU_EXIT = {"\x8f\x49\x97\xb9(&E)", L"終了(&E)"};
const JapaneseText DIALOG_TITLE = {
    "\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x91\x49"
    "\x91\xf0",
    L"実行したいファイルを選択"};
const JapaneseText CANNOT_OPEN = {
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
    "\x82\xb5\x82\xbd",
    L"ファイルを開けませんでした"};

const MessageText FILE_NOT_OPENED = {L"ファイルを開けませんでした", L"The file could not be opened"};
const MessageText PATH_TOO_LONG = {L"パスが長すぎます", L"The path is too long"};
const MessageText IS_FOLDER = {L"フォルダーです。通常のファイルではありません。",
                               L"It is a folder, not a regular file."};
const MessageText IS_DEVICE = {L"デバイスです。通常のファイルではありません。",
                               L"It is a device, not a regular file."};
const MessageText IS_PIPE = {L"パイプです。通常のファイルではありません。",
                             L"It is a pipe, not a regular file."};
const MessageText PATH_LIMIT = {L"パスは32767文字までです。", L"A path can have at most 32767 characters."};

// Japanese is expected for code page 932 alone; every other page, 1252 for example, gives the
// English text.
std::wstring expectedText(const MessageText& text) {
    return expectedCodePage() == 932 ? text.japanese : text.english;
}

// The page the program is expected to use comes from the environment, not from GetACP. Unset or
// empty means 932; a text that does not start with a number becomes 0 through atoi, and so leads
// to the English messages.
unsigned expectedCodePage() {
    const char* value = std::getenv("TAPEWRIGHT_CODE_PAGE");
    return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::atoi(value)) : 932u;
}

bool ansiIsCp932() {
    // The static's initialiser runs once per process, so the note is printed at most once however
    // many checks ask.
    static const bool cp932 = [] {
        bool is932 = GetACP() == 932;
        if (!is932) {
            std::printf("[   NOTE   ] ANSI code page %u: the ANSI calls answer in it, so the checks "
                        "of their CP932 bytes are skipped; the UTF-16 checks run\n",
                        GetACP());
        }
        return is932;
    }();
    return cp932;
}

void WindowTest::SetUp() {
    // With no buffer the call returns the size including the NUL; with one it returns the length
    // without it. For C:\t the string is first made 5 long, then filled and trimmed to 4.
    startFolder_.resize(GetCurrentDirectoryW(0, nullptr));
    startFolder_.resize(GetCurrentDirectoryW(static_cast<DWORD>(startFolder_.size()), &startFolder_[0]));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The class is the process's: the first test registers it.
    WNDCLASSW registered;
    if (!GetClassInfoW(instance, L"tapewright", &registered)) {
        ASSERT_TRUE(MainWindow::registerClass(instance));
    }
    MainWindow* made = MainWindow::create(instance);
    window_ = made != nullptr ? made->handle() : nullptr;
    ASSERT_NE(window_, nullptr);
}

// googletest calls this even when an ASSERT ended SetUp early, so window_ may be null here.
// IsWindow covers a test that has already closed the window itself.
void WindowTest::TearDown() {
    // The window's run ends with it, on its WM_DESTROY, before it is gone.
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    // The destruction's quit message, and whatever else the test left queued.
    MSG message;
    // All tests share this thread's queue. A WM_QUIT or a posted drop left in it would reach the
    // next test's window or loop, so the queue is emptied; WM_QUIT is dropped, the rest is
    // dispatched.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
    // The current folder belongs to the process, so a change made during one test would otherwise
    // carry over into the next.
    if (!startFolder_.empty()) SetCurrentDirectoryW(startFolder_.c_str());
}

uint64_t WindowTest::shownDisplays() const { return Peer::shownDisplays(run()); }

// Converts in two passes, one to measure and one to fill. The explicit length keeps the NUL out of
// the count, and empty text returns early because the API treats a length of 0 as an error.
// Characters that the ANSI page lacks are replaced, so the round trip through wideFromNarrow can
// lose text.
std::string narrowFromWide(const std::wstring& text) {
    if (text.empty()) return std::string();
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                     0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], length,
                        nullptr, nullptr);
    return out;
}

std::wstring wideFromNarrow(const std::string& text) {
    if (text.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

// As the program's own loop: the window is a Unicode window.
bool pumpUntil(const std::function<bool()>& condition, int deadlineMs) {
    // Each pass handles at most one message and then asks the condition, so a state that lasts for
    // a single message is still seen. The condition is asked before the clock, so even a deadline
    // of 0 gives it one chance. A dispatch that opens a modal box does not return until the box
    // closes, and the deadline is not looked at meanwhile; a BoxUser has to close it.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        MSG message;
        bool handled = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (handled) DispatchMessageW(&message);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Waits only when the queue was empty, and for 5 ms at most, so a condition that changes
        // without a message, such as one set by another thread, is noticed too.
        if (!handled) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// The condition is never true, so messages are pumped for the whole time and the result says
// nothing.
void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

std::string WindowTest::statusText(int part) const {
    HWND bar = GetDlgItem(window_, ID_STATUS);
    char text[512] = "";
    // SB_GETTEXTA takes no buffer size, so the length is asked first. It is in the low word; the
    // high word holds the drawing style. Up to 511 characters fit with their NUL, and a longer
    // text gives a placeholder that fails the comparison.
    LRESULT length = SendMessageA(bar, SB_GETTEXTLENGTHA, part, 0);
    if (LOWORD(length) >= sizeof text) return "(too long)";
    SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring WindowTest::statusTextW(int part) const {
    HWND bar = GetDlgItem(window_, ID_STATUS);
    LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0);
    // One extra place for the NUL that the control writes; the resize below cuts the string at the
    // first NUL again.
    std::wstring text(LOWORD(length) + 1u, L'\0');
    SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

::testing::AssertionResult WindowTest::statusShows(int part, const JapaneseText& text) const {
    std::wstring wide = statusTextW(part);
    if (wide != text.utf16) {
        return ::testing::AssertionFailure()
               << "status part " << part << " reads " << ::testing::PrintToString(wide)
               << " (SB_GETTEXTW), not " << ::testing::PrintToString(std::wstring(text.utf16));
    }
    // The UTF-16 is compared on every system. The bytes are compared only where the ANSI page is
    // 932, since elsewhere the control would answer in other bytes for the same correct text.
    if (ansiIsCp932()) {
        std::string bytes = statusText(part);
        if (bytes != text.cp932) {
            return ::testing::AssertionFailure()
                   << "status part " << part << " gives " << ::testing::PrintToString(bytes)
                   << " through SB_GETTEXTA, not " << ::testing::PrintToString(std::string(text.cp932));
        }
    }
    return ::testing::AssertionSuccess();
}

// All three states must match at once. The BOOL results are compared with FALSE first, because any
// nonzero value means enabled.
bool WindowTest::buttonsAre(bool start, bool stop, bool step) const {
    HWND w = window_;
    return (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_START)) != FALSE) == start &&
           (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_STOP)) != FALSE) == stop &&
           (IsWindowEnabled(GetDlgItem(w, ID_BUTTON_STEP)) != FALSE) == step;
}

std::string windowTextA(HWND w) {
    // The reported length can be larger than the real one, so the string is cut to the count that
    // GetWindowTextA says it copied.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(w)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(w, &text[0], static_cast<int>(text.size()))));
    return text;
}

std::wstring windowTextW(HWND w) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The path depends on the name alone, so two fixtures of the same name overwrite each other.
// GetTempPathA ends its result with a backslash, hence no separator here. Binary mode keeps each
// line ending as the caller wrote it. A failed open fails the test, but the path is still
// returned.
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

std::wstring WindowTest::fixtureW(const std::wstring& relative, const char* text) const {
    std::filesystem::path file = (scratch_.path() / relative).lexically_normal();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    EXPECT_FALSE(error) << error.message();
    // Through \\?\, which names the file itself even where the name is one that Windows
    // takes for a device (com1.txt, nul.txt).
    const std::wstring literal = L"\\\\?\\" + file.wstring();
    HANDLE out = CreateFileW(literal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (out != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(GetFileType(out), static_cast<DWORD>(FILE_TYPE_DISK)) << "not a file on disk";
        DWORD written = 0;
        WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        CloseHandle(out);
    }
    // Returned without the prefix, so the program gets the name in the form a user would give it.
    return file.wstring();
}

namespace {

// The Unix path of a Windows one, through Wine's own export.
std::string unixPath(const std::wstring& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Only Wine's kernel32 has this export. On Windows itself the result is empty, and fifoW then
    // fails its check and returns no path.
    if (convert == nullptr) return std::string();
    char* converted = convert(path.c_str());
    if (converted == nullptr) return std::string();
    std::string result = converted;
    // Wine allocates the converted name on the process heap and leaves it to the caller to free.
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// Starts /bin/sh -c script with arg as its $0; the command line is parsed as Windows
// parses one, so the script's own quotes are escaped. Wine gives no handle to a Unix
// process, so the script must end by itself.
bool startShell(const std::string& script, const std::string& arg) {
    std::wstring line = L"/bin/sh -c \"";
    // The script echo "$0" ends up as /bin/sh -c "echo \"$0\"" "arg". Characters are widened one
    // by one, so the script must be ASCII; only arg goes through the code page conversion.
    for (char c : script) line += c == '"' ? std::wstring(L"\\\"") : std::wstring(1, static_cast<wchar_t>(c));
    line += L"\" \"" + wideFromNarrow(arg) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
    // constant. Success means that the shell was started, not that the script worked.
    if (!CreateProcessW(L"Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start /bin/sh: error " << GetLastError();
        return false;
    }
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    return true;
}

}  // namespace

std::wstring WindowTest::fifoW(const std::wstring& name, bool idleWriter) const {
    const std::wstring path = (scratch_.path() / name).wstring();
    const std::string fifo = unixPath(path);
    EXPECT_FALSE(fifo.empty()) << "no Unix path for the scratch folder";
    if (fifo.empty()) return std::wstring();
    // The shell makes the FIFO, has it held by a writer that opens it for reading and
    // writing (which never waits) and never writes, tells that it is ready and waits for
    // that marker to go (five minutes at most). Then it removes the FIFO itself, since a
    // removal through Wine would open it and wait for a writer, and tells so.
    const std::string script = std::string("mkfifo \"$0\" && ") + (idleWriter ? "exec 3<>\"$0\" && " : "") +
                               ": > \"$0.ready\" && i=0 && "
                               "while [ -e \"$0.ready\" ] && [ $i -lt 3000 ]; do sleep 0.1; i=$((i+1)); done; "
                               "exec 3>&-; rm -f \"$0\" \"$0.ready\"; : > \"$0.gone\"";
    if (!startShell(script, fifo)) return std::wstring();
    const std::wstring ready = path + L".ready";
    // Looks at the marker and not at the FIFO, and uses waitUntil, which handles no window
    // messages while the shell works.
    bool made = waitUntil([&] { return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; });
    EXPECT_TRUE(made) << "the FIFO " << fifo << " was not made";
    return made ? path : std::wstring();
}

// Takes the path that fifoW returned. Deleting .ready ends the shell's loop at its next round,
// about 0.1 s later; the .gone file then shows that the FIFO is removed, and is deleted last.
void removeFifoW(const std::wstring& path) {
    const std::wstring gone = path + L".gone";
    DeleteFileW((path + L".ready").c_str());
    EXPECT_TRUE(waitUntil([&] { return GetFileAttributesW(gone.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << "the FIFO was not removed";
    DeleteFileW(gone.c_str());
}

namespace {

// The block: the header, then each path with its NUL, then one more NUL.
template <typename Char>
HGLOBAL dropOf(const std::vector<std::basic_string<Char>>& paths, BOOL wide) {
    // Starts at 1 for the closing NUL. The paths "a" and "bc" need 1 + 2 + 3 = 6 characters, laid
    // out as a, NUL, b, c, NUL, NUL.
    size_t chars = 1;
    for (const auto& path : paths) chars += path.size() + 1;
    // GHND gives movable memory filled with zeros, so the drop point and the other header fields
    // not set below are zero.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(Char));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = wide;
    // pFiles is an offset in bytes, so the start of the list is computed through char* before the
    // cast to the character type.
    Char* out = reinterpret_cast<Char*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const auto& path : paths) {
        std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(Char));
        out += path.size() + 1;
    }
    *out = Char(0);
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

HGLOBAL makeDrop(const std::vector<std::string>& paths) { return dropOf(paths, FALSE); }

HGLOBAL makeDropW(const std::vector<std::wstring>& paths) { return dropOf(paths, TRUE); }

// The message is only queued; the window sees the drop when the test pumps. The block goes with
// it: by the rule of WM_DROPFILES the receiver releases it with DragFinish, so it must not be
// freed or used again here.
void WindowTest::postDrop(const std::vector<std::string>& paths) const {
    PostMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(paths)), 0);
}

void WindowTest::postDropW(const std::vector<std::wstring>& paths) const {
    PostMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDropW(paths)), 0);
}

namespace {

// Carries the search through the LPARAM of the enumeration callbacks, which add to found. A null
// title accepts any title.
struct WindowSearch {
    const wchar_t* className;
    const wchar_t* title;
    std::vector<HWND> found;
};

bool matches(HWND w, const WindowSearch& search) {
    wchar_t name[64];
    GetClassNameW(w, name, 64);
    if (lstrcmpiW(name, search.className) != 0) return false;
    // The class is compared first because reading the title of a window of this process sends it a
    // message. From a BoxUser's thread that waits for the window's thread to answer, so it is done
    // just for windows of the right class.
    return search.title == nullptr || windowTextW(w) == search.title;
}

BOOL CALLBACK collectTop(HWND w, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    // EnumWindows also passes other programs' windows; the process check comes first, so their
    // titles are never read.
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && matches(w, *search)) {
        search->found.push_back(w);
    }
    return TRUE;
}

// Unlike collectTop this accepts hidden windows, and EnumChildWindows also descends into the
// children's own children.
BOOL CALLBACK collectChild(HWND child, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    if (matches(child, *search)) search->found.push_back(child);
    return TRUE;
}

// Cancels every box of the process, the innermost first, until none is left.
void cancelAllBoxes() {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
    while (std::chrono::steady_clock::now() < end) {
        std::vector<HWND> boxes = topWindows(L"#32770");
        if (boxes.empty()) return;
        for (HWND box : boxes) {
            // A modal box disables its owner, so an enabled box has no other box open above it.
            // Once it closes, its owner is enabled again and is cancelled in a later round.
            // Posting keeps this thread from waiting on a box that is slow to answer.
            if (IsWindowEnabled(box)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        }
        Sleep(50);
    }
}

}  // namespace

std::vector<HWND> topWindows(const wchar_t* className, const wchar_t* title) {
    WindowSearch search{className, title, {}};
    EnumWindows(collectTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* className) {
    WindowSearch search{className, nullptr, {}};
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Handles no messages, unlike pumpUntil, so on the window's own thread it suits only conditions
// that do not depend on that window's messages. The condition is asked before the clock, so one
// that already holds returns at once.
bool waitUntil(const std::function<bool()>& condition, int deadlineMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(10);
    }
}

HWND waitForWindow(const std::function<HWND()>& find, int deadlineMs) {
    HWND found = nullptr;
    // The lambda keeps the last handle that find returned, so a timeout leaves found null.
    waitUntil([&] { return (found = find()) != nullptr; }, deadlineMs);
    return found;
}

// The script runs on a second thread because the test's thread is held inside the modal box. The
// thread may start before the constructor ends, and members are initialised in the order of their
// declaration, so result_ has to be initialised before thread_, or its initial value could
// overwrite the script's answer.
BoxUser::BoxUser(std::function<bool()> script)
    : thread_([this, script] {
          result_ = script();
          // A script that gave up may leave a box open, and the test's thread would stay in its
          // modal loop; cancelling the boxes lets it return and report the failure.
          if (!result_) cancelAllBoxes();
      }) {}

// Destroying a std::thread that is still joinable ends the program, so a test that did not ask for
// the result is joined here.
BoxUser::~BoxUser() { succeeded(); }

// Waits for the script to end; the join also makes result_ readable without a race, and joined_
// lets later calls skip it. This thread handles no messages while it waits, so call it after the
// modal call has returned: a script still sending messages to this thread's windows would block
// both.
bool BoxUser::succeeded() {
    if (!joined_) {
        thread_.join();
        joined_ = true;
    }
    return result_;
}

}  // namespace gui
