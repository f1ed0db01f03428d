// Tests of the run as a value: a copy made at any display (assigned, moved, or packed and
// made a run again) goes on exactly as the run it was copied from, whatever the machine, a run advanced in batches ends each where a run
// advanced display by display stands, and two runs in one process, each on its own
// interpreter thread, do not disturb each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "headless/headless.h"
#include "headless/recorder.h"
#include "interpreter/run.h"
#include "interpreter/run_control.h"
#include "interpreter/shown_texts.h"
#include "support/test_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using coretest::exampleText;
using coretest::randomMachine;

// Everything a display shows and everything a later display can depend on.
struct Seen {
    uint64_t display;
    int32_t pos;
    int32_t phase;
    std::string state;
    std::string value;
    std::string narrow;
    std::string wide;
    std::string programText;
    bool operator==(const Seen& o) const {
        return display == o.display && pos == o.pos && phase == o.phase && state == o.state &&
               value == o.value && narrow == o.narrow && wide == o.wide && programText == o.programText;
    }
};

Seen seen(const ::Run& run) {
    ShownTexts texts = startupTexts();
    fillDisplayTexts(run, texts);
    return Seen{texts.display,      texts.pos,      texts.phase,   texts.stateText,
                texts.valueText, texts.narrowPage, texts.widePage,
                std::string(run.programText.text, PROGRAM_TEXT_SIZE)};
}

std::string describe(const Seen& s) {
    std::ostringstream out;
    out << "display " << s.display << " pos " << s.pos << " phase " << s.phase << " state \"" << s.state
        << "\" value \"" << s.value << "\" wide \"" << s.wide << "\"";
    return out.str();
}

void load(::Run& run, const std::string& text) {
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The displays of a run from its load to its halt, or to the limit.
std::vector<Seen> runThrough(const std::string& text, uint64_t limit) {
    ::Run run;
    load(run, text);
    std::vector<Seen> displays;
    while (!run.ended() && run.displays() < limit) {
        run.advance();
        displays.push_back(seen(run));
    }
    return displays;
}

// The displays at which to copy: the first, one in each kind of stage the walk goes
// through (inside a rule search, while a rule is applied, on a walk back), right after
// the marker is found, the halt's, and a few spread ones.
std::vector<uint64_t> copyPoints(const std::vector<Seen>& displays) {
    std::vector<uint64_t> points = {0, 1};
    bool markerSeen = false;
    int32_t wanted[] = {PHASE_STATE_MISMATCH, PHASE_VALUE_MISMATCH, PHASE_STATE_MATCHED,
                        PHASE_APPLY_RULE,     PHASE_MOVE_RIGHT,     PHASE_MOVE_LEFT,
                        PHASE_STATE_CHANGED,  PHASE_HEAD_TO_START};
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const Seen& d = displays[i];
        // The marker search ends at the marker; the next display is the first of the
        // initial-state search, with the marker known.
        if (!markerSeen && i > 0 && displays[i - 1].phase == PHASE_SEEK_INITIAL_STATE &&
            d.pos == displays[i - 1].pos + 1) {
            markerSeen = true;
            points.push_back(d.display - 1);
            points.push_back(d.display);
        }
        for (int32_t& phase : wanted) {
            if (d.phase == phase) {
                points.push_back(d.display);
                phase = -1;
            }
        }
    }
    for (uint64_t k = 7; k < displays.size(); k = k * 3 + 1) points.push_back(k);
    if (!displays.empty()) points.push_back(displays.size() - 1);
    return points;
}

void expectCopiesGoOnAlike(const std::string& text, uint64_t limit) {
    const std::vector<Seen> reference = runThrough(text, limit);
    ASSERT_FALSE(reference.empty());
    for (uint64_t k : copyPoints(reference)) {
        SCOPED_TRACE("copied at display " + std::to_string(k));
        ::Run original;
        load(original, text);
        while (original.displays() < k) original.advance();
        ::Run copy(original);
        ::Run assigned;
        assigned = original;
        ::Run unpacked(original.packed());
        ::Run movedFrom(original);
        ::Run moved(std::move(movedFrom));
        for (::Run* run : {&original, &copy, &assigned, &unpacked, &moved}) {
            // What it shows at once, before it goes on.
            if (k > 0) {
                ASSERT_TRUE(seen(*run) == reference[k - 1]) << describe(seen(*run));
            }
            while (!run->ended() && run->displays() < limit) {
                run->advance();
                const Seen now = seen(*run);
                const Seen& want = reference[now.display - 1];
                ASSERT_TRUE(now == want) << describe(now) << "\nwanted " << describe(want);
            }
            ASSERT_EQ(run->displays(), reference.size());
        }
        EXPECT_STREQ(copy.tokenList.tail->prev->text, original.tokenList.tail->prev->text);
        EXPECT_EQ(copy.markPos, original.markPos);
        EXPECT_EQ(copy.headPos, original.headPos);
    }
}

TEST(RunCopyTest, EveryExampleGoesOnAlikeFromACopy) {
    for (const char* name : coretest::EXAMPLE_FILES) {
        SCOPED_TRACE(name);
        const std::string text = exampleText(name);
        ASSERT_FALSE(text.empty()) << "examples/" << name << " not found";
        expectCopiesGoOnAlike(text, 100000);
    }
}

