// Run control: the words shared with the window thread, the commands, the load
// sequence and the interpreter thread's first and last acts.
//
// What the two threads share, who writes and reads it, and which changes are single
// atomic steps (W: the window thread, I: the interpreter thread; "no thread" means
// while no interpreter thread is alive, which a thread's start and end order):
//
// | Item              | Written by                              | Read by                   | Atomic steps            |
// |-------------------|-----------------------------------------|---------------------------|-------------------------|
// | runMode           | W: start, stop, step, load; I: a step,  | W: paint (buttons);       | I: RUN_STEP to          |
// |                   | the halt                                | I: every step and pause   | RUN_PAUSED              |
// | threadState       | W: start, step, stop, load; I: first act| W: start, step, load; I   | I: THREAD_STARTING to   |
// |                   |                                         |                           | THREAD_BUILT            |
// | exitRequest       | W: load, quit; I: pause                 | I: pause                  | I: 1 to 0               |
// | stepDelayMs       | W: speed commands                       | I: every step             |                         |
// | phase             | I: the run; W: load (no thread)         | I: publication; tools     |                         |
// | shownSteps        | I: every step                           | W, tools, tests           |                         |
// | repaintPending    | I: a step's request; W: the paint       | I, W                      |                         |
// | tokenCount        | W: load (no thread); I: the build       | I: tape tests             |                         |
// | mainWindow        | W, before any thread                    | I: first act; W: load     |                         |
// | programText       | W: load (no thread); I: every step      | I: the build; tools       |                         |
// | stateText, value- | I: the run; W: load (no thread)         | I: publication            |                         |
// | Text              |                                         |                           |                         |
// | shown texts       | I: a step's publication; W: load        | W: paint                  | whole texts, through a  |
// |                   |                                         |                           | triple buffer           |
//
// The interpreter thread never waits for the window thread, and the painter never waits
// for the interpreter: the only wait is a load's for the end of the previous thread,
// which takes its exit request at its next pause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interpreter/display.h"
#include "machine/program_text.h"

enum : int32_t { RUN_PAUSED = 0, RUN_CONTINUOUS = 1, RUN_STEP = 2 };
enum : int32_t { THREAD_NONE = 0, THREAD_STARTING = 1, THREAD_BUILT = 2 };

extern std::atomic<int32_t> runMode;      // starts RUN_STEP
extern std::atomic<int32_t> threadState;  // starts THREAD_NONE
extern std::atomic<int32_t> exitRequest;  // 0 or 1

// The display that shows the run: set by the front end before any thread runs.
extern Display* mainWindow;

void startCommand();
void stepCommand();
void stopCommand();

// The load sequence for a file whose first bytes the front end has read (at most
// LOAD_READ_LIMIT of them): ends the previous load's thread, stores the text, shows its
// start in the narrow page with line 2, the state and the value as at start-up, and
// repaints synchronously. A front end that cannot read a file does not call it, so the
// machine loaded before stays as it is.
void loadProgramFile(const unsigned char* bytes, std::size_t size);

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

// The interpreter thread's first act: THREAD_STARTING becomes THREAD_BUILT, and the
// current load's token list is built (numbered from 1) unless it has been already,
// also when a stop came first. Tools that only tokenize call it on their own thread;
// with origins from the load, the tokens' file offsets go to tokenOffsets.
void buildLoadedList(const LoadOrigins* origins = nullptr,
                     std::vector<uint32_t>* tokenOffsets = nullptr);

// The interpreter thread's entry: its first act, then the run on mainWindow. 0 at the
// halt, 1 when an exit request ended it.
int interpreterThreadMain();

// For tests: ends a live thread and sets every word as at program start, with no
// display.
void resetRunControlForTests();
