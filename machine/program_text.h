// The program text buffer, the loader of a program file's bytes and the tokenizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/token_list.h"

constexpr int PROGRAM_TEXT_SIZE = 1000;  // at most 999 bytes of text and END_MARKER
constexpr unsigned char END_MARKER = 0xFF;
constexpr int BLANK_CELL_COUNT = 10;

// The most bytes of a file a load can use: the translation keeps at least one byte of
// every two, so this many always yield a full text.
constexpr std::size_t LOAD_READ_LIMIT = 2 * PROGRAM_TEXT_SIZE;

// The buffer that holds a loaded text ended by END_MARKER, and from the first display
// on the latest tape image. It starts as " " followed by zero bytes.
struct ProgramText {
    char text[PROGRAM_TEXT_SIZE] = {' '};
    // Every byte before this has held part of a text or an image; the bytes from here on
    // are still zero. A load blanks them all, so nothing of an earlier text or image
    // (not even what stood behind a zero byte of it) shows behind the new marker.
    int32_t reach = 1;

    // Notes that the bytes before end now hold part of a text or an image.
    void wrote(int32_t end) {
        if (end > reach) reach = end;
    }
};

// Where each byte of a loaded text stood in the file as stored, for tools that point at
// a token in the file: fileOffset[i] is the offset of text[i].
struct LoadOrigins {
    uint32_t fileOffset[PROGRAM_TEXT_SIZE];
    std::size_t length = 0;  // the loaded text's length
};

// Applies the text-mode translation to raw file bytes: the data end before the first
// 0x1A, and the CR of every CR LF pair is dropped. Stores at most cap bytes and returns
// how many; out may be the same buffer as in. With origins, origins[i] is the index in
// in of out[i].
std::size_t translateTextMode(const unsigned char* in, std::size_t len, unsigned char* out,
                              std::size_t cap, uint32_t* origins = nullptr);

// Blanks what earlier texts and images occupied, then stores the file's bytes through
// the text-mode translation, cut before the first 0xFF and to 999 bytes, ended by
// END_MARKER.
void loadProgramText(ProgramText& programText, const unsigned char* raw, std::size_t size,
                     LoadOrigins* origins = nullptr);

// Builds tokenList anew from programText: a token per separator and per run of other
// bytes up to the first END_MARKER (without one, up to the first NUL or the end of the
// buffer), then ten blank cells "," "B". With origins from the load, the file offset of
// every token taken from the text is appended to tokenOffsets.
void tokenizeProgramText(const ProgramText& programText, TokenList& tokenList,
                         const LoadOrigins* origins = nullptr,
                         std::vector<uint32_t>* tokenOffsets = nullptr);
