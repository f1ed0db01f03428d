// The platform seam for fuzzing: no threads and no waiting, so that every input runs
// synchronously on the fuzzing thread and the fixed pauses of a run cost nothing.
#include "platform/platform.h"

namespace platform {

bool startThread(Thread&, ThreadEntry) { return false; }

bool threadAlive(const Thread&) { return false; }

void waitThread(Thread& t) { t.impl = nullptr; }

void sleepMs(int) {}

void requestRepaint(Window window) {
    auto* sink = static_cast<RepaintSink*>(window);
    if (sink != nullptr && sink->onRepaint != nullptr) sink->onRepaint(sink->context);
}

void repaintNow(Window window) { requestRepaint(window); }

}  // namespace platform
