// Tests of the run of a machine: exact display sequences, final tapes and the status
// texts for a range of machines, the courses chosen for texts without a marker or an
// initial state, and the bounds kept on malformed texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "interpreter/narration.h"
#include "interpreter/run.h"
#include "interpreter/run_control.h"
#include "machine/token_list.h"
#include "support/test_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using coretest::Expected;
using coretest::Recorder;
using coretest::ShownDisplay;

std::string blanks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ",B";
    return s;
}

std::string readText(const char* text) { return text; }

// A fresh run control in which a machine is loaded and run to its end on this thread,
// continuously and without delay, as its interpreter thread would run it.
struct MachineRun {
    int run(const std::string& text) {
        headless::loadText(control, text);
        Peer::setRunMode(control, RUN_CONTINUOUS);
        recorder.clear();
        return control.runInterpreter();
    }

    void expectHalted(int rc) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(control.run().phase, PHASE_HALT);
        EXPECT_EQ(Peer::runMode(control), RUN_STEP);
        EXPECT_EQ(recorder.extraRepaints(), 1u) << "the halt's own repaint request";
        EXPECT_FALSE(recorder.sawBadPosition());
    }

    const TokenList& tokens() const { return control.run().tokenList; }

    coretest::TestRun recorded;
    Recorder& recorder = recorded.recorder;
    RunControl& control = recorded.control;
};

// A run advanced by itself to its halt: it has ended on the halt's display, and every
// position it showed is a token or the head sentinel.
void expectRunHalted(const Run& run, const std::vector<ShownDisplay>& shown) {
    EXPECT_TRUE(run.ended());
    EXPECT_TRUE(run.lastDisplay().halted);
    EXPECT_EQ(run.phase, PHASE_HALT);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().phase, PHASE_HALT);
    for (const ShownDisplay& d : shown) {
        EXPECT_TRUE(d.pos == SENTINEL_POS || (d.pos >= 1 && d.pos <= run.tokenList.tokenCount))
            << d.pos;
    }
}

struct RunCase {
    const char* name;
    std::string text;
    Expected expected;
    size_t count;
    int32_t tapeFrom;  // the first position after the marker
    std::string tape;
    std::string state;
    std::string value;
};

// The run of examples/skip_ones.txt, display by display, each phase with its positions.
Expected skipOnesDisplays() {
    Expected e;
    e.range(1, 1, 34).range(3, 34, 9).at(3, {10}).at(4, {10, 11, 12, 12}).range(5, 12, 1);
    e.at(6, {1}).at(7, {1, 2, 3}).at(8, {3, 4, 5}).at(10, {5, 6, 7}).at(11, {7});
    e.at(9, {7, 8, 9, 10}).at(12, {10}).at(14, {10, 12, 13, 14}).at(13, {14});
    e.range(5, 14, 1).at(5, {-1});
    e.at(6, {1}).at(7, {1, 2, 3}).at(8, {3, 4, 5}).at(10, {5, 6, 7}).at(11, {7});
    e.range(9, 7, 12).at(12, {12}).at(14, {12, 14, 15, 16}).at(13, {16});
    e.range(5, 16, 1).at(5, {-1});
    e.at(6, {1}).at(7, {1, 2, 3}).range(17, 3, 8).at(17, {8}).at(18, {9});
    return e;
}

Expected moveRightToTheEnd() {
    Expected e;
    e.sweep(40).markerSearch(40, 17).initialSearch(17, 18).initialFound(18).walkBack(20);
    e.matchToStateToken(1, 18).moveRight(18);
    for (int32_t h = 20; h <= 36; h += 2) e.symbolMismatch(1).matchToStateToken(9, h).moveRight(h);
    e.symbolMismatch(1).matchToStateToken(9, 38).moveRightAtEnd(38);
    return e;
}

