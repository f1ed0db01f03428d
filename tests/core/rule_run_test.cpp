// Tests of the run by rule applications: for every machine file of the repository, a
// few thousand seeded random machines (sound ones and ones gone wrong) and random lists
// without blank cells, it ends exactly where the walk advanced display by display ends,
// at several limits: halted or still running, the applications made, every token's
// text, the state, the value, the marker and the head.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/rule_run.h"
#include "interpreter/run.h"
#include "support/test_support.h"

namespace {

using coretest::listOf;
using coretest::tokenTexts;

struct Outcome {
    bool halted = false;
    uint64_t applications = 0;
    std::vector<std::string> texts;
    std::string state;
    std::string value;
    int32_t markPos = 0;
    int32_t headPos = 0;
};

std::string describe(const Outcome& o) {
    std::string out = o.halted ? "halted" : "running";
    out += " after " + std::to_string(o.applications) + " state \"" + o.state + "\" value \"" + o.value +
           "\" mark " + std::to_string(o.markPos) + " head " + std::to_string(o.headPos) + " tape";
    for (const std::string& text : o.texts) out += " [" + text + "]";
    return out;
}

template <typename R>
Outcome outcomeOf(const R& run, bool halted, uint64_t applications) {
    return Outcome{halted, applications, tokenTexts(run.tokenList), run.stateText, run.valueText,
                   run.markPos, run.headPos};
}

// What the walk shows of the kinds of run that matter here, counted over many machines so
// that a test can tell that its machines reach them.
struct Kinds {
    int noMarker = 0;
    int noInitialState = 0;
    int ruleOnTheTape = 0;      // a rule applied whose next state lies past the marker
    int ruleAcrossMarker = 0;   // a rule applied whose symbol lies past the marker
    int stateWrittenAhead = 0;  // a next state written past the state token
    int haltInsideRule = 0;     // a tape test's halt
    int longText = 0;           // a token of 200 bytes or more
};

// Advances run display by display to its end, or to the display where application
// limit + 1 begins for the greatest of limits (ascending), and takes the outcome at each
// limit there.
std::vector<Outcome> walkOutcomes(Run& run, const std::vector<uint64_t>& limits, Kinds& kinds) {
    std::vector<Outcome> outcomes;
    int32_t headAtMatch = 0;
    int32_t phaseBefore = PHASE_NO_INPUT;
    for (uint64_t displays = 0; outcomes.size() < limits.size() && !run.ended(); ++displays) {
        if (displays == 200000000) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
        const DisplayView shown = run.advance();
        if (shown.phase == PHASE_VALUE_MATCHED && run.machineSteps() == limits[outcomes.size()] + 1) {
            outcomes.push_back(outcomeOf(run, false, limits[outcomes.size()]));
        }
        if (shown.phase == PHASE_VALUE_MATCHED) headAtMatch = run.headPos;
        if (shown.phase == PHASE_NEXT_STATE && run.appliedRulePos() + 6 > run.markPos) ++kinds.ruleOnTheTape;
        if (shown.phase == PHASE_NEXT_STATE && run.appliedRulePos() + 2 > run.markPos) ++kinds.ruleAcrossMarker;
        if (shown.phase == PHASE_STATE_CHANGED && phaseBefore == PHASE_APPLY_RULE && shown.pos > headAtMatch) {
            ++kinds.stateWrittenAhead;
        }
        // The tape tests halt right after the display of the move or of the state written.
        if (shown.halted && (phaseBefore == PHASE_MOVE_RIGHT || phaseBefore == PHASE_MOVE_LEFT ||
                             phaseBefore == PHASE_STATE_CHANGED)) {
            ++kinds.haltInsideRule;
        }
        phaseBefore = shown.phase;
    }
    while (outcomes.size() < limits.size()) outcomes.push_back(outcomeOf(run, true, run.machineSteps()));
    if (run.listBuilt() && run.markPos == 0) ++kinds.noMarker;
    if (run.markPos != 0 && run.headPos == 0) ++kinds.noInitialState;
    for (const std::string& text : tokenTexts(run.tokenList)) {
        if (text.size() >= 200) {
            ++kinds.longText;
            break;
        }
    }
    return outcomes;
}

void expectSame(const Outcome& fast, const Outcome& walk, const std::string& what) {
    const bool same = fast.halted == walk.halted && fast.applications == walk.applications &&
                      fast.texts == walk.texts && fast.state == walk.state && fast.value == walk.value &&
                      fast.markPos == walk.markPos && fast.headPos == walk.headPos;
    EXPECT_TRUE(same) << what << "\n fast: " << describe(fast) << "\n walk: " << describe(walk);
}

// A machine run both ways at every limit: a fresh run by rules to each limit, and one run
// that goes on from limit to limit.
void expectRunsAlike(const std::function<void(Run&)>& prepareWalk,
                     const std::function<void(RuleRun&)>& prepareRules, const std::vector<uint64_t>& limits,
                     Kinds& kinds, const std::string& what) {
    Run walk;
    prepareWalk(walk);
    const std::vector<Outcome> expected = walkOutcomes(walk, limits, kinds);
    RuleRun resumed;
    prepareRules(resumed);
    for (std::size_t i = 0; i < limits.size(); ++i) {
        RuleRun fresh;
        prepareRules(fresh);
        const std::string at = what + " to limit " + std::to_string(limits[i]);
        EXPECT_EQ(fresh.runTo(limits[i]), expected[i].halted) << at;
        expectSame(outcomeOf(fresh, fresh.halted(), fresh.applications()), expected[i], at);
        resumed.runTo(limits[i]);
        expectSame(outcomeOf(resumed, resumed.halted(), resumed.applications()), expected[i], at + ", gone on");
    }
}

void expectBytesRunAlike(const std::string& bytes, const std::vector<uint64_t>& limits, Kinds& kinds,
                         const std::string& what) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    expectRunsAlike([&](::Run& run) { run.load(data, bytes.size()); },
                    [&](RuleRun& run) { run.load(data, bytes.size()); }, limits, kinds, what);
}

