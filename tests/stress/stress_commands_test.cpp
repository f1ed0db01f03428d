// Stress of run control: seeded random commands (start, stop, step, speed, waits) and
// loads from whatever situation they led to; every load must end the old thread within
// its bound and leave the loaded state, and nothing may deadlock.
#include "stress_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using namespace stress;

// Random commands in seeded order: start, stop, step, speed, waits for progress or
// for the end of a run, and loads from whatever situation the commands led to.
TEST_F(StressLoads, RandomCommandsAroundLoads) {
    const unsigned seed = 20240605;
    std::mt19937 random(seed);
    const int rounds = stressRounds(6000);
    Watchdog watchdog(control, 30s);
    LoadStats loads[4];  // by the situation before the load
    const char* situations[] = {"load, no thread alive", "load while running", "load while paused",
                                "load with a single step pending"};
    int32_t maxDelay = 0;   // the longest delay since the last load

    std::size_t file = 0;
    timedLoad(session, machines.paths[file], 0, loads[0]);
    for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        int op = static_cast<int>(random() % 100);
        if (op < 20) {
            watchdog.progress("start");
            bool paused = Peer::interpreterThreadAlive(control) && Peer::runMode(control) == RUN_PAUSED &&
                          Peer::threadState(control) == THREAD_BUILT;
            uint64_t before = Peer::shownDisplays(control);
            control.startCommand();
            if (paused) {
                ASSERT_TRUE(window.waitFor([&] { return Peer::shownDisplays(control) != before || !Peer::interpreterThreadAlive(control); },
                                           10s))
                    << "a paused run ignored start";
            }
        } else if (op < 32) {
            watchdog.progress("stop");
            control.stopCommand();
        } else if (op < 50) {
            watchdog.progress("step");
            control.stepCommand();
        } else if (op < 55) {
            watchdog.progress("speed");
            int32_t delay = (random() % 8 == 0) ? 50 : 0;
            Peer::setStepDelayMs(control, delay);
            maxDelay = std::max(maxDelay, delay);
        } else if (op < 70) {
            watchdog.progress("wait for displays");
            uint64_t target = Peer::shownDisplays(control) + 1 + random() % 20;
            window.waitFor([&] { return Peer::shownDisplays(control) >= target ||
                                        Peer::runMode(control) != RUN_CONTINUOUS || !Peer::interpreterThreadAlive(control); },
                           2s);
        } else if (op < 73) {
            watchdog.progress("wait for the end of a run");
            if (file == 2 && Peer::runMode(control) == RUN_CONTINUOUS && Peer::stepDelayMs(control) == 0) {
                ASSERT_TRUE(window.waitFor([&] { return !Peer::interpreterThreadAlive(control); }, 20s));
                ASSERT_EQ(Peer::runMode(control), RUN_STEP);
                ASSERT_EQ(control.run().phase, PHASE_HALT);
            }
        } else {
            watchdog.progress("load");
            int situation = 0;
            if (Peer::interpreterThreadAlive(control)) {
                int32_t mode = Peer::runMode(control);
                situation = mode == RUN_CONTINUOUS ? 1 : mode == RUN_PAUSED ? 2 : 3;
            }
            file = (file + 1 + random() % 2) % machines.paths.size();
            timedLoad(session, machines.paths[file], std::max(maxDelay, Peer::stepDelayMs(control)), loads[situation]);
            maxDelay = Peer::stepDelayMs(control);
        }
    }
    for (int i = 0; i < 4; ++i) printStats(situations[i], loads[i]);
    // Each situation must have come up, or the test did not test it.
    if (rounds >= 1000) {
        for (const LoadStats& stats : loads) EXPECT_GT(stats.count, 0);
    }
}

}  // namespace
