// A fixed-size text shared between the window thread and the interpreter thread.
// Every read and write takes the whole text under a short lock, so a reader never
// sees half of a text that is being written.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>

template <std::size_t Size>
struct SharedText {
    std::mutex lock;
    char bytes[Size];
};

// Replaces the text with at most Size - 1 bytes of src and a NUL. The bytes after
// the NUL keep what they held.
template <std::size_t Size>
void writeSharedText(SharedText<Size>& shared, const char* src, std::size_t len) {
    if (len > Size - 1) len = Size - 1;
    std::lock_guard<std::mutex> guard(shared.lock);
    std::memcpy(shared.bytes, src, len);
    shared.bytes[len] = '\0';
}

// Copies the text, up to its NUL, into out of outSize bytes (outSize >= 1), cut to
// outSize - 1 bytes, then a NUL; returns the length copied.
template <std::size_t Size>
std::size_t readSharedText(SharedText<Size>& shared, char* out, std::size_t outSize) {
    std::lock_guard<std::mutex> guard(shared.lock);
    const void* nul = std::memchr(shared.bytes, 0, Size);
    std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - shared.bytes) : Size;
    if (len > outSize - 1) len = outSize - 1;
    std::memcpy(out, shared.bytes, len);
    out[len] = '\0';
    return len;
}

// Copies all Size bytes, NULs and what lies behind them included.
template <std::size_t Size>
void readSharedBytes(SharedText<Size>& shared, char (&out)[Size]) {
    std::lock_guard<std::mutex> guard(shared.lock);
    std::memcpy(out, shared.bytes, Size);
}
