// The core's CP932 texts as the window shows them, whatever the system's code page.
#include <windows.h>

#include <cstring>

#include "shell/shell.h"

namespace {
constexpr UINT CODE_PAGE_932 = 932;
}  // namespace

std::wstring wideFromCp932(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    if (length == 0) return std::wstring();
    int wide = MultiByteToWideChar(CODE_PAGE_932, 0, text, length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CODE_PAGE_932, 0, text, length, &out[0], wide);
    return out;
}
