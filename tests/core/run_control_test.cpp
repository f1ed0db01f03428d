// Tests of run control: every command from every thread state, the load sequence, the
// pause and single-step handshake with its exit request, loads that end a paused or
// running thread, stale exit requests, early stops and quitting, on a real interpreter
// thread; and the interpreter's loop itself, on a thread or called directly, with the
// hand-over of each display to a paint that may be pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless.h"
#include "interpreter/narration.h"
#include "interpreter/run.h"
#include "interpreter/run_control.h"
#include "interpreter/tape_image.h"
#include "machine/token_list.h"
#include "support/test_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using coretest::Expected;
using coretest::Recorder;
using coretest::runBounded;

const char* const kSkipOnes = "q0,1,R,q0//q0,1,1";       // 165 displays
const char* const kNoMatch = "q0,0,R,q0//q0,1";         // 85 displays
const char* const kForever = "q0,1,1,q0//q0,1";         // never halts

std::string blanks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ",B";
    return s;
}

Expected skipOnesStages() {
    Expected e;
    e.sweep(34).markerSearch(34, 9).initialSearch(9, 10).initialFound(10).walkBack(12);
    e.matchToStateToken(1, 10).moveRight(10).matchToStateToken(1, 12).moveRight(12);
    return e.symbolMismatch(1).halt(9);
}

// The three commands of the window, for loops over them.
enum class Command { START, STEP, STOP };

void issue(RunControl& control, Command command) {
    switch (command) {
        case Command::START: control.startCommand(); break;
        case Command::STEP: control.stepCommand(); break;
        case Command::STOP: control.stopCommand(); break;
    }
}

// A short look for something that must not happen, such as a paused thread moving on.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

class RunControlTest : public ::testing::Test {
protected:
    void TearDown() override {
        runBounded([this] { control.quit(); }, "quit");
        EXPECT_FALSE(Peer::interpreterThreadAlive(control));
    }

    // A load of the bytes a file holds, bounded in time.
    void load(const std::string& text) {
        runBounded([&] { headless::loadText(control, text); }, "loadProgramFile");
    }

    // The displays counted from now on.
    void keepOnlyCounts() { recorder.setKeepDisplays(false); }

    bool waitDisplays(uint32_t n) {
        return recorder.waitFor([&] { return recorder.displayCount() >= n; });
    }
    bool waitPausedAt(uint32_t n) {
        return recorder.waitFor(
            [&] { return recorder.displayCount() == n && Peer::runMode(control) == RUN_PAUSED; });
    }
    bool waitEnded() {
        return recorder.waitFor([&] { return !Peer::interpreterThreadAlive(control); });
    }

    // The run, once no interpreter thread is alive.
    const ::Run& run() const { return control.run(); }

    void expectFinishedSkipOnes() {
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(coretest::describe(recorder.displays()),
                  coretest::describe(skipOnesStages().displays()));
        EXPECT_EQ(recorder.displayCount(), 165u);
        EXPECT_EQ(coretest::joinedTexts(run().tokenList, 10), "1,1,q0" + blanks(10));
        EXPECT_EQ(run().tokenList.tokenCount, 34);
        EXPECT_EQ(Peer::runMode(control), RUN_STEP);
        EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
        EXPECT_EQ(run().phase, PHASE_HALT);
        EXPECT_FALSE(recorder.sawBadPosition());
    }

    coretest::TestRun recorded;
    Recorder& recorder = recorded.recorder;
    RunControl& control = recorded.control;
};

TEST_F(RunControlTest, StartRunsTheFlipBitsExampleToItsEnd) {
    ASSERT_TRUE(headless::loadFile(control, coretest::fixturePath("flip_bits.tm").c_str()));
    recorder.clear();
    control.startCommand();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(run().tokenList.tokenCount, 58);
    EXPECT_EQ(coretest::joinedTexts(run().tokenList, 34), "1,0,q0,B" + blanks(9));
    EXPECT_EQ(Peer::runMode(control), RUN_STEP);
    EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
    EXPECT_EQ(Peer::exitRequest(control), 0);
    EXPECT_EQ(recorder.extraRepaints(), 1u);
}

