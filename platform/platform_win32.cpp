// The platform seam on Win32: the interpreter thread, sleeping and the window's repaints.
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<uint32_t> repaintRequests{0};

DWORD WINAPI threadStart(LPVOID parameter) {
    ThreadEntry entry = reinterpret_cast<ThreadEntry>(parameter);
    return static_cast<DWORD>(entry());
}

}  // namespace

bool startThread(Thread& t, ThreadEntry entry) {
    HANDLE handle = CreateThread(nullptr, 0, threadStart, reinterpret_cast<LPVOID>(entry), 0,
                                 nullptr);
    if (handle == nullptr) return false;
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

void sleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

// Invalidation rather than a posted WM_PAINT: the requests of many steps merge into
// one paint, and the paint only comes once input and other messages are handled, so
// the window stays responsive even when the interpreter runs without a delay. The
// count lets the paint notice a request that its own BeginPaint validated away.
void requestRepaint(Window window) {
    repaintRequests.fetch_add(1);
    InvalidateRect(static_cast<HWND>(window), nullptr, FALSE);
}

uint32_t repaintRequestCount() { return repaintRequests.load(); }

void repaintNow(Window window) { SendMessageA(static_cast<HWND>(window), WM_PAINT, 0, 0); }

}  // namespace platform
