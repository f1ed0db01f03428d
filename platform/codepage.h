// The system's converter from code page 932 to Unicode, and file names as Unicode. Two
// implementations exist, iconv (codepage_iconv.cpp) and Win32 (codepage_win32.cpp);
// CMake links exactly one of them.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Converts bytes, which should form one code page 932 character (a single byte, or a
// lead byte and its trail byte), and sets utf8 to its Unicode text as UTF-8; false when
// the converter rejects the bytes or they make more or less than one character.
bool convertCp932Character(const unsigned char* bytes, std::size_t len, std::string& utf8);

// A file name as given on the command line, as UTF-8 for display; bytes the system's
// encoding does not know become U+FFFD.
std::string fileNameToUtf8(const char* name);

}  // namespace platform