std::vector<RunCase> runCases() {
    std::vector<RunCase> cases;
    cases.push_back({"movesRightOverTwoCells", "q0,1,R,q0//q0,1,1", skipOnesDisplays(), 165, 10,
                     "1,1,q0" + blanks(10), "q0", "B"});
    cases.push_back({"movesRightByStages", "q0,1,R,q0//q0,1,1",
                     Expected()
                         .sweep(34).markerSearch(34, 9).initialSearch(9, 10).initialFound(10)
                         .walkBack(12).matchToStateToken(1, 10).moveRight(10)
                         .matchToStateToken(1, 12).moveRight(12).symbolMismatch(1).halt(9),
                     165, 10, "1,1,q0" + blanks(10), "q0", "B"});
    cases.push_back({"stateNameQ10", "q10,1,R,q10//q10,1,1", skipOnesDisplays(), 165, 10,
                     "1,1,q10" + blanks(10), "q10", "B"});
    cases.push_back({"noRuleMatchesAtOnce", "q0,0,R,q0//q0,1",
                     Expected()
                         .sweep(32).markerSearch(32, 9).initialSearch(9, 10).initialFound(10)
                         .walkBack(12).symbolMismatch(1).halt(9),
                     85, 10, "q0,1" + blanks(10), "q0", "1"});
    cases.push_back({"moveRightAtTheLastCell", "q0,1,R,q0/q0,B,R,q0//q0,1", moveRightToTheEnd(),
                     865, 18, "1" + blanks(10) + ",q0", "q0", "R"});
    cases.push_back({"moveLeftAtTheFirstCell", "q0,1,L,q1//q0,1",
                     Expected()
                         .sweep(32).markerSearch(32, 9).initialSearch(9, 10).initialFound(10)
                         .walkBack(12).matchToStateToken(1, 10).moveLeftAtStart(10),
                     91, 10, "q1,1" + blanks(10), "q1", "L"});
    // A state token right after a "," that follows the marker: the left move must not
    // exchange with the marker.
    cases.push_back({"moveLeftNeverTakesTheMarker", "q0,1,L,q1//,q0,1",
                     Expected()
                         .sweep(33).markerSearch(33, 9).initialSearch(9, 11).initialFound(11)
                         .walkBack(13).matchToStateToken(1, 11).moveLeftAtStart(11),
                     96, 9, "/,q1,1" + blanks(10), "q1", "L"});
    cases.push_back({"moveLeftFromTheSecondCell", "q0,1,L,q1//1,q0,1",
                     Expected()
                         .sweep(34).markerSearch(34, 9).initialSearch(9, 12).initialFound(12)
                         .walkBack(14).matchToStateToken(1, 12).moveLeft(12).stateMismatch(1)
                         .halt(9),
                     128, 10, "q1,1,1" + blanks(10), "q1", "1"});
    cases.push_back({"cellsBeforeTheStateToken", "q0,1,R,q1/q1,B,1,q2//1,q0,1",
                     Expected()
                         .sweep(42).markerSearch(42, 17).initialSearch(17, 20).initialFound(20)
                         .walkBack(22).matchToStateToken(1, 20).moveRight(20).stateMismatch(1)
                         .matchToStateToken(9, 22).write(22).stateMismatch(1).stateMismatch(9)
                         .halt(17),
                     232, 18, "1,1,q2,1" + blanks(9), "q2", "1"});
    cases.push_back({"emptyRuleSection", "//q0,1",
                     Expected()
                         .sweep(25).markerSearch(25, 2).initialSearch(2, 3).initialFound(3)
                         .walkBack(5).stateMismatch(1).halt(9),
                     70, 3, "q0,1" + blanks(10), "q0", "1"});
    cases.push_back({"aQCellBeforeTheStateTokenIsTakenForIt", "q0,1,R,q0//qx,q0,1",
                     Expected()
                         .sweep(34).markerSearch(34, 9).initialSearch(9, 10).initialFound(10)
                         .walkBack(12).stateMismatch(1).halt(9),
                     88, 10, "qx,q0,1" + blanks(10), "qx", "q0"});
    cases.push_back({"onlyTheEarlierOfTwoEqualRulesApplies", "q0,1,X,q1/q0,1,Y,q2//q0,1",
                     Expected()
                         .sweep(40).markerSearch(40, 17).initialSearch(17, 18).initialFound(18)
                         .walkBack(20).matchToStateToken(1, 18).write(18).stateMismatch(1)
                         .stateMismatch(9).halt(17),
                     158, 18, "q1,X" + blanks(10), "q1", "X"});
    cases.push_back({"stateQ10MatchesNeitherQ1NorQ100", "q1,1,X,q2/q10,1,Y,q3/q100,1,Z,q4//q10,1",
                     Expected()
                         .sweep(48).markerSearch(48, 25).initialSearch(25, 26).initialFound(26)
                         .walkBack(28).stateMismatch(1).matchToStateToken(9, 26).write(26)
                         .stateMismatch(1).stateMismatch(9).stateMismatch(17).halt(25),
                     202, 26, "q3,Y" + blanks(10), "q3", "Y"});
    cases.push_back({"noMarkerPair", "q0,1",
                     Expected().sweep(23).range(PHASE_SEEK_INITIAL_STATE, 23, 1).halt(1), 47, 1,
                     "q0,1" + blanks(10), " ", " "});
    cases.push_back({"noInitialStateAfterTheMarker", "q0,1,R,q0//1,1",
                     Expected().sweep(32).markerSearch(32, 9).range(PHASE_SEEK_INITIAL_STATE, 10, 32)
                         .halt(32),
                     80, 10, "1,1" + blanks(10), " ", " "});
    cases.push_back({"emptyText", "",
                     Expected().sweep(20).range(PHASE_SEEK_INITIAL_STATE, 20, 1).halt(1), 41, 1,
                     blanks(10), " ", " "});
    for (const char* action : {"r", "RR", "B", " ", "L "}) {
        cases.push_back({"anyOtherActionIsWritten", std::string("q0,1,") + action + ",q1//q0,1",
                         Expected()
                             .sweep(32).markerSearch(32, 9).initialSearch(9, 10).initialFound(10)
                             .walkBack(12).matchToStateToken(1, 10).write(10).stateMismatch(1)
                             .halt(9),
                         116, 10, std::string("q1,") + action + blanks(10), "q1", action});
    }
    return cases;
}

