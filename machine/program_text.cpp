// The program text buffer, the loader of a program file and the tokenizer.
#include "machine/program_text.h"

#include <cstdio>
#include <cstring>

#include "machine/token_list.h"

SharedText<PROGRAM_TEXT_SIZE> programText{{}, {' '}};

namespace {

constexpr int CTRL_Z = 0x1A;
constexpr int MAX_TEXT = PROGRAM_TEXT_SIZE - 1;

// The text-mode translation over any byte source; get() yields the next byte, or -1
// at the end of the data or on a read error. Stores at most cap bytes.
template <typename Get>
std::size_t translate(Get get, unsigned char* out, std::size_t cap) {
    std::size_t n = 0;
    int c = get();
    while (n < cap && c >= 0 && c != CTRL_Z) {
        if (c == '\r') {
            int following = get();
            if (following == '\n') {
                out[n++] = '\n';
                c = get();
            } else {
                out[n++] = '\r';
                c = following;
            }
            continue;
        }
        out[n++] = static_cast<unsigned char>(c);
        c = get();
    }
    return n;
}

// Buffered byte reads from a file opened in binary mode.
struct FileBytes {
    std::FILE* file;
    unsigned char chunk[4096];
    std::size_t used = 0;
    std::size_t filled = 0;

    int operator()() {
        if (used == filled) {
            filled = std::fread(chunk, 1, sizeof chunk, file);
            used = 0;
            if (filled == 0) return -1;
        }
        return chunk[used++];
    }
};

bool isSeparator(char c) { return c == '/' || c == ','; }

}  // namespace

std::size_t translateTextMode(const unsigned char* in, std::size_t len, unsigned char* out) {
    std::size_t next = 0;
    return translate([&]() { return next < len ? static_cast<int>(in[next++]) : -1; }, out, len);
}

void loadProgramText(const char* path) {
    unsigned char text[PROGRAM_TEXT_SIZE];
    std::size_t n = 0;
    if (std::FILE* file = std::fopen(path, "rb")) {
        FileBytes bytes{file, {}};
        n = translate([&]() { return bytes(); }, text, MAX_TEXT);
        std::fclose(file);
    }
    // A 0xFF byte of the file ends the text just as the marker does.
    if (const void* ff = std::memchr(text, END_MARKER, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - text);
    }
    text[n] = END_MARKER;

    std::lock_guard<std::mutex> guard(programText.lock);
    // Blank the previous text or tape image up to its NUL, so nothing of it shows
    // behind the new marker.
    for (char& byte : programText.bytes) {
        if (byte == '\0') break;
        byte = ' ';
    }
    std::memcpy(programText.bytes, text, n + 1);
}

void tokenizeProgramText() {
    char text[PROGRAM_TEXT_SIZE];
    readSharedBytes(programText, text);
    const void* marker = std::memchr(text, END_MARKER, sizeof text);
    if (marker == nullptr) marker = std::memchr(text, '\0', sizeof text);
    std::size_t n = marker ? static_cast<std::size_t>(static_cast<const char*>(marker) - text)
                           : sizeof text;

    resetTokenList();
    std::size_t i = 0;
    while (i < n) {
        if (isSeparator(text[i])) {
            const char separator[2] = {text[i], '\0'};
            appendToken(separator);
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
        appendToken(run);
        i = end;
    }
    for (int blank = 0; blank < BLANK_CELL_COUNT; ++blank) {
        appendToken(",");
        appendToken("B");
    }
}