TEST_F(RunControlTest, TheLoadSequence) {
    // A machine ran before: its last page, state and value are on screen.
    load(kNoMatch);
    control.startCommand();
    ASSERT_TRUE(waitEnded());
    ASSERT_STRNE(coretest::widePageOf(recorder).c_str(), " ");
    ASSERT_STREQ(recorder.lastTexts().stateText, "q0");
    ASSERT_EQ(run().tokenList.tokenCount, 32);
    Peer::setThreadState(control, THREAD_NONE);  // nothing started: the load ends no thread
    recorder.clear();
    load(std::string(kSkipOnes));
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    EXPECT_EQ(run().phase, PHASE_TAPE_LOADED);
    EXPECT_EQ(Peer::threadState(control), THREAD_NONE);
    EXPECT_EQ(run().tokenList.tokenCount, 0) << "the next list numbers from 1";
    EXPECT_EQ(Peer::exitRequest(control), 0);
    EXPECT_EQ(recorder.extraRepaints(), 1u) << "the load's synchronous repaint";
    EXPECT_EQ(recorder.displayCount(), 0u);
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));
    // A 17-byte text: its end marker, then the blanked image of the run before.
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff" + std::string(17, ' '));
    // Nothing of the previous machine is shown: line 2, the state and the value read as
    // at start-up.
    ShownTexts shown = recorder.lastTexts();
    EXPECT_STREQ(shown.widePage, " ");
    EXPECT_STREQ(shown.stateText, " ");
    EXPECT_STREQ(shown.valueText, " ");
    EXPECT_EQ(shown.phase, PHASE_TAPE_LOADED);
    EXPECT_STREQ(run().stateText, " ");
    EXPECT_STREQ(run().valueText, " ");
}

// A first load shows its text, its end marker and the zero bytes of the buffer behind.
TEST_F(RunControlTest, AFirstLoadShowsTheTextAndItsEndMarker) {
    load(kSkipOnes);
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff");
}

TEST_F(RunControlTest, TheNarrowLineAfterALoadShowsTheBytesBehindTheEndMarker) {
    const std::string text = kSkipOnes;
    load(text);
    control.startCommand();
    ASSERT_TRUE(waitEnded());
    load(text);  // programText held the last 50-byte image, now blanked
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff" + std::string(17, ' '));
}

TEST_F(RunControlTest, StepFirstBuildsShowsOneStepAndWaits) {
    load(std::string(kSkipOnes));
    recorder.clear();
    // The list as each display leaves it, read on the interpreter thread.
    auto countAtDisplay = std::make_shared<std::atomic<int32_t>>(-1);
    recorder.setDisplayHook([this, countAtDisplay](const ShownTexts&) {
        *countAtDisplay = control.run().tokenList.tokenCount;
    });
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    EXPECT_EQ(countAtDisplay->load(), 34);
    EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
    EXPECT_EQ(recorder.displays()[0].phase, PHASE_HEAD_TO_END);
    EXPECT_EQ(recorder.displays()[0].pos, 1);
    EXPECT_EQ(coretest::narrowPageOf(recorder).substr(0, 5), " [q0]");
    settle();
    EXPECT_EQ(recorder.displayCount(), 1u);
    EXPECT_TRUE(Peer::interpreterThreadAlive(control));

    for (uint32_t n = 2; n <= 4; ++n) {
        control.stepCommand();
        ASSERT_TRUE(waitPausedAt(n)) << n;
        EXPECT_EQ(recorder.displays()[n - 1].pos, static_cast<int32_t>(n));
    }
    settle();
    EXPECT_EQ(recorder.displayCount(), 4u);

    control.startCommand();  // a paused thread runs on; no second thread
    expectFinishedSkipOnes();
    EXPECT_EQ(recorder.extraRepaints(), 1u);
}

