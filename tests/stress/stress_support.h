// What the stress tests share: a watchdog against deadlocks, the machines they load,
// and a timed load that checks the state every load must leave.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless.h"
#include "headless/recorder.h"
#include "headless/scratch_dir.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tests/core/support/run_control_peer.h"

namespace stress {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

// The window: counts the displays and lets the test wait for a condition.
struct Window : headless::Recorder {
    Window() { setKeepDisplays(false); }
};

// A run control shown by such a window.
struct WindowedRun {
    WindowedRun() { window.watch(control); }
    Window window;
    RunControl control{window};
};

// Aborts the process, with the last thing it was doing, when the test stops making
// progress: a deadlock then fails fast and says where.
class Watchdog {
public:
    Watchdog(const RunControl& control, std::chrono::seconds limit)
        : control_(control), limit_(limit), thread_([this] { watch(); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void progress(const char* what) {
        what_ = what;
        ++ticks_;
    }

private:
    void watch() {
        uint64_t seen = ticks_;
        auto last = Clock::now();
        while (!done_) {
            std::this_thread::sleep_for(50ms);
            if (ticks_ != seen) {
                seen = ticks_;
                last = Clock::now();
            } else if (Clock::now() - last > limit_) {
                std::fprintf(stderr, "no progress for %lld s after: %s (runMode %d, threadState %d, alive %d)\n",
                             static_cast<long long>(limit_.count()), what_.load(), Peer::runMode(control_),
                             Peer::threadState(control_), Peer::interpreterThreadAlive(control_) ? 1 : 0);
                std::abort();
            }
        }
    }

    const RunControl& control_;
    std::chrono::seconds limit_;
    std::atomic<uint64_t> ticks_{0};
    std::atomic<const char*> what_{"start"};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A never-halting machine (writes 1 over 1 for ever), a long one whose first sweep
// takes about a thousand displays, and examples/skip_ones.txt, which halts after 165.
inline std::string longMachine() {
    std::string text = "q0,1,1,q0//q0,1";
    while (text.size() + 2 <= 999) text += ",1";
    return text;
}

struct Machines {
    headless::ScratchDir dir{"tapewright-stress"};
    std::vector<std::string> paths{
        dir.write("forever.txt", "q0,1,1,q0//q0,1"),
        dir.write("long.txt", longMachine()),
        dir.write("halts.txt", "q0,1,R,q0//q0,1,1"),
    };
};

// Worst time a load may take to end the old thread: one display (the delay and the
// rendering), the time a pause takes to notice, and the run's fixed pause if the
// thread is in it; plus a margin for the scheduler, wide under sanitizers and Wine.
inline double loadBoundMs(int32_t delayMs) {
    double margin = underSanitizer() ? 1500.0 : 400.0;
#ifdef _WIN32
    margin = 1500.0;
#endif
    return delayMs + PAUSE_NOTICE_MS + INITIAL_STATE_PAUSE_MS + margin;
}

struct LoadStats {
    int count = 0;
    double worstMs = 0;
    double totalMs = 0;
};

// One load, timed, with the state every load must leave.
inline void timedLoad(WindowedRun& session, const std::string& path, int32_t maxDelayMs, LoadStats& stats) {
    RunControl& control = session.control;
    auto start = Clock::now();
    ASSERT_TRUE(headless::loadFile(control, path.c_str()));
    double ms = msSince(start);
    stats.count++;
    stats.totalMs += ms;
    stats.worstMs = std::max(stats.worstMs, ms);
    ASSERT_LE(ms, loadBoundMs(maxDelayMs)) << "load of " << path;
    ASSERT_FALSE(Peer::interpreterThreadAlive(control));
    ASSERT_EQ(Peer::threadState(control), THREAD_NONE);
    ASSERT_EQ(Peer::runMode(control), RUN_PAUSED);
    ASSERT_EQ(Peer::exitRequest(control), 0);
    ASSERT_EQ(control.run().tokenList.tokenCount, 0);
    ASSERT_EQ(control.run().phase, PHASE_TAPE_LOADED);
    ShownTexts shown = session.window.lastTexts();
    ASSERT_EQ(std::string(shown.narrowPage), std::string(control.run().programText.text, 35).c_str());
    ASSERT_STREQ(shown.widePage, " ");
}

inline void printStats(const char* what, const LoadStats& stats) {
    if (stats.count == 0) return;
    std::printf("%-34s %6d loads, mean %7.3f ms, worst %7.3f ms\n", what, stats.count,
                stats.totalMs / stats.count, stats.worstMs);
}

class StressLoads : public ::testing::Test {
protected:
    void SetUp() override { Peer::setStepDelayMs(control, 0); }

    WindowedRun session;
    Window& window = session.window;
    RunControl& control = session.control;
    Machines machines;
};

}  // namespace stress
