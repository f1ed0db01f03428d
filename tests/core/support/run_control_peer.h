// The tests' and benchmarks' look into a run control: its shared words, read and set as
// its two threads see them, its interpreter thread, and the count of the displays it
// has shown.
#pragma once

#include <cstdint>

#include "interpreter/run_control.h"

class RunControlTestPeer {
public:
    static int32_t runMode(const RunControl& control) { return control.player_.mode(); }
    static void setRunMode(RunControl& control, int32_t mode) {
        if (mode == RUN_CONTINUOUS) {
            control.player_.start();
        } else if (mode == RUN_STEP) {
            control.player_.step();
        } else {
            control.player_.stop();
        }
    }

    static int32_t threadState(const RunControl& control) { return control.threadState_.load(); }
    static void setThreadState(RunControl& control, int32_t state) { control.threadState_.store(state); }

    static int32_t exitRequest(const RunControl& control) { return control.exitRequest_.load(); }
    static void setExitRequest(RunControl& control, int32_t request) { control.exitRequest_.store(request); }

    // The delay before each display, also one that no speed has.
    static int32_t stepDelayMs(const RunControl& control) { return control.player_.delayMs(); }
    static void setStepDelayMs(RunControl& control, int32_t ms) { control.player_.delayMs_.store(ms); }

    // Whether an interpreter thread is alive, and a wait for its end.
    static bool interpreterThreadAlive(const RunControl& control) {
        return platform::threadAlive(control.interpreterThread_);
    }
    static void waitForInterpreterThread(RunControl& control) { control.waitForInterpreterThread(); }

    // The displays shown since the control was made, across loads; safe from any thread.
    static uint64_t shownDisplays(const RunControl& control) {
        return control.shownDisplays_.load(std::memory_order_acquire);
    }
};

using Peer = RunControlTestPeer;
