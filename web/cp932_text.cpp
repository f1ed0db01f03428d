// Code page 932 text as UTF-8 and back, by the tables made at build time.
#include "web/cp932_text.h"

#include <algorithm>

#include "machine/cp932.h"
#include "web/cp932_tables.h"

namespace {

// Converts text between code page 932 and UTF-8 by lookup in constant tables, so the functions
// share no state that changes. Decoding walks the bytes with characterAt, which reports the width
// that moves the caller on, and hands each UTF-16 unit to appendUtf8. Encoding walks UTF-8 with
// nextCodePoint and binary-searches the sorted encode table. Unreadable input becomes U+FFFD in
// both walks, and each step consumes at least one byte, so the loops end.
constexpr uint16_t REPLACEMENT = 0xFFFD;

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character at text[i] and how many bytes it takes.
uint16_t characterAt(const unsigned char* text, std::size_t len, std::size_t i, std::size_t* width) {
    const unsigned char byte = text[i];
    if (isCp932LeadByte(byte) && i + 1 < len) {
        // A pair the table rejects falls through to width 1, so the byte after the lead is read
        // afresh as its own character.
        const uint16_t pair = CP932_PAIRS[CP932_LEAD_ROW[byte]][text[i + 1]];
        if (pair != 0) {
            *width = 2;
            return pair;
        }
    }
    *width = 1;
    const uint16_t single = CP932_SINGLE[byte];
    // The table holds 0 both for NUL and for rejected bytes; testing the byte itself keeps a real
    // NUL as U+0000.
    return single != 0 || byte == 0 ? single : REPLACEMENT;
}

// The next code point of UTF-8 text from i on; a broken sequence gives U+FFFD for one byte.
uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t need;
    uint32_t cp;
    if (b < 0x80) {
        ++i;
        return b;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
    } else {
        ++i;
        return REPLACEMENT;
    }
    // The last continuation byte sits at i + need, so a sequence cut off by the end of the text
    // stops here, before the loop could read past it.
    if (i + need >= s.size()) {
        ++i;
        return REPLACEMENT;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Only the first byte is given up: E3 41 yields U+FFFD and then "A".
            ++i;
            return REPLACEMENT;
        }
        cp = cp << 6 | (next & 0x3F);
    }
    i += need + 1;
    return cp;
}

}  // namespace

std::string cp932ToUtf8(const char* text, std::size_t len) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(len + len / 2);
    std::size_t width = 1;
    for (std::size_t i = 0; i < len; i += width) appendUtf8(out, characterAt(bytes, len, i, &width));
    return out;
}

bool cp932CharacterToUtf8(const unsigned char* bytes, std::size_t len, std::string& utf8) {
    std::size_t width = 1;
    // The length test comes first, so characterAt never reads an empty input. Two single-byte
    // characters, such as "AB", fail below because width is 1 and len is 2; utf8 is then left
    // untouched.
    const uint16_t unit = len == 0 || len > 2 ? REPLACEMENT : characterAt(bytes, len, 0, &width);
    if (unit == REPLACEMENT || width != len) return false;
    utf8.clear();
    appendUtf8(utf8, unit);
    return true;
}

std::size_t cp932Utf16Length(const char* text, std::size_t len) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t units = 0;
    std::size_t width = 1;
    // Each character decodes to one 16-bit unit, so counting steps gives the length. A len that
    // splits a pair counts its lead byte as one unit.
    for (std::size_t i = 0; i < len; i += width, ++units) characterAt(bytes, len, i, &width);
    return units;
}

Cp932Encoding utf8ToCp932(const std::string& utf8) {
    Cp932Encoding out;
    uint32_t unit = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const uint32_t cp = nextCodePoint(utf8, i);
        const uint32_t units = cp > 0xFFFF ? 2 : 1;
        const uint32_t* end = CP932_ENCODE + CP932_ENCODE_COUNT;
        // Entries carry the character in their high half, so the search compares only that. Code
        // points above U+FFFF skip it, since the shift would drop their top bits: U+1F600 would
        // look like U+F600.
        const uint32_t* found =
            cp > 0xFFFF ? end : std::lower_bound(CP932_ENCODE, end, cp << 16, [](uint32_t entry, uint32_t key) {
                return (entry & 0xFFFF0000u) < key;
            });
        if (cp == 0 || found == end || (*found >> 16) != cp) {
            out.rejected.push_back(unit);
        } else {
            const uint32_t code = *found & 0xFFFF;
            // Entry 0x304282A0 gives U+3042 the code 0x82A0, written as 82 then A0.
            if (code > 0xFF) out.bytes += static_cast<char>(code >> 8);
            out.bytes += static_cast<char>(code & 0xFF);
        }
        // Offsets count UTF-16 units, so a rejected U+1F600 at offset 1 puts the next character at
        // 3.
        unit += units;
    }
    return out;
}