// Single steps through a whole run: each step shows exactly one display, the halt's
// display waits like any other, and the step after it ends the run.
TEST_F(RunControlTest, SingleStepsThroughAWholeRun) {
    load(std::string(kNoMatch));
    recorder.clear();
    for (uint32_t n = 1; n <= 85; ++n) {
        control.stepCommand();
        ASSERT_TRUE(waitPausedAt(n)) << n;
    }
    EXPECT_EQ(recorder.lastTexts().phase, PHASE_HALT);
    EXPECT_TRUE(Peer::interpreterThreadAlive(control));
    EXPECT_EQ(recorder.extraRepaints(), 0u);
    control.stepCommand();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(Peer::runMode(control), RUN_STEP);
    EXPECT_EQ(recorder.extraRepaints(), 1u);
    EXPECT_EQ(recorder.displayCount(), 85u);
    Expected e;
    e.sweep(32).markerSearch(32, 9).initialSearch(9, 10).initialFound(10).walkBack(12);
    e.symbolMismatch(1).halt(9);
    EXPECT_EQ(coretest::describe(recorder.displays()), coretest::describe(e.displays()));
}

TEST_F(RunControlTest, StopPausesARunningThreadAndStartContinuesIt) {
    load(std::string(kForever));
    keepOnlyCounts();
    control.startCommand();
    ASSERT_TRUE(waitDisplays(200));
    uint32_t repaintsBefore = recorder.extraRepaints();
    control.stopCommand();
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
    uint32_t stoppedAt = recorder.displayCount();
    // It pauses at the end of the step it is in, or of its next one.
    ASSERT_TRUE(recorder.waitFor([&] {
        uint32_t seen = recorder.displayCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return recorder.displayCount() == seen;
    }));
    EXPECT_LE(recorder.displayCount(), stoppedAt + 2);
    // Stop itself requests no repaint; the pause asks for one more when the stop came
    // while a step was being shown.
    EXPECT_LE(recorder.extraRepaints(), repaintsBefore + 1);
    EXPECT_TRUE(Peer::interpreterThreadAlive(control));

    uint32_t pausedAt = recorder.displayCount();
    control.startCommand();
    EXPECT_TRUE(waitDisplays(pausedAt + 100));
    EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
}

TEST_F(RunControlTest, TwoQuickStartsCreateOneThread) {
    load(std::string(kSkipOnes));
    recorder.clear();
    control.startCommand();
    control.startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, AQuickStepAndStartCreateOneThread) {
    load(std::string(kSkipOnes));
    recorder.clear();
    control.stepCommand();
    control.startCommand();
    expectFinishedSkipOnes();
}

// start and step after a finished run create no thread; stop never creates one.
TEST_F(RunControlTest, CommandsAfterAFinishedRun) {
    load(std::string(kNoMatch));
    control.startCommand();
    ASSERT_TRUE(waitEnded());
    struct Row {
        Command command;
        int32_t mode;
    };
    for (Row row : {Row{Command::START, RUN_CONTINUOUS}, Row{Command::STEP, RUN_STEP},
                    Row{Command::STOP, RUN_PAUSED}}) {
        recorder.clear();
        issue(control, row.command);
        EXPECT_EQ(Peer::runMode(control), row.mode);
        EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
        EXPECT_EQ(Peer::exitRequest(control), 0);
        EXPECT_EQ(run().tokenList.tokenCount, 32);
        settle();
        EXPECT_FALSE(Peer::interpreterThreadAlive(control));
        EXPECT_EQ(recorder.displayCount(), 0u);
        EXPECT_EQ(recorder.extraRepaints(), 0u) << "commands request no repaint";
    }
}

TEST_F(RunControlTest, StopFromEveryThreadState) {
    for (int32_t state : {THREAD_NONE, THREAD_STARTING, THREAD_BUILT}) {
        Peer::setThreadState(control, state);
        Peer::setRunMode(control, RUN_CONTINUOUS);
        Peer::setExitRequest(control, 0);
        control.stopCommand();
        EXPECT_EQ(Peer::threadState(control), THREAD_BUILT) << state;
        EXPECT_EQ(Peer::runMode(control), RUN_PAUSED) << state;
        EXPECT_EQ(Peer::exitRequest(control), 0) << state;
        EXPECT_EQ(run().tokenList.tokenCount, 0) << state;
        EXPECT_FALSE(Peer::interpreterThreadAlive(control)) << state;
    }
}

