// Run control: the commands, the load sequence, the interpreter thread's loop with its
// pause and exit handshake, and the hand-over to the painter.
#include "interpreter/run_control.h"

#include <cmath>

RunControl::RunControl(Display& mainWindow) : mainWindow_(mainWindow) {}

RunControl::~RunControl() { quit(); }

double RunControl::ThreadClock::nowMs() const {
    const double now = static_cast<double>(platform::monotonicMs());
    return now > floorMs_ ? now : floorMs_;
}

void RunControl::ThreadClock::sleepUntil(double ms) {
    const double now = nowMs();
    if (ms > now) platform::sleepMs(static_cast<int>(std::ceil(ms - now)));
    floorMs_ = ms;
}

void RunControl::startOrStep(int32_t mode) {
    int32_t none = THREAD_NONE;
    threadState_.compare_exchange_strong(none, THREAD_STARTING);
    if (mode == RUN_CONTINUOUS) {
        player_.start();
    } else {
        player_.step();
    }
    pauseWake_.signal();
    bool wanted = threadState_.load() == THREAD_STARTING || !threadCreatedForLoad_;
    if (wanted && !platform::threadAlive(interpreterThread_)) {
        if (interpreterThread_.impl != nullptr) platform::waitThread(interpreterThread_);
        threadCreatedForLoad_ = platform::startThread(interpreterThread_, threadEntry, this);
    }
}

void RunControl::startCommand() { startOrStep(RUN_CONTINUOUS); }

void RunControl::stepCommand() { startOrStep(RUN_STEP); }

void RunControl::stopCommand() {
    player_.stop();
    threadState_.store(THREAD_BUILT);
}

void RunControl::requestInterpreterExit() {
    exitRequest_.store(1);
    player_.stop();
    pauseWake_.signal();
}

void RunControl::waitForInterpreterThread() {
    if (interpreterThread_.impl != nullptr) platform::waitThread(interpreterThread_);
}

void RunControl::endPreviousThread() {
    if (threadState_.load() == THREAD_NONE) return;
    if (platform::threadAlive(interpreterThread_)) {
        requestInterpreterExit();
    } else {
        player_.stop();
    }
    waitForInterpreterThread();
    // A thread that ended at its halt instead leaves the request for nobody.
    exitRequest_.store(0);
    threadState_.store(THREAD_NONE);
    threadCreatedForLoad_ = false;
}

void RunControl::quit() {
    if (platform::threadAlive(interpreterThread_)) requestInterpreterExit();
    waitForInterpreterThread();
}

void RunControl::loadProgramFile(const unsigned char* bytes, std::size_t size) {
    endPreviousThread();
    run_.load(bytes, size);
    player_.load();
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
    threadState_.compare_exchange_strong(starting, THREAD_BUILT);
    run_.buildList();
}

void RunControl::publish() {
    ShownTexts& texts = handover_.back();
    fillDisplayTexts(run_, texts);
    texts.runMode = player_.mode();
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
    if (player_.mode() != RUN_PAUSED) return true;
    player_.waitAtDisplay();
    // The paused display must be what the window shows, with the buttons of the pause,
    // at once rather than at the next frame: its texts are handed over again when the
    // display left them to a pending paint or carried the mode before a stop, and the
    // repaint is asked for unless the display asked for it with the pause's own mode.
    // A pending paint then sees the mode change and paints without waiting its frame.
    if (handed == HandOver::KEPT || modeShown != RUN_PAUSED) publish();
    if (handed != HandOver::ASKED || modeShown != RUN_PAUSED) askAgain();
    for (;;) {
        int32_t raised = 1;
        if (exitRequest_.compare_exchange_strong(raised, 0)) return false;
        pauseWake_.wait(PAUSE_SAFETY_MS);
        if (player_.mode() != RUN_PAUSED) return true;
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

// While a paint is pending, a continuous run at a zero delay goes on a batch of displays
// at a time, up to the clock's next check, and only the last is drawn: the paint would
// show none of the others, and a mode change still ends the run within microseconds.
uint32_t RunControl::mostDisplays() const {
    const bool batched = player_.delayMs() == 0 && handover_.pending() && player_.mode() == RUN_CONTINUOUS;
    return batched ? ZERO_DELAY_BATCH : 1;
}

int RunControl::runInterpreter() {
    buildLoadedList();
    player_.beginDisplay();
    HandOver handed = HandOver::ASKED;
    int32_t modeShown = player_.mode();
    for (;;) {
        const Tick tick = player_.tick(run_, readClock_, mostDisplays());
        if (tick.next == Tick::Next::ENDED) {
            requestFinalRepaint();
            return 0;
        }
        if (tick.next == Tick::Next::WAIT) {
            clock_.sleepUntil(tick.wakeAtMs);
            continue;
        }
        if (tick.next == Tick::Next::ADVANCE) {
            if (tick.yieldFirst) platform::sleepMs(0);
            const uint64_t before = run_.displays();
            const int32_t phaseBefore = run_.lastDisplay().phase;
            const DisplayView& step = tick.displays == 1 ? run_.advance() : run_.advanceUpTo(tick.displays);
            shownDisplays_.store(shownDisplays_.load(std::memory_order_relaxed) + (step.display - before),
                                 std::memory_order_release);
            player_.advanced(run_, phaseBefore);
            modeShown = player_.mode();
            handed = handOver(tick.refreshDue);
        }
        if (!pauseWhilePaused(handed, modeShown)) return 1;
    }
}

int RunControl::threadEntry(void* control) { return static_cast<RunControl*>(control)->runInterpreter(); }
