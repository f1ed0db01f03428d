// The seam through which the core and its front ends reach the system: the interpreter
// thread, sleeping, a wake-up for a waiting thread, a cheap clock, reading a file and
// the program's own folder, and the cores a process may use (the tools' output is in
// output.h). Two implementations of the threads and clocks exist, Win32
// (platform_win32.cpp) and a portable one on the C++ standard library
// (platform_portable.cpp), and two of the files and of the cores, POSIX and Linux
// (files_posix.cpp, cores_linux.cpp) and Win32 (files_win32.cpp, cores_win32.cpp); CMake
// links exactly one of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Why reading the start of a file failed.
enum class FileFault {
    NONE,         // it was read
    SYSTEM,       // opening or reading it failed; error holds the system's reason
    NOT_REGULAR,  // it is no regular file (kind says what it is) and was never read
    NO_ANSWER,    // it did not answer within READ_DEADLINE_MS (Win32 only)
};

// What a path names, when it is no regular file.
enum class FileKind { REGULAR, FOLDER, DEVICE, PIPE, SOCKET, OTHER };

// How long the Win32 read waits for a file to open and be read before it gives up on it:
// a regular file answers in far less, a device or a hung network share may never.
constexpr int READ_DEADLINE_MS = 1500;

// The start of a file, as a load reads it.
struct FileStart {
    std::vector<unsigned char> bytes;
    // Non-zero whenever the read failed: the system's error code (errno, GetLastError),
    // or for a file of another kind one that fits it (a folder as the system itself
    // reports one).
    int error = 0;
    FileFault fault = FileFault::NONE;
    FileKind kind = FileKind::REGULAR;
    uint64_t size = 0;  // the whole file's size, of which bytes holds the start
};

// Reads at most limit bytes from the start of the regular file named by path, a narrow
// path in the system's own encoding; false, with out.fault and out.error set, when it
// cannot be opened or read, or names anything but a regular file (a folder, a device
// such as COM1 or /dev/zero, a FIFO, a socket). Nothing of those is ever read, and the
// open never waits for them: a FIFO without a writer does not hold it up.
bool readFileStart(const char* path, std::size_t limit, FileStart& out);

// The same for a UTF-16 path, as the Win32 shell has it (Win32 only). The open and the
// read run on a short-lived thread of their own; after READ_DEADLINE_MS the caller gets
// FileFault::NO_ANSWER and that thread is left to finish alone.
bool readFileStart(const wchar_t* path, std::size_t limit, FileStart& out);

// The system's description of an error code that the functions here report.
std::string errorText(int error);

// Whether paths a and b name one existing file: the same device and inode, on Win32
// the same volume serial number and file index (so two hard links are one file).
bool sameFile(const char* a, const char* b);

// The folder of the running program's own file, with its separator at the end, as a
// narrow path in the system's own encoding; empty when the system does not tell.
std::string executableFolder();

// The processor cores this process may run on (its affinity mask, as taskset and
// start /affinity set it); at least 1.
unsigned usableCores();

}  // namespace platform