// A thread creation that failed leaves THREAD_STARTING with no thread: the next start
// or step creates the thread, which builds the list.
TEST_F(RunControlTest, StartOrStepWhileStartingWithNoThreadCreatesIt) {
    const std::string text = kSkipOnes;
    for (Command command : {Command::START, Command::STEP}) {
        load(text);
        Peer::setThreadState(control, THREAD_STARTING);
        recorder.clear();
        issue(control, command);
        if (command == Command::STEP) {
            ASSERT_TRUE(waitPausedAt(1));
            control.startCommand();
        }
        expectFinishedSkipOnes();
    }
}

// A load with no live thread, from each thread state: the count of the list built
// before is reset, and no exit request is left behind.
TEST_F(RunControlTest, ALoadFromEachThreadStateWithNoThread) {
    const std::string text = kSkipOnes;
    for (int32_t state : {THREAD_NONE, THREAD_STARTING, THREAD_BUILT}) {
        load(text);
        control.startCommand();
        ASSERT_TRUE(waitEnded()) << state;
        ASSERT_EQ(run().tokenList.tokenCount, 34) << state;
        Peer::setThreadState(control, state);
        Peer::setRunMode(control, RUN_STEP);
        load(text);
        EXPECT_EQ(Peer::threadState(control), THREAD_NONE) << state;
        EXPECT_EQ(Peer::runMode(control), RUN_PAUSED) << state;
        EXPECT_EQ(run().tokenList.tokenCount, 0) << state;
        EXPECT_EQ(Peer::exitRequest(control), 0) << state;
        EXPECT_FALSE(Peer::interpreterThreadAlive(control)) << state;
    }
}

TEST_F(RunControlTest, ALoadWhilePausedEndsTheOldThread) {
    load(std::string(kForever));
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));
    EXPECT_EQ(Peer::threadState(control), THREAD_NONE);
    EXPECT_EQ(run().tokenList.tokenCount, 0);
    EXPECT_EQ(Peer::exitRequest(control), 0);
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    EXPECT_EQ(run().phase, PHASE_TAPE_LOADED);
    EXPECT_EQ(coretest::narrowPageOf(recorder).substr(0, 17), kSkipOnes);
    recorder.clear();
    control.startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, ALoadWhileRunningEndsTheOldThread) {
    load(std::string(kForever));
    keepOnlyCounts();
    control.startCommand();
    ASSERT_TRUE(waitDisplays(300));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));
    EXPECT_EQ(Peer::threadState(control), THREAD_NONE);
    EXPECT_EQ(run().tokenList.tokenCount, 0);
    EXPECT_EQ(Peer::exitRequest(control), 0);
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    recorder.setKeepDisplays(true);
    recorder.clear();
    control.startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, ALoadDuringTheFixedPauseEndsTheOldThread) {
    load(std::string(kForever));
    control.startCommand();
    // The first display of the initial state comes right before the fixed pause.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.lastTexts().phase == PHASE_INITIAL_STATE_FOUND; }));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));
    recorder.clear();
    control.startCommand();
    expectFinishedSkipOnes();
}

// After a run that has ended, a load raises no exit request for a thread that is gone
// and clears one that was left: the next run's first pause does not end it.
TEST_F(RunControlTest, NoStaleExitRequestEndsTheNextRun) {
    const std::string text = kSkipOnes;
    for (bool leftOver : {false, true}) {
        SCOPED_TRACE(leftOver ? "a request left over" : "no request left");
        load(text);
        control.startCommand();
        ASSERT_TRUE(waitEnded());
        if (leftOver) Peer::setExitRequest(control, 1);
        load(text);
        EXPECT_EQ(Peer::exitRequest(control), 0);
        recorder.clear();
        control.stepCommand();
        ASSERT_TRUE(waitPausedAt(1));
        settle();
        EXPECT_TRUE(Peer::interpreterThreadAlive(control));
        control.stopCommand();  // the first stop of the run pauses it and nothing more
        settle();
        EXPECT_TRUE(Peer::interpreterThreadAlive(control));
        control.startCommand();
        expectFinishedSkipOnes();
    }
}

