// The run modes and the interpreter thread's states, shared by the player, run control,
// the texts a paint shows and the front ends.
#pragma once

#include <cstdint>

enum : int32_t { RUN_PAUSED = 0, RUN_CONTINUOUS = 1, RUN_STEP = 2 };
enum : int32_t { THREAD_NONE = 0, THREAD_STARTING = 1, THREAD_BUILT = 2 };
