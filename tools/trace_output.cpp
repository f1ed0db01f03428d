// Escaped, buffered output of the trace tool.
#include "tools/trace_output.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

void appendEscaped(std::string& out, const char* text, std::size_t len) {
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
}

void appendEscaped(std::string& out, const char* text) {
    appendEscaped(out, text, std::strlen(text));
}

void prepareStdout() {
#ifdef _WIN32
    // The Windows C library would otherwise write CR LF for every LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}
