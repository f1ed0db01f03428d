// The trace tool's escaping of texts, which the check and the browser page share: bytes
// of code page 932 or UTF-8 written so that every byte of a line can be seen.
#pragma once

#include <cstddef>
#include <string>

// Appends text as the tool prints it: bytes 0x20 to 0x7E other than backslash as they
// are, backslash as "\\", every other byte as "\xHH" in lower-case hex.
void appendEscaped(std::string& out, const char* text, std::size_t len);
void appendEscaped(std::string& out, const char* text);

// Appends UTF-8 text as the tool prints it with --utf8: a backslash as "\\", every
// character below U+0020 and U+007F as "\xHH", everything else as it is.
void appendUtf8Escaped(std::string& out, const std::string& utf8);

// Writes text escaped as appendEscaped does at at, which has room for 4 * len bytes;
// returns where the escaped text ends (up to three bytes after it may be overwritten).
char* escapeAt(char* at, const char* text, std::size_t len);
