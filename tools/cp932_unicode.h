// Code page 932 text as Unicode, decoded one character at a time by the system's
// converter; the browser page decodes with a table of the same conversions, so the two
// always agree.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class Cp932Decoder {
public:
    Cp932Decoder();

    // The UTF-8 of byte alone; U+FFFD when the converter rejects it.
    const std::string& single(unsigned char byte) const { return singles_[byte]; }

    // The UTF-8 of the character lead, trail; null when the converter rejects the pair.
    const std::string* pair(unsigned char lead, unsigned char trail);

    // Decodes text left to right: a lead byte whose pair with the next byte converts is
    // that character, any other byte stands alone.
    std::string decode(const char* text, std::size_t len);
    std::string decode(const std::string& text) { return decode(text.data(), text.size()); }

private:
    struct LeadRow {
        std::array<std::string, 256> text;
        std::array<bool, 256> valid;
    };
    const LeadRow& row(unsigned char lead);

    std::array<std::string, 256> singles_;
    std::map<unsigned char, LeadRow> rows_;
};
