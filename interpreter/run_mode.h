// The run modes and the interpreter thread's states, shared by run control, the texts a
// paint shows and the front ends.
#pragma once

#include <cstdint>

enum : int32_t { RUN_PAUSED = 0, RUN_CONTINUOUS = 1, RUN_STEP = 2 };
enum : int32_t { THREAD_NONE = 0, THREAD_STARTING = 1, THREAD_BUILT = 2 };

// The enabled states of start, stop and step for a run mode.
struct ButtonStates {
    bool start;
    bool stop;
    bool step;
};

// False when mode is none of the three, and the buttons stay as they are.
bool updateButtons(int32_t mode, ButtonStates* states);
