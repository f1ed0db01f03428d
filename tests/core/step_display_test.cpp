// Tests of one displayed step: the tape image, the page choice, the copies into the
// shared texts, and the pause with its single-step and exit handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

using coretest::Recorder;
using coretest::waitFor;

const char* const kPagesExample = "q0,1,R,q1/q1,B,1,q2//1,q0,1";

std::string readNarrow() {
    char out[NARROW_PAGE_WIDTH + 2];
    readSharedText(narrowPage, out, sizeof out);
    return out;
}

std::string readWide() {
    char out[WIDE_PAGE_WIDTH + 2];
    readSharedText(widePage, out, sizeof out);
    return out;
}

std::string readProgramText() {
    char out[PROGRAM_TEXT_SIZE];
    readSharedText(programText, out, sizeof out);
    return out;
}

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

TEST_F(StepDisplayTest, TheWorkedExamplePages) {
    coretest::buildListFromText(kPagesExample, "pages.tm");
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

        showStep(recorder.window(), c.pos);
        EXPECT_EQ(readNarrow(), c.narrow) << c.pos;
        EXPECT_EQ(readWide(), c.image) << c.pos;
        EXPECT_EQ(readProgramText(), c.image) << c.pos;
        EXPECT_EQ(shownPos.load(), c.pos);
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
    showStep(recorder.window(), 2);
    EXPECT_EQ(readNarrow(), " " + std::string(30, 'x') + "[y]");

    buildList({std::string(31, 'x'), "y"});
    showStep(recorder.window(), 2);
    EXPECT_EQ(readNarrow(), "]");
    EXPECT_EQ(readWide(), " " + std::string(31, 'x') + "[y]");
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

        showStep(recorder.window(), pos);
        int32_t wideStart = close / WIDE_PAGE_WIDTH * WIDE_PAGE_WIDTH;
        int32_t narrowStart = close / NARROW_PAGE_WIDTH * NARROW_PAGE_WIDTH;
        EXPECT_EQ(readWide(), expected.substr(wideStart, WIDE_PAGE_WIDTH)) << pos;
        EXPECT_EQ(readNarrow(), expected.substr(narrowStart, NARROW_PAGE_WIDTH)) << pos;
        std::string bytes = coretest::programTextBytes();
        EXPECT_EQ(bytes.substr(0, 999), expected.substr(0, 999)) << pos;
        EXPECT_EQ(bytes[999], '\0') << pos;
    }
}

TEST_F(StepDisplayTest, ContinuousReturnsAtOnceWhateverTheExitRequest) {
    buildList({"a"});
    Recorder recorder;
    exitRequest = 1;
    showStep(recorder.window(), 1);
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
        EXPECT_THROW(showStep(recorder.window(), 2), InterpreterExit) << mode;
        EXPECT_EQ(exitRequest.load(), 0) << mode;
        EXPECT_EQ(runMode.load(), RUN_PAUSED) << mode;
        EXPECT_EQ(recorder.displayCount(), 1u) << mode;
        EXPECT_EQ(readNarrow(), " a[b]") << mode;
    }
}

// A stop that arrives while a running step is being shown (here: during its repaint
// request) makes the step pause; the pause asks for one more repaint, so the window
// does not keep showing the run as running.
TEST_F(StepDisplayTest, AStopDuringTheRepaintRequestIsRepaintedAtThePause) {
    buildList({"a", "b"});
    struct StopOnFirstRepaint {
        int repaints = 0;
        static void onRepaint(void* context) {
            auto* self = static_cast<StopOnFirstRepaint*>(context);
            if (++self->repaints == 1) {
                stopCommand();
                exitRequest = 1;
            }
        }
    } probe;
    platform::RepaintSink sink{StopOnFirstRepaint::onRepaint, &probe};
    EXPECT_THROW(showStep(&sink, 1), InterpreterExit);
    EXPECT_EQ(probe.repaints, 2);
}

// A showStep on a thread of its own, to watch it wait.
class PausedStep {
public:
    explicit PausedStep(platform::Window window, int32_t pos)
        : thread_([this, window, pos] {
              try {
                  showStep(window, pos);
                  returned_ = true;
              } catch (const InterpreterExit&) {
                  exited_ = true;
              }
          }) {}
    ~PausedStep() {
        if (!waitFor([this] { return returned_ || exited_; })) {
            ADD_FAILURE() << "showStep still waiting; releasing it";
            runMode = RUN_CONTINUOUS;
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
    PausedStep step(recorder.window(), 1);
    ASSERT_TRUE(waitFor([&] { return recorder.displayCount() == 1; }));
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_FALSE(step.returned());
    runMode = RUN_CONTINUOUS;
    EXPECT_TRUE(waitFor([&] { return step.returned(); }));
}

TEST_F(StepDisplayTest, APauseReleasedByStepReturns) {
    buildList({"a"});
    Recorder recorder;
    runMode = RUN_PAUSED;
    PausedStep step(recorder.window(), 1);
    ASSERT_TRUE(waitFor([&] { return recorder.displayCount() == 1; }));
    runMode = RUN_STEP;
    EXPECT_TRUE(waitFor([&] { return step.returned(); }));
    EXPECT_EQ(runMode.load(), RUN_STEP);
}

TEST_F(StepDisplayTest, AWaitingPauseTakesALaterExitRequest) {
    buildList({"a"});
    Recorder recorder;
    runMode = RUN_PAUSED;
    PausedStep step(recorder.window(), 1);
    ASSERT_TRUE(waitFor([&] { return recorder.displayCount() == 1; }));
    exitRequest = 1;
    EXPECT_TRUE(waitFor([&] { return step.exited(); }));
    EXPECT_EQ(exitRequest.load(), 0);
    EXPECT_EQ(runMode.load(), RUN_PAUSED);
    EXPECT_EQ(recorder.displayCount(), 1u);
}

}  // namespace
