// Tests of the player, the one control policy of the window and the page: the speeds and
// their texts, the button rule, the run mode through ticks (start, step, stop, the pause
// at a display, the halt), the pace at each delay and at a zero delay, the run's own
// pause after the initial state, breakpoints, End and a run to a display, the notes and
// the counters' texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/player.h"
#include "interpreter/run.h"
#include "support/test_support.h"

namespace {

const char* const kForever = "q0,1,1,q0//q0,1";    // writes 1 over 1 for ever: a cycle of 32
const char* const kSkipOnes = "q0,1,R,q0//q0,1,1";  // 165 displays

// A clock the test sets, counting how often a tick reads it.
struct FakeClock {
    double operator()() const {
        ++reads;
        return now;
    }
    double now = 1000;
    mutable int reads = 0;
};

// A run of text, built, with a player that has just seen it loaded.
struct Driven {
    explicit Driven(const std::string& text, Speed speed = Speed::ULTRA_HIGH) {
        coretest::load(run, text);
        run.buildList();
        player.setSpeed(speed);
        player.load();
    }

    // One tick, and what the driver does for an ADVANCE.
    Tick tick(uint32_t most = 1) {
        const Tick t = player.tick(run, std::cref(clock), most);
        if (t.next == Tick::Next::ADVANCE) {
            const int32_t phaseBefore = run.lastDisplay().phase;
            if (t.displays == 1) {
                run.advance();
            } else {
                run.advanceUpTo(t.displays);
            }
            player.advanced(run, phaseBefore);
        }
        return t;
    }

    // Ticks at the clock's time until the run pauses or ends, moving the clock on to
    // every wait; the displays at which it paused or ended.
    Tick::Next runUntilItStops(uint32_t most = 1) {
        for (;;) {
            const Tick t = tick(most);
            if (t.next == Tick::Next::WAIT) clock.now = t.wakeAtMs;
            if (t.next == Tick::Next::PAUSED || t.next == Tick::Next::ENDED) return t.next;
        }
    }

