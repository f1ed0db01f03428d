// The code page converter on iconv: "CP932" to UTF-8; file names are taken as UTF-8.
#include <iconv.h>

#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace platform {

namespace {

// A converter for one character: an iconv converter keeps its state between calls and
// is not to be shared between threads, and opening one costs a fraction of a
// microsecond once the system has its tables loaded.
class CharacterConverter {
public:
    CharacterConverter() : converter_(iconv_open("UTF-8", "CP932")) {}
    ~CharacterConverter() {
        if (opened()) iconv_close(converter_);
    }
    CharacterConverter(const CharacterConverter&) = delete;
    CharacterConverter& operator=(const CharacterConverter&) = delete;

    bool opened() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return converter_; }

private:
    iconv_t converter_;
};

// The length of the UTF-8 sequence that starts text[i], or 0 when it is not valid.
std::size_t utf8SequenceLength(const unsigned char* text, std::size_t len, std::size_t i) {
    unsigned char b = text[i];
    std::size_t need;
    uint32_t min;
    uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) { need = 2; min = 0x80; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { need = 3; min = 0x800; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { need = 4; min = 0x10000; cp = b & 0x07; }
    else return 0;
    if (i + need > len) return 0;
    for (std::size_t k = 1; k < need; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (text[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return need;
}

}  // namespace

bool convertCp932Character(const unsigned char* bytes, std::size_t len, std::string& utf8) {
    if (len == 0 || len > 2) return false;
    const CharacterConverter converter;
    if (!converter.opened()) return false;
    char in[2];
    std::memcpy(in, bytes, len);
    char out[16];
    char* inAt = in;
    std::size_t inLeft = len;
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    if (iconv(converter.get(), &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return false;
    if (inLeft != 0 || outAt == out) return false;
    // One character: the output is a single UTF-8 sequence.
    std::size_t produced = static_cast<std::size_t>(outAt - out);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(out);
    if (utf8SequenceLength(text, produced, 0) != produced) return false;
    utf8.assign(out, produced);
    return true;
}

std::string fileNameToUtf8(const char* name) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(name);
    const std::size_t len = std::strlen(name);
    std::string out;
    for (std::size_t i = 0; i < len;) {
        std::size_t n = utf8SequenceLength(text, len, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(name + i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace platform
