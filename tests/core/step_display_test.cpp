// Tests of one displayed step: the tape image and the image kept from step to step, the
// page choice, the texts a paint takes, the copy into programText, and the pause with
// its single-step and exit handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

using coretest::Recorder;

// A machine whose cells stand before its state token, and whose images page as the
// cases below show.
const char* const kPagesExample = "q0,1,R,q1/q1,B,1,q2//1,q0,1";

std::string readProgramText() { return programText; }

// The node that the run hands to showStep for pos: -1 is the head sentinel.
const TokenNode* nodeAt(int32_t pos) { return pos == SENTINEL_POS ? tokenList.head : findToken(pos); }

void show(Display& display, int32_t pos) { showStep(display, nodeAt(pos)); }

void buildList(const std::vector<std::string>& texts) {
    tokenList.tokenCount = 0;
    resetTokenList();
    for (const std::string& t : texts) appendToken(t.c_str());
}

// The image as the display must render it: the texts run together after one space,
// the current token in brackets.
std::string expectedImage(int32_t current) {
    std::string image = " ";
    for (TokenNode* n = tokenList.head->next; n != tokenList.tail; n = n->next) {
        if (n->pos == current) image += std::string("[") + n->text + "]";
        else image += n->text;
    }
    return image;
}

class StepDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::resetCoreState();
        runMode = RUN_CONTINUOUS;
    }
    void TearDown() override { releaseTokenList(); }
};

struct PageCase {
    int32_t pos;
    std::string image;
    int32_t closeBracketIndex;
    int32_t narrowStart;
    std::string narrow;
};

