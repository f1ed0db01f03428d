// Tests of the browser page's session, natively: the code page 932 tables against the
// system's converter, going to any display through the copies of the run (also after
// they thin out), the moves between rule applications, breakpoints and a load that keeps
// them, the halt and an edited text, the head off the tape, the configuration trace
// against the final tape of the run and its cut, what a long file keeps, the check, and
// the state diagram's graph and marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "interpreter/narration.h"
#include "interpreter/player.h"
#include "interpreter/run.h"
#include "support/test_support.h"
#include "tools/configurations.h"
#include "tools/cp932_unicode.h"
#include "web/cp932_tables.h"
#include "web/cp932_text.h"
#include "web/session.h"

namespace {

// Machines that never halt: one moves right and left over two cells, the other sweeps a
// tape of nine cells to and fro, writing (tests/browser/fixtures/sweep_forever.txt).
const char* const kForever = "q0,1,R,q1/q1,B,L,q0//q0,1";
const char* const kSweepForever = "q0,0,1,q1/q1,1,R,q0/q0,B,L,q2/q2,1,0,q3/q3,0,L,q2/q2,E,R,q0//E,q0,0,0,0,0,0,0,0";

// A machine that counts in twelve bits from 0 until they overflow, and halts there, after
// more displays than a seek runs at once.
const char* const kCountTo4096 = "q0,0,R,q0/q0,1,R,q0/q0,B,L,q1/q1,1,0,q3/q3,0,L,q1/q1,0,1,q0//q0,0,0,0,0,0,0,0,0,0,0,0,0";
constexpr uint64_t kCountHalt = 3939939;

// A clock that stands still, for sessions that only seek.
const TickClock noClock = [] { return 0.0; };

using coretest::exampleText;
using coretest::EXAMPLE_FILES;
using coretest::randomMachine;

struct Seen {
    int32_t pos;
    int32_t phase;
    std::string state;
    std::string value;
    uint64_t machineSteps;
};

// Every display of a run advanced alone, from the load on (index 0 is the load).
std::vector<Seen> reference(const std::string& text, uint64_t limit) {
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::vector<Seen> seen{{0, run.phase, run.stateText, run.valueText, 0}};
    while (!run.ended() && run.displays() < limit) {
        const DisplayView& step = run.advance();
        seen.push_back({step.pos, step.phase, run.stateText, run.valueText, run.machineSteps()});
    }
    return seen;
}

void expectAt(const WebSession& session, const std::vector<Seen>& want, uint64_t k) {
    ASSERT_EQ(session.display(), k);
    const Run& run = session.run();
    const Seen& w = want[k];
    if (k > 0) {
        ASSERT_EQ(run.lastDisplay().pos, w.pos) << "display " << k;
        ASSERT_EQ(run.lastDisplay().phase, w.phase) << "display " << k;
    }
    ASSERT_STREQ(run.stateText, w.state.c_str()) << "display " << k;
    ASSERT_STREQ(run.valueText, w.value.c_str()) << "display " << k;
    ASSERT_EQ(run.machineSteps(), w.machineSteps) << "display " << k;
}

nlohmann::json viewOf(WebSession& session) { return nlohmann::json::parse(session.viewJson()); }

TEST(Cp932TablesTest, DecodeAsTheToolDecodesEveryByteAndPair) {
    Cp932Decoder tool;
    for (int b = 1; b < 256; ++b) {
        const char single[] = {static_cast<char>(b), 'A'};
        ASSERT_EQ(cp932ToUtf8(single, 2), tool.decode(single, 2)) << b;
        for (int t = 1; t < 256; ++t) {
            const char pair[] = {static_cast<char>(b), static_cast<char>(t)};
            ASSERT_EQ(cp932ToUtf8(pair, 2), tool.decode(pair, 2)) << b << " " << t;
        }
    }
}

// Every character the tables decode to is written back as bytes that decode to it, and
// as the converter's own bytes for it: the pair itself unless another pair is the
// converter's choice for the same character.
TEST(Cp932TablesTest, EveryCharacterRoundTrips) {
    std::size_t pairs = 0;
    std::size_t sameBytes = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = cp932ToUtf8(pair, 2);
            if (utf8.find("\xEF\xBF\xBD") != std::string::npos || cp932Utf16Length(pair, 2) != 1) continue;
            ++pairs;
            const Cp932Encoding encoded = utf8ToCp932(utf8);
            ASSERT_TRUE(encoded.rejected.empty()) << lead << " " << trail;
            ASSERT_EQ(cp932ToUtf8(encoded.bytes), utf8) << lead << " " << trail;
            if (encoded.bytes == std::string(pair, 2)) ++sameBytes;
        }
    }
    EXPECT_GT(pairs, 7000u);
    // The characters that several pairs decode to are few (NEC and IBM extensions).
    EXPECT_GT(sameBytes, pairs - 800);
    for (int b = 0x20; b < 0x7F; ++b) {
        const std::string ascii(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp932(ascii).bytes, ascii) << b;
    }
}

