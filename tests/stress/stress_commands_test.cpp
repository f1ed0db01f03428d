// Stress of run control: seeded random commands (start, stop, step, speed, waits) and
// loads from whatever situation they led to; every load must end the old thread within
// its bound and leave the loaded state, and nothing may deadlock.
#include "stress_support.h"

namespace {

using namespace stress;

// Random commands in seeded order: start, stop, step, speed, waits for progress or
// for the end of a run, and loads from whatever situation the commands led to.
TEST_F(StressLoads, RandomCommandsAroundLoads) {
    const unsigned seed = 20240605;
    std::mt19937 random(seed);
    const int rounds = stressRounds(6000);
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

}  // namespace
