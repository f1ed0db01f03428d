// The program's warning box, and the shortening of a long path that it shows.
#pragma once

#include <windows.h>

#include <string>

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
