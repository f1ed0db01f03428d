// Stress of run control: seeded random commands and thousands of loads while a run is
// running, paused, single-stepping or halted. Every load must end the old thread
// within its bound, nothing may deadlock, and memory must stay flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

using namespace std::chrono_literals;
using stress::Clock;
using stress::msSince;

// Aborts the process, with the last thing it was doing, when the test stops making
// progress: a deadlock then fails fast and says where.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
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
                             static_cast<long long>(limit_.count()), what_.load(), runMode.load(),
                             threadState.load(), interpreterThreadAlive() ? 1 : 0);
                std::abort();
            }
        }
    }

    std::chrono::seconds limit_;
    std::atomic<uint64_t> ticks_{0};
    std::atomic<const char*> what_{"start"};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A never-halting machine (writes 1 over 1 for ever), a long one whose first sweep
// takes about a thousand displays, and the worked example, which halts after 165.
std::string longMachine() {
    std::string text = "q0,1,1,q0//q0,1";
    while (text.size() + 2 <= 999) text += ",1";
    return text;
}

struct Machines {
    stress::ScratchDir dir{"tapewright-stress"};
    std::vector<std::string> paths{
        dir.write("forever.txt", "q0,1,1,q0//q0,1"),
        dir.write("long.txt", longMachine()),
        dir.write("halts.txt", "q0,1,R,q0//q0,1,1"),
    };
};

// Worst time a load may take to end the old thread: one displayed step (the delay and
// the rendering), the pause's poll period, and the run's fixed pause if the thread is
// in it; plus a margin for the scheduler, wide under sanitizers and Wine.
double loadBoundMs(int32_t delayMs) {
    double margin = stress::underSanitizer() ? 1500.0 : 400.0;
#ifdef _WIN32
    margin = 1500.0;
#endif
    return delayMs + PAUSE_POLL_MS + INITIAL_STATE_PAUSE_MS + margin;
}

struct LoadStats {
    int count = 0;
    double worstMs = 0;
    double totalMs = 0;
};

// One load, timed, with the state every load must leave.
void timedLoad(stress::Window& window, const std::string& path, int32_t maxDelayMs, LoadStats& stats) {
    auto start = Clock::now();
    loadProgramFile(window.handle(), path.c_str());
    double ms = msSince(start);
    stats.count++;
    stats.totalMs += ms;
    stats.worstMs = std::max(stats.worstMs, ms);
    ASSERT_LE(ms, loadBoundMs(maxDelayMs)) << "load of " << path;
    ASSERT_FALSE(interpreterThreadAlive());
    ASSERT_EQ(threadState.load(), THREAD_NONE);
    ASSERT_EQ(runMode.load(), RUN_PAUSED);
    ASSERT_EQ(exitRequest.load(), 0);
    ASSERT_EQ(tokenList.tokenCount.load(), 0);
    ASSERT_EQ(phase.load(), PHASE_TAPE_LOADED);
    char text[PROGRAM_TEXT_SIZE];
    readSharedBytes(programText, text);
    char narrow[NARROW_PAGE_WIDTH + 2];
    readSharedText(narrowPage, narrow, sizeof narrow);
    ASSERT_EQ(std::strlen(narrow), std::strlen(std::string(text, 35).c_str()));
    ASSERT_EQ(0, std::memcmp(narrow, text, std::strlen(narrow)));
}

void printStats(const char* what, const LoadStats& stats) {
    if (stats.count == 0) return;
    std::printf("%-34s %6d loads, mean %7.3f ms, worst %7.3f ms\n", what, stats.count,
                stats.totalMs / stats.count, stats.worstMs);
}

class StressLoads : public ::testing::Test {
protected:
    void SetUp() override {
        mainWindow = window.handle();
        stepDelayMs = 0;
    }
    void TearDown() override {
        quitRunControl();
        stepDelayMs = 100;
    }

    stress::Window window;
    Machines machines;
};

