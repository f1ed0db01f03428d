// The narrow paths of the tools, in the ANSI code page, as the UTF-16 paths that the
// Win32 file functions take; for the Win32 files and output alone.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

inline std::wstring wideFromAnsi(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

}  // namespace platform
