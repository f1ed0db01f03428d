// The seam through which the core and its front ends reach the system: the interpreter
// thread, sleeping, a wake-up for a waiting thread, a cheap clock and reading a file.
// Two implementations exist, Win32 (platform_win32.cpp) and a portable one on the C++
// standard library (platform_portable.cpp); CMake links exactly one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The interpreter thread. Empty when none was started or after waitThread.
struct Thread {
    void* impl = nullptr;
};

using ThreadEntry = int (*)(void* context);

// Starts entry(context) on a new thread at once; false when the thread could not be
// created. t must be empty or hold a thread that has ended.
bool startThread(Thread& t, ThreadEntry entry, void* context);

// True while the thread in t has not yet returned from its entry.
bool threadAlive(const Thread& t);

// Waits until the thread in t has ended and releases it; t is empty afterwards.
void waitThread(Thread& t);

// Suspends the calling thread for ms milliseconds; 0 only yields the processor.
void sleepMs(int ms);

// Milliseconds from an arbitrary start, cheap enough to read every few thousand steps.
uint64_t monotonicMs();

// A wake-up that one thread waits for and others signal. A signal that comes while
// nobody waits is kept for the next wait, so none is lost between a test and a wait.
class Wake {
public:
    Wake();
    ~Wake();
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

    void signal();
    // Returns when signalled (taking the signal) or after timeoutMs.
    void wait(int timeoutMs);

private:
    void* impl_;
};

// The start of a file, as a load reads it.
struct FileStart {
    std::vector<unsigned char> bytes;
    int error = 0;  // the system's error code when the read failed (errno, GetLastError)
};

// Reads at most limit bytes from the start of the file named by path, a narrow path in
// the system's own encoding; false, with out.error set, when it cannot be opened or
// read (a folder cannot be read).
bool readFileStart(const char* path, std::size_t limit, FileStart& out);

// The same for a UTF-16 path, as the Win32 shell has it (Win32 only).
bool readFileStart(const wchar_t* path, std::size_t limit, FileStart& out);

}  // namespace platform
