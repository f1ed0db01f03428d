// Escaped, buffered output of the trace tool: every line goes to stdout in one piece.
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

// Appends UTF-8 text as a JSON string: quotes and backslashes escaped, and every control
// character and < > & as \u00XX, so that the string is safe inside an HTML script too.
void appendJsonString(std::string& out, const std::string& utf8);

// Gives stdout a large buffer and, where the C library translates line ends, binary
// mode, so that a line ends with LF alone on every platform.
void prepareStdout();

// Writes line and a LF to stdout, through a buffer of whole lines; flushLines hands the
// lines still buffered to stdout.
void writeLine(const std::string& line);
void flushLines();

// A line made in place in that buffer, for the lines of every display: beginLine gives
// room for at most maxBytes, endLineAt ends the line where its bytes end.
char* beginLine(std::size_t maxBytes);
void endLineAt(char* end);

// Writes text escaped at at, which has room for 4 * len bytes; returns where it ends.
char* escapeAt(char* at, const char* text, std::size_t len);