const std::vector<uint64_t> FILE_LIMITS = {0, 1, 2, 3, 5, 8, 13, 100, 1000};
const std::vector<uint64_t> RANDOM_LIMITS = {0, 1, 2, 4, 9, 30, 200};

TEST(RuleRunTest, EveryMachineFileEndsAsTheWalk) {
    Kinds kinds;
    const std::vector<coretest::MachineFile> files = coretest::machineFiles();
    ASSERT_GE(files.size(), 40u);
    for (const coretest::MachineFile& file : files) expectBytesRunAlike(file.bytes, FILE_LIMITS, kinds, file.path);
}

// count machines of a generator, each run both ways; returns the kinds the walk showed.
Kinds expectRandomRunAlike(std::string (*generate)(std::mt19937&), uint32_t seed, int count, const char* name) {
    Kinds kinds;
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        const std::string text = generate(random);
        expectBytesRunAlike(text, RANDOM_LIMITS, kinds, std::string(name) + " " + std::to_string(i) + " " + text);
    }
    return kinds;
}

TEST(RuleRunTest, RandomMachinesEndAsTheWalk) {
    expectRandomRunAlike(coretest::randomMachine, 20240611, 1500, "random machine");
}

TEST(RuleRunTest, MachinesGoneWrongEndAsTheWalk) {
    const Kinds kinds = expectRandomRunAlike(coretest::oddMachine, 19937, 2500, "odd machine");
    // The machines reach the odd courses of the walk often (a next state written past the
    // state token is rare here: a named case below has one).
    EXPECT_GE(kinds.noMarker, 20);
    EXPECT_GE(kinds.noInitialState, 20);
    EXPECT_GE(kinds.ruleOnTheTape, 20);
    EXPECT_GE(kinds.ruleAcrossMarker, 20);
    EXPECT_GE(kinds.haltInsideRule, 20);
    EXPECT_GE(kinds.longText, 20);
}

// Lists without the ten blank cells, which no load builds: rules that run past the end
// of the list, a marker or a state token at its very end, the empty list.
TEST(RuleRunTest, ListsWithoutBlankCellsEndAsTheWalk) {
    const char* const texts[] = {"/", ",", "q0", "q1", "1", "B", "R", "L", "0"};
    Kinds kinds;
    std::mt19937 random(4242);
    for (int i = 0; i < 1500; ++i) {
        std::vector<std::string> tokens;
        const int count = static_cast<int>(random() % 28);
        for (int k = 0; k < count; ++k) tokens.push_back(texts[random() % (sizeof texts / sizeof texts[0])]);
        const TokenList list = listOf(tokens);
        std::string what = "list";
        for (const std::string& token : tokens) what += " " + token;
        expectRunsAlike([&](::Run& run) { coretest::useList(run, list); },
                        [&](RuleRun& run) { run.useList(list); }, RANDOM_LIMITS, kinds, what);
    }
}