    Run run;
    Player player;
    FakeClock clock;
};

TEST(PlayerSpeedsTest, EachSpeedHasItsNameStatusTextAndDelay) {
    const SpeedRow expected[] = {{Speed::ULTRA_HIGH, "UltraHigh", "speed:UltraHigh", 0},
                                 {Speed::HIGH, "High", "speed:High", 50},
                                 {Speed::NORMAL, "Normal", "speed:Normal", 100},
                                 {Speed::LOW, "Low", "speed:Low", 200}};
    Player player;
    EXPECT_EQ(player.speed(), Speed::NORMAL) << "a player starts at Normal";
    EXPECT_EQ(player.delayMs(), 100);
    for (const SpeedRow& row : expected) {
        player.setSpeed(row.speed);
        EXPECT_STREQ(player.speedText(), row.statusText);
        EXPECT_EQ(player.delayMs(), row.delayMs);
        ASSERT_NE(findSpeed(row.name), nullptr) << row.name;
        EXPECT_EQ(findSpeed(row.name)->speed, row.speed);
    }
    EXPECT_EQ(findSpeed("normal"), nullptr);
    EXPECT_EQ(findSpeed(""), nullptr);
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
    EXPECT_FALSE(Player::backEnabled(0));
    EXPECT_TRUE(Player::backEnabled(1));
}

// The page's rule: the window's, but at the halt start and step are off, whatever the
// mode the run waits in there (paused after steps, End or a seek).
TEST(UpdateButtonsTest, ThePagesRuleTurnsStartAndStepOffAtTheHalt) {
    Driven d(kSkipOnes);
    ButtonStates states{false, false, false};
    ASSERT_TRUE(d.player.pageButtons(d.run, &states));
    EXPECT_TRUE(states.start && states.step && !states.stop) << "paused at the load";
    while (!d.run.ended()) {
        d.player.step();
        d.runUntilItStops();
    }
    ASSERT_EQ(d.player.mode(), RUN_PAUSED) << "the halt reached by steps waits paused";
    ASSERT_TRUE(d.player.buttons(&states));
    EXPECT_TRUE(states.start && states.step) << "the window's rule";
    ASSERT_TRUE(d.player.pageButtons(d.run, &states));
    EXPECT_FALSE(states.start || states.stop || states.step);
}

TEST(PlayerModeTest, APausedRunWaitsForACommandAndEachCommandSetsItsMode) {
    Driven d(kForever);
    EXPECT_EQ(d.player.mode(), RUN_PAUSED);
    EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
    EXPECT_EQ(d.run.displays(), 0u);
    struct Row {
        void (Player::*command)();
        int32_t mode;
    };
    for (Row row : {Row{&Player::start, RUN_CONTINUOUS}, Row{&Player::step, RUN_STEP}, Row{&Player::stop, RUN_PAUSED}}) {
        (d.player.*row.command)();
        EXPECT_EQ(d.player.mode(), row.mode);
    }
    // A fresh player has nothing to run: every button is off.
    ButtonStates states{};
    ASSERT_TRUE(Player().buttons(&states));
    EXPECT_FALSE(states.start || states.stop || states.step);
}

TEST(PlayerModeTest, AStepShowsOneDisplayAndPausesAtIt) {
    Driven d(kForever, Speed::NORMAL);
    d.player.step();
    const Tick waiting = d.tick();
    ASSERT_EQ(waiting.next, Tick::Next::WAIT);
    EXPECT_EQ(waiting.wakeAtMs, 1100);
    EXPECT_EQ(d.player.mode(), RUN_STEP) << "the step is taken when its display is made";
    d.clock.now = 1100;
    EXPECT_EQ(d.tick().next, Tick::Next::ADVANCE);
    EXPECT_EQ(d.run.displays(), 1u);
    EXPECT_EQ(d.player.mode(), RUN_PAUSED);
    d.clock.now = 5000;
    EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
    EXPECT_EQ(d.run.displays(), 1u);
}

// A stop during a display's wait: a driver that slept through it (the window's thread)
// still shows the display under way, then pauses; one that waits at the display shown
// (the page) shows nothing more.
TEST(PlayerModeTest, AStopDuringTheWaitEndsTheDisplayUnderWayOrTheOneShown) {
    for (bool atShown : {false, true}) {
        SCOPED_TRACE(atShown ? "waits at the display shown" : "shows the display under way");
        Driven d(kForever, Speed::LOW);
        d.player.start();
        ASSERT_EQ(d.tick().next, Tick::Next::WAIT);
        d.player.stop();
        if (atShown) d.player.waitAtDisplay();
        d.clock.now = 1200;
        EXPECT_EQ(d.tick().next, atShown ? Tick::Next::PAUSED : Tick::Next::ADVANCE);
        EXPECT_EQ(d.run.displays(), atShown ? 0u : 1u);
        EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
    }
}

// A new interpreter thread shows its first display whatever the mode.
TEST(PlayerModeTest, ABegunDisplayIsShownEvenWhilePaused) {
    Driven d(kForever);
    d.player.beginDisplay();
    EXPECT_EQ(d.tick().next, Tick::Next::ADVANCE);
    EXPECT_EQ(d.run.displays(), 1u);
    EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
}

TEST(PlayerModeTest, TheHaltEndsTheRunAndAStartOrStepAtItEndsItForGood) {
    Driven d(kSkipOnes);
    d.player.start();
    EXPECT_EQ(d.runUntilItStops(), Tick::Next::ENDED);
    EXPECT_EQ(d.run.displays(), 165u);
    EXPECT_TRUE(Player::ended(d.run));
    EXPECT_EQ(d.player.mode(), RUN_STEP);
    // Paused at the halt (a seek to it), a start or a step ends the run with no display.
    for (void (Player::*command)() : {&Player::start, &Player::step}) {
        d.player.stop();
        d.player.waitAtDisplay();
        EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
        (d.player.*command)();
        EXPECT_EQ(d.tick().next, Tick::Next::ENDED);
        EXPECT_EQ(d.player.mode(), RUN_STEP);
        EXPECT_EQ(d.run.displays(), 165u);
    }
}

// At each delay a display is due that long after the one before, counted from the
// moment the run left its pause; a tick in between waits. Late displays come at once,
// but never more than one for each tick.
TEST(PlayerPaceTest, EachDelayDueAfterTheDisplayBefore) {
    for (Speed speed : {Speed::HIGH, Speed::NORMAL, Speed::LOW}) {
        const double delay = speedRow(speed).delayMs;
        SCOPED_TRACE(speedRow(speed).name);
        Driven d(kForever, speed);
        d.clock.now = 5000;
        d.player.start();
        for (int display = 1; display <= 4; ++display) {
            const Tick early = d.tick();
            ASSERT_EQ(early.next, Tick::Next::WAIT) << display;
            EXPECT_EQ(early.wakeAtMs, 5000 + display * delay) << display;
            d.clock.now = early.wakeAtMs - 1;
            EXPECT_EQ(d.tick().next, Tick::Next::WAIT) << display;
            d.clock.now = early.wakeAtMs;
            const Tick due = d.tick();
            ASSERT_EQ(due.next, Tick::Next::ADVANCE) << display;
            EXPECT_EQ(due.displays, 1u);
            EXPECT_EQ(d.run.displays(), static_cast<uint64_t>(display));
        }
        // Ten delays late: the next display at once, the one after a delay later.
        d.clock.now += 10 * delay;
        EXPECT_EQ(d.tick().next, Tick::Next::ADVANCE);
        const Tick next = d.tick();
        ASSERT_EQ(next.next, Tick::Next::WAIT);
        EXPECT_EQ(next.wakeAtMs, d.clock.now + delay);
        // A wait begun at one delay keeps it; a restarted one takes the new one from now.
        d.player.setSpeed(Speed::ULTRA_HIGH);
        EXPECT_EQ(d.tick().wakeAtMs, next.wakeAtMs);
        d.player.restartWait();
        EXPECT_EQ(d.tick().next, Tick::Next::ADVANCE);
    }
}

// The run's own pause after the display that asks for one (the initial state found)
// comes on top of the delay; in single steps it comes after the step that leaves it.
TEST(PlayerPaceTest, TheRunsOwnPauseComesOnTopOfTheDelay) {
    for (Speed speed : {Speed::ULTRA_HIGH, Speed::NORMAL}) {
        for (bool stepping : {false, true}) {
            SCOPED_TRACE(std::string(speedRow(speed).name) + (stepping ? ", stepping" : ", running"));
            Driven d(kSkipOnes, speed);
            d.player.start();
            while (d.run.lastDisplay().pauseAfterMs == 0) {
                const Tick t = d.tick();
                if (t.next == Tick::Next::WAIT) d.clock.now = t.wakeAtMs;
            }
            EXPECT_EQ(d.run.lastDisplay().phase, PHASE_INITIAL_STATE_FOUND);
            EXPECT_EQ(d.run.lastDisplay().pauseAfterMs, INITIAL_STATE_PAUSE_MS);
            const double wait = INITIAL_STATE_PAUSE_MS + speedRow(speed).delayMs;
            if (stepping) {
                d.player.stop();
                d.player.waitAtDisplay();
                d.clock.now += 5000;
                EXPECT_EQ(d.tick().next, Tick::Next::PAUSED);
                d.player.step();
            }
            const double from = d.clock.now;
            const Tick t = d.tick();
            ASSERT_EQ(t.next, Tick::Next::WAIT);
            EXPECT_EQ(t.wakeAtMs, from + wait);
            d.clock.now = t.wakeAtMs;
            EXPECT_EQ(d.tick().next, Tick::Next::ADVANCE);
            EXPECT_EQ(d.player.mode(), stepping ? RUN_PAUSED : RUN_CONTINUOUS);
        }
    }
}

// At a zero delay the clock is read only every 2048 to 6143 displays, at spread points,
// the processor is given away at a check only when a millisecond has passed since the
// last, and each check refreshes a pending paint's texts; a driver's batch bounds the
// displays of one tick.
TEST(PlayerPaceTest, AtAZeroDelayTheClockIsReadOnlyNowAndThen) {
    for (uint32_t most : {1u, 256u}) {
        SCOPED_TRACE(most);
        Driven d(kForever);
        d.player.start();
        // Past the run's own pause, which reads the clock for its wait.
        while (d.run.displays() < 200) {
            const Tick t = d.tick(most);
            if (t.next == Tick::Next::WAIT) d.clock.now = t.wakeAtMs;
        }
        uint64_t lastRead = 0;
        int reads = d.clock.reads;
        std::set<uint64_t> gaps;
        std::set<uint64_t> cyclePoints;
        int yields = 0;
        int checks = 0;
        while (d.run.displays() < 400000) {
            const Tick t = d.tick(most);
            ASSERT_EQ(t.next, Tick::Next::ADVANCE);
            ASSERT_LE(t.displays, most);
            const bool read = d.clock.reads != reads;
            reads = d.clock.reads;
            EXPECT_EQ(read, t.refreshDue);
            EXPECT_EQ(read, !std::isnan(t.clockMs));
            if (!read) {
                EXPECT_FALSE(t.yieldFirst);
                continue;
            }
            ++checks;
            yields += t.yieldFirst ? 1 : 0;
            if (checks % 2 == 0) d.clock.now += 1;  // a millisecond passes every other check
            const uint64_t gap = d.run.displays() - lastRead;
            if (lastRead != 0) {
                EXPECT_GE(gap, 2048u);
                EXPECT_LE(gap, 6143u);
                gaps.insert(gap);
            }
            cyclePoints.insert(d.run.displays() % 32);
            lastRead = d.run.displays();
        }
        EXPECT_GT(checks, 60);
        EXPECT_GT(gaps.size(), 20u) << "the checks are spread";
        EXPECT_GT(cyclePoints.size(), 8u) << "a cycle of 32 displays is not seen at one point";
        EXPECT_NEAR(yields, checks / 2, 1) << "once a millisecond";
    }
}

TEST(PlayerBreakpointsTest, ARuleBreakpointPausesWhereTheRuleAppliesAndAStateOneWhereItIsEntered) {
    const std::string text = coretest::exampleText("flip_bits.txt");
    // The rule at 17 (q1 on 0, move right) applies once; the state q1 is entered twice.
    struct Row {
        std::vector<int32_t> rules;
        std::vector<std::string> states;
        int pauses;
        int32_t phase;
    };
    for (const Row& row : {Row{{17}, {}, 1, PHASE_VALUE_MATCHED}, Row{{}, {"q1"}, 2, PHASE_STATE_CHANGED}}) {
        Driven d(text);
        d.player.setBreakpoints(row.rules, row.states);
        int pauses = 0;
        for (;;) {
            d.player.start();
            if (d.runUntilItStops() == Tick::Next::ENDED) break;
            ++pauses;
            EXPECT_EQ(d.run.lastDisplay().phase, row.phase);
            EXPECT_EQ(d.player.note(), Note::BREAKPOINT);
            EXPECT_EQ(d.player.mode(), RUN_PAUSED);
            if (!row.rules.empty()) {
                EXPECT_EQ(d.run.appliedRulePos(), 17);
            } else {
                EXPECT_STREQ(d.run.stateText, "q1");
            }
        }
        EXPECT_EQ(pauses, row.pauses);
        EXPECT_EQ(d.player.note(), Note::NONE) << "a start that runs on takes the note away";
    }
}

TEST(PlayerBreakpointsTest, TogglingAndALoad) {
    Player player;
    player.toggleRuleBreakpoint(9);
    player.toggleStateBreakpoint("q1");
    player.toggleRuleBreakpoint(17);
    EXPECT_EQ(player.ruleBreakpoints(), (std::vector<int32_t>{9, 17}));
    EXPECT_TRUE(player.atStateBreakpoint("q1"));
    player.toggleRuleBreakpoint(9);
    player.toggleStateBreakpoint("q1");
    EXPECT_EQ(player.ruleBreakpoints(), (std::vector<int32_t>{17}));
    EXPECT_FALSE(player.atStateBreakpoint("q1"));
    EXPECT_TRUE(player.hasBreakpoints());
    // A copy keeps them, with the mode and the speed.
    player.setSpeed(Speed::LOW);
    player.start();
    const Player copy = player;
    EXPECT_EQ(copy.ruleBreakpoints(), player.ruleBreakpoints());
    EXPECT_EQ(copy.mode(), RUN_CONTINUOUS);
    EXPECT_EQ(copy.speed(), Speed::LOW);
    player.load();
    EXPECT_FALSE(player.hasBreakpoints());
    EXPECT_EQ(player.mode(), RUN_PAUSED);
}

// A load of the page keeps the breakpoints whose rule (by its four parts) or state the
// new machine still has; a rule moves with its place among the rules.
TEST(PlayerBreakpointsTest, APagesLoadKeepsWhatTheNewMachineStillHas) {
    ::Run before;
    coretest::load(before, "q0,1,R,q0/q0,B,L,q1/q0,1,R,q0/q1,1,0,q2//q0,1");
    before.buildList();
    struct Row {
        const char* loaded;
        std::vector<int32_t> rules;
        std::vector<std::string> states;
    };
    const Row rows[] = {
        // The same machine: everything stays.
        {"q0,1,R,q0/q0,B,L,q1/q0,1,R,q0/q1,1,0,q2//q0,1", {9, 17}, {"q1", "q2", "q0"}},
        // A rule put in front: the rules move on by one rule; the second q0,1,R,q0 is
        // still the second one.
        {"q5,1,1,q5/q0,1,R,q0/q0,B,L,q1/q0,1,R,q0/q1,1,0,q2//q0,1", {17, 25}, {"q1", "q2", "q0"}},
        // q0,B,L,q1 and the only rule naming q2 are gone; q1 is still entered.
        {"q0,1,R,q0/q0,1,R,q1//q0,1", {}, {"q1", "q0"}},
        // Only the tape starts in q0 now.
        {"qa,1,R,qb//q0,1", {}, {"q0"}},
        // No marker: no rules and no tape.
        {"q0,1,R,q0", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.loaded);
        ::Run loaded;
        coretest::load(loaded, row.loaded);
        loaded.buildList();
        Player player;
        player.setBreakpoints({9, 17}, {"q1", "q2", "q0", "q9"});
        player.start();
        player.loadKeepingBreakpoints(rulesByStride(before.tokenList), loaded);
        EXPECT_EQ(player.ruleBreakpoints(), row.rules);
        EXPECT_EQ(player.stateBreakpoints(), row.states);
        EXPECT_EQ(player.mode(), RUN_PAUSED) << "a load";
    }
}

// End runs on, paused, past breakpoints and the run's own pause, to the halt (no note)
// or END_RUN_DISPLAYS on (with its note); a start takes over from it.
TEST(PlayerEndTest, EndRunsToTheHaltOrItsLimit) {
    Driven halts(kSkipOnes, Speed::LOW);
    halts.player.setBreakpoints({1}, {"q0"});
    halts.player.runToEnd(0);
    EXPECT_EQ(halts.runUntilItStops(1000), Tick::Next::PAUSED);
    EXPECT_EQ(halts.run.displays(), 165u);
    EXPECT_EQ(halts.player.note(), Note::NONE);
    EXPECT_FALSE(halts.player.runningToTarget());
    EXPECT_EQ(halts.player.mode(), RUN_PAUSED);

    Driven forever(kForever);
    forever.player.runToEnd(0);
    EXPECT_EQ(forever.runUntilItStops(UINT32_MAX), Tick::Next::PAUSED);
    EXPECT_EQ(forever.run.displays(), END_RUN_DISPLAYS);
    EXPECT_EQ(forever.player.note(), Note::END_LIMIT);
    forever.player.runToEnd(forever.run.displays());
    ASSERT_EQ(forever.tick(100).next, Tick::Next::ADVANCE);
    forever.player.start();
    EXPECT_EQ(forever.tick(100).next, Tick::Next::ADVANCE);
    EXPECT_FALSE(forever.player.runningToTarget());
    EXPECT_EQ(forever.player.note(), Note::NONE);
}

// A run to a display goes on as End does, past breakpoints and the run's own pause, with
// only stop enabled and a note of how far it has come; it stops at its display (the note
// goes), at the halt, or where a stop or another command ends it. End enables stop too.
TEST(PlayerEndTest, ARunToADisplayStopsThereAtTheHaltOrWhereItIsEnded) {
    Driven forever(kForever);
    forever.player.setBreakpoints({1}, {"q0"});
    forever.player.runTo(1234567);
    ButtonStates buttons{};
    ASSERT_TRUE(forever.player.buttons(&buttons));
    EXPECT_EQ((std::vector<bool>{buttons.start, buttons.stop, buttons.step}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(forever.player.note(), Note::RUNNING_TO);
    EXPECT_EQ(forever.player.noteTextAt(Language::ENGLISH, 1000), "Running to display 1,234,567: 1,000 so far.");
    EXPECT_EQ(forever.player.noteTextAt(Language::JAPANESE, 1000), "表示1,234,567まで実行しています。いまは表示1,000です。");
    EXPECT_EQ(forever.runUntilItStops(UINT32_MAX), Tick::Next::PAUSED);
    EXPECT_EQ(forever.run.displays(), 1234567u);
    EXPECT_EQ(forever.player.note(), Note::NONE);
    EXPECT_FALSE(forever.player.runningToTarget());
    ASSERT_TRUE(forever.player.buttons(&buttons));
    EXPECT_TRUE(buttons.start && buttons.step && !buttons.stop);

    // Ended by a stop, a start or another command (each driver's command waits at the
    // display first), the note goes with it.
    for (void (*end)(Player&) : {+[](Player& p) { p.waitAtDisplay(); }, +[](Player& p) { p.start(); },
                                  +[](Player& p) { p.runToEnd(0); }}) {
        forever.player.runTo(UINT64_MAX);
        ASSERT_EQ(forever.tick(100).next, Tick::Next::ADVANCE);
        end(forever.player);
        forever.tick(100);
        EXPECT_NE(forever.player.note(), Note::RUNNING_TO);
        forever.player.stop();
        forever.player.waitAtDisplay();
    }

    Driven halts(kSkipOnes, Speed::LOW);
    halts.player.runTo(UINT64_MAX);
    EXPECT_EQ(halts.runUntilItStops(1000), Tick::Next::PAUSED);
    EXPECT_EQ(halts.run.displays(), 165u) << "a display past the halt is the halt";
    EXPECT_EQ(halts.player.note(), Note::NONE);

    halts.player.runToEnd(0);
    ASSERT_TRUE(halts.player.buttons(&buttons));
    EXPECT_TRUE(buttons.stop && !buttons.start && !buttons.step);
}

TEST(PlayerTextsTest, TheCountersAndTheNotesInBothLanguages) {
    struct Case {
        Language language;
        const char* display;
        const char* displayOf;
        const char* steps;
        const char* stepsOf;
        const char* place;
        const char* breakpoint;
        const char* endLimit;
    };
    const Case cases[] = {
        {Language::ENGLISH, "display 12", "display 12 / 518", "rule application 0", "rule application 3 / 4",
         "display 1000, rule application 37", "Paused at a breakpoint.",
         "The machine did not halt within 10,000,000 displays; End stops there, and End again runs on."},
        {Language::JAPANESE, "表示 12", "表示 12 / 518", "規則の適用 0", "規則の適用 3 / 4",
         "表示1000、規則の適用37回", "ブレークポイントで止まりました。",
         "マシンは10,000,000表示のうちに止まりませんでした。End はここまでです。もう一度 End を押すと続けて実行します。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Player::displayCounter(c.language, 12, 518, false), c.display);
        EXPECT_EQ(Player::displayCounter(c.language, 12, 518, true), c.displayOf);
        EXPECT_EQ(Player::machineStepCounter(c.language, 0, 0, false), c.steps);
        EXPECT_EQ(Player::machineStepCounter(c.language, 3, 4, true), c.stepsOf);
        EXPECT_EQ(Player::placeText(c.language, 1000, 37), c.place);
        EXPECT_EQ(Player::noteText(c.language, Note::BREAKPOINT), c.breakpoint);
        EXPECT_EQ(Player::noteText(c.language, Note::END_LIMIT), c.endLimit);
        EXPECT_EQ(Player::noteText(c.language, Note::NONE), "");
    }
}

}  // namespace
