// The platform seam for fuzzing: no threads and no waiting, so that every input runs
// synchronously on the fuzzing thread and the fixed pauses of a run cost nothing.
#include "platform/platform.h"

namespace platform {

bool startThread(Thread&, ThreadEntry) { return false; }

bool threadAlive(const Thread&) { return false; }

void waitThread(Thread& t) { t.impl = nullptr; }

void sleepMs(int) {}

uint64_t monotonicMs() { return 0; }

Wake::Wake() : impl_(nullptr) {}
Wake::~Wake() = default;
void Wake::signal() {}
void Wake::wait(int) {}

// Inputs arrive in memory; nothing is read from a file.
bool readFileStart(const char*, std::size_t, FileStart& out) {
    out.bytes.clear();
    out.error = 1;
    return false;
}

}  // namespace platform
