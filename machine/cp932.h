// Bounded copies of code page 932 texts that never cut a double-byte character.
#pragma once

#include <cstddef>

// True for a byte that starts a double-byte character in code page 932.
bool isCp932LeadByte(unsigned char byte);

// The largest length not above limit at which the first len bytes of text can be cut
// without splitting a double-byte character.
std::size_t cp932CutLength(const char* text, std::size_t len, std::size_t limit);

// Copies the NUL-terminated src into dst of dstSize bytes (dstSize >= 1): as much of
// it as fits in dstSize - 1 bytes, cut at a character boundary, then a NUL. dst may lie
// before src within one buffer, not after it.
void copyCp932(char* dst, std::size_t dstSize, const char* src);

// Appends src to the NUL-terminated text in dst of dstSize bytes, cut the same way.
void appendCp932(char* dst, std::size_t dstSize, const char* src);
