// Escaped, buffered output of the trace tool: every line goes to stdout in one piece.
#pragma once

#include <cstddef>
#include <string>

// Appends text as the tool prints it: bytes 0x20 to 0x7E other than backslash as they
// are, backslash as "\\", every other byte as "\xHH" in lower-case hex.
void appendEscaped(std::string& out, const char* text, std::size_t len);
void appendEscaped(std::string& out, const char* text);

// Gives stdout a large buffer and, where the C library translates line ends, binary
// mode, so that a line ends with LF alone on every platform.
void prepareStdout();

// Writes line and a LF to stdout.
void writeLine(const std::string& line);
