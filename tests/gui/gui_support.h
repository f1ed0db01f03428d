// Shared helpers of the window tests: a fresh main window for every test, pumping its
// messages with a deadline, reading its controls, and dropping program files on it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace gui {

constexpr int DEADLINE_MS = 15000;

// チューリングテープを読み込みました
extern const char TAPE_LOADED[];

// Ends the window of the test before (and its run), resets the core as at program
// start and creates a new main window, so that every test starts from the same state
// whatever ran before it.
HWND freshWindow();

// The main window of the current test.
HWND theWindow();

// Handles the window's messages until condition holds or the deadline passes. One
// message at a time: while a run goes on, a repaint is always pending.
bool pumpUntil(const std::function<bool()>& condition, int deadlineMs = DEADLINE_MS);

// Handles messages for a while, for checks that something does not happen.
void pumpFor(int ms);

std::string statusText(int part);
bool buttonsAre(bool start, bool stop, bool step);

// The lines of the last paint, as the window drew them (CP932 bytes).
std::string narrowLine();
std::string wideLine();

// pathBuffer in the system's code page.
std::string chosenPath();

// Writes a program file into the temporary folder and returns its path.
std::string fixture(const char* name, const char* text);

// A drop of files as the shell delivers it: a DROPFILES block in movable global memory.
HGLOBAL makeDrop(const std::vector<std::string>& paths);

}  // namespace gui
