// Run control: the words shared with the window thread, the commands, the load
// sequence and the interpreter thread's first and last acts.
#include "interpreter/run_control.h"

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/step_display.h"
#include "machine/token_list.h"
#include "platform/platform.h"

std::atomic<int32_t> runMode{RUN_STEP};
std::atomic<int32_t> threadState{THREAD_NONE};
std::atomic<int32_t> exitRequest{0};
Display* mainWindow = nullptr;

namespace {

// Stands in for a display when a front end set none.
struct NoDisplay : Display {
    void repaintSoon() override { takeShownTexts(); }
    void repaintNow() override { takeShownTexts(); }
};
NoDisplay noDisplay;

// Owned by the window thread, which alone starts, tests and waits for the thread.
platform::Thread interpreterThread;
// Whether a thread was created since the last load; a stop before the first start
// then does not keep start and step from creating it.
bool threadCreatedForLoad = false;
// Whether the token list of the current load has been built; read and set by the
// interpreter thread, cleared by a load once no thread runs.
std::atomic<bool> listBuilt{false};

Display& display() { return mainWindow != nullptr ? *mainWindow : noDisplay; }

void startOrStep(int32_t mode) {
    int32_t none = THREAD_NONE;
    threadState.compare_exchange_strong(none, THREAD_STARTING);
    runMode.store(mode);
    wakePausedStep();
    bool wanted = threadState.load() == THREAD_STARTING || !threadCreatedForLoad;
    if (wanted && !platform::threadAlive(interpreterThread)) {
        if (interpreterThread.impl != nullptr) platform::waitThread(interpreterThread);
        threadCreatedForLoad = platform::startThread(interpreterThread, interpreterThreadMain);
    }
}

}  // namespace

void startCommand() { startOrStep(RUN_CONTINUOUS); }

void stepCommand() { startOrStep(RUN_STEP); }

void stopCommand() {
    runMode.store(RUN_PAUSED);
    threadState.store(THREAD_BUILT);
}

void requestInterpreterExit() {
    exitRequest.store(1);
    runMode.store(RUN_PAUSED);
    wakePausedStep();
}

bool interpreterThreadAlive() { return platform::threadAlive(interpreterThread); }

void waitForInterpreterThread() {
    if (interpreterThread.impl != nullptr) platform::waitThread(interpreterThread);
}

void endPreviousThread() {
    if (threadState.load() == THREAD_NONE) return;
    if (platform::threadAlive(interpreterThread)) {
        requestInterpreterExit();
    } else {
        runMode.store(RUN_PAUSED);
    }
    waitForInterpreterThread();
    // A thread that ended at its halt instead leaves the request for nobody.
    exitRequest.store(0);
    threadState.store(THREAD_NONE);
    tokenList.tokenCount.store(0);
    listBuilt.store(false);
    threadCreatedForLoad = false;
}

void quitRunControl() {
    if (platform::threadAlive(interpreterThread)) requestInterpreterExit();
    waitForInterpreterThread();
}

void loadProgramFile(const unsigned char* bytes, std::size_t size) {
    endPreviousThread();
    loadProgramText(bytes, size);
    // Nothing of the previous machine stays on screen: line 2, the state and the value
    // read as at start-up until the new run writes them.
    clearMachineStatus();
    runMode.store(RUN_PAUSED);
    phase.store(PHASE_TAPE_LOADED);
    publishLoadedTexts(PHASE_TAPE_LOADED);
    display().repaintNow();
}

bool updateButtons(int32_t mode, ButtonStates* states) {
    switch (mode) {
        case RUN_PAUSED: *states = {true, false, true}; return true;
        case RUN_CONTINUOUS: *states = {false, true, false}; return true;
        case RUN_STEP: *states = {false, false, false}; return true;
        default: return false;
    }
}

void buildLoadedList(const LoadOrigins* origins, std::vector<uint32_t>* tokenOffsets) {
    int32_t starting = THREAD_STARTING;
    threadState.compare_exchange_strong(starting, THREAD_BUILT);
    if (listBuilt.exchange(true)) return;
    // Numbered from 1, also by a tool that builds lists without a thread.
    tokenList.tokenCount.store(0);
    tokenizeProgramText(origins, tokenOffsets);
}

int interpreterThreadMain() {
    try {
        buildLoadedList();
        return runInterpreter(display());
    } catch (const InterpreterExit&) {
        return 1;
    }
}

void resetRunControlForTests() {
    quitRunControl();
    runMode.store(RUN_STEP);
    threadState.store(THREAD_NONE);
    exitRequest.store(0);
    mainWindow = nullptr;
    listBuilt.store(false);
    threadCreatedForLoad = false;
}
