// The trace tool's escaping of texts.
#include "tools/text_escape.h"

#include <cstdint>
#include <cstring>

namespace {

// Each byte as the tool prints it, in four bytes of which length[byte] count: words of
// printable ASCII are copied at once, every other byte through this table.
struct EscapeTable {
    char text[256][4];
    unsigned char length[256];
    EscapeTable() {
        static const char hex[] = "0123456789abcdef";
        for (int byte = 0; byte < 256; ++byte) {
            char* t = text[byte];
            if (byte == '\\') {
                t[0] = t[1] = '\\';
                length[byte] = 2;
            } else if (byte >= 0x20 && byte <= 0x7E) {
                t[0] = static_cast<char>(byte);
                length[byte] = 1;
            } else {
                t[0] = '\\';
                t[1] = 'x';
                t[2] = hex[byte >> 4];
                t[3] = hex[byte & 0x0F];
                length[byte] = 4;
            }
        }
    }
};
const EscapeTable ESCAPES;

}  // namespace

void appendEscaped(std::string& out, const char* text, std::size_t len) {
    // Room for every byte escaped, and for the three bytes escapeAt may write past.
    const std::size_t start = out.size();
    out.resize(start + 4 * len + 3);
    char* end = escapeAt(out.data() + start, text, len);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void appendEscaped(std::string& out, const char* text) {
    appendEscaped(out, text, std::strlen(text));
}

void appendUtf8Escaped(std::string& out, const std::string& utf8) {
    static const char hex[] = "0123456789abcdef";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

// Whether all eight bytes of x print as they are: none below 0x20, none of 0x7F or
// above, no backslash. A carry may flag a plain word as not plain, never the reverse.
inline bool allPlain(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t HIGHS = 0x8080808080808080ull;
    const uint64_t below = (x - ONES * 0x20) & ~x & HIGHS;
    const uint64_t above = (x | (x + ONES)) & HIGHS;
    const uint64_t slash = x ^ (ONES * '\\');
    return (below | above | ((slash - ONES) & ~slash & HIGHS)) == 0;
}

char* escapeAt(char* at, const char* text, std::size_t len) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (allPlain(word)) {
            std::memcpy(at, &word, 8);
            at += 8;
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) {
            std::memcpy(at, ESCAPES.text[bytes[k]], 4);
            at += ESCAPES.length[bytes[k]];
        }
    }
    for (; i < len; ++i) {
        std::memcpy(at, ESCAPES.text[bytes[i]], 4);
        at += ESCAPES.length[bytes[i]];
    }
    return at;
}
