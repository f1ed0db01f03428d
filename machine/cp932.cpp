// Bounded copies of code page 932 texts that never cut a double-byte character.
#include "machine/cp932.h"

#include <cstring>

bool isCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::size_t cp932CutLength(const char* text, std::size_t len, std::size_t limit) {
    if (len <= limit) return len;
    std::size_t i = 0;
    while (i < limit) {
        // A lead byte at the very end of the text has no trail byte: it stands alone.
        std::size_t width =
            (isCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < len) ? 2 : 1;
        if (i + width > limit) break;
        i += width;
    }
    return i;
}

void copyCp932(char* dst, std::size_t dstSize, const char* src) {
    // Byte by byte, as most texts are a few bytes long; a text longer than dst holds is
    // cut where a character ends.
    const std::size_t limit = dstSize - 1;
    std::size_t len = 0;
    for (; len < limit && src[len] != '\0'; ++len) dst[len] = src[len];
    if (len == limit && src[len] != '\0') len = cp932CutLength(src, limit + 1, limit);
    dst[len] = '\0';
}

void appendCp932(char* dst, std::size_t dstSize, const char* src) {
    std::size_t used = std::strlen(dst);
    if (used >= dstSize - 1) return;
    copyCp932(dst + used, dstSize - used, src);
}
