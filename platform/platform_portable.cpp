// The platform seam on the C++ standard library: std::thread, sleep_for, a condition
// variable as the wake-up and steady_clock. Files are in files_posix.cpp or, on
// Windows, files_win32.cpp.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.h"

namespace platform {

namespace {

// Runs an entry function on a std::thread and offers a wake-up that remembers its signal, each
// kept on the heap behind an untyped impl pointer. startThread makes the record, threadAlive polls
// its ended flag without blocking, and waitThread joins before freeing it. The running lambda
// therefore never writes to a deleted record.
struct PortableThread {
    std::thread thread;
    std::atomic<bool> ended{false};
};

struct PortableWake {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
};

}  // namespace

bool startThread(Thread& t, ThreadEntry entry, void* context) {
    auto* impl = new PortableThread;
    try {
        impl->thread = std::thread([impl, entry, context]() {
            entry(context);
            impl->ended.store(true);
        });
    } catch (const std::system_error&) {
        // No thread was made, so nothing else holds impl, and t stays as it was.
        delete impl;
        return false;
    }
    t.impl = impl;
    return true;
}

bool threadAlive(const Thread& t) {
    auto* impl = static_cast<PortableThread*>(t.impl);
    return impl != nullptr && !impl->ended.load();
}

void waitThread(Thread& t) {
    auto* impl = static_cast<PortableThread*>(t.impl);
    if (impl == nullptr) return;
    // Needed even after ended is set: destroying a std::thread that is still joinable terminates
    // the process.
    impl->thread.join();
    delete impl;
    t.impl = nullptr;
}

void sleepMs(int ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t monotonicMs() {
    // The clock's epoch is unspecified, so only differences between two results mean anything.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

Wake::Wake() : impl_(new PortableWake) {}

Wake::~Wake() { delete static_cast<PortableWake*>(impl_); }

void Wake::signal() {
    auto* wake = static_cast<PortableWake*>(impl_);
    {
        std::lock_guard<std::mutex> guard(wake->lock);
        // Signals do not add up: two before a wait release one wait.
        wake->signalled = true;
    }
    wake->changed.notify_one();
}

void Wake::wait(int timeoutMs) {
    auto* wake = static_cast<PortableWake*>(impl_);
    std::unique_lock<std::mutex> guard(wake->lock);
    // The flag is tested before sleeping, so an earlier signal returns at once; a spurious wake-up
    // goes on waiting.
    wake->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [wake] { return wake->signalled; });
    // Cleared under the same lock, so no signal is lost between the test and the reset.
    wake->signalled = false;
}

}  // namespace platform