TEST(InterpreterRunTest, MachinesRunDisplayByDisplay) {
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        MachineRun m;
        m.expectHalted(m.run(c.text));
        std::vector<ShownDisplay> got = m.recorder.displays();
        EXPECT_EQ(got.size(), c.count);
        EXPECT_EQ(c.expected.displays().size(), got.size()) << "the stages add up differently";
        EXPECT_EQ(coretest::describe(got), coretest::describe(c.expected.displays()));
        EXPECT_EQ(coretest::joinedTexts(m.tokens(), c.tapeFrom), c.tape);
        EXPECT_EQ(readText(m.control.run().stateText), c.state);
        EXPECT_EQ(readText(m.control.run().valueText), c.value);
    }
}

// The rules and the marker stay as written; only the tape changes.
TEST(InterpreterRunTest, TheRuleSectionIsUnchanged) {
    MachineRun m;
    m.expectHalted(m.run("q0,1,R,q0//q0,1,1"));
    std::string all = coretest::joinedTexts(m.tokens(), 1);
    EXPECT_EQ(all.substr(0, 11), "q0,1,R,q0//");
}

// What the status bar would show with each display of examples/skip_ones.txt. The run
// is advanced by itself, so that its state and value can hold texts of their own before
// the run writes them; each display's texts are taken as a paint takes them.
TEST(InterpreterRunTest, StateAndValueTextsThroughSkipOnes) {
    ::Run run;
    coretest::load(run, "q0,1,R,q0//q0,1,1");
    std::strcpy(run.stateText, "old");
    std::strcpy(run.valueText, "left");
    std::vector<ShownDisplay> d = coretest::advanceToEnd(run);
    expectRunHalted(run, d);
    ASSERT_EQ(d.size(), 165u);
    auto expectAt = [&](size_t index, int32_t phaseCode, const char* state, const char* value) {
        EXPECT_EQ(d[index].phase, phaseCode) << index;
        EXPECT_EQ(d[index].state, state) << index;
        EXPECT_EQ(d[index].value, value) << index;
    };
    // Displays are counted from 0: 34 of the sweep, 26 of the marker search, 1 more.
    expectAt(0, PHASE_HEAD_TO_END, "old", "left");
    expectAt(60, PHASE_SEEK_INITIAL_STATE, "old", "left");
    expectAt(61, PHASE_INITIAL_STATE_FOUND, "q0", "left");
    expectAt(63, PHASE_INITIAL_STATE_FOUND, "q0", "left");
    expectAt(64, PHASE_INITIAL_STATE_FOUND, "q0", "1");
    expectAt(77, PHASE_SEEK_STATE, "q0", "1");
    expectAt(81, PHASE_VALUE_MATCHED, "q0", "1");
    expectAt(84, PHASE_NEXT_VALUE, "q0", "R");
    expectAt(87, PHASE_NEXT_STATE, "q0", "R");
    expectAt(92, PHASE_STATE_CHANGED, "q0", "R");
    expectAt(96, PHASE_MOVE_RIGHT, "q0", "R");
    expectAt(97, PHASE_VALUE_CHANGED, "q0", "1");
    expectAt(164, PHASE_HALT, "q0", "B");

    // A run control shows the same texts, with the " " a load leaves before the first
    // state and symbol are read.
    MachineRun m;
    m.expectHalted(m.run("q0,1,R,q0//q0,1,1"));
    std::vector<ShownDisplay> shown = m.recorder.displays();
    ASSERT_EQ(shown.size(), d.size());
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(shown[i].state, i < 61 ? " " : d[i].state) << i;
        EXPECT_EQ(shown[i].value, i < 64 ? " " : d[i].value) << i;
    }
}

