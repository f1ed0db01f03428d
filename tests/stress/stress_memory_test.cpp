// Ten thousand loads of alternating files from every situation of a run: each ends the
// old thread in time, and the resident size stays flat.
#include "stress_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using namespace stress;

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
    const int loads = stressRounds(10000);
    Watchdog watchdog(control, 30s);
    LoadStats stats;
    [[maybe_unused]] long residentAt100 = -1;
    for (int i = 0; i < loads && !HasFatalFailure(); ++i) {
        int situation = static_cast<int>(random() % 100);
        const std::string& path = machines.paths[i % 2];  // forever.txt, long.txt
        if (situation < 40) {
            watchdog.progress("load after start");
            control.startCommand();
        } else if (situation < 60) {
            watchdog.progress("load while paused");
            control.stepCommand();
            ASSERT_TRUE(window.waitFor([&] { return Peer::runMode(control) == RUN_PAUSED && Peer::shownDisplays(control) > 0; }, 10s));
        } else if (situation < 70) {
            watchdog.progress("load with a step pending");
            control.stepCommand();
            ASSERT_TRUE(window.waitFor([&] { return Peer::runMode(control) == RUN_PAUSED; }, 10s));
            control.stepCommand();
        } else if (situation == 70 && random() % 2 == 0) {
            watchdog.progress("load after a halt");
            ASSERT_TRUE(headless::loadFile(control, machines.paths[2].c_str()));
            control.startCommand();
            ASSERT_TRUE(window.waitFor([&] { return !Peer::interpreterThreadAlive(control); }, 20s));
            ASSERT_EQ(control.run().phase, PHASE_HALT);
        } else {
            watchdog.progress("load, no thread");
        }
        timedLoad(session, path, 0, stats);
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
    if (underSanitizer() || loads < 10000) {
        std::printf("memory not compared: it is compared only in a full run without sanitizers\n");
        return;
    }
    ASSERT_GT(residentAt100, 0);
    EXPECT_LE(residentAtEnd - residentAt100, 1024L * 1024L);
#else
    std::printf("memory not compared: no /proc here\n");
#endif
}

}  // namespace