// A stop right after a load, before any thread: start still creates the thread, which
// builds this load's list, never running over an earlier one.
TEST_F(RunControlTest, AnEarlyStopKeepsNeitherStartNorTheListBuildFromHappening) {
    load(std::string(kForever));
    keepOnlyCounts();
    control.startCommand();
    ASSERT_TRUE(waitDisplays(100));
    const std::string text = kSkipOnes;
    for (Command first : {Command::START, Command::STEP}) {
        load(text);
        control.stopCommand();
        EXPECT_EQ(Peer::threadState(control), THREAD_BUILT);
        recorder.setKeepDisplays(true);
        recorder.clear();
        issue(control, first);
        if (first == Command::STEP) {
            ASSERT_TRUE(waitPausedAt(1));
            control.startCommand();
        }
        expectFinishedSkipOnes();
    }
}

// A stop between the thread's creation and its first act: whichever comes first, the
// run is that of this load's list.
TEST_F(RunControlTest, AStopRacingTheThreadsFirstAct) {
    const std::string text = kSkipOnes;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        load(text);
        recorder.clear();
        control.startCommand();
        control.stopCommand();
        control.startCommand();
        expectFinishedSkipOnes();
    }
}

TEST_F(RunControlTest, QuittingEndsALiveThread) {
    load(std::string(kForever));
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    runBounded([this] { control.quit(); }, "quit while paused");
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));

    load(std::string(kForever));
    keepOnlyCounts();
    control.startCommand();
    ASSERT_TRUE(waitDisplays(100));
    runBounded([this] { control.quit(); }, "quit while running");
    EXPECT_FALSE(Peer::interpreterThreadAlive(control));

    runBounded([this] { control.quit(); }, "quit with no thread");
}

// The pause handshake. A single step shows one display and waits; a start releases it.
TEST_F(RunControlTest, ASingleStepShowsThenWaitsUntilReleased) {
    load(kNoMatch);
    recorder.clear();
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    settle();
    EXPECT_EQ(recorder.displayCount(), 1u);
    EXPECT_TRUE(Peer::interpreterThreadAlive(control));
    control.startCommand();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(recorder.displayCount(), 85u);
}

// A run paused by a stop, not by a single step, goes on by one display at a step.
TEST_F(RunControlTest, APauseReleasedByStepShowsOneMoreDisplay) {
    load(kForever);
    keepOnlyCounts();
    control.startCommand();
    ASSERT_TRUE(waitDisplays(100));
    control.stopCommand();
    // The display the run pauses at is handed over with the run mode of the pause.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.lastTexts().runMode == RUN_PAUSED; }));
    const uint32_t pausedAt = recorder.displayCount();
    settle();
    ASSERT_EQ(recorder.displayCount(), pausedAt);
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(pausedAt + 1));
    settle();
    EXPECT_EQ(recorder.displayCount(), pausedAt + 1);
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    EXPECT_TRUE(Peer::interpreterThreadAlive(control));
}

// A waiting pause takes an exit request raised later, and the run ends there.
TEST_F(RunControlTest, AWaitingPauseTakesALaterExitRequest) {
    load(kForever);
    recorder.clear();
    control.stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    control.requestInterpreterExit();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(Peer::exitRequest(control), 0);
    EXPECT_EQ(Peer::runMode(control), RUN_PAUSED);
    EXPECT_EQ(recorder.displayCount(), 1u);
}

// The interpreter's loop called on this thread. A continuous run never looks at an
// exit request: it runs to its halt and leaves the request for a later pause.
TEST_F(RunControlTest, AContinuousRunGoesOnWhateverTheExitRequest) {
    load(kNoMatch);
    recorder.clear();
    int otherModes = 0;
    recorder.setDisplayHook([&](const ShownTexts& texts) { otherModes += texts.runMode != RUN_CONTINUOUS; });
    Peer::setRunMode(control, RUN_CONTINUOUS);
    Peer::setExitRequest(control, 1);
    EXPECT_EQ(control.runInterpreter(), 0);
    EXPECT_EQ(Peer::exitRequest(control), 1);
    EXPECT_EQ(otherModes, 0);
    EXPECT_EQ(recorder.displayCount(), 85u);
    EXPECT_EQ(Peer::runMode(control), RUN_STEP);
}

