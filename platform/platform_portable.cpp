// The platform seam on the C++ standard library: std::thread, sleep_for, and a
// "window" that is a RepaintSink told of every repaint request.
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/platform.h"

namespace platform {

namespace {

struct PortableThread {
    std::thread thread;
    std::atomic<bool> ended{false};
};

void notify(Window window) {
    auto* sink = static_cast<RepaintSink*>(window);
    if (sink != nullptr && sink->onRepaint != nullptr) sink->onRepaint(sink->context);
}

}  // namespace

bool startThread(Thread& t, ThreadEntry entry) {
    auto* impl = new PortableThread;
    try {
        impl->thread = std::thread([impl, entry]() {
            entry();
            impl->ended.store(true);
        });
    } catch (const std::system_error&) {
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

void requestRepaint(Window window) { notify(window); }

void repaintNow(Window window) { notify(window); }

}  // namespace platform