TEST_F(StepDisplayTest, ThePagesOfTheCellsBeforeTheStateMachine) {
    coretest::buildListFromText(kPagesExample);
    ASSERT_EQ(tokenList.tokenCount.load(), 42);
    const PageCase cases[] = {
        {-1, " [q0],1,R,q1/q1,B,1,q2//1,q0,1,B,B,B,B,B,B,B,B,B,B", 4, 0,
         " [q0],1,R,q1/q1,B,1,q2//1,q0,1,B,B"},
        {20, " q0,1,R,q1/q1,B,1,q2//1,[q0],1,B,B,B,B,B,B,B,B,B,B", 27, 0,
         " q0,1,R,q1/q1,B,1,q2//1,[q0],1,B,B"},
        {24, " q0,1,R,q1/q1,B,1,q2//1,q0,1,[B],B,B,B,B,B,B,B,B,B", 31, 0,
         " q0,1,R,q1/q1,B,1,q2//1,q0,1,[B],B"},
        {27, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B[,]B,B,B,B,B,B,B,B", 34, 34, "]B,B,B,B,B,B,B,B"},
        {28, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B,[B],B,B,B,B,B,B,B", 35, 34, "B],B,B,B,B,B,B,B"},
        {30, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B,B,[B],B,B,B,B,B,B", 37, 34, ",[B],B,B,B,B,B,B"},
    };
    Recorder recorder;
    for (const PageCase& c : cases) {
        StepImage image = renderTapeImage(c.pos);
        EXPECT_EQ(std::string(image.text), c.image) << c.pos;
        EXPECT_EQ(image.length, 50) << c.pos;
        EXPECT_EQ(image.closeBracketIndex, c.closeBracketIndex) << c.pos;
        int32_t start = -1, length = -1;
        choosePage(image.length, image.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &length);
        EXPECT_EQ(start, c.narrowStart) << c.pos;
        EXPECT_EQ(length, static_cast<int32_t>(c.narrow.size())) << c.pos;

        show(recorder, c.pos);
        EXPECT_EQ(coretest::narrowPageOf(recorder), c.narrow) << c.pos;
        EXPECT_EQ(coretest::widePageOf(recorder), c.image) << c.pos;
        EXPECT_EQ(readProgramText(), c.image) << c.pos;
        EXPECT_EQ(recorder.lastTexts().pos, c.pos);
    }
    EXPECT_EQ(recorder.displayCount(), 6u);
    EXPECT_EQ(recorder.extraRepaints(), 0u);
}

TEST_F(StepDisplayTest, EveryPositionRendersTheWholeListByteForByte) {
    buildList({"q0", ",", "1\r\n", " ", "\x82\xa0", ",", "B"});
    for (int32_t pos = 1; pos <= 7; ++pos) {
        StepImage image = renderTapeImage(pos);
        std::string expected = expectedImage(pos);
        EXPECT_EQ(std::string(image.text), expected) << pos;
        EXPECT_EQ(image.length, static_cast<int32_t>(expected.size())) << pos;
        EXPECT_EQ(image.closeBracketIndex, static_cast<int32_t>(expected.find(']'))) << pos;
    }
}

TEST_F(StepDisplayTest, PositionsBelowOneAndAboveTheLast) {
    buildList({"a", ",", "b", ",", "c"});
    for (int32_t pos : {-1, 0, 1}) EXPECT_STREQ(renderTapeImage(pos).text, " [a],b,c") << pos;
    for (int32_t pos : {5, 6, 1000}) EXPECT_STREQ(renderTapeImage(pos).text, " a,b,[c]") << pos;
}

struct ChooseCase {
    int32_t length, closeBracketIndex, width, start, pageLength;
};

TEST(ChoosePageTest, Cases) {
    const ChooseCase cases[] = {
        {50, 4, 34, 0, 34},    {50, 33, 34, 0, 34},  {50, 34, 34, 34, 16},
        {50, 49, 90, 0, 50},   {120, 95, 90, 90, 30}, {120, 95, 34, 68, 34},
        {34, 33, 34, 0, 34},   {35, 34, 34, 34, 1},   {180, 89, 90, 0, 90},
        {180, 90, 90, 90, 90}, {1, 0, 34, 0, 1},
    };
    for (const ChooseCase& c : cases) {
        int32_t start = -1, length = -1;
        choosePage(c.length, c.closeBracketIndex, c.width, &start, &length);
        EXPECT_EQ(start, c.start) << c.length << "/" << c.closeBracketIndex << "/" << c.width;
        EXPECT_EQ(length, c.pageLength) << c.length << "/" << c.closeBracketIndex << "/" << c.width;
    }
}

TEST_F(StepDisplayTest, ImagesOf34And35BytesAtTheNarrowBoundary) {
    Recorder recorder;
    buildList({std::string(30, 'x'), "y"});
    show(recorder, 2);
    EXPECT_EQ(coretest::narrowPageOf(recorder), " " + std::string(30, 'x') + "[y]");

    buildList({std::string(31, 'x'), "y"});
    show(recorder, 2);
    EXPECT_EQ(coretest::narrowPageOf(recorder), "]");
    EXPECT_EQ(coretest::widePageOf(recorder), " " + std::string(31, 'x') + "[y]");
}

TEST_F(StepDisplayTest, AnImageFarLongerThan999BytesIsPagedWhole) {
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back(std::string(255, static_cast<char>('a' + i)));
    buildList(texts);
    Recorder recorder;
    for (int32_t pos : {1, 10, 20}) {
        std::string expected = expectedImage(pos);
        StepImage image = renderTapeImage(pos);
        ASSERT_EQ(std::string(image.text), expected) << pos;
        int32_t close = static_cast<int32_t>(expected.find(']'));
        EXPECT_EQ(image.closeBracketIndex, close);

        show(recorder, pos);
        int32_t wideStart = close / WIDE_PAGE_WIDTH * WIDE_PAGE_WIDTH;
        int32_t narrowStart = close / NARROW_PAGE_WIDTH * NARROW_PAGE_WIDTH;
        EXPECT_EQ(coretest::widePageOf(recorder), expected.substr(wideStart, WIDE_PAGE_WIDTH)) << pos;
        EXPECT_EQ(coretest::narrowPageOf(recorder), expected.substr(narrowStart, NARROW_PAGE_WIDTH)) << pos;
        std::string bytes = coretest::programTextBytes();
        EXPECT_EQ(bytes.substr(0, 999), expected.substr(0, 999)) << pos;
        EXPECT_EQ(bytes[999], '\0') << pos;
    }
}

TEST_F(StepDisplayTest, ContinuousReturnsAtOnceWhateverTheExitRequest) {
    buildList({"a"});
    Recorder recorder;
    exitRequest = 1;
    show(recorder, 1);
    EXPECT_EQ(exitRequest.load(), 1);
    EXPECT_EQ(runMode.load(), RUN_CONTINUOUS);
    EXPECT_EQ(recorder.displayCount(), 1u);
}

// For each mode on entry with an exit request pending, the step is shown first and then
// taken as the thread's end.
TEST_F(StepDisplayTest, APausedStepTakesAPendingExitRequest) {
    buildList({"a", "b"});
    for (int32_t mode : {RUN_PAUSED, RUN_STEP}) {
        Recorder recorder;
        runMode = mode;
        exitRequest = 1;
        EXPECT_THROW(show(recorder, 2), InterpreterExit) << mode;
        EXPECT_EQ(exitRequest.load(), 0) << mode;
        EXPECT_EQ(runMode.load(), RUN_PAUSED) << mode;
        EXPECT_EQ(recorder.displayCount(), 1u) << mode;
        EXPECT_EQ(coretest::narrowPageOf(recorder), " a[b]") << mode;
    }
}

// A stop that arrives while a running step is being shown (here: right after the paint
// of its repaint request read the run mode) makes the step pause; the pause asks for
// one more repaint, so the window does not keep showing the run as running.
TEST_F(StepDisplayTest, AStopDuringTheRepaintRequestIsRepaintedAtThePause) {
    buildList({"a", "b"});
    struct StopOnFirstRepaint : Display {
        int repaints = 0;
        void repaintSoon() override {
            takeShownTexts();
            if (++repaints == 1) {
                stopCommand();
                exitRequest = 1;
            }
        }
        void repaintNow() override {}
    } probe;
    EXPECT_THROW(show(probe, 1), InterpreterExit);
    EXPECT_EQ(probe.repaints, 2);
}

// A paint that has not yet taken the texts of a request keeps later steps from asking
// again; once it takes them, the next step asks once more.
TEST_F(StepDisplayTest, AStepAsksForNoRepaintWhileOneIsPending) {
    buildList({"a", "b", "c"});
    struct SlowPainter : Display {
        int requests = 0;
        void repaintSoon() override { ++requests; }
        void repaintNow() override {}
    } painter;
    for (int32_t pos : {1, 2, 3, 2, 1}) show(painter, pos);
    EXPECT_EQ(painter.requests, 1);
    EXPECT_TRUE(repaintPending.load());
    // The paint shows the texts published with its request: the first step.
    EXPECT_STREQ(takeShownTexts().widePage, " [a]bc");
    EXPECT_FALSE(repaintPending.load());
    show(painter, 3);
    EXPECT_EQ(painter.requests, 2);
    EXPECT_STREQ(takeShownTexts().widePage, " ab[c]");
}

// A step that pauses while a paint is still pending publishes its texts, so the paint
// shows the paused step and not the one of its request.
TEST_F(StepDisplayTest, APauseWhileAPaintIsPendingPublishesThePausedStep) {
    buildList({"a", "b", "c"});
    struct SlowPainter : Display {
        void repaintSoon() override {}
        void repaintNow() override {}
    } painter;
    show(painter, 1);
    show(painter, 2);
    runMode = RUN_PAUSED;
    exitRequest = 1;
    EXPECT_THROW(show(painter, 3), InterpreterExit);
    EXPECT_STREQ(takeShownTexts().widePage, " ab[c]");
}

// A showStep on a thread of its own, to watch it wait.
class PausedStep {
public:
    explicit PausedStep(Display& display, int32_t pos)
        : thread_([this, &display, pos] {
              try {
                  show(display, pos);
                  returned_ = true;
              } catch (const InterpreterExit&) {
                  exited_ = true;
              }
          }) {}
    ~PausedStep() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned_ && !exited_) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "showStep still waiting; releasing it";
                runMode = RUN_CONTINUOUS;
                wakePausedStep();
                end += std::chrono::seconds(10);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
    }
    bool returned() const { return returned_; }
    bool exited() const { return exited_; }

