// Run control: the words shared with the window thread, the commands, the load
// sequence and the interpreter thread's first and last acts.
#include "interpreter/run_control.h"

#include <cstring>

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

std::atomic<int32_t> runMode{RUN_STEP};
std::atomic<int32_t> threadState{THREAD_NONE};
std::atomic<int32_t> exitRequest{0};
std::atomic<platform::Window> mainWindow{nullptr};

namespace {

constexpr int NARROW_PREVIEW_BYTES = 35;

// Owned by the window thread, which alone starts, tests and waits for the thread.
platform::Thread interpreterThread;
// Whether a thread was created since the last load; a stop before the first start
// then does not keep start and step from creating it.
bool threadCreatedForLoad = false;
// Whether the token list of the current load has been built; read and set by the
// interpreter thread, cleared by a load once no thread runs.
std::atomic<bool> listBuilt{false};

void startOrStep(int32_t mode) {
    int32_t none = THREAD_NONE;
    threadState.compare_exchange_strong(none, THREAD_STARTING);
    runMode.store(mode);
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

void loadProgramFile(platform::Window window, const char* path, void (*afterRead)(void* context),
                     void* context) {
    endPreviousThread();
    loadProgramText(path);
    if (afterRead != nullptr) afterRead(context);

    // The first bytes as they stand: a short text shows its marker and what follows.
    char preview[PROGRAM_TEXT_SIZE];
    readSharedBytes(programText, preview);
    {
        std::lock_guard<std::mutex> guard(narrowPage.lock);
        std::memcpy(narrowPage.bytes, preview, NARROW_PREVIEW_BYTES);
        narrowPage.bytes[NARROW_PREVIEW_BYTES] = '\0';
    }
    runMode.store(RUN_PAUSED);
    phase.store(PHASE_TAPE_LOADED);
    platform::repaintNow(window);
}

bool updateButtons(int32_t mode, ButtonStates* states) {
    switch (mode) {
        case RUN_PAUSED: *states = {true, false, true}; return true;
        case RUN_CONTINUOUS: *states = {false, true, false}; return true;
        case RUN_STEP: *states = {false, false, false}; return true;
        default: return false;
    }
}

int interpreterThreadMain() {
    try {
        int32_t starting = THREAD_STARTING;
        threadState.compare_exchange_strong(starting, THREAD_BUILT);
        // Built once per load, also when a stop came before this first act.
        if (!listBuilt.exchange(true)) tokenizeProgramText();
        return runInterpreter();
    } catch (const InterpreterExit&) {
        return 1;
    }
}