// Whether paused or a single step on entry, a display with an exit request pending is
// shown first and then taken as the end of the run.
TEST(RunControlLoopTest, APausedDisplayTakesAPendingExitRequest) {
    for (int32_t mode : {RUN_PAUSED, RUN_STEP}) {
        coretest::TestRun t;
        headless::loadText(t.control, kSkipOnes);
        t.recorder.clear();
        Peer::setRunMode(t.control, mode);
        Peer::setExitRequest(t.control, 1);
        EXPECT_EQ(t.control.runInterpreter(), 1) << mode;
        EXPECT_EQ(Peer::exitRequest(t.control), 0) << mode;
        EXPECT_EQ(Peer::runMode(t.control), RUN_PAUSED) << mode;
        EXPECT_EQ(t.recorder.displayCount(), 1u) << mode;
        EXPECT_EQ(coretest::narrowPageOf(t.recorder), " [q0],1,R,q0//q0,1,1,B,B,B,B,B,B,B") << mode;
        EXPECT_EQ(t.recorder.lastTexts().runMode, RUN_PAUSED) << mode;
    }
}

// A display whose paint the test makes: repaintSoon only notes the request and the
// display that asked (on the interpreter thread) and runs onRequest; a load's
// repaintNow paints at once.
struct SlowPainter : Display {
    RunControl* control = nullptr;
    std::atomic<int> requests{0};
    std::atomic<uint64_t> askedAt{0};
    std::function<void()> onRequest;
    void repaintSoon() override {
        askedAt = control->run().lastDisplay().display;
        ++requests;
        if (onRequest) onRequest();
    }
    void repaintNow() override { control->takeShownTexts(); }
};

// A run control shown by a slow painter, with the run mode and delay of TestRun.
struct PaintedRun {
    PaintedRun() {
        painter.control = &control;
        Peer::setRunMode(control, RUN_PAUSED);
        Peer::setStepDelayMs(control, 0);
    }
    SlowPainter painter;
    RunControl control{painter};
};

// A stop that arrives while a running display is handed over (here: from inside its
// repaint request) makes the display pause; the pause hands the display over once more
// with the run mode of the pause, so the window does not keep showing the run as running.
TEST(RunControlLoopTest, AStopDuringTheRepaintRequestIsRepaintedAtThePause) {
    PaintedRun p;
    headless::loadText(p.control, kSkipOnes);
    std::vector<ShownTexts> taken;
    p.painter.onRequest = [&] {
        taken.push_back(p.control.takeShownTexts());
        if (taken.size() == 1) {
            p.control.stopCommand();
            Peer::setExitRequest(p.control, 1);
        }
    };
    Peer::setRunMode(p.control, RUN_CONTINUOUS);
    EXPECT_EQ(p.control.runInterpreter(), 1);
    EXPECT_EQ(p.painter.requests.load(), 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].runMode, RUN_CONTINUOUS);
    EXPECT_EQ(taken[1].runMode, RUN_PAUSED);
    EXPECT_EQ(taken[1].display, 1u);
    EXPECT_EQ(Peer::shownDisplays(p.control), 1u);
}

// A paint that has not yet taken the texts of a request keeps later displays from
// asking again; the end of the run, a change of run mode, asks even so, so that it is
// shown at once.
TEST(RunControlLoopTest, ADisplayAsksForNoRepaintWhileOneIsPending) {
    PaintedRun p;
    headless::loadText(p.control, kNoMatch);
    Peer::setRunMode(p.control, RUN_CONTINUOUS);
    EXPECT_EQ(p.control.runInterpreter(), 0);
    EXPECT_EQ(p.painter.requests.load(), 2);
    EXPECT_EQ(p.painter.askedAt.load(), 85u);
    EXPECT_TRUE(p.control.repaintPending());
    // The halt hands its texts over even so, with the run mode it leaves.
    const ShownTexts& texts = p.control.takeShownTexts();
    EXPECT_EQ(texts.display, 85u);
    EXPECT_EQ(texts.phase, PHASE_HALT);
    EXPECT_EQ(texts.runMode, RUN_STEP);
    EXPECT_FALSE(p.control.repaintPending());
}

