// The platform seam on Win32: the interpreter thread, Sleep, an event as the wake-up
// and the performance counter. Files are in files_win32.cpp.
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

}  // namespace platform