// A machine that writes 1 over 1 for ever keeps running until it is ended.
TEST(InterpreterRunTest, AMachineThatNeverHaltsRunsUntilEnded) {
    MachineRun m;
    m.recorder.setKeepDisplays(false);
    m.recorder.setDisplayLimit(3000);
    EXPECT_EQ(m.run("q0,1,1,q0//q0,1"), 1);
    EXPECT_EQ(m.recorder.displayCount(), 3000u);
    EXPECT_EQ(Peer::exitRequest(m.control), 0);
    EXPECT_EQ(coretest::joinedTexts(m.tokens(), 10), "q0,1" + blanks(10));
    EXPECT_FALSE(m.recorder.sawBadPosition());
}

// Lists without blank cells, which no text tokenizes to, run by a run of their own.
TEST(InterpreterRunTest, AWriteIntoTheLastTokenGoesOn) {
    ::Run run;
    coretest::useList(run, coretest::listOf({"q0", ",", "1", ",", "X", ",", "q1", "/", "/", "q0",
                                             ",", "1"}));
    std::vector<ShownDisplay> shown = coretest::advanceToEnd(run);
    expectRunHalted(run, shown);
    Expected e;
    e.sweep(12).markerSearch(12, 9).initialSearch(9, 10).initialFound(10).walkBack(12);
    e.matchToStateToken(1, 10).write(10).stateMismatch(1).halt(9);
    EXPECT_EQ(coretest::describe(shown), coretest::describe(e.displays()));
    EXPECT_EQ(coretest::joinedTexts(run.tokenList, 10), "q1,X");
}

TEST(InterpreterRunTest, AMoveRightFromTheLastCellOfAShortListHalts) {
    ::Run run;
    coretest::useList(run, coretest::listOf({"q0", ",", "1", ",", "R", ",", "q0", "/", "/", "q0",
                                             ",", "1"}));
    std::vector<ShownDisplay> shown = coretest::advanceToEnd(run);
    expectRunHalted(run, shown);
    Expected e;
    e.sweep(12).markerSearch(12, 9).initialSearch(9, 10).initialFound(10).walkBack(12);
    e.matchToStateToken(1, 10).moveRightAtEnd(10);
    EXPECT_EQ(coretest::describe(shown), coretest::describe(e.displays()));
    EXPECT_EQ(coretest::joinedTexts(run.tokenList, 10), "1,q0");
    EXPECT_EQ(readText(run.valueText), "R");
}

// Malformed texts run by stride; whatever they do, every shown position is a token or
// the head sentinel, and nothing reads or writes outside the list (the sanitizer
// build checks the latter).
TEST(InterpreterRunTest, MalformedTextsStayWithinTheList) {
    const char* texts[] = {
        "q0,1,R//q0,1",          "q0/q0,1,R,q0//q0,1",     ",,,,,,,,,//q0,1",
        "q0,1,R,q0,,//q0,1,1",   "q0,1,L,q0/q0,1,R//q0,1", "//",
        "/",                     "q",                      "q0,1,R,q0//q0",
        "q0,B,R,q0//q0,B",       "q0,1,R,q0//q0,,1",       "q0,q0,L,q0//q0,q0",
        "q0,1,R,q0/q0,B,L,q0//q0,1", "q0,,,1//q0,1",       "//q0",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        MachineRun m;
        m.recorder.setKeepDisplays(false);
        m.recorder.setDisplayLimit(20000);
        m.run(text);
        EXPECT_FALSE(m.recorder.sawBadPosition());
        EXPECT_EQ(m.tokens().tokenCount, static_cast<int32_t>(coretest::tokenTexts(m.tokens()).size()));
    }
}

}  // namespace
