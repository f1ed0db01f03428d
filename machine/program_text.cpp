// The program text buffer, the loader of a program file's bytes and the tokenizer.
#include "machine/program_text.h"

#include <cstring>

namespace {

constexpr unsigned char CTRL_Z = 0x1A;
constexpr std::size_t MAX_TEXT = PROGRAM_TEXT_SIZE - 1;

bool isSeparator(char c) { return c == '/' || c == ','; }

}  // namespace

std::size_t translateTextMode(const unsigned char* in, std::size_t len, unsigned char* out,
                              std::size_t cap, uint32_t* origins) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (n < cap && i < len && in[i] != CTRL_Z) {
        // A CR that a LF follows is dropped; the LF is stored in its place.
        if (in[i] == '\r' && i + 1 < len && in[i + 1] == '\n') ++i;
        if (origins != nullptr) origins[n] = static_cast<uint32_t>(i);
        out[n++] = in[i++];
    }
    return n;
}

void loadProgramText(ProgramText& programText, const unsigned char* raw, std::size_t size,
                     LoadOrigins* origins) {
    unsigned char text[PROGRAM_TEXT_SIZE];
    std::size_t n = translateTextMode(raw, size, text, MAX_TEXT,
                                      origins != nullptr ? origins->fileOffset : nullptr);
    // A 0xFF byte of the file ends the text just as the marker does.
    if (const void* ff = std::memchr(text, END_MARKER, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - text);
    }
    text[n] = END_MARKER;
    if (origins != nullptr) origins->length = n;

    // The earlier text or image turns into spaces: up to its first NUL, as far as any
    // of them reached.
    const void* nul = std::memchr(programText.text, '\0', PROGRAM_TEXT_SIZE);
    std::size_t blank = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - programText.text)
                            : PROGRAM_TEXT_SIZE;
    if (static_cast<std::size_t>(programText.reach) > blank) blank = programText.reach;
    std::memset(programText.text, ' ', blank);
    std::memcpy(programText.text, text, n + 1);
    programText.wrote(static_cast<int32_t>(n + 1));
    programText.wrote(static_cast<int32_t>(blank));
}

void tokenizeProgramText(const ProgramText& programText, TokenList& tokenList,
                         const LoadOrigins* origins, std::vector<uint32_t>* tokenOffsets) {
    const char* const text = programText.text;
    const void* marker = std::memchr(text, END_MARKER, PROGRAM_TEXT_SIZE);
    if (marker == nullptr) marker = std::memchr(text, '\0', PROGRAM_TEXT_SIZE);
    std::size_t n = marker ? static_cast<std::size_t>(static_cast<const char*>(marker) - text)
                           : PROGRAM_TEXT_SIZE;

    tokenList.resetTokenList();
    // At most a token per byte, and the blank cells.
    tokenList.reserve(static_cast<int32_t>(n) + 2 * BLANK_CELL_COUNT);
    std::size_t i = 0;
    while (i < n) {
        if (origins != nullptr && tokenOffsets != nullptr && i < origins->length) {
            tokenOffsets->push_back(origins->fileOffset[i]);
        }
        if (isSeparator(text[i])) {
            const char separator[2] = {text[i], '\0'};
            tokenList.appendToken(separator);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && !isSeparator(text[end])) ++end;
        // One byte more than a token holds, so the cut can see a character that
        // straddles the limit; a zero byte ends the text earlier.
        char run[TOKEN_TEXT_SIZE + 1];
        std::size_t len = end - i < TOKEN_TEXT_SIZE ? end - i : TOKEN_TEXT_SIZE;
        std::memcpy(run, text + i, len);
        run[len] = '\0';
        tokenList.appendToken(run);
        i = end;
    }
    for (int blank = 0; blank < BLANK_CELL_COUNT; ++blank) {
        tokenList.appendToken(",");
        tokenList.appendToken("B");
    }
}
