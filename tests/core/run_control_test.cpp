// Tests of run control with a real interpreter thread: every command from every thread
// state, the load sequence, the pause and single-step handshake, loads that end a
// paused or running thread, stale exit requests, early stops and quitting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "headless/headless.h"
#include "support/test_support.h"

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

// A short look for something that must not happen, such as a paused thread moving on.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::resetCoreState();
        // The load's first step also forgets what run control keeps of the last load.
        mainWindow = &recorder;
        recorder.clear();
    }
    void TearDown() override {
        runBounded(quitRunControl, "quitRunControl");
        EXPECT_FALSE(interpreterThreadAlive());
        releaseTokenList();
    }

    // A load of the bytes a file holds, bounded in time.
    void load(const std::string& text) {
        runBounded([&] { headless::loadText(text); }, "loadProgramFile");
    }

    // The displays counted from now on.
    void keepOnlyCounts() { recorder.setKeepSteps(false); }

    bool waitDisplays(uint32_t n) {
        return recorder.waitFor([&] { return recorder.displayCount() >= n; });
    }
    bool waitPausedAt(uint32_t n) {
        return recorder.waitFor([&] { return recorder.displayCount() == n && runMode == RUN_PAUSED; });
    }
    bool waitEnded() {
        return recorder.waitFor([&] { return !interpreterThreadAlive(); });
    }

    void expectFinishedSkipOnes() {
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(coretest::describe(recorder.steps()),
                  coretest::describe(skipOnesStages().displays()));
        EXPECT_EQ(recorder.displayCount(), 165u);
        EXPECT_EQ(coretest::joinedTexts(10), "1,1,q0" + blanks(10));
        EXPECT_EQ(tokenList.tokenCount.load(), 34);
        EXPECT_EQ(runMode.load(), RUN_STEP);
        EXPECT_EQ(threadState.load(), THREAD_BUILT);
        EXPECT_EQ(phase.load(), PHASE_HALT);
        EXPECT_FALSE(recorder.sawBadPosition());
    }

    Recorder recorder;
};

TEST_F(RunControlTest, StartRunsTheFlipBitsExampleToItsEnd) {
    ASSERT_TRUE(headless::loadFile(coretest::fixturePath("flip_bits.tm").c_str()));
    recorder.clear();
    startCommand();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(tokenList.tokenCount.load(), 58);
    EXPECT_EQ(coretest::joinedTexts(34), "1,0,q0,B" + blanks(9));
    EXPECT_EQ(runMode.load(), RUN_STEP);
    EXPECT_EQ(threadState.load(), THREAD_BUILT);
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(recorder.extraRepaints(), 1u);
}

TEST_F(RunControlTest, TheLoadSequence) {
    // A machine ran before: its last page, state and value are on screen.
    load(kNoMatch);
    startCommand();
    ASSERT_TRUE(waitEnded());
    ASSERT_STRNE(coretest::widePageOf(recorder).c_str(), " ");
    ASSERT_STREQ(recorder.lastTexts().stateText, "q0");
    threadState = THREAD_NONE;
    tokenList.tokenCount = 5;  // nothing started: the load resets nothing
    recorder.clear();
    load(std::string(kSkipOnes));
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(phase.load(), PHASE_TAPE_LOADED);
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_EQ(tokenList.tokenCount.load(), 5);
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(recorder.extraRepaints(), 1u) << "the load's synchronous repaint";
    EXPECT_EQ(recorder.displayCount(), 0u);
    EXPECT_FALSE(interpreterThreadAlive());
    // A 17-byte text: its end marker, then the blanked image of the run before.
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff" + std::string(17, ' '));
    // Nothing of the previous machine is shown: line 2, the state and the value read as
    // at start-up.
    ShownTexts shown = recorder.lastTexts();
    EXPECT_STREQ(shown.widePage, " ");
    EXPECT_STREQ(shown.stateText, " ");
    EXPECT_STREQ(shown.valueText, " ");
    EXPECT_EQ(shown.phase, PHASE_TAPE_LOADED);
    EXPECT_STREQ(stateText, " ");
    EXPECT_STREQ(valueText, " ");
}

