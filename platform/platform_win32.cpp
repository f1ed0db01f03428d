// The platform seam on Win32: the interpreter thread, Sleep, an event as the wake-up,
// the performance counter, and reading a file by its UTF-16 path.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

struct ThreadStart {
    ThreadEntry entry;
    void* context;
};

DWORD WINAPI threadStart(LPVOID parameter) {
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    return static_cast<DWORD>(start.entry(start.context));
}

}  // namespace

bool startThread(Thread& t, ThreadEntry entry, void* context) {
    auto* start = new ThreadStart{entry, context};
    HANDLE handle = CreateThread(nullptr, 0, threadStart, start, 0, nullptr);
    if (handle == nullptr) {
        delete start;
        return false;
    }
    t.impl = handle;
    return true;
}

bool threadAlive(const Thread& t) {
    return t.impl != nullptr && WaitForSingleObject(t.impl, 0) == WAIT_TIMEOUT;
}

void waitThread(Thread& t) {
    if (t.impl == nullptr) return;
    WaitForSingleObject(t.impl, INFINITE);
    CloseHandle(t.impl);
    t.impl = nullptr;
}

void sleepMs(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

// The performance counter rather than the tick count, whose steps are 15.6 ms long on
// Windows itself.
uint64_t monotonicMs() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG perMs = frequency >= 1000 ? frequency / 1000 : 1;
    return static_cast<uint64_t>(now.QuadPart / perMs);
}

// An auto-reset event: a signal with nobody waiting stays set for the next wait.
Wake::Wake() : impl_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

Wake::~Wake() {
    if (impl_ != nullptr) CloseHandle(impl_);
}

void Wake::signal() { SetEvent(impl_); }

void Wake::wait(int timeoutMs) { WaitForSingleObject(impl_, static_cast<DWORD>(timeoutMs)); }

bool readFileStart(const wchar_t* path, std::size_t limit, FileStart& out) {
    out.bytes.clear();
    out.error = 0;
    // Others may read and write the file meanwhile.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.error = static_cast<int>(GetLastError());
        return false;
    }
    out.bytes.resize(limit);
    std::size_t got = 0;
    bool ok = true;
    while (got < limit) {
        DWORD read = 0;
        if (!ReadFile(file, out.bytes.data() + got, static_cast<DWORD>(limit - got), &read, nullptr)) {
            out.error = static_cast<int>(GetLastError());
            ok = false;
            break;
        }
        if (read == 0) break;
        got += read;
    }
    CloseHandle(file);
    out.bytes.resize(ok ? got : 0);
    return ok;
}

}  // namespace platform