TEST(Cp932TablesTest, WhatCannotBeHeldIsLeftOutAndNamed) {
    // "a€bä😀c": the euro sign, a-umlaut and an emoji have no code page 932 bytes.
    const Cp932Encoding encoded = utf8ToCp932("a\xE2\x82\xAC" "b\xC3\xA4\xF0\x9F\x98\x80" "c\xE3\x81\x82");
    EXPECT_EQ(encoded.bytes, "abc\x82\xa0");
    EXPECT_EQ(encoded.rejected, (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(cp932Utf16Length("ab\x82\xa0" "c", 5), 4u);
}

// The examples, then count random machines drawn from random.
std::vector<std::string> examplesAndRandom(std::mt19937& random, int count) {
    std::vector<std::string> machines;
    for (const char* name : EXAMPLE_FILES) machines.push_back(exampleText(name));
    for (int i = 0; i < count; ++i) machines.push_back(randomMachine(random));
    return machines;
}

TEST(WebSessionTest, AnyDisplayIsTheDisplayOfTheRunAlone) {
    std::mt19937 random(20261220);
    for (const std::string& text : examplesAndRandom(random, 40)) {
        SCOPED_TRACE(text);
        const std::vector<Seen> want = reference(text, 5000);
        const uint64_t last = want.size() - 1;
        WebSession session(noClock);
        session.load(text);
        expectAt(session, want, 0);
        // Forwards one by one, back one by one, then jumps in both directions.
        for (uint64_t k = 1; k <= std::min<uint64_t>(last, 600); ++k) {
            session.seek(k);
            expectAt(session, want, k);
        }
        for (uint64_t k = std::min<uint64_t>(last, 600); k-- > 0;) {
            session.seek(k);
            expectAt(session, want, k);
        }
        for (int jump = 0; jump < 60; ++jump) {
            const uint64_t k = random() % (last + 1);
            session.seek(k);
            expectAt(session, want, k);
        }
        if (want.size() <= 5000) {
            session.seek(last + 10);
            EXPECT_EQ(session.display(), last);
            EXPECT_TRUE(session.finished());
            EXPECT_EQ(session.known(), last);
        }
    }
}

// Seeks to k and gives the session the frames that a run past the displays run so far
// takes; at a clock that stands still, a frame runs it to its end.
void seekAndLand(WebSession& session, uint64_t k) {
    session.seek(k);
    for (int frame = 0; frame < 1000 && session.player().runningToTarget(); ++frame) session.frame(0);
    ASSERT_FALSE(session.player().runningToTarget());
}

// A display past the halt is the halt, reached at once or in the frames, up to the
// largest display number and past it (the page's numbers are doubles: 2^64 and more).
TEST(WebSessionTest, ADisplayPastTheHaltIsTheHalt) {
    EXPECT_EQ(countOf(1e20), UINT64_MAX);
    EXPECT_EQ(countOf(18446744073709551615.0), UINT64_MAX) << "2^64 - 1 is 2^64 as a double";
    EXPECT_EQ(countOf(std::numeric_limits<double>::infinity()), UINT64_MAX);
    EXPECT_EQ(countOf(9007199254740992.0), 9007199254740992u);
    EXPECT_EQ(countOf(1000.75), 1000u);
    EXPECT_EQ(countOf(-3), 0u);
    EXPECT_EQ(countOf(std::numeric_limits<double>::quiet_NaN()), 0u);
    for (uint64_t target : {kCountHalt + 1, uint64_t{1} << 63, UINT64_MAX}) {
        SCOPED_TRACE(target);
        WebSession session(noClock);
        session.load(kCountTo4096);
        seekAndLand(session, target);
        EXPECT_EQ(session.display(), kCountHalt);
        EXPECT_TRUE(session.finished());
        EXPECT_TRUE(session.run().ended());
        EXPECT_EQ(viewOf(session)["note"], nullptr);
        // Once the halt is known, at once.
        session.seek(1);
        session.seek(UINT64_MAX);
        EXPECT_FALSE(session.player().runningToTarget());
        EXPECT_EQ(session.display(), kCountHalt);
    }
}

// The machine loaded again (as a link to it loads it) makes the same run: the displays
// run so far stay within reach at once. Another machine starts anew.
TEST(WebSessionTest, TheSameMachineLoadedAgainKeepsItsDisplays) {
    WebSession session(noClock);
    session.load(kForever);
    seekAndLand(session, 5000000);
    session.load(kForever);
    EXPECT_EQ(session.display(), 0u);
    EXPECT_EQ(session.known(), 5000000u);
    EXPECT_EQ(viewOf(session)["counter"], "display 0");
    session.seek(4999999);
    EXPECT_FALSE(session.player().runningToTarget());
    EXPECT_EQ(session.display(), 4999999u);
    EXPECT_LT(session.displaysMade(), session.copySpacing());
    session.load(kSweepForever);
    EXPECT_EQ(session.known(), 0u);
    session.load(kForever);
    EXPECT_EQ(session.known(), 0u);
}

// Everything of a run that a display shows or a later one depends on.
std::string stateOf(const Run& run) {
    const DisplayView& view = run.lastDisplay();
    std::string out;
    for (int64_t number : {static_cast<int64_t>(run.displays()), int64_t{view.pos}, int64_t{view.phase},
                           int64_t{view.halted}, static_cast<int64_t>(run.machineSteps()),
                           static_cast<int64_t>(run.machineStepDisplay()), int64_t{run.rulePos()},
                           int64_t{run.appliedRulePos()}, int64_t{run.markPos}, int64_t{run.headPos}}) {
        out += std::to_string(number) + ' ';
    }
    out += std::string("|") + run.stateText + '|' + run.valueText + '|' + run.image().text() + '|';
    out.append(run.programText.text, PROGRAM_TEXT_SIZE);
    for (const std::string& text : coretest::tokenTexts(run.tokenList)) out += '|' + text;
    return out;
}

// What a view shows of the display: its lines, its status and the diagram's marks.
nlohmann::json shownOf(const nlohmann::json& view) {
    return {view["line1"], view["line2"], view["status"], view["statusEn"], view["diagram"]};
}

// Runs of ten million displays, their copies kept as the page keeps them and thinned out
// far: a seek to any display lands where a run advanced alone stands, and shows what a
// session that only ran on shows there, whatever display it starts from (the shown one
// before or after it, near or far), making fewer displays than the copies stand apart.
TEST(WebSessionTest, SeeksAmongManyDisplaysLandWhereARunAloneStands) {
    const uint64_t far = 10000000;
    std::mt19937 random(31);
    std::vector<uint64_t> targets = {1, far, 1, far / 2, far / 2 - 1, far / 2 + 1, far, 65536, 65535, 2, far - 1};
    for (uint64_t part = 0; part < 40; ++part) targets.push_back(far / 40 * part + 1 + random() % (far / 40));
    std::shuffle(targets.begin() + 11, targets.end(), random);
    std::vector<uint64_t> sorted = targets;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& text : {std::string(kForever), std::string(kSweepForever)}) {
        SCOPED_TRACE(text);
        std::map<uint64_t, std::string> want;
        // And what the page shows there (the lines, the status and the diagram's marks),
        // from a session that only runs on.
        std::map<uint64_t, nlohmann::json> wantShown;
        ::Run alone;
        coretest::load(alone, text);
        WebSession ahead(noClock);
        ahead.load(text);
        for (uint64_t k : sorted) {
            while (alone.displays() < k) alone.advanceUpTo(static_cast<uint32_t>(std::min<uint64_t>(k - alone.displays(), 1u << 20)));
            want[k] = stateOf(alone);
            seekAndLand(ahead, k);
            wantShown[k] = shownOf(viewOf(ahead));
        }
        // The page's bytes for copies, and so few that they thin out to 64.
        for (std::size_t copyBytes : {WebSession::COPY_BYTES, std::size_t{1}}) {
            WebSession session(noClock, copyBytes);
            session.load(text);
            seekAndLand(session, far);
            for (uint64_t k : targets) {
                const uint64_t from = session.display();
                const uint64_t made = session.displaysMade();
                session.seek(k);
                ASSERT_EQ(stateOf(session.run()), want[k]) << "from " << from << " to " << k;
                EXPECT_EQ(shownOf(viewOf(session)), wantShown[k]) << "from " << from << " to " << k;
                EXPECT_LT(session.displaysMade() - made, session.copySpacing()) << "from " << from << " to " << k;
            }
            EXPECT_EQ(session.known(), far);
            if (copyBytes == 1) {
                EXPECT_GE(session.copySpacing(), far / 64) << "thinned out to at most 64 copies";
            }
        }
    }
}

TEST(WebSessionTest, MachineStepsBeginWhereStateAndSymbolMatched) {
    for (const char* name : EXAMPLE_FILES) {
        SCOPED_TRACE(name);
        const std::string text = exampleText(name);
        const std::vector<Seen> want = reference(text, 100000);
        std::vector<uint64_t> starts;
        for (uint64_t k = 1; k < want.size(); ++k) {
            if (want[k].machineSteps != want[k - 1].machineSteps) {
                EXPECT_EQ(want[k].phase, PHASE_VALUE_MATCHED);
                starts.push_back(k);
            }
        }
        WebSession session(noClock);
        session.load(text);
        for (uint64_t start : starts) {
            session.nextMachineStep();
            ASSERT_EQ(session.display(), start);
        }
        session.nextMachineStep();
        EXPECT_EQ(session.display(), want.size() - 1) << "after the last one, on to the halt";
        for (std::size_t i = starts.size(); i-- > 0;) {
            session.previousMachineStep();
            ASSERT_EQ(session.display(), starts[i]);
        }
        // From within an application, back to where it began.
        if (starts.size() >= 2) {
            session.seek(starts[1] + 3);
            session.previousMachineStep();
            EXPECT_EQ(session.display(), starts[1]);
        }
    }
}

TEST(WebSessionTest, BreakpointsPauseWhereTheRuleAppliesOrTheStateIsEntered) {
    // examples/flip_bits.txt: the rule at 17 (q1 on 0, move right) applies once, after
    // the first write; the state q1 is entered twice before it.
    const std::string text = exampleText("flip_bits.txt");
    const std::vector<Seen> want = reference(text, 100000);
    WebSession session(noClock);
    session.load(text);
    session.setBreakpoints({17}, {});
    WebSession::Stop stop;
    while ((stop = session.runFor(1000000)) == WebSession::Stop::RUN_PAUSE) {
    }
    EXPECT_EQ(stop, WebSession::Stop::BREAKPOINT);
    EXPECT_EQ(session.run().appliedRulePos(), 17);
    EXPECT_EQ(session.run().lastDisplay().phase, PHASE_VALUE_MATCHED);
    EXPECT_EQ(session.run().machineStepDisplay(), session.display());

    session.seek(0);
    session.setBreakpoints({}, {"q1"});
    std::vector<uint64_t> entered;
    for (;;) {
        const WebSession::Stop stop = session.runFor(1000000);
        if (stop == WebSession::Stop::HALT) break;
        if (stop != WebSession::Stop::BREAKPOINT) continue;
        EXPECT_EQ(session.run().lastDisplay().phase, PHASE_STATE_CHANGED);
        EXPECT_STREQ(session.run().stateText, "q1");
        entered.push_back(session.display());
    }
    EXPECT_EQ(entered.size(), 2u);
    // The run's own pause after the initial state is found stops a stretch too.
    session.seek(0);
    session.setBreakpoints({}, {});
    EXPECT_EQ(session.runFor(1000000), WebSession::Stop::RUN_PAUSE);
    EXPECT_EQ(session.run().lastDisplay().phase, PHASE_INITIAL_STATE_FOUND);
}

// A clock the test moves on, and that moves on by itself at every read, as the time a
// frame spends running.
struct MovingClock {
    double operator()() const { return now += perRead; }
    mutable double now = 1000;
    double perRead = 0;
};

// Frames as the page asks for them, until only a command moves the run on.
void framesUntilItStops(WebSession& session, MovingClock& clock) {
    for (int frame = 0; frame < 1000000; ++frame) {
        session.frame(clock.now);
        if (session.wakeInMs() < 0) return;
        clock.now += std::max(session.wakeInMs(), 16.0);
    }
    FAIL() << "the run did not stop";
}

// Frames run the machine and pause at each breakpoint, also when the run starts from a
// display where the machine has just entered the state of the breakpoint.
TEST(WebSessionFrameTest, FramesPauseAtEveryBreakpoint) {
    const std::string text = exampleText("binary_increment.txt");
    const std::vector<Seen> want = reference(text, 100000);
    std::vector<uint64_t> entries;
    for (uint64_t k = 1; k < want.size(); ++k) {
        const bool entered = want[k].phase == PHASE_STATE_CHANGED || want[k].phase == PHASE_INITIAL_STATE_FOUND;
        if (entered && want[k - 1].phase != want[k].phase && want[k].state == "q1") entries.push_back(k);
    }
    ASSERT_GE(entries.size(), 3u);
    MovingClock clock;
    WebSession session(std::cref(clock));
    session.load(text);
    session.setSpeed(Speed::ULTRA_HIGH);
    session.seek(entries[0]);
    session.toggleStateBreakpoint("q1");
    for (std::size_t i = 1; i < entries.size(); ++i) {
        session.start();
        framesUntilItStops(session, clock);
        ASSERT_EQ(session.display(), entries[i]) << i;
        const nlohmann::json view = viewOf(session);
        EXPECT_EQ(view["note"], "Paused at a breakpoint.");
        EXPECT_EQ(view["buttons"]["start"], true);
        EXPECT_EQ(view["running"], false);
    }
    session.start();
    framesUntilItStops(session, clock);
    EXPECT_TRUE(session.run().ended());
    EXPECT_EQ(viewOf(session)["note"], nullptr) << "the start that ran on took the note away";
}

// At a delay, a frame is wanted when the next display is due; a stop waits at the
// display shown.
TEST(WebSessionFrameTest, FramesComeWhenADisplayIsDue) {
    MovingClock clock;
    WebSession session(std::cref(clock));
    session.load(exampleText("flip_bits.txt"));
    session.start();
    session.frame(clock.now);
    EXPECT_EQ(session.display(), 0u);
    EXPECT_EQ(session.wakeInMs(), 100) << "Normal";
    for (uint64_t k = 1; k <= 3; ++k) {
        clock.now += 100;
        session.frame(clock.now);
        EXPECT_EQ(session.display(), k);
        EXPECT_EQ(session.wakeInMs(), 100);
    }
    session.setSpeed(Speed::LOW);
    session.frame(clock.now);
    EXPECT_EQ(session.wakeInMs(), 200) << "a new speed waits from now";
    session.stop();
    clock.now += 1000;
    session.frame(clock.now);
    EXPECT_EQ(session.display(), 3u);
    EXPECT_EQ(session.wakeInMs(), -1);
}

// The page's commands do nothing where their buttons are off, as the page's buttons and
// keys do; the view names the buttons as the window's rule enables them.
TEST(WebSessionFrameTest, CommandsFollowTheirButtons) {
    MovingClock clock;
    WebSession session(std::cref(clock));
    for (auto command : {&WebSession::start, &WebSession::step, &WebSession::back, &WebSession::runToEnd}) {
        (session.*command)();
        session.frame(clock.now);
    }
    nlohmann::json view = viewOf(session);
    EXPECT_EQ(view["loaded"], false);
    EXPECT_EQ(view["buttons"], nlohmann::json({{"start", false}, {"stop", false}, {"step", false},
                                                {"back", false}, {"prevMstep", false}, {"nextMstep", false}}));
    session.load(exampleText("flip_bits.txt"));
    view = viewOf(session);
    EXPECT_EQ(view["rules"].size(), 4u) << "the rules come with the first view after a load";
    EXPECT_FALSE(viewOf(session).contains("rules"));
    EXPECT_EQ(view["counter"], "display 0");
    EXPECT_EQ(view["buttons"]["start"], true);
    EXPECT_EQ(view["buttons"]["stop"], false);
    session.stop();
    EXPECT_EQ(session.player().mode(), RUN_PAUSED);
    session.step();
    session.frame(clock.now);
    session.start();  // start is off while a step is under way
    EXPECT_EQ(session.player().mode(), RUN_STEP);
    EXPECT_EQ(viewOf(session)["buttons"]["step"], false);
    clock.now += 100;
    session.frame(clock.now);
    EXPECT_EQ(session.display(), 1u);
    EXPECT_EQ(session.player().mode(), RUN_PAUSED);
    // End runs to the halt and leaves the run paused there, with start and step off:
    // nothing follows the halt.
    clock.perRead = 0.01;
    session.runToEnd();
    framesUntilItStops(session, clock);
    view = viewOf(session);
    EXPECT_EQ(view["counter"], "display 518 / 518");
    EXPECT_EQ(view["msteps"], "rule application 4 / 4");
    EXPECT_EQ(view["ended"], true);
    EXPECT_EQ(view["buttons"]["start"], false);
    EXPECT_EQ(view["buttons"]["step"], false);
    EXPECT_EQ(view["buttons"]["nextMstep"], false);
    session.start();
    session.step();
    session.frame(clock.now);
    EXPECT_EQ(session.display(), 518u);
    EXPECT_EQ(session.player().mode(), RUN_PAUSED) << "start and step do nothing there";
}

// However the halt is reached (a seek, steps, a run), start and step are off there; an
// edited text turns them on again, and they load it first.
TEST(WebSessionFrameTest, AtTheHaltStartAndStepAreOffUntilTheTextIsEdited) {
    const std::string text = exampleText("skip_ones.txt");
    MovingClock clock;
    clock.perRead = 0.01;
    WebSession session(std::cref(clock));
    session.load(text);
    session.setSpeed(Speed::ULTRA_HIGH);
    const auto startAndStep = [&] {
        const nlohmann::json view = viewOf(session);
        return std::make_pair(view["buttons"]["start"].get<bool>(), view["buttons"]["step"].get<bool>());
    };
    session.seek(1000);
    EXPECT_EQ(session.display(), 165u);
    EXPECT_EQ(startAndStep(), std::make_pair(false, false)) << "a seek";
    session.seek(164);
    EXPECT_EQ(startAndStep(), std::make_pair(true, true));
    session.step();
    framesUntilItStops(session, clock);
    EXPECT_EQ(session.display(), 165u);
    EXPECT_EQ(startAndStep(), std::make_pair(false, false)) << "a step";
    session.seek(0);
    session.start();
    framesUntilItStops(session, clock);
    EXPECT_EQ(startAndStep(), std::make_pair(false, false)) << "a run";

    const std::string edited = exampleText("flip_bits.txt");
    session.setEditor(edited);
    EXPECT_EQ(viewOf(session)["edited"], true);
    EXPECT_EQ(startAndStep(), std::make_pair(true, true));
    session.step();
    EXPECT_EQ(session.bytes(), edited) << "step loaded the edited text";
    EXPECT_EQ(viewOf(session)["edited"], false);
    framesUntilItStops(session, clock);
    EXPECT_EQ(session.display(), 1u);
    session.setEditor(text);
    session.start();
    framesUntilItStops(session, clock);
    EXPECT_EQ(session.bytes(), text);
    EXPECT_EQ(session.display(), 165u) << "start loaded it and ran it to its halt";
}

// A load keeps the breakpoints of the rules and states the new machine still has.
TEST(WebSessionTest, ALoadKeepsTheBreakpointsThatStillNameSomething) {
    WebSession session(noClock);
    session.load(exampleText("binary_increment.txt"));
    session.setBreakpoints({9, 25}, {"q1", "q3"});
    // A rule in front, and the rule at 25 (q1,1,0,q2) mended into q1,1,0,q3.
    session.load("q9,B,B,q9/q0,0,R,q0/q0,1,R,q0/q0,B,L,q1/q1,1,0,q3/q2,0,L,q1/q1,0,1,q3/q1,B,1,q3//B,q0,1,0,1,1");
    EXPECT_EQ(session.player().ruleBreakpoints(), (std::vector<int32_t>{17}));
    EXPECT_EQ(session.player().stateBreakpoints(), (std::vector<std::string>{"q1", "q3"}));
    const nlohmann::json view = viewOf(session);
    EXPECT_EQ(view["breakpoints"]["rules"], nlohmann::json::array({17}));
}

// A seek far past the displays run so far goes on at once for SEEK_AT_ONCE displays,
// then in the frames, a frame's budget at a time, with stop alone enabled and a note of
// how far it has come; a stop, or another command, ends it where it stands.
TEST(WebSessionFrameTest, ASeekFarPastTheRunGoesOnInFramesUntilItIsEnded) {
    MovingClock clock;
    clock.perRead = 1;  // a frame's budget is spent after a few reads
    WebSession session(std::cref(clock));
    session.load(kForever);
    session.seek(UINT64_MAX);
    EXPECT_EQ(session.display(), WebSession::SEEK_AT_ONCE);
    nlohmann::json view = viewOf(session);
    const std::string running = "Running to display 18,446,744,073,709,551,615: ";
    EXPECT_EQ(view["note"], running + "1,048,576 so far.");
    EXPECT_EQ(view["running"], true);
    EXPECT_EQ(view["buttons"], nlohmann::json({{"start", false}, {"stop", true}, {"step", false},
                                                {"back", true}, {"prevMstep", true}, {"nextMstep", true}}));
    for (int frame = 0; frame < 3; ++frame) {
        const uint64_t before = session.display();
        session.frame(clock.now);
        EXPECT_GT(session.display(), before);
        EXPECT_LT(session.display() - before, 100000u) << "a frame's budget of displays";
        EXPECT_EQ(session.wakeInMs(), 0);
    }
    view = viewOf(session);
    EXPECT_EQ(view["note"].get<std::string>().rfind(running, 0), 0u);
    EXPECT_NE(view["note"], running + "1,048,576 so far.");
    session.stop();
    view = viewOf(session);
    EXPECT_EQ(view["note"], nullptr);
    EXPECT_EQ(view["running"], false);
    EXPECT_EQ(view["buttons"]["start"], true);
    const uint64_t stopped = session.display();
    session.frame(clock.now);
    EXPECT_EQ(session.display(), stopped);
    EXPECT_EQ(session.wakeInMs(), -1);

    // The other commands end it too, each going where it goes.
    struct Row {
        const char* name;
        void (*command)(WebSession&);
    };
    for (const Row& row : {Row{"back", [](WebSession& s) { s.back(); }}, Row{"seek", [](WebSession& s) { s.seek(5); }},
                           Row{"previous machine step", [](WebSession& s) { s.previousMachineStep(); }},
                           Row{"next machine step", [](WebSession& s) { s.nextMachineStep(); }},
                           Row{"load", [](WebSession& s) { s.load(kSweepForever); }}}) {
        SCOPED_TRACE(row.name);
        session.seek(UINT64_MAX);
        session.frame(clock.now);
        const uint64_t at = session.display();
        row.command(session);
        EXPECT_FALSE(session.player().runningToTarget());
        EXPECT_EQ(viewOf(session)["note"], nullptr);
        session.frame(clock.now);
        EXPECT_LE(session.display(), at + 1000);
    }
    // End takes over with its own run, which has no note.
    session.seek(UINT64_MAX);
    session.runToEnd();
    EXPECT_EQ(viewOf(session)["note"], nullptr);
}

// The rule being tried is marked only while the walk compares a rule.
TEST(WebSessionFrameTest, TheRuleBeingTriedOnlyWhileARuleIsCompared) {
    const std::string text = exampleText("flip_bits.txt");
    const std::vector<Seen> want = reference(text, 100000);
    WebSession session(noClock);
    session.load(text);
    int marked = 0;
    for (uint64_t k = 1; k < want.size(); ++k) {
        session.seek(k);
        const int32_t phase = want[k].phase;
        const bool comparing = phase == PHASE_SEEK_STATE || phase == PHASE_STATE_MATCHED ||
                               phase == PHASE_STATE_MISMATCH || phase == PHASE_VALUE_MISMATCH;
        const int32_t trying = viewOf(session)["trying"];
        ASSERT_EQ(trying != 0, comparing) << "display " << k;
        if (comparing) {
            EXPECT_EQ(trying, session.run().rulePos()) << "display " << k;
        }
        marked += trying != 0;
    }
    EXPECT_GT(marked, 20);
}

// The view's own texts follow the session's language, and a change of language sends
// the rules again with their findings in it; the window's texts stay as they are.
TEST(WebSessionTest, TheViewSpeaksTheSessionsLanguage) {
    WebSession session(noClock);
    session.load("q0,1,R,q0/q0,1,L,q0//q0,1");
    const nlohmann::json english = viewOf(session);
    EXPECT_EQ(english["counter"], "display 0");
    EXPECT_EQ(english["msteps"], "rule application 0");
    EXPECT_EQ(english["rules"][1]["notes"][0],
              "warning: rule 2 has the same state and symbol as rule 1, so it never applies; remove it or change its "
              "state or symbol");
    EXPECT_FALSE(viewOf(session).contains("rules"));
    session.setLanguage(Language::JAPANESE);
    session.runToEnd();
    MovingClock clock;
    framesUntilItStops(session, clock);
    const nlohmann::json japanese = viewOf(session);
    EXPECT_EQ(japanese["counter"], "表示 " + std::to_string(session.display()) + " / " + std::to_string(session.known()));
    EXPECT_EQ(japanese["place"], "表示" + std::to_string(session.display()) + "、規則の適用" +
                                     std::to_string(session.machineStep()) + "回");
    EXPECT_EQ(japanese["rules"][1]["notes"][0],
              "warning: 規則2は規則1と状態も値も同じなので、使われることがありません。消すか、状態か値を変えてください。");
    EXPECT_EQ(japanese["rules"].size(), 2u);
    for (const char* own : {"narration", "status", "narrationEn", "statusEn", "speed"}) {
        session.setLanguage(Language::ENGLISH);
        const nlohmann::json back = viewOf(session);
        session.setLanguage(Language::JAPANESE);
        EXPECT_EQ(viewOf(session)[own], back[own]) << own;
    }
}

// The diagram's graph names the rules of the rule table, each on the arrow of its state
// and next state; at every display it marks the state the status names and the rule
// the rule table marks as being tried and as applied last, by its number.
TEST(WebSessionDiagramTest, TheDiagramShowsTheRulesAndMarksWhatTheTableMarks) {
    std::mt19937 random(20261221);
    for (const std::string& text : examplesAndRandom(random, 30)) {
        SCOPED_TRACE(text);
        WebSession session(noClock);
        session.load(text);
        const nlohmann::json first = viewOf(session);
        const nlohmann::json& rules = first["rules"];
        const nlohmann::json& graph = first["graph"];
        const nlohmann::json& states = graph["states"];
        std::vector<int> numbers;
        for (const nlohmann::json& edge : graph["edges"]) {
            for (const nlohmann::json& rule : edge["rules"]) {
                const int k = rule["rule"];
                ASSERT_GE(k, 1);
                ASSERT_LE(k, static_cast<int>(rules.size()));
                const nlohmann::json& row = rules[k - 1];
                EXPECT_EQ(rule["pos"], row["pos"]);
                EXPECT_EQ(states[edge["from"].get<int>()]["name"], row["state"]);
                EXPECT_EQ(states[edge["to"].get<int>()]["name"], row["next"]);
                EXPECT_EQ(rule["label"], row["symbol"].get<std::string>() + " \xE2\x86\x92 " + row["action"].get<std::string>());
                numbers.push_back(k);
            }
        }
        std::sort(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers.size(), rules.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
        EXPECT_EQ(graph["ruleCount"], rules.size());

        const std::vector<Seen> want = reference(text, 3000);
        for (uint64_t k = 0; k < want.size(); k += 1 + k % 7) {
            session.seek(k);
            const nlohmann::json view = viewOf(session);
            const nlohmann::json& marks = view["diagram"];
            EXPECT_EQ(marks["current"], session.graph().stateIndex(want[k].state.c_str())) << "display " << k;
            EXPECT_EQ(marks["trying"], session.graph().ruleNumber(view["trying"])) << "display " << k;
            EXPECT_EQ(marks["applied"], session.graph().ruleNumber(view["applied"])) << "display " << k;
            if (view["trying"] != 0) {
                EXPECT_NE(marks["trying"], 0) << "display " << k << ": a rule of the rule table is tried";
            }
        }
    }
}

// A click on a node sets the breakpoint on that state's own bytes, also where they are
// no characters of code page 932 (and its UTF-8 name cannot give them back); the marks
// name the breakpoints of states and rules alike.
TEST(WebSessionDiagramTest, BreakpointsOnNodesTakeTheStatesOwnBytes) {
    const std::string text = "q0,1,R,q\x80/q\x80,1,L,q0//q0,1,1";
    WebSession session(noClock);
    session.load(text);
    const nlohmann::json first = viewOf(session);
    ASSERT_EQ(first["graph"]["states"].size(), 2u);
    EXPECT_EQ(first["graph"]["states"][1]["name"], "q\xEF\xBF\xBD");
    session.toggleGraphStateBreakpoint(1);
    session.toggleRuleBreakpoint(9);
    session.toggleGraphStateBreakpoint(7);  // no such state: nothing
    EXPECT_EQ(session.player().stateBreakpoints(), std::vector<std::string>{"q\x80"});
    nlohmann::json marks = viewOf(session)["diagram"];
    EXPECT_EQ(marks["breakStates"], nlohmann::json::array({1}));
    EXPECT_EQ(marks["breakRules"], nlohmann::json::array({2}));
    WebSession::Stop stop;
    while ((stop = session.runFor(1000000)) == WebSession::Stop::RUN_PAUSE) {
    }
    ASSERT_EQ(stop, WebSession::Stop::BREAKPOINT);
    EXPECT_STREQ(session.run().stateText, "q\x80");
    EXPECT_EQ(viewOf(session)["diagram"]["current"], 1);
    session.toggleGraphStateBreakpoint(1);
    EXPECT_TRUE(session.player().stateBreakpoints().empty());
}

// The final tape as the trace tool prints it, cut as the configuration trace cuts it:
// trailing blank cells after both the last other cell and the cell the head reads go.
std::string cutTape(const Run& run) {
    std::vector<const TokenNode*> tape;
    for (const TokenNode* n = run.tokenList.head->next; n != run.tokenList.tail; n = n->next) {
        if (n->pos > run.markPos) tape.push_back(n);
    }
    while (tape.size() >= 2 && std::strcmp(tape.back()->text, "B") == 0 &&
           std::strcmp(tape[tape.size() - 2]->text, ",") == 0 && tape.back()->pos > run.headPos + 2) {
        tape.resize(tape.size() - 2);
    }
    std::string out;
    for (const TokenNode* n : tape) out += n->text;
    return out;
}

TEST(ConfigurationTraceTest, OneLineAtTheStartAndOneAfterEachApplication) {
    std::mt19937 random(99);
    std::vector<std::string> machines;
    for (const char* name : EXAMPLE_FILES) machines.push_back(exampleText(name));
    for (int i = 0; i < 60; ++i) machines.push_back(randomMachine(random));
    for (const std::string& text : machines) {
        SCOPED_TRACE(text);
        ::Run run;
        run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        while (!run.ended() && run.displays() < 20000) run.advance();
        if (!run.ended()) continue;
        WebSession session(noClock);
        session.load(text);
        const std::string trace = session.configurationTrace(20000);
        std::vector<std::string> lines;
        for (std::size_t from = 0, at; (at = trace.find('\n', from)) != std::string::npos; from = at + 1) {
            lines.push_back(trace.substr(from, at - from));
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size(), run.machineSteps() + 1);
        if (run.machineSteps() > 0) {
            EXPECT_EQ(lines.back(), cutTape(run));
        }
    }
}

TEST(ConfigurationTraceTest, TheFlipBitsExampleStepByStep) {
    WebSession session(noClock);
    session.load(exampleText("flip_bits.txt"));
    EXPECT_EQ(session.configurationTrace(100000), "q0,0,1\nq1,1,1\n1,q0,1\n1,q1,0\n1,0,q0,B\n");
}

// A trace that its limit cut says so in its last line; one that reached the halt does not.
TEST(ConfigurationTraceTest, ACutTraceSaysSo) {
    WebSession session(noClock);
    session.load("q0,1,1,q0//q0,1");
    EXPECT_EQ(session.configurationTrace(200),
              "q0,1\nq0,1\nq0,1\nq0,1\nq0,1\n(the trace is cut here: the machine had not halted within 200 displays)\n");
    session.load(exampleText("flip_bits.txt"));
    EXPECT_EQ(session.configurationTrace(518).find("cut"), std::string::npos);
    EXPECT_NE(session.configurationTrace(517).find("within 517 displays"), std::string::npos);
    session.setLanguage(Language::JAPANESE);
    const std::string japanese = session.configurationTrace(517);
    EXPECT_EQ(japanese.substr(japanese.rfind('\n', japanese.size() - 2) + 1),
              "（トレースはここまでです。マシンは517表示のうちに止まりませんでした）\n");
}

// The head off the tape stands on a cell of its own: past the end after a move right
// from the last cell, before the start at the halt of a move left from the first.
TEST(WebSessionTest, AHeadOffTheTapeHasACellOfItsOwn) {
    struct Row {
        const char* name;
        int off;
        std::size_t headCell;  // from the front, or for "past the end" from the back
    };
    for (const Row& row : {Row{"off_the_end.txt", 1, 0}, Row{"clear_leftwards.txt", -1, 0}, Row{"flip_bits.txt", 0, 2}}) {
        SCOPED_TRACE(row.name);
        WebSession session(noClock);
        session.load(exampleText(row.name));
        session.seek(UINT64_MAX);
        ASSERT_TRUE(session.run().ended());
        const nlohmann::json tape = viewOf(session)["tape"];
        const nlohmann::json& cells = tape["cells"];
        EXPECT_EQ(tape["off"], row.off);
        const std::size_t head = tape["head"].get<std::size_t>();
        EXPECT_EQ(row.off > 0 ? cells.size() - 1 - head : head, row.headCell);
        EXPECT_EQ(cells[head].value("off", false), row.off != 0);
        if (row.off != 0) {
            EXPECT_EQ(cells[head]["text"], "");
        }
        EXPECT_EQ(tape["state"], "q0");
        // Before the halt the head reads a cell of the tape.
        session.seek(session.display() - 3);
        EXPECT_EQ(viewOf(session)["tape"]["off"], 0);
    }
}

// A file the page opens: up to 999 bytes as they are; a longer one as a load reads it,
// with a note of what is left out.
TEST(OpenedMachineTest, ALongFileAsALoadReadsIt) {
    const std::string small = "q0,1,R,q0//q0,1\r\n\x1a";
    EXPECT_EQ(openedMachine(small, small.size()).bytes, small);
    EXPECT_EQ(openedMachine(small, small.size()).note, "");

    // Lines of CR LF: the CR of each pair goes, and the text stops at 999 bytes, 124 lines
    // of 9 bytes and 7 more into the file.
    std::string crlf;
    while (crlf.size() < 1500) crlf += "1,1,1,1\r\n";
    OpenedMachine opened = openedMachine(crlf.substr(0, LOAD_READ_LIMIT), 5000000);
    ASSERT_EQ(opened.bytes.size(), 999u);
    EXPECT_EQ(opened.bytes.find('\r'), std::string::npos);
    EXPECT_EQ(opened.bytes.substr(0, 16), "1,1,1,1\n1,1,1,1\n");
    EXPECT_NE(opened.note.find("5,000,000 bytes"), std::string::npos) << opened.note;
    EXPECT_NE(opened.note.find("first 999 bytes"), std::string::npos) << opened.note;
    EXPECT_NE(opened.note.find("the last 4,998,877 bytes of the file are left out"), std::string::npos) << opened.note;

    // The limit cuts あ (82 A0) in two: the editor keeps the 998 bytes before it.
    std::string cut(998, '1');
    cut += "\x82\xa0,1";
    opened = openedMachine(cut, cut.size());
    EXPECT_EQ(opened.bytes, std::string(998, '1'));
    EXPECT_NE(opened.note.find("cut in two"), std::string::npos) << opened.note;
    EXPECT_NE(opened.note.find("the last 4 bytes"), std::string::npos) << opened.note;

    // A Ctrl-Z ends the text before the limit.
    std::string ended = "q0,1,R,q0//q0,1\x1a" + std::string(1200, '1');
    opened = openedMachine(ended, ended.size());
    EXPECT_EQ(opened.bytes, "q0,1,R,q0//q0,1");
    EXPECT_NE(opened.note.find("0x1A, at byte 16"), std::string::npos) << opened.note;

    // Lines of CR LF that fit once each pair is one LF: all of the text is there.
    std::string fits;
    while (fits.size() < 1100) fits += "1,1\r\n";
    opened = openedMachine(fits, fits.size());
    EXPECT_EQ(opened.bytes.size(), fits.size() * 4 / 5);
    EXPECT_NE(opened.note.find("every CR LF pair as one LF"), std::string::npos) << opened.note;
    EXPECT_EQ(opened.note.find("left out"), std::string::npos) << opened.note;
}

// The note in Japanese: its sentences whole, with and without bytes left out of the file.
TEST(OpenedMachineTest, TheNoteInJapanese) {
    std::string cut(998, '1');
    cut += "\x82\xa0,1";
    EXPECT_EQ(openedMachine(cut, cut.size(), Language::JAPANESE).note,
              "ファイルは1,002バイトです。読み込みではテキストを最初の999バイト（CR LF は1バイトと数えます）までしか"
              "読まないため、エディターには998バイトあり、ファイルの最後の4バイトは除きました。上限で2つに分かれた2バイト"
              "文字も除きました。");
    std::string fits;
    while (fits.size() < 1100) fits += "1,1\r\n";
    EXPECT_EQ(openedMachine(fits, fits.size(), Language::JAPANESE).note,
              "ファイルは1,100バイトです。読み込みでは CR LF を1つの LF として読むため、エディターには880バイトあります。");
}

// The check as the page shows it: the tool's findings of the file's first bytes and its
// size, placed in the decoded text, in the language asked for.
TEST(WebSessionTest, TheCheckOfAFileAsThePageShowsIt) {
    WebSession session(noClock);
    const std::string utf8 = "q0,1,\xe3\x81\x82,q0//q0,1";
    nlohmann::json findings = nlohmann::json::parse(session.checkJson(utf8, utf8.size()));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0]["savedAsUtf8"], true);
    EXPECT_EQ(findings[0]["from"], 5);
    const std::string start(1000, '1');
    findings = nlohmann::json::parse(session.checkJson(start, 5000000));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_NE(findings[1]["text"].get<std::string>().find("5000000 bytes"), std::string::npos) << findings;
    EXPECT_EQ(findings[1]["savedAsUtf8"], false);
    session.setLanguage(Language::JAPANESE);
    findings = nlohmann::json::parse(session.checkJson(utf8, utf8.size()));
    EXPECT_NE(findings[0]["text"].get<std::string>().find("UTF-8"), std::string::npos);
    EXPECT_EQ(findings[0]["text"].get<std::string>().find("saved"), std::string::npos) << findings;
}

}  // namespace