// The paint shows the texts handed over with its request, not those of later displays;
// once it takes them, the next display asks once more. At a delay no refresh of the
// pending texts is ever due.
TEST(RunControlLoopTest, APaintShowsTheDisplayOfItsRequest) {
    PaintedRun p;
    headless::loadText(p.control, kForever);
    Peer::setStepDelayMs(p.control, 1);
    p.control.startCommand();
    ASSERT_TRUE(coretest::waitUntil([&] { return Peer::shownDisplays(p.control) >= 5; }));
    EXPECT_EQ(p.painter.requests.load(), 1);
    EXPECT_TRUE(p.control.repaintPending());
    ShownTexts first = p.control.takeShownTexts();
    EXPECT_EQ(first.display, 1u);
    EXPECT_EQ(first.pos, 1);
    std::string firstImage;
    renderTapeImage(coretest::listFromText(kForever), 1, firstImage);
    EXPECT_EQ(first.widePage, firstImage);

    ASSERT_TRUE(coretest::waitUntil([&] { return p.painter.requests.load() == 2; }));
    const uint64_t askedAt = p.painter.askedAt.load();
    EXPECT_GT(askedAt, 1u);
    ASSERT_TRUE(coretest::waitUntil([&] { return Peer::shownDisplays(p.control) >= askedAt + 3; }));
    EXPECT_EQ(p.painter.requests.load(), 2);
    EXPECT_EQ(p.control.takeShownTexts().display, askedAt);
    coretest::runBounded([&] { p.control.quit(); }, "quit");
}

// A display that pauses while a paint is still pending hands its texts over and asks
// again, so the paint shows the paused display, not the one of its request, and the
// window paints the change of run mode at once rather than at its next frame.
TEST(RunControlLoopTest, APauseWhileAPaintIsPendingHandsOverThePausedDisplay) {
    PaintedRun p;
    headless::loadText(p.control, kForever);
    Peer::setStepDelayMs(p.control, 1);
    p.control.startCommand();
    ASSERT_TRUE(coretest::waitUntil([&] { return Peer::shownDisplays(p.control) >= 3; }));
    p.control.requestInterpreterExit();
    ASSERT_TRUE(coretest::waitUntil([&] { return !Peer::interpreterThreadAlive(p.control); }));
    EXPECT_EQ(p.painter.requests.load(), 2);
    EXPECT_EQ(p.painter.askedAt.load(), p.control.run().lastDisplay().display);
    char wide[WIDE_PAGE_SIZE];
    p.control.run().widePage(wide);
    const ShownTexts& texts = p.control.takeShownTexts();
    EXPECT_GE(texts.display, 3u);
    EXPECT_EQ(texts.display, p.control.run().lastDisplay().display);
    EXPECT_STREQ(texts.widePage, wide);
    EXPECT_EQ(texts.runMode, RUN_PAUSED);
}

// While a paint stays pending at speed 0, the texts it will take are refreshed now and
// then, at a spread of points of the run: a machine whose cycle of displays divides any
// fixed count must not look frozen at one point of it.
TEST(RunControlLoopTest, APendingPaintSeesTheRunMoveOn) {
    PaintedRun p;
    // Writes 1 over 1 for ever: a cycle of 32 displays.
    headless::loadText(p.control, kForever);
    p.control.startCommand();
    ASSERT_TRUE(coretest::waitUntil([&] { return Peer::shownDisplays(p.control) > 100000; },
                                    std::chrono::seconds(60)));
    std::set<int32_t> positions;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (positions.size() < 8 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        positions.insert(p.control.takeShownTexts().pos);
    }
    coretest::runBounded([&] { p.control.quit(); }, "quit");
    EXPECT_GE(positions.size(), 8u);
}

// ShownTexts numbers the displays since the load, shownDisplays() all those of the control.
TEST_F(RunControlTest, DisplayNumbersStartAgainAtEachLoad) {
    for (uint64_t round = 1; round <= 2; ++round) {
        load(kNoMatch);
        EXPECT_EQ(recorder.lastTexts().display, 0u) << round;
        Peer::setRunMode(control, RUN_CONTINUOUS);
        EXPECT_EQ(control.runInterpreter(), 0) << round;
        EXPECT_EQ(recorder.lastTexts().display, 85u) << round;
        EXPECT_EQ(Peer::shownDisplays(control), 85u * round) << round;
    }
}

}  // namespace
