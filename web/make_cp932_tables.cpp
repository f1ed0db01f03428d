// Writes the code page 932 tables of the browser page as a C++ source, made with the
// system's converter (iconv, as tapewright-trace --utf8 decodes): the character of every
// single byte and of every lead and trail byte pair the converter accepts, and for
// every such character the bytes the converter gives back for it. Run on the build host.
//   make_cp932_tables OUTPUT.cpp
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Converts bytes with converter; false when it rejects them or leaves some unconverted.
bool convert(iconv_t converter, const std::string& in, std::string& out) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> input(in.begin(), in.end());
    char buffer[32];
    char* inAt = input.data();
    std::size_t inLeft = input.size();
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return false;
    if (inLeft != 0) return false;
    out.assign(buffer, static_cast<std::size_t>(outAt - buffer));
    return true;
}

// One UTF-16 unit of a CP932 character, 0 when the converter gives none or more.
uint16_t decodeOne(iconv_t toUtf16, const std::string& bytes) {
    std::string utf16;
    if (!convert(toUtf16, bytes, utf16) || utf16.size() != 2) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(utf16[0]) |
                                 static_cast<unsigned char>(utf16[1]) << 8);
}

// The converter's tables: the character of each single byte and of each lead and trail
// pair, and the bytes it gives back for every such character.
struct Tables {
    uint16_t single[256] = {};
    std::vector<unsigned> leads;
    std::vector<std::vector<uint16_t>> rows;
    std::map<uint16_t, uint16_t> encode;
};

void decodeAll(iconv_t toUtf16, Tables& tables) {
    for (unsigned b = 0; b < 256; ++b) {
        tables.single[b] = isLeadByte(b) ? 0 : decodeOne(toUtf16, std::string(1, static_cast<char>(b)));
    }
    // NUL is a character of its own, which iconv gives as 0 as well.
    tables.single[0] = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!isLeadByte(lead)) continue;
        std::vector<uint16_t> row(256, 0);
        for (unsigned trail = 0; trail < 256; ++trail) {
            row[trail] = decodeOne(toUtf16, std::string{static_cast<char>(lead), static_cast<char>(trail)});
        }
        tables.leads.push_back(lead);
        tables.rows.push_back(row);
    }
}

// The bytes the converter gives for each character it decodes: the one encoding of a
// character that several byte pairs decode to.
void encodeAll(iconv_t fromUtf16, Tables& tables) {
    auto addEncoding = [&](uint16_t unit) {
        if (unit == 0 || tables.encode.count(unit)) return;
        std::string utf16{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        std::string bytes;
        if (!convert(fromUtf16, utf16, bytes) || bytes.empty() || bytes.size() > 2) return;
        uint16_t code = bytes.size() == 1 ? static_cast<unsigned char>(bytes[0])
                                          : static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                                                  static_cast<unsigned char>(bytes[1]));
        tables.encode[unit] = code;
    };
    for (unsigned b = 1; b < 256; ++b) addEncoding(tables.single[b]);
    for (const auto& row : tables.rows) {
        for (uint16_t unit : row) addEncoding(unit);
    }
}

void writeDecoding(std::FILE* out, const Tables& tables) {
    std::fputs("const uint16_t CP932_SINGLE[256] = {", out);
    for (unsigned b = 0; b < 256; ++b) {
        std::fprintf(out, "%s%s0x%04x", b ? "," : "", b % 12 == 0 ? "\n    " : " ", tables.single[b]);
    }
    std::fputs("};\n\nconst uint8_t CP932_LEAD_ROW[256] = {", out);
    for (unsigned b = 0; b < 256; ++b) {
        unsigned row = 0xFF;
        for (std::size_t i = 0; i < tables.leads.size(); ++i) {
            if (tables.leads[i] == b) row = static_cast<unsigned>(i);
        }
        std::fprintf(out, "%s%s%u", b ? "," : "", b % 16 == 0 ? "\n    " : " ", row);
    }
    std::fprintf(out, "};\n\nconst uint16_t CP932_PAIRS[%zu][256] = {", tables.rows.size());
    for (const auto& row : tables.rows) {
        std::fputs("\n    {", out);
        for (unsigned t = 0; t < 256; ++t) std::fprintf(out, "%s%s0x%04x", t ? "," : "", t % 12 == 0 ? "\n     " : " ", row[t]);
        std::fputs("},", out);
    }
    std::fputs("\n};\n", out);
}

void writeEncoding(std::FILE* out, const Tables& tables) {
    std::fprintf(out, "\nconst std::size_t CP932_ENCODE_COUNT = %zu;\n", tables.encode.size());
    std::fputs("const uint32_t CP932_ENCODE[] = {", out);
    std::size_t i = 0;
    for (const auto& [unit, code] : tables.encode) {
        std::fprintf(out, "%s%s0x%08x", i ? "," : "", i % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(unit) << 16 | code);
        ++i;
    }
    std::fputs("\n};\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_cp932_tables OUTPUT.cpp\n", stderr);
        return 2;
    }
    iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    if (toUtf16 == reinterpret_cast<iconv_t>(-1) || fromUtf16 == reinterpret_cast<iconv_t>(-1)) {
        std::fputs("make_cp932_tables: iconv has no CP932\n", stderr);
        return 1;
    }
    Tables tables;
    decodeAll(toUtf16, tables);
    encodeAll(fromUtf16, tables);
    iconv_close(toUtf16);
    iconv_close(fromUtf16);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("// Generated by web/make_cp932_tables.cpp with the system's converter (iconv).\n"
               "#include \"web/cp932_tables.h\"\n\n",
               out);
    writeDecoding(out, tables);
    writeEncoding(out, tables);
    return std::fclose(out) == 0 ? 0 : 1;
}
