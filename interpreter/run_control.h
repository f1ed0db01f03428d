// Run control: a run on an interpreter thread of its own, as the window has it. It owns
// the run, the player that paces it, the words it shares with the window thread, the
// commands, the load sequence, the thread's loop (tick, advance, hand over, wait) and
// the hand-over to the painter.
//
// What the two threads share, who writes and reads it, and which changes are single
// atomic steps (W: the window thread, I: the interpreter thread; "no thread" means
// while no interpreter thread is alive, which a thread's start and end order):
//
// | Item             | Written by                                | Read by                    | Atomic steps          |
// |------------------|-------------------------------------------|----------------------------|-----------------------|
// | the run mode     | W: start, stop, step, load; I: a display, | I: every tick and pause;   | I: RUN_STEP to        |
// | (the player's)   | the halt                                  | W: through the shown texts | RUN_PAUSED            |
// | threadState      | W: start, step, stop, load; I: first act  | W: start, step, load; I    | I: THREAD_STARTING to |
// |                  |                                           |                            | THREAD_BUILT          |
// | exitRequest      | W: load, quit; I: pause                   | I: pause                   | I: 1 to 0             |
// | the speed        | W: speed commands                         | I: every tick              |                       |
// | (the player's)   |                                           |                            |                       |
// | the run (text,   | W: load (no thread); I: every display     | I; W and tools only while  |                       |
// | list, texts)     |                                           | no thread                  |                       |
// | shown texts      | I: a display's hand-over; W: load         | W: paint                   | whole texts, through  |
// |                  |                                           |                            | a triple buffer       |
// | repaint pending  | I: a display's request; W: the paint      | I, W                       |                       |
//
// The interpreter thread never waits for the window thread, and the painter never waits
// for the interpreter: the only wait is a load's for the end of the previous thread,
// which takes its exit request at its next pause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "interpreter/display.h"
#include "interpreter/player.h"
#include "interpreter/run.h"
#include "interpreter/run_mode.h"
#include "interpreter/shown_texts.h"
#include "platform/platform.h"

// A paused display notices start, step and an exit request within PAUSE_NOTICE_MS: it
// waits on a wake-up, and wakes without one after PAUSE_SAFETY_MS at the latest.
constexpr int PAUSE_NOTICE_MS = 10;
constexpr int PAUSE_SAFETY_MS = 1000;

// The most displays a continuous run at a zero delay takes between two looks at the run
// mode: a few microseconds of work.
constexpr uint32_t ZERO_DELAY_BATCH = 256;

class RunControl {
public:
    // mainWindow shows the run: it is asked to repaint from the interpreter thread and,
    // by a load, from the window thread.
    explicit RunControl(Display& mainWindow);
    // Ends a live interpreter thread first.
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    void startCommand();
    void stepCommand();
    void stopCommand();
    // The speed menu: the delay before each display from the next one on.
    void setSpeed(Speed speed) { player_.setSpeed(speed); }

    // The load sequence for a file's first bytes (at most LOAD_READ_LIMIT of them are
    // used): ends the previous load's thread, stores the text, shows its start in the
    // narrow page with line 2, the state and the value as at start-up, and repaints
    // synchronously. A front end that cannot read a file does not call it, so the
    // machine loaded before stays as it is.
    void loadProgramFile(const unsigned char* bytes, std::size_t size);

    // The load's first step: ends a live interpreter thread through the exit handshake
    // and waits for it, clears a stale exit request, and resets threadState.
    void endPreviousThread();

    // Asks a live interpreter thread to end at its next pause (exitRequest 1, runMode
    // RUN_PAUSED) without waiting; safe from any thread.
    void requestInterpreterExit();

    // Ends a live interpreter thread before the program quits; returns once it has ended.
    void quit();

    // The painter's side: takes the repaint request and the latest texts handed over.
    const ShownTexts& takeShownTexts() { return handover_.take(); }
    bool repaintPending() const { return handover_.pending(); }
    int32_t latestShownRunMode() const { return handover_.latestRunMode(); }

    // The run. Read it only from the interpreter thread, or while none is alive.
    const Run& run() const { return run_; }

    // The interpreter thread's body: its first act, then display after display until the
    // halt (0) or an exit request (1). A front end without threads may call it itself.
    int runInterpreter();

private:
    friend class RunControlTestPeer;  // the tests' look at the shared words

    // The interpreter thread's clock: the system's milliseconds, never earlier than the
    // end of a wait the thread slept through, so that the display it waited for comes
    // when the wait is over however the sleep and the clock round.
    class ThreadClock {
    public:
        double nowMs() const;
        void sleepUntil(double ms);

    private:
        double floorMs_ = 0;
    };

    // A wait for the end of the interpreter thread, if one was started.
    void waitForInterpreterThread();

    static int threadEntry(void* control);
    void startOrStep(int32_t mode);
    void buildLoadedList();
    uint32_t mostDisplays() const;
    // What handOver did with a display's texts: kept them back for a pending paint,
    // published them to it, or published them and asked for a repaint.
    enum class HandOver { KEPT, PUBLISHED, ASKED };
    HandOver handOver(bool refreshDue);
    bool pauseWhilePaused(HandOver handed, int32_t modeShown);
    void publish();
    void requestFinalRepaint();
    void askAgain();

    Run run_;
    Display& mainWindow_;
    Player player_;
    ThreadClock clock_;  // the interpreter thread's
    const TickClock readClock_{[this] { return clock_.nowMs(); }};  // clock_, as the player reads it
    PainterHandover handover_;
    platform::Wake pauseWake_;
    // Owned by the window thread, which alone starts, tests and waits for the thread.
    platform::Thread interpreterThread_;
    // Whether a thread was created since the last load; a stop before the first start
    // then does not keep start and step from creating it.
    bool threadCreatedForLoad_ = false;
    std::atomic<int32_t> threadState_{THREAD_NONE};
    std::atomic<int32_t> exitRequest_{0};  // 0 or 1
    // The displays shown since the control was made, across loads, for a watcher on
    // another thread.
    std::atomic<uint64_t> shownDisplays_{0};
};