// The courses a reader of the walk could get wrong, each named, with what the walk shows
// of it where that is one of the kinds counted.
TEST(RuleRunTest, OddCoursesEndAsTheWalk) {
    const std::string longState = "q" + std::string(254, 'x');
    const struct {
        const char* what;
        std::string bytes;
        int Kinds::*kind;
    } cases[] = {
        {"an empty text", "", &Kinds::noMarker},
        {"zero bytes", std::string("\0\0\0", 3), &Kinds::noMarker},
        {"no marker", "q0,1,R,q0/q0,1", &Kinds::noMarker},
        {"no initial state", "q0,1,R,q0//1,1", &Kinds::noInitialState},
        {"a marker in the tape", "q0,1,R,q0//q0,1//q0,1", nullptr},
        {"a slash taken for a next state", "q0,1,L,///q0,1", nullptr},
        {"a rule whose action and next state lie past the state token", "q0,//q0,/,1", &Kinds::stateWrittenAhead},
        {"a rule that starts at the marker's first slash", "q0,1,1,////1,q0,1", &Kinds::ruleAcrossMarker},
        {"a rule one token short", "q0,1,R/q0,B,1,q1//q0,1", nullptr},
        {"a rule one token long", "q0,1,x,R,q1/q1,B,1,q2//q0,1", nullptr},
        {"a move right off the end", "q0,1,R,q0/q0,B,R,q0//q0,1", &Kinds::haltInsideRule},
        {"a move left off the start", "q0,1,L,q1//q0,1", &Kinds::haltInsideRule},
        {"a move left from the second cell", "q0,1,L,q1//1,q0,1", nullptr},
        {"a state token as the last token", "q0,B,1,q1/q1,1,R,q0//1,q0", nullptr},
        {"a cell before the state token that begins with q", "q0,1,R,q0//qx,q0,1", nullptr},
        {"a write that lengthens its cell", "q0,1,longer,q0/q0,longer,R,q1//q0,1,1", nullptr},
        {"a state of 255 bytes", longState + ",1,R," + longState + "//" + longState + ",1,1", &Kinds::longText},
        {"a token of 300 bytes, cut", "q0,1,R,q0//q0," + std::string(300, '1'), &Kinds::longText},
        {"CR LF line ends", "q0,1,R,q0//q0,1,1\r\n", nullptr},
        {"a 0x1A byte", "q0,1,R,q0//q0,1\x1a,1,1", nullptr},
        {"a 0xFF byte", "q0,1,R,q0//q0,1,1\xff,1", nullptr},
        {"a zero byte in a cell", std::string("q0,1,R,q0//q0,1\0x,1", 19), nullptr},
        {"a text past 999 bytes", std::string(1200, '/'), &Kinds::noInitialState},
        {"slashes only", "//", &Kinds::noInitialState},
        {"a machine that never halts", "q0,1,1,q0//q0,1", nullptr},
        {"two rules alike", "q0,1,R,q0/q0,1,L,q0//q0,1,1", nullptr},
    };
    for (const auto& c : cases) {
        Kinds kinds;
        expectBytesRunAlike(c.bytes, FILE_LIMITS, kinds, c.what);
        if (c.kind != nullptr) {
            EXPECT_GT(kinds.*(c.kind), 0) << c.what;
        }
    }
}

TEST(RuleRunTest, StopsWhereTheNextApplicationWouldBegin) {
    RuleRun run;
    const std::string text = "q0,1,1,q0//q0,1";
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_FALSE(run.runTo(10000));
    EXPECT_EQ(run.applications(), 10000u);
    EXPECT_STREQ(run.stateText, "q0");
    EXPECT_STREQ(run.valueText, "1");
    // A machine that halts after exactly the limit has halted.
    const std::string skip = "q0,1,R,q0//q0,1,1";
    run.load(reinterpret_cast<const unsigned char*>(skip.data()), skip.size());
    EXPECT_TRUE(run.runTo(2));
    EXPECT_EQ(run.applications(), 2u);
    EXPECT_EQ(coretest::joinedTexts(run.tokenList, run.markPos + 1), "1,1,q0,B,B,B,B,B,B,B,B,B,B");
}

}  // namespace