private:
    std::atomic<bool> returned_{false};
    std::atomic<bool> exited_{false};
    std::thread thread_;
};

TEST_F(StepDisplayTest, ASingleStepShowsThenWaitsUntilReleased) {
    buildList({"a", "b"});
    Recorder recorder;
    runMode = RUN_STEP;
    PausedStep step(recorder, 1);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.displayCount() == 1; }));
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_FALSE(step.returned());
    runMode = RUN_CONTINUOUS;
    wakePausedStep();
    EXPECT_TRUE(recorder.waitFor([&] { return step.returned(); }));
}

TEST_F(StepDisplayTest, APauseReleasedByStepReturns) {
    buildList({"a"});
    Recorder recorder;
    runMode = RUN_PAUSED;
    PausedStep step(recorder, 1);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.displayCount() == 1; }));
    runMode = RUN_STEP;
    wakePausedStep();
    EXPECT_TRUE(recorder.waitFor([&] { return step.returned(); }));
    EXPECT_EQ(runMode.load(), RUN_STEP);
}

TEST_F(StepDisplayTest, AWaitingPauseTakesALaterExitRequest) {
    buildList({"a"});
    Recorder recorder;
    runMode = RUN_PAUSED;
    PausedStep step(recorder, 1);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.displayCount() == 1; }));
    exitRequest = 1;
    wakePausedStep();
    EXPECT_TRUE(recorder.waitFor([&] { return step.exited(); }));
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(recorder.displayCount(), 1u);
}

