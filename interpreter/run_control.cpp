// Run control: the commands, the load sequence, the interpreter thread's loop with its
// single-step, pause and exit handshake, and the hand-over to the painter.
#include "interpreter/run_control.h"

#include <algorithm>

RunControl::RunControl(Display& mainWindow) : mainWindow_(mainWindow) {}

RunControl::~RunControl() { quit(); }

bool updateButtons(int32_t mode, ButtonStates* states) {
    switch (mode) {
        case RUN_PAUSED: *states = {true, false, true}; return true;
        case RUN_CONTINUOUS: *states = {false, true, false}; return true;
        case RUN_STEP: *states = {false, false, false}; return true;
        default: return false;
    }
}

void RunControl::startOrStep(int32_t mode) {
    int32_t none = THREAD_NONE;
    threadState.compare_exchange_strong(none, THREAD_STARTING);
    runMode.store(mode);
    pauseWake_.signal();
    bool wanted = threadState.load() == THREAD_STARTING || !threadCreatedForLoad_;
    if (wanted && !platform::threadAlive(interpreterThread_)) {
        if (interpreterThread_.impl != nullptr) platform::waitThread(interpreterThread_);
        threadCreatedForLoad_ = platform::startThread(interpreterThread_, threadEntry, this);
    }
}

void RunControl::startCommand() { startOrStep(RUN_CONTINUOUS); }

void RunControl::stepCommand() { startOrStep(RUN_STEP); }

void RunControl::stopCommand() {
    runMode.store(RUN_PAUSED);
    threadState.store(THREAD_BUILT);
}

void RunControl::requestInterpreterExit() {
    exitRequest.store(1);
    runMode.store(RUN_PAUSED);
    pauseWake_.signal();
}

bool RunControl::interpreterThreadAlive() const { return platform::threadAlive(interpreterThread_); }

void RunControl::waitForInterpreterThread() {
    if (interpreterThread_.impl != nullptr) platform::waitThread(interpreterThread_);
}

void RunControl::endPreviousThread() {
    if (threadState.load() == THREAD_NONE) return;
    if (platform::threadAlive(interpreterThread_)) {
        requestInterpreterExit();
    } else {
        runMode.store(RUN_PAUSED);
    }
    waitForInterpreterThread();
    // A thread that ended at its halt instead leaves the request for nobody.
    exitRequest.store(0);
    threadState.store(THREAD_NONE);
    threadCreatedForLoad_ = false;
}

void RunControl::quit() {
    if (platform::threadAlive(interpreterThread_)) requestInterpreterExit();
    waitForInterpreterThread();
}

void RunControl::loadProgramFile(const unsigned char* bytes, std::size_t size) {
    endPreviousThread();
    run_.load(bytes, size);
    runMode.store(RUN_PAUSED);
    // Nothing of the previous machine stays on screen: line 2, the state and the value
    // read as at start-up until the new run writes them.
    ShownTexts& texts = handover_.back();
    texts.runMode = RUN_PAUSED;
    fillLoadedTexts(run_, texts);
    handover_.publish();
    mainWindow_.repaintNow();
}

// The thread's first act: THREAD_STARTING becomes THREAD_BUILT, and the current load's
// token list is built unless it has been already, also when a stop came first.
void RunControl::buildLoadedList() {
    int32_t starting = THREAD_STARTING;
    threadState.compare_exchange_strong(starting, THREAD_BUILT);
    run_.buildList();
}

// A pending single step is taken after the delay; a start, stop or step in between is
// never undone.
void RunControl::takePendingStep() {
    if (runMode.load(std::memory_order_relaxed) == RUN_STEP) {
        int32_t pending = RUN_STEP;
        runMode.compare_exchange_strong(pending, RUN_PAUSED);
    }
}

void RunControl::publish() {
    ShownTexts& texts = handover_.back();
    fillDisplayTexts(run_, texts);
    texts.runMode = runMode.load(std::memory_order_relaxed);
    handover_.publish();
}

// Hands the display's texts over and asks for a repaint, unless a paint is pending: then
// only now and then (refreshDue) are the texts it will take refreshed.
RunControl::HandOver RunControl::handOver(bool refreshDue) {
    if (!handover_.pending()) {
        publish();
        if (handover_.ask()) mainWindow_.repaintSoon();
        return HandOver::ASKED;
    }
    if (refreshDue) {
        publish();
        return HandOver::PUBLISHED;
    }
    return HandOver::KEPT;
}

// Waits while the run is paused; false when an exit request ended the wait.
bool RunControl::pauseWhilePaused(HandOver handed, int32_t modeShown) {
    if (runMode.load() != RUN_PAUSED) return true;
    // The paused display must be what the window shows, with the buttons of the pause,
    // at once rather than at the next frame: its texts are handed over again when the
    // display left them to a pending paint or carried the mode before a stop, and the
    // repaint is asked for unless the display asked for it with the pause's own mode.
    // A pending paint then sees the mode change and paints without waiting its frame.
    if (handed == HandOver::KEPT || modeShown != RUN_PAUSED) publish();
    if (handed != HandOver::ASKED || modeShown != RUN_PAUSED) askAgain();
    for (;;) {
        int32_t raised = 1;
        if (exitRequest.compare_exchange_strong(raised, 0)) return false;
        pauseWake_.wait(PAUSE_SAFETY_MS);
        if (runMode.load() != RUN_PAUSED) return true;
    }
}

// The repaint at the end of a run: the last display's texts again, with the run mode it
// left.
void RunControl::requestFinalRepaint() {
    if (run_.lastDisplay().display != 0) publish();
    askAgain();
}

// Asks for a repaint even while one is pending: the texts carry a change of run mode,
// which the painter paints at once.
void RunControl::askAgain() {
    handover_.ask();
    mainWindow_.repaintSoon();
}

int RunControl::runInterpreter() {
    buildLoadedList();
    for (;;) {
        if (run_.ended()) {
            runMode.store(RUN_STEP);
            requestFinalRepaint();
            return 0;
        }
        // While a paint is pending, a continuous run at a zero delay goes on a batch of
        // displays at a time, up to the pacing's next clock check, and only the last is
        // drawn: the paint would show none of the others, and a mode change still ends
        // the run within microseconds.
        const int32_t delayMs = stepDelayMs.load(std::memory_order_relaxed);
        const bool batched = delayMs == 0 && handover_.pending() &&
                             runMode.load(std::memory_order_relaxed) == RUN_CONTINUOUS;
        const uint32_t batch = batched ? std::min(pacing_.displaysBeforeCheck(), ZERO_DELAY_BATCH) : 1;
        const bool refreshDue = pacing_.beforeDisplays(delayMs, batch);
        takePendingStep();
        const uint64_t before = run_.displays();
        const DisplayView& step = batch == 1 ? run_.advance() : run_.advanceUpTo(batch);
        shownDisplays_.store(shownDisplays_.load(std::memory_order_relaxed) + (step.display - before),
                          std::memory_order_release);
        const int32_t modeShown = runMode.load();
        const HandOver handed = handOver(refreshDue);
        if (!pauseWhilePaused(handed, modeShown)) return 1;
        if (step.pauseAfterMs > 0) platform::sleepMs(step.pauseAfterMs);
    }
}

int RunControl::threadEntry(void* control) { return static_cast<RunControl*>(control)->runInterpreter(); }