// Random commands in seeded order: start, stop, step, speed, waits for progress or
// for the end of a run, and loads from whatever situation the commands led to.
TEST_F(StressLoads, RandomCommandsAroundLoads) {
    const unsigned seed = 20240605;
    std::mt19937 random(seed);
    const int rounds = stress::stressRounds(6000);
    Watchdog watchdog(30s);
    LoadStats loads[4];  // by the situation before the load
    const char* situations[] = {"load, no thread alive", "load while running", "load while paused",
                                "load with a single step pending"};
    int32_t maxDelay = 0;   // the longest delay since the last load

    std::size_t file = 0;
    timedLoad(window, machines.paths[file], 0, loads[0]);
    for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        int op = static_cast<int>(random() % 100);
        if (op < 20) {
            watchdog.progress("start");
            bool paused = interpreterThreadAlive() && runMode.load() == RUN_PAUSED &&
                          threadState.load() == THREAD_BUILT;
            uint32_t before = shownSteps.load();
            startCommand();
            if (paused) {
                ASSERT_TRUE(window.waitFor([&] { return shownSteps.load() != before || !interpreterThreadAlive(); },
                                           10s))
                    << "a paused run ignored start";
            }
        } else if (op < 32) {
            watchdog.progress("stop");
            stopCommand();
        } else if (op < 50) {
            watchdog.progress("step");
            stepCommand();
        } else if (op < 55) {
            watchdog.progress("speed");
            int32_t delay = (random() % 8 == 0) ? 50 : 0;
            stepDelayMs = delay;
            maxDelay = std::max(maxDelay, delay);
        } else if (op < 70) {
            watchdog.progress("wait for displays");
            uint32_t target = shownSteps.load() + 1 + random() % 20;
            window.waitFor([&] { return static_cast<int32_t>(shownSteps.load() - target) >= 0 ||
                                        runMode.load() != RUN_CONTINUOUS || !interpreterThreadAlive(); },
                           2s);
        } else if (op < 73) {
            watchdog.progress("wait for the end of a run");
            if (file == 2 && runMode.load() == RUN_CONTINUOUS && stepDelayMs.load() == 0) {
                ASSERT_TRUE(window.waitFor([] { return !interpreterThreadAlive(); }, 20s));
                ASSERT_EQ(runMode.load(), RUN_STEP);
                ASSERT_EQ(phase.load(), PHASE_HALT);
            }
        } else {
            watchdog.progress("load");
            int situation = 0;
            if (interpreterThreadAlive()) {
                int32_t mode = runMode.load();
                situation = mode == RUN_CONTINUOUS ? 1 : mode == RUN_PAUSED ? 2 : 3;
            }
            file = (file + 1 + random() % 2) % machines.paths.size();
            timedLoad(window, machines.paths[file], std::max(maxDelay, stepDelayMs.load()), loads[situation]);
            maxDelay = stepDelayMs.load();
        }
    }
    for (int i = 0; i < 4; ++i) printStats(situations[i], loads[i]);
    // Each situation must have come up, or the test did not test it.
    if (rounds >= 1000) {
        for (const LoadStats& stats : loads) EXPECT_GT(stats.count, 0);
    }
}

#ifdef __linux__
// Resident set size in bytes, from /proc/self/statm.
long residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long pages = 0;
    long resident = -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * 4096L;
}
#endif

// Ten thousand loads of alternating files from every situation, mostly cheap ones so
// that the test stays short: no thread, a run just started, a paused run, a pending
// single step, and now and then a run that has halted.
TEST_F(StressLoads, LoadsKeepMemoryFlat) {
    std::mt19937 random(7);
    const int loads = stress::stressRounds(10000);
    Watchdog watchdog(30s);
    LoadStats stats;
    long residentAt100 = -1;
    for (int i = 0; i < loads && !HasFatalFailure(); ++i) {
        int situation = static_cast<int>(random() % 100);
        const std::string& path = machines.paths[i % 2];  // forever.txt, long.txt
        if (situation < 40) {
            watchdog.progress("load after start");
            startCommand();
        } else if (situation < 60) {
            watchdog.progress("load while paused");
            stepCommand();
            ASSERT_TRUE(window.waitFor([] { return runMode.load() == RUN_PAUSED && shownSteps.load() > 0; }, 10s));
        } else if (situation < 70) {
            watchdog.progress("load with a step pending");
            stepCommand();
            ASSERT_TRUE(window.waitFor([] { return runMode.load() == RUN_PAUSED; }, 10s));
            stepCommand();
        } else if (situation == 70 && random() % 2 == 0) {
            watchdog.progress("load after a halt");
            loadProgramFile(window.handle(), machines.paths[2].c_str());
            startCommand();
            ASSERT_TRUE(window.waitFor([] { return !interpreterThreadAlive(); }, 20s));
            ASSERT_EQ(phase.load(), PHASE_HALT);
        } else {
            watchdog.progress("load, no thread");
        }
        timedLoad(window, path, 0, stats);
        if (i + 1 == 100) {
#ifdef __linux__
            residentAt100 = residentBytes();
#endif
        }
    }
    printStats("loads from mixed situations", stats);
#ifdef __linux__
    long residentAtEnd = residentBytes();
    std::printf("resident after 100 loads %ld kB, after %d loads %ld kB\n", residentAt100 / 1024, loads,
                residentAtEnd / 1024);
    if (stress::underSanitizer() || loads < 10000) {
        GTEST_SKIP() << "memory is compared only in a full run without sanitizers";
    }
    ASSERT_GT(residentAt100, 0);
    EXPECT_LE(residentAtEnd - residentAt100, 1024L * 1024L);
#else
    GTEST_SKIP() << "no /proc: resident size not checked";
#endif
}

}  // namespace