TEST(RunCopyTest, RandomMachinesGoOnAlikeFromACopy) {
    std::mt19937 random(20261220);
    for (int machine = 0; machine < 60 && !::testing::Test::HasFatalFailure(); ++machine) {
        const std::string text = randomMachine(random);
        SCOPED_TRACE("machine " + std::to_string(machine) + ": " + text);
        expectCopiesGoOnAlike(text, 3000);
    }
}

// A copy is a run of its own: advancing it leaves the original where it was.
TEST(RunCopyTest, ACopyAdvancesAlone) {
    ::Run original;
    load(original, "q0,1,R,q0//q0,1,1");
    while (original.lastDisplay().phase != PHASE_MOVE_RIGHT) original.advance();
    const Seen before = seen(original);
    ::Run copy(original);
    while (!copy.ended()) copy.advance();
    EXPECT_TRUE(seen(original) == before) << describe(seen(original));
    EXPECT_EQ(copy.displays(), 165u);
    EXPECT_STREQ(copy.stateText, "q0");
    EXPECT_STREQ(copy.valueText, "B");
}

// A run advanced in batches ends each batch exactly where a run advanced display by
// display stands at that display, pauses and halt included: the image and programText
// catch up on the batch's last display. A batch stops early after the initial state's
// pause and at the halt.
void expectBatchesEndAlike(const std::string& text, uint64_t limit) {
    std::vector<Seen> reference;
    std::vector<uint64_t> pauses;
    {
        ::Run run;
        load(run, text);
        while (!run.ended() && run.displays() < limit) {
            if (run.advance().pauseAfterMs > 0) pauses.push_back(run.displays());
            reference.push_back(seen(run));
        }
    }
    ASSERT_FALSE(reference.empty());
    const uint32_t sizes[] = {1, 2, 3, 7, 64, 256, 5};
    ::Run run;
    load(run, text);
    for (int i = 0; !run.ended() && run.displays() < limit; ++i) {
        const uint64_t before = run.displays();
        const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(sizes[i % 7], limit - before));
        uint64_t want = std::min<uint64_t>(before + size, reference.size());
        for (uint64_t pause : pauses) {
            if (pause > before && pause < want) want = pause;
        }
        const DisplayView& step = run.advanceUpTo(size);
        ASSERT_EQ(step.display, want) << "batch of " << size << " after display " << before;
        const Seen now = seen(run);
        ASSERT_TRUE(now == reference[want - 1]) << describe(now) << "\nwanted " << describe(reference[want - 1]);
    }
}

TEST(RunCopyTest, BatchesOfDisplaysEndWhereSingleDisplaysDo) {
    for (const char* name : coretest::EXAMPLE_FILES) {
        SCOPED_TRACE(name);
        expectBatchesEndAlike(exampleText(name), 100000);
    }
    std::mt19937 random(20261221);
    for (int machine = 0; machine < 60 && !::testing::Test::HasFatalFailure(); ++machine) {
        const std::string text = randomMachine(random);
        SCOPED_TRACE("machine " + std::to_string(machine) + ": " + text);
        expectBatchesEndAlike(text, 3000);
    }
    // An image longer than programText holds, whose writes lengthen it further.
    std::string longTape = "q0,1,xy,q0/q0,xy,R,q0/q0,B,L,q1//q0";
    while (longTape.size() < 990) longTape += ",1";
    SCOPED_TRACE("long tape");
    expectBatchesEndAlike(longTape, 400000);
}

// Two run controls in one process, each with its own interpreter thread and display:
// each shows exactly the displays that its machine shows alone.
TEST(RunCopyTest, TwoRunsSideBySideDoNotDisturbEachOther) {
    const std::string texts[2] = {exampleText("binary_increment.txt"), exampleText("busy_beaver_2.txt")};
    headless::RecordedRun sessions[2];
    for (int i = 0; i < 2; ++i) {
        Peer::setStepDelayMs(sessions[i].control, 0);
        headless::loadText(sessions[i].control, texts[i]);
    }
    for (auto& session : sessions) session.control.startCommand();
    for (int i = 0; i < 2; ++i) {
        headless::RecordedRun& session = sessions[i];
        ASSERT_TRUE(session.recorder.waitFor([&] { return !Peer::interpreterThreadAlive(session.control); },
                                             std::chrono::seconds(30)));
        const std::vector<Seen> alone = runThrough(texts[i], 100000);
        const std::vector<headless::ShownDisplay> shown = session.recorder.displays();
        ASSERT_EQ(shown.size(), alone.size()) << i;
        for (std::size_t d = 0; d < shown.size(); ++d) {
            ASSERT_EQ(shown[d].pos, alone[d].pos) << i << " display " << d + 1;
            ASSERT_EQ(shown[d].phase, alone[d].phase) << i << " display " << d + 1;
            ASSERT_EQ(shown[d].state, alone[d].state) << i << " display " << d + 1;
            ASSERT_EQ(shown[d].value, alone[d].value) << i << " display " << d + 1;
        }
        EXPECT_EQ(session.control.run().phase, PHASE_HALT);
    }
}

}  // namespace