// A first load shows its text, its end marker and the zero bytes of the buffer behind.
TEST_F(RunControlTest, AFirstLoadShowsTheTextAndItsEndMarker) {
    load(kSkipOnes);
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff");
}

TEST_F(RunControlTest, TheNarrowLineAfterALoadShowsTheBytesBehindTheEndMarker) {
    const std::string text = kSkipOnes;
    load(text);
    startCommand();
    ASSERT_TRUE(waitEnded());
    load(text);  // programText held the last 50-byte image, now blanked
    EXPECT_EQ(coretest::narrowPageOf(recorder), std::string(kSkipOnes) + "\xff" + std::string(17, ' '));
}

TEST_F(RunControlTest, StepFirstBuildsShowsOneStepAndWaits) {
    load(std::string(kSkipOnes));
    recorder.clear();
    stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    EXPECT_EQ(tokenList.tokenCount.load(), 34);
    EXPECT_EQ(threadState.load(), THREAD_BUILT);
    EXPECT_EQ(recorder.steps()[0].phase, PHASE_HEAD_TO_END);
    EXPECT_EQ(recorder.steps()[0].pos, 1);
    EXPECT_EQ(coretest::narrowPageOf(recorder).substr(0, 5), " [q0]");
    settle();
    EXPECT_EQ(recorder.displayCount(), 1u);
    EXPECT_TRUE(interpreterThreadAlive());

    for (uint32_t n = 2; n <= 4; ++n) {
        stepCommand();
        ASSERT_TRUE(waitPausedAt(n)) << n;
        EXPECT_EQ(recorder.steps()[n - 1].pos, static_cast<int32_t>(n));
    }
    settle();
    EXPECT_EQ(recorder.displayCount(), 4u);

    startCommand();  // a paused thread runs on; no second thread
    expectFinishedSkipOnes();
    EXPECT_EQ(recorder.extraRepaints(), 1u);
}

// Single steps through a whole run: each step shows exactly one display, the halt's
// display waits like any other, and the step after it ends the run.
TEST_F(RunControlTest, SingleStepsThroughAWholeRun) {
    load(std::string(kNoMatch));
    recorder.clear();
    for (uint32_t n = 1; n <= 85; ++n) {
        stepCommand();
        ASSERT_TRUE(waitPausedAt(n)) << n;
    }
    EXPECT_EQ(phase.load(), PHASE_HALT);
    EXPECT_TRUE(interpreterThreadAlive());
    EXPECT_EQ(recorder.extraRepaints(), 0u);
    stepCommand();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(runMode.load(), RUN_STEP);
    EXPECT_EQ(recorder.extraRepaints(), 1u);
    EXPECT_EQ(recorder.displayCount(), 85u);
    Expected e;
    e.sweep(32).markerSearch(32, 9).initialSearch(9, 10).initialFound(10).walkBack(12);
    e.symbolMismatch(1).halt(9);
    EXPECT_EQ(coretest::describe(recorder.steps()), coretest::describe(e.displays()));
}

TEST_F(RunControlTest, StopPausesARunningThreadAndStartContinuesIt) {
    load(std::string(kForever));
    keepOnlyCounts();
    startCommand();
    ASSERT_TRUE(waitDisplays(200));
    uint32_t repaintsBefore = recorder.extraRepaints();
    stopCommand();
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(threadState.load(), THREAD_BUILT);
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
    EXPECT_TRUE(interpreterThreadAlive());

    uint32_t pausedAt = recorder.displayCount();
    startCommand();
    EXPECT_TRUE(waitDisplays(pausedAt + 100));
    EXPECT_EQ(threadState.load(), THREAD_BUILT);
}

TEST_F(RunControlTest, TwoQuickStartsCreateOneThread) {
    load(std::string(kSkipOnes));
    recorder.clear();
    startCommand();
    startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, AQuickStepAndStartCreateOneThread) {
    load(std::string(kSkipOnes));
    recorder.clear();
    stepCommand();
    startCommand();
    expectFinishedSkipOnes();
}

