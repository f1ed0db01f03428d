// The window shell: the main window, its message loop, commands, painting and loads.
// Texts reach the system as UTF-16: the core's CP932 texts are converted at this edge.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "interpreter/run_control.h"
#include "interpreter/shown_texts.h"

// The open dialog's longest path, with its NUL: the longest path Windows has.
constexpr int PATH_BUFFER_CHARS = 32768;
constexpr int STATUS_PART_NARRATION = 0;
constexpr int STATUS_PART_MACHINE = 1;
constexpr int STATUS_PART_SPEED = 2;

// The path of the file last chosen in the dialog or dropped on the window.
extern wchar_t pathBuffer[PATH_BUFFER_CHARS];

// A CP932 text as the window shows it.
std::wstring wideFromCp932(const char* text);

// The program's own messages (the status bar's texts are the core's, and stay Japanese).
enum class Message {
    CANNOT_OPEN,    // the headline of a failed load
    PATH_TOO_LONG,  // the headline for a path that no buffer holds
    IS_FOLDER,      // why a load refused a file of another kind
    IS_DEVICE,
    IS_PIPE,
    NOT_REGULAR,
    NO_ANSWER,      // why a load gave up on a file that did not answer
    PATH_LIMIT,     // the longest path, its count standing for "{}"
    COUNT
};

// Whether the user's UI language is Japanese: the messages are then Japanese, and
// English otherwise.
bool userReadsJapanese();

// A message in Japanese or English, and in the user's language.
std::wstring messageText(Message message, bool japanese);
std::wstring messageText(Message message);

// text cut in the middle, its start and end joined by "...", to at most maxWidth pixels
// in font; as it is when it fits. A surrogate pair is never split.
std::wstring shortenMiddle(const std::wstring& text, HFONT font, int maxWidth);

// A modal warning box titled "tapewright" over owner: the headline, the path and the
// detail, a line each (empty ones left out). Unlike a system message box its text has a
// font that shows every character of it in any locale, and the path is shortened in the
// middle so that the box fits on the screen.
void showWarning(HWND owner, const std::wstring& headline, const std::wstring& path = std::wstring(),
                 const std::wstring& detail = std::wstring());

// The widest text a warning box shows on a line, in pixels: two thirds of the work area
// of the monitor that owner is on.
int warningTextWidth(HWND owner);

// Registers the class "tapewright"; false when that fails.
bool registerMainClass(HINSTANCE instance);

// Creates the visible main window, with a run of its own; null on failure.
HWND createMainWindow(HINSTANCE instance);

// Dispatches messages until the quit message (its code is returned) or an error (0).
int runMessageLoop();

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The controls built at window creation; the painter and the speed commands use them.
struct MainControls {
    HFONT bigFont;     // line 1
    HFONT lineFont;    // line 2; null while the system font shows the window's texts
    HFONT statusFont;  // the status bar's
    HWND startButton;
    HWND stopButton;
    HWND stepButton;
    HWND statusBar;
};
const MainControls& mainControls();

// The run of the main window, made as the window is created, with the window as its
// display: a display's repaint request invalidates it, a load paints it at once.
void attachMainWindowRun(HWND window);
RunControl& runControl();
// Ends the run (a live interpreter thread first); the window is destroyed or the
// program ends.
void endMainWindowRun();

// The texts of the last paint, as the window drew them.
const ShownTexts& paintedTexts();

// The paint message: one full repaint, unless the last one was less than a frame ago
// and nothing asks for it at once (a load, a change of run mode); then the frame timer
// brings it. The buttons follow the run mode of the texts it takes.
LRESULT paintMainWindowFrame(HWND window, WPARAM wParam, LPARAM lParam);
void onFrameTimer(HWND window);

// Every character the window's texts use: printable ASCII, the narrations and the
// machine status.
const std::wstring& windowCharacters();

// Whether font has a glyph for every character of text.
bool fontShows(HFONT font, const std::wstring& text);

// A font like wanted that shows every character of text: the system's choice for
// wanted when it does, else one of the installed Japanese fonts that does, at the same
// size and weight; the system's choice when none does.
HFONT createFontThatShows(const LOGFONTW& wanted, const std::wstring& text);

// One full repaint with the texts of a display: both page lines and status parts 1
// and 0.
void paintMainWindow(HWND window, const ShownTexts& texts);

// Enables start, stop and step as runMode says; any other value leaves them as they are.
void setButtonsFor(int32_t runMode);

// The open-file dialog over pathBuffer; true when a file was chosen, whose path is then
// in pathBuffer. A cancelled or failed dialog leaves pathBuffer as it was. A typed path
// that does not fit the dialog's own buffer is refused with a box, and the dialog stays.
bool chooseProgramFile(HWND owner);

// Whether the dialog can hold the path it builds from typed, in a folder whose path has
// folderChars characters: a relative name joined to the folder, a path from the root of
// the current drive, or a path with its drive, each shorter than MAX_PATH.
bool typedPathFitsDialog(const wchar_t* typed, std::size_t folderChars);

// Reads the file at path and loads it; when it cannot be read, says so in a message box
// and keeps the machine loaded before. drop, when given, is released once the file has
// been read.
void loadFileAt(HWND window, const wchar_t* path, HDROP drop = nullptr);

// One row of the speed menu: its command and the player's speed it sets.
struct SpeedSetting {
    int command;
    Speed speed;
};
constexpr int SPEED_SETTING_COUNT = 4;
extern const SpeedSetting speedSettings[SPEED_SETTING_COUNT];

// The row of a speed command, or null for any other command.
const SpeedSetting* findSpeedSetting(int command);

// Grays the chosen speed's item, enables the others, shows its text and sets its delay.
void applySpeed(HWND window, const SpeedSetting& setting);

// Runs the command id from the menu or a button; unknown ids do nothing.
void runCommand(HWND window, int id);
