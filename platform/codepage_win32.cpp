// The code page converter on Win32: MultiByteToWideChar for code page 932 and for file
// names in the ANSI code page, WideCharToMultiByte for UTF-8.
#include <windows.h>

#include <cstring>

#include "platform/codepage.h"

namespace platform {

namespace {

std::string wideToUtf8(const wchar_t* text, int len) {
    if (len <= 0) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, len, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, len, &out[0], size, nullptr, nullptr);
    return out;
}

}  // namespace

bool convertCp932Character(const unsigned char* bytes, std::size_t len, std::string& utf8) {
    if (len == 0 || len > 2) return false;
    wchar_t wide[4];
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                static_cast<int>(len), wide, 4);
    // One character: one UTF-16 unit, or a surrogate pair.
    bool one = n == 1 || (n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF);
    if (!one) return false;
    utf8 = wideToUtf8(wide, n);
    return !utf8.empty();
}

std::string fileNameToUtf8(const char* name) {
    int len = static_cast<int>(std::strlen(name));
    if (len == 0) return std::string();
    int size = MultiByteToWideChar(CP_ACP, 0, name, len, nullptr, 0);
    if (size <= 0) return std::string();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name, len, &wide[0], size);
    return wideToUtf8(wide.data(), size);
}

}  // namespace platform