// start and step after a finished run create no thread; stop never creates one.
TEST_F(RunControlTest, CommandsAfterAFinishedRun) {
    load(std::string(kNoMatch));
    startCommand();
    ASSERT_TRUE(waitEnded());
    struct Row {
        void (*command)();
        int32_t mode;
    };
    for (Row row : {Row{startCommand, RUN_CONTINUOUS}, Row{stepCommand, RUN_STEP},
                    Row{stopCommand, RUN_PAUSED}}) {
        recorder.clear();
        row.command();
        EXPECT_EQ(runMode.load(), row.mode);
        EXPECT_EQ(threadState.load(), THREAD_BUILT);
        EXPECT_EQ(exitRequest.load(), 0);
        EXPECT_EQ(tokenList.tokenCount.load(), 32);
        settle();
        EXPECT_FALSE(interpreterThreadAlive());
        EXPECT_EQ(recorder.displayCount(), 0u);
        EXPECT_EQ(recorder.extraRepaints(), 0u) << "commands request no repaint";
    }
}

TEST_F(RunControlTest, StopFromEveryThreadState) {
    for (int32_t state : {THREAD_NONE, THREAD_STARTING, THREAD_BUILT}) {
        threadState = state;
        runMode = RUN_CONTINUOUS;
        exitRequest = 0;
        tokenList.tokenCount = 0;
        stopCommand();
        EXPECT_EQ(threadState.load(), THREAD_BUILT) << state;
        EXPECT_EQ(runMode.load(), RUN_PAUSED) << state;
        EXPECT_EQ(exitRequest.load(), 0) << state;
        EXPECT_EQ(tokenList.tokenCount.load(), 0) << state;
        EXPECT_FALSE(interpreterThreadAlive()) << state;
    }
}

// A thread creation that failed leaves THREAD_STARTING with no thread: the next start
// or step creates the thread, which builds the list.
TEST_F(RunControlTest, StartOrStepWhileStartingWithNoThreadCreatesIt) {
    const std::string text = kSkipOnes;
    for (void (*command)() : {startCommand, stepCommand}) {
        load(text);
        threadState = THREAD_STARTING;
        recorder.clear();
        command();
        if (command == stepCommand) {
            ASSERT_TRUE(waitPausedAt(1));
            startCommand();
        }
        expectFinishedSkipOnes();
    }
}

// A load with no live thread, from each thread state: only a load after something was
// started resets the count, and no exit request is left behind.
TEST_F(RunControlTest, ALoadFromEachThreadStateWithNoThread) {
    const std::string text = kSkipOnes;
    for (int32_t state : {THREAD_NONE, THREAD_STARTING, THREAD_BUILT}) {
        load(text);
        threadState = state;
        tokenList.tokenCount = state == THREAD_NONE ? 0 : 7;
        runMode = RUN_STEP;
        load(text);
        EXPECT_EQ(threadState.load(), THREAD_NONE) << state;
        EXPECT_EQ(runMode.load(), RUN_PAUSED) << state;
        EXPECT_EQ(tokenList.tokenCount.load(), 0) << state;
        EXPECT_EQ(exitRequest.load(), 0) << state;
        EXPECT_FALSE(interpreterThreadAlive()) << state;
    }
}

TEST_F(RunControlTest, ALoadWhilePausedEndsTheOldThread) {
    load(std::string(kForever));
    stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(interpreterThreadAlive());
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_EQ(tokenList.tokenCount.load(), 0);
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(phase.load(), PHASE_TAPE_LOADED);
    EXPECT_EQ(coretest::narrowPageOf(recorder).substr(0, 17), kSkipOnes);
    recorder.clear();
    startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, ALoadWhileRunningEndsTheOldThread) {
    load(std::string(kForever));
    keepOnlyCounts();
    startCommand();
    ASSERT_TRUE(waitDisplays(300));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(interpreterThreadAlive());
    EXPECT_EQ(threadState.load(), THREAD_NONE);
    EXPECT_EQ(tokenList.tokenCount.load(), 0);
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    recorder.setKeepSteps(true);
    recorder.clear();
    startCommand();
    expectFinishedSkipOnes();
}

