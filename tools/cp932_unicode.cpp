// Code page 932 text as Unicode, decoded one character at a time by the system's
// converter.
#include "tools/cp932_unicode.h"

#include "machine/cp932.h"
#include "platform/codepage.h"

namespace {

const char REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

Cp932Decoder::Cp932Decoder() {
    // Every byte gets a text here, the replacement character if need be, so decode can append
    // singles_ without a check.
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char b = static_cast<unsigned char>(byte);
        if (!platform::convertCp932Character(&b, 1, singles_[byte])) singles_[byte] = REPLACEMENT;
    }
}

const Cp932Decoder::LeadRow& Cp932Decoder::row(unsigned char lead) {
    auto found = rows_.find(lead);
    if (found != rows_.end()) return found->second;
    // A row is filled once, on the first use of its lead byte, with all 256 trails. Map entries
    // stay in place when others are added, so pointers handed out by pair last as long as the
    // decoder.
    LeadRow& made = rows_[lead];
    for (int trail = 0; trail < 256; ++trail) {
        const unsigned char bytes[2] = {lead, static_cast<unsigned char>(trail)};
        made.valid[trail] = platform::convertCp932Character(bytes, 2, made.text[trail]);
    }
    return made;
}

const std::string* Cp932Decoder::pair(unsigned char lead, unsigned char trail) {
    const LeadRow& r = row(lead);
    return r.valid[trail] ? &r.text[trail] : nullptr;
}

std::string Cp932Decoder::decode(const char* text, std::size_t len) {
    std::string out;
    for (std::size_t i = 0; i < len;) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (isCp932LeadByte(byte) && i + 1 < len) {
            if (const std::string* both = pair(byte, static_cast<unsigned char>(text[i + 1]))) {
                out += *both;
                i += 2;
                continue;
            }
        }
        // A rejected pair uses up only its first byte: if 81 2C does not convert, 81 is written
        // alone and the comma is read next. A lead byte at the end of the text also lands here.
        out += singles_[byte];
        ++i;
    }
    return out;
}
