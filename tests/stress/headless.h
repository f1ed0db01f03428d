// A headless front end for the stress tests: a repaint sink that counts displayed
// steps and lets the test wait for a condition with a deadline, and scratch files.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "interpreter/step_display.h"
#include "platform/platform.h"

namespace stress {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Told of every repaint on the thread that asks for it; waiters are woken each time.
struct Window {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t repaints = 0;
    platform::RepaintSink sink{&Window::onRepaint, this};

    static void onRepaint(void* context) {
        auto* self = static_cast<Window*>(context);
        {
            std::lock_guard<std::mutex> guard(self->lock);
            ++self->repaints;
        }
        self->changed.notify_all();
    }

    platform::Window handle() { return &sink; }

    // Waits until done() holds, re-testing at every repaint and at least every 5 ms
    // (some conditions, such as a thread's end, come without a repaint).
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
        auto until = Clock::now() + deadline;
        std::unique_lock<std::mutex> guard(lock);
        while (!done()) {
            if (Clock::now() >= until) return false;
            changed.wait_for(guard, std::chrono::milliseconds(5));
        }
        return true;
    }
};

// A folder of its own under the system's temporary folder, removed at the end.
struct ScratchDir {
    std::filesystem::path path;

    explicit ScratchDir(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(static_cast<unsigned>(std::rand())) + "-" +
                std::to_string(Clock::now().time_since_epoch().count() % 1000000));
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path file = path / name;
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        if (out != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return file.string();
    }
};

// Whether this build runs under a sanitizer, which slows it and grows its memory.
constexpr bool underSanitizer() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Rounds for a stress loop: the full count natively, a tenth under a sanitizer or on
// Windows (Wine), or what TAPEWRIGHT_STRESS_ROUNDS says.
inline int stressRounds(int full) {
    if (const char* env = std::getenv("TAPEWRIGHT_STRESS_ROUNDS")) return std::atoi(env);
#ifdef _WIN32
    return full / 10;
#else
    return underSanitizer() ? full / 10 : full;
#endif
}

}  // namespace stress
