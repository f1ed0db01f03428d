// Fonts that show the window's Japanese whatever the system's locale.
#pragma once

#include <windows.h>

#include <string>

// Every character the window's texts use: printable ASCII, the narrations and the
// machine status.
const std::wstring& windowCharacters();

// Whether font has a glyph for every character of text.
bool fontShows(HFONT font, const std::wstring& text);

// A font like wanted that shows every character of text: the system's choice for
// wanted when it does, else one of the installed Japanese fonts that does, at the same
// size and weight; the system's choice when none does.
HFONT createFontThatShows(const LOGFONTW& wanted, const std::wstring& text);
