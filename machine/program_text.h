// The program text buffer, the loader of a program file and the tokenizer.
#pragma once

#include <cstddef>

#include "machine/shared_text.h"

constexpr int PROGRAM_TEXT_SIZE = 1000;  // at most 999 bytes of text and END_MARKER
constexpr unsigned char END_MARKER = 0xFF;
constexpr int BLANK_CELL_COUNT = 10;

// Shared by the window thread (the load) and the interpreter thread (the tokenizer
// and every displayed step). Starts as " " followed by zero bytes.
extern SharedText<PROGRAM_TEXT_SIZE> programText;

// Applies the text-mode translation to raw file bytes: the data end before the first
// 0x1A, and the CR of every CR LF pair is dropped. Returns the translated length
// (never more than len); out may be the same buffer as in.
std::size_t translateTextMode(const unsigned char* in, std::size_t len, unsigned char* out);

// Blanks programText up to its first NUL, then reads the file at path into it through
// the text-mode translation, ended by END_MARKER. A file that cannot be opened or read
// leaves END_MARKER at index 0; a text of more than 999 bytes keeps its first 999.
void loadProgramText(const char* path);

// Builds the token list from programText: a token per separator and per run of other
// bytes up to the first END_MARKER (without one, up to the first NUL or the end of the
// buffer), then ten blank cells "," "B".
void tokenizeProgramText();
