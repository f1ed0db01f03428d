// Code page 932 text as UTF-8 and back, by the tables the system's converter made at
// build time: the browser page shows the core's bytes and writes typed text with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes as tapewright-trace --utf8 does: a lead byte whose pair with the next byte
// converts is that character, any other byte stands alone; a byte that converts to
// nothing becomes U+FFFD.
std::string cp932ToUtf8(const char* text, std::size_t len);
inline std::string cp932ToUtf8(const std::string& text) { return cp932ToUtf8(text.data(), text.size()); }

// One character, a single byte or a lead and a trail byte, as UTF-8 by the same
// tables; false when it is no character (a Cp932Converter for the check's findings).
bool cp932CharacterToUtf8(const unsigned char* bytes, std::size_t len, std::string& utf8);

// The UTF-16 length of the decoded text of the first len bytes, for placing a byte
// offset in an editor that counts UTF-16 units.
std::size_t cp932Utf16Length(const char* text, std::size_t len);

struct Cp932Encoding {
    std::string bytes;               // the text in code page 932, the characters it cannot hold left out
    std::vector<uint32_t> rejected;  // where those stood: UTF-16 offsets in the text
};

// Encodes UTF-8 text (from an editor) to code page 932 bytes.
Cp932Encoding utf8ToCp932(const std::string& utf8);
