// The open-file dialog, and the buffer of the path it fills.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

// The open dialog's longest path, with its NUL: the longest path Windows has.
constexpr int PATH_BUFFER_CHARS = 32768;

// The path of the file last chosen in the dialog or dropped on the window.
using PathBuffer = std::array<wchar_t, PATH_BUFFER_CHARS>;

// The open-file dialog over path; true when a file was chosen, whose path is then in
// path. A cancelled or failed dialog leaves path as it was. A typed path that does not
// fit the dialog's own buffer is refused with a box, and the dialog stays.
bool chooseProgramFile(HWND owner, PathBuffer& path);

// Whether the dialog can hold the path it builds from typed, in a folder whose path has
// folderChars characters: a relative name joined to the folder, a path from the root of
// the current drive, or a path with its drive, each shorter than MAX_PATH.
bool typedPathFitsDialog(const wchar_t* typed, std::size_t folderChars);
