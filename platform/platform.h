// The seam through which the core reaches threads, time and the window.
// Two implementations exist: Win32 (platform_win32.cpp) and a portable one on the
// C++ standard library (platform_portable.cpp); CMake links exactly one of them.
#pragma once

#include <cstdint>

namespace platform {

// An opaque window. On Win32 it is the HWND. In the portable build it points to a
// RepaintSink that the front end registered.
using Window = void*;

// What a portable "window" is: a function told of every repaint request, on the
// thread that makes the request.
struct RepaintSink {
    void (*onRepaint)(void* context);
    void* context;
};

// The interpreter thread. Empty when none was started or after waitThread.
struct Thread {
    void* impl = nullptr;
};

using ThreadEntry = int (*)();

// Starts entry on a new thread at once; false when the thread could not be created.
// t must be empty or hold a thread that has ended.
bool startThread(Thread& t, ThreadEntry entry);

// True while the thread in t has not yet returned from its entry.
bool threadAlive(const Thread& t);

// Waits until the thread in t has ended and releases it; t is empty afterwards.
void waitThread(Thread& t);

// Suspends the calling thread; 0 only yields the processor.
void sleepMs(int ms);

// Asks for a repaint of window without waiting for it.
void requestRepaint(Window window);

// Repaints window before returning; called on the window's own thread.
void repaintNow(Window window);

}  // namespace platform