TEST_F(RunControlTest, ALoadDuringTheFixedPauseEndsTheOldThread) {
    load(std::string(kForever));
    startCommand();
    // The first display of the initial state comes right before the fixed pause.
    ASSERT_TRUE(recorder.waitFor([] { return phase == PHASE_INITIAL_STATE_FOUND; }));
    load(std::string(kSkipOnes));
    EXPECT_FALSE(interpreterThreadAlive());
    recorder.clear();
    startCommand();
    expectFinishedSkipOnes();
}

// After a run that has ended, a load raises no exit request for a thread that is gone
// and clears one that was left: the next run's first pause does not end it.
TEST_F(RunControlTest, NoStaleExitRequestEndsTheNextRun) {
    const std::string text = kSkipOnes;
    for (bool leftOver : {false, true}) {
        SCOPED_TRACE(leftOver ? "a request left over" : "no request left");
        load(text);
        startCommand();
        ASSERT_TRUE(waitEnded());
        if (leftOver) exitRequest = 1;
        load(text);
        EXPECT_EQ(exitRequest.load(), 0);
        recorder.clear();
        stepCommand();
        ASSERT_TRUE(waitPausedAt(1));
        settle();
        EXPECT_TRUE(interpreterThreadAlive());
        stopCommand();  // the first stop of the run pauses it and nothing more
        settle();
        EXPECT_TRUE(interpreterThreadAlive());
        startCommand();
        expectFinishedSkipOnes();
    }
}

// A stop right after a load, before any thread: start still creates the thread, which
// builds this load's list, never running over an earlier one.
TEST_F(RunControlTest, AnEarlyStopKeepsNeitherStartNorTheListBuildFromHappening) {
    load(std::string(kForever));
    keepOnlyCounts();
    startCommand();
    ASSERT_TRUE(waitDisplays(100));
    const std::string text = kSkipOnes;
    for (void (*first)() : {startCommand, stepCommand}) {
        load(text);
        stopCommand();
        EXPECT_EQ(threadState.load(), THREAD_BUILT);
        recorder.setKeepSteps(true);
        recorder.clear();
        first();
        if (first == stepCommand) {
            ASSERT_TRUE(waitPausedAt(1));
            startCommand();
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
        startCommand();
        stopCommand();
        startCommand();
        expectFinishedSkipOnes();
    }
}

TEST_F(RunControlTest, QuittingEndsALiveThread) {
    load(std::string(kForever));
    stepCommand();
    ASSERT_TRUE(waitPausedAt(1));
    runBounded(quitRunControl, "quitRunControl while paused");
    EXPECT_FALSE(interpreterThreadAlive());

    load(std::string(kForever));
    keepOnlyCounts();
    startCommand();
    ASSERT_TRUE(waitDisplays(100));
    runBounded(quitRunControl, "quitRunControl while running");
    EXPECT_FALSE(interpreterThreadAlive());

    runBounded(quitRunControl, "quitRunControl with no thread");
}

struct ButtonRow {
    int32_t mode;
    bool known;
    ButtonStates states;
};

TEST(UpdateButtonsTest, TheButtonRule) {
    const ButtonRow rows[] = {
        {RUN_PAUSED, true, {true, false, true}},
        {RUN_CONTINUOUS, true, {false, true, false}},
        {RUN_STEP, true, {false, false, false}},
        {3, false, {true, true, true}},
        {-1, false, {true, true, true}},
    };
    for (const ButtonRow& row : rows) {
        ButtonStates states{true, true, true};
        EXPECT_EQ(updateButtons(row.mode, &states), row.known) << row.mode;
        EXPECT_EQ(states.start, row.states.start) << row.mode;
        EXPECT_EQ(states.stop, row.states.stop) << row.mode;
        EXPECT_EQ(states.step, row.states.step) << row.mode;
    }
}

}  // namespace