// The image kept from step to step must be the image rendered afresh, and programText
// and both pages must follow it, whatever the run does between two steps: walks, jumps,
// texts made longer or shorter or exchanged, images of more than 999 bytes, and more
// changes at once than the display keeps track of.
TEST_F(StepDisplayTest, TheKeptImageIsAlwaysTheImageRenderedAfresh) {
    const char* const texts[] = {"", "1", "q0", "B", ",", "\x82\xa0\x82\xa2", "abcdefgh"};
    std::mt19937 random(20261220);
    Recorder recorder;
    for (int list = 0; list < 20; ++list) {
        std::vector<std::string> initial;
        int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) initial.push_back(texts[random() % 7]);
        buildList(initial);
        int32_t pos = 1;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("list " + std::to_string(list) + " step " + std::to_string(step));
            int changes = static_cast<int>(random() % 8 == 0 ? random() % 7 : 0);
            for (int c = 0; c < changes; ++c) {
                TokenNode* node = findToken(1 + static_cast<int32_t>(random() % count));
                if (random() % 2) {
                    setTokenText(node, random() % 10 == 0 ? std::string(255, 'L').c_str()
                                                          : texts[random() % 7]);
                } else {
                    swapTokenText(node, findToken(1 + static_cast<int32_t>(random() % count)));
                }
            }
            int move = static_cast<int>(random() % 10);
            pos = move < 4 ? pos + 1 : move < 8 ? pos - 1 : static_cast<int32_t>(random() % (count + 2)) - 1;
            pos = std::max<int32_t>(-1, std::min<int32_t>(pos, count));
            show(recorder, pos);

            StepImage fresh = renderTapeImage(pos);
            StepImage kept = keptImage();
            ASSERT_EQ(std::string(kept.text, kept.length), std::string(fresh.text, fresh.length));
            ASSERT_EQ(kept.closeBracketIndex, fresh.closeBracketIndex);
            ASSERT_EQ(readProgramText(), std::string(fresh.text).substr(0, PROGRAM_TEXT_SIZE - 1));
            int32_t start = 0, length = 0;
            choosePage(fresh.length, fresh.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &length);
            ASSERT_EQ(coretest::narrowPageOf(recorder), std::string(fresh.text + start, length));
            choosePage(fresh.length, fresh.closeBracketIndex, WIDE_PAGE_WIDTH, &start, &length);
            ASSERT_EQ(coretest::widePageOf(recorder), std::string(fresh.text + start, length));
        }
    }
}

// The display tells which token texts it took from the list at a step: the tokens the
// run changed, or all of them for a list it had not shown.
TEST_F(StepDisplayTest, EachStepTellsTheTextsItTook) {
    Recorder recorder;
    buildList({"q0", ",", "1", ",", "1"});
    show(recorder, 1);
    EXPECT_TRUE(lastStepChanges().all);
    show(recorder, 2);
    EXPECT_FALSE(lastStepChanges().all);
    EXPECT_EQ(lastStepChanges().count, 0);
    swapTokenText(findToken(1), findToken(3));
    show(recorder, 3);
    ASSERT_EQ(lastStepChanges().count, 2);
    EXPECT_EQ(lastStepChanges().positions[0], 1);
    EXPECT_EQ(lastStepChanges().positions[1], 3);
    EXPECT_STREQ(keptImage().text, " 1,[q0],1");
}

// While a paint stays pending at speed 0, the texts it will take are refreshed now and
// then, at a spread of points of the run: a machine whose cycle of displays divides any
// fixed count must not look frozen at one point of it.
TEST_F(StepDisplayTest, APendingPaintSeesTheRunMoveOn) {
    struct SlowPainter : Display {
        void repaintSoon() override {}
        void repaintNow() override { takeShownTexts(); }
    } painter;
    mainWindow = &painter;
    // Writes 1 over 1 for ever: a cycle of 32 displays.
    headless::loadText("q0,1,1,q0//q0,1");
    startCommand();
    std::set<int32_t> positions;
    for (int sample = 0; sample < 200 && positions.size() < 8; ++sample) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (shownSteps.load() > 100000) positions.insert(takeShownTexts().pos);
    }
    quitRunControl();
    EXPECT_GE(positions.size(), 8u);
}

}  // namespace
