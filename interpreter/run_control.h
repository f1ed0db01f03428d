// Run control: the words shared with the window thread, the commands, the load
// sequence and the interpreter thread's first and last acts.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

enum : int32_t { RUN_PAUSED = 0, RUN_CONTINUOUS = 1, RUN_STEP = 2 };
enum : int32_t { THREAD_NONE = 0, THREAD_STARTING = 1, THREAD_BUILT = 2 };

extern std::atomic<int32_t> runMode;      // starts RUN_STEP
extern std::atomic<int32_t> threadState;  // starts THREAD_NONE
extern std::atomic<int32_t> exitRequest;  // 0 or 1

// The window to which the interpreter sends its repaint requests.
extern std::atomic<platform::Window> mainWindow;

void startCommand();
void stepCommand();
void stopCommand();

// Ends the previous load's thread, reads the file at path, shows its start in the
// narrow page and repaints window synchronously. afterRead, when given, runs right
// after the file has been read and closed (the drop handle is released there).
void loadProgramFile(platform::Window window, const char* path,
                     void (*afterRead)(void* context) = nullptr, void* context = nullptr);

// Step 1 of a load: ends a live interpreter thread through the exit handshake and
// waits for it, clears a stale exit request, and resets threadState and tokenCount.
void endPreviousThread();

// Asks a live interpreter thread to end at its next pause (exitRequest 1, runMode
// RUN_PAUSED) without waiting; safe from any thread.
void requestInterpreterExit();

// Whether an interpreter thread is alive, and a wait for its end.
bool interpreterThreadAlive();
void waitForInterpreterThread();

// Ends a live interpreter thread before the program quits; returns once it has ended.
void quitRunControl();

// The enabled states of start, stop and step for a run mode; false when the mode is
// none of the three and the buttons stay as they are.
struct ButtonStates {
    bool start;
    bool stop;
    bool step;
};
bool updateButtons(int32_t mode, ButtonStates* states);

// The interpreter thread's entry: builds the list when this load has none yet, then
// runs the machine. 0 at the halt, 1 when an exit request ended it.
int interpreterThreadMain();
