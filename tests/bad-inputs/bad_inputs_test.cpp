// Bad program files, each run headlessly at speed 0 from load to halt: every one must
// give its defined run (display count, token count, final state, symbol and image),
// never a crash or a hang. A path that cannot be read loads nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "headless/headless.h"
#include "headless/recorder.h"
#include "headless/scratch_dir.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using namespace std::chrono_literals;

struct Expected {
    const char* name;       // fixture in tests/bad-inputs, or a case made by the test
    uint32_t displays;      // displays from the start to the halt, inclusive
    int32_t tokens;         // tokenCount
    const char* state;      // stateText after the run
    const char* value;      // valueText after the run
    const char* image;      // the halt's image, as programText holds it; null: not checked
};

std::string fixturePath(const std::string& name) {
    const char* root = std::getenv("TAPEWRIGHT_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/bad-inputs/" + name;
}

// Each test has a scratch folder of its own, for the cases it makes when it needs them.
class BadInputs : public ::testing::TestWithParam<Expected> {
protected:
    // The path of a case: one the test makes in its scratch folder, or else a fixture.
    std::string pathOf(const std::string& name) const {
        if (name == "one-megabyte") {
            // 1 MB of rules without a marker: only the first 999 bytes are read.
            std::string big;
            while (big.size() < 1024 * 1024) big += "q0,1,1,q0/";
            return scratch_.write("one-megabyte.txt", big);
        }
        if (name == "folder") {
            // A folder where a file is expected.
            std::filesystem::create_directories(scratch_.path() / "folder.txt");
            return (scratch_.path() / "folder.txt").string();
        }
        if (name == "deleted") {
            // A file chosen, then deleted before it is read.
            std::string gone = scratch_.write("deleted.txt", "q0,1,R,q0//q0,1,1");
            std::filesystem::remove(gone);
            return gone;
        }
        return fixturePath(name);
    }

    const headless::ScratchDir scratch_{"tapewright-bad-inputs"};
};

TEST_P(BadInputs, RunsToItsDefinedHalt) {
    const Expected& want = GetParam();
    const std::string path = pathOf(want.name);
    headless::RecordedRun session;
    headless::Recorder& window = session.recorder;
    RunControl& control = session.control;
    window.setKeepDisplays(false);
    Peer::setStepDelayMs(control, 0);

    ASSERT_TRUE(headless::loadFile(control, path.c_str()));
    uint64_t before = Peer::shownDisplays(control);
    control.startCommand();
    ASSERT_TRUE(window.waitFor([&] { return !Peer::interpreterThreadAlive(control); }, 20s))
        << "still running after " << Peer::shownDisplays(control) - before << " displays";
    Peer::waitForInterpreterThread(control);

    const ::Run& run = control.run();
    EXPECT_EQ(run.phase, PHASE_HALT);
    EXPECT_EQ(Peer::runMode(control), RUN_STEP);
    EXPECT_EQ(Peer::shownDisplays(control) - before, want.displays);
    EXPECT_EQ(run.tokenList.tokenCount, want.tokens);
    EXPECT_STREQ(run.stateText, want.state);
    EXPECT_STREQ(run.valueText, want.value);
    if (want.image != nullptr) {
        EXPECT_STREQ(run.programText.text, want.image);
    }
}

// A folder, or a file deleted after it was chosen, cannot be read: the load is not
// made, and the machine loaded before stays as it was.
TEST_F(BadInputs, AnUnreadablePathLoadsNothing) {
    headless::RecordedRun session;
    headless::Recorder& window = session.recorder;
    RunControl& control = session.control;
    headless::loadText(control, "q0,1,R,q0//q0,1,1");
    const std::string before(control.run().programText.text, PROGRAM_TEXT_SIZE);
    window.clear();
    for (const char* name : {"folder", "deleted"}) {
        int error = 0;
        EXPECT_FALSE(headless::loadFile(control, pathOf(name).c_str(), &error)) << name;
        EXPECT_NE(error, 0) << name;
        EXPECT_EQ(std::string(control.run().programText.text, PROGRAM_TEXT_SIZE), before) << name;
        EXPECT_EQ(control.run().phase, PHASE_TAPE_LOADED) << name;
        EXPECT_EQ(Peer::runMode(control), RUN_PAUSED) << name;
        EXPECT_EQ(window.extraRepaints(), 0u) << name;
    }
}

const Expected cases[] = {
    // Nothing to read: only the blank cells, no marker; the run halts at the first token.
    {"empty.txt", 41, 20, " ", " ", " [,]B,B,B,B,B,B,B,B,B,B"},
    // 0xFF ends the text at once; 0xFE alone is one token.
    {"utf16le-bom.txt", 41, 20, " ", " ", " [,]B,B,B,B,B,B,B,B,B,B"},
    {"utf16be-bom.txt", 43, 21, " ", " ", nullptr},
    // The marker but no initial state: the search runs to the last token and halts there.
    {"slash-only.txt", 64, 22, " ", " ", " //,B,B,B,B,B,B,B,B,B,[B]"},
    {"no-initial-state.txt", 80, 32, " ", " ", " q0,1,R,q0//1,1,B,B,B,B,B,B,B,B,B,[B]"},
    // Broken rule layouts: the rules are found by stride, whatever stands there.
    {"missing-token.txt", 155, 38, "q0", "B", " q0,1,R/q0,B,1,q1//1[,]q0,B,B,B,B,B,B,B,B,B,B"},
    {"extra-token.txt", 176, 42, "R", "x", " q0,1,x,R,q1/q1,B,1,q2//R,x,B[,]B,B,B,B,B,B,B,B,B"},
    {"wrong-stride.txt", 142, 36, "q1", "q1", " q0,1,q1/q1,B,q0//q1,q1[,]B,B,B,B,B,B,B,B,B,B"},
    // Action and next state beyond the marker: the next state's token is taken for the
    // state token, and the action "q0" is written two tokens on.
    {"shifted-beyond-marker.txt", 104, 29, "/", "q0", " q0,//q0,/,[q0],B,B,B,B,B,B,B,B,B,B"},
    // The state token last in the file scans the first appended blank; the machine then
    // fills the blanks with 1 and halts at the tape's end, the state token last again.
    {"state-token-last.txt", 1507, 40, "q0", "R", " q0,B,1,q1/q1,1,R,q0//1,1,1,1,1,1,1,1,1,1,[1],q0"},
    // Bytes up to the first 0x1A form one token; no marker.
    {"binary.bin", 43, 21, " ", " ", nullptr},
    // Only the first 999 bytes: 99 rules and a cut one, no marker.
    {"one-megabyte", 1639, 819, " ", " ", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, BadInputs, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
