// Tests of the browser page's Tests panel, natively: its results are runTest's for the
// exercises and their answers, worded as --test words them; a frame keeps to its budget
// however large a limit, while the tests beside a long one finish; stop and run again;
// a machine with the same rules keeps the results and other rules run them again; the
// composed machine of a test; a machine without a marker, a test file with errors, and
// no test file at all; the panel in Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_support.h"
#include "tools/machine_tests.h"
#include "web/test_panel.h"

namespace {

using nlohmann::json;

// A clock that stands still: a frame then runs every test to its end.
const TickClock stillClock = [] { return 0.0; };

// A clock that moves on by a millisecond each time it is read.
struct TickingClock {
    double operator()() const { return reads++; }
    mutable double reads = 0;
};

std::string fileText(const std::string& relative) { return coretest::exampleText(relative); }

json viewOf(const TestPanel& panel) { return json::parse(panel.viewJson()); }

std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// A panel with tests that run nothing on a machine: its view, and the composed machine
// of its first test.
struct Settled {
    json view;
    std::string composed;
};
Settled settledPanel(const std::string& machine, const std::string& tests) {
    TestPanel panel(stillClock);
    panel.setMachine(machine);
    panel.setTests(tests);
    EXPECT_FALSE(panel.busy());
    return Settled{viewOf(panel), panel.composed(0)};
}

void runToEnd(TestPanel& panel) {
    for (int frames = 0; panel.busy() && frames < 1000; ++frames) panel.frame(0);
    ASSERT_FALSE(panel.busy());
}

// Each result as runTest has it, in the words of --test.
void expectResultsOfRunTest(const std::string& testsText, const std::string& machine, const std::string& what) {
    TestPanel panel(stillClock);
    panel.setTests(testsText);
    panel.setMachine(machine);
    runToEnd(panel);
    const json view = viewOf(panel);
    const TestFile file = parseTestFile(bytesOf(testsText), Language::ENGLISH);
    std::string rules;
    ASSERT_TRUE(machineRules(bytesOf(machine), rules)) << what;
    ASSERT_EQ(view["results"].size(), file.tests.size()) << what;
    std::size_t passed = 0;
    for (std::size_t i = 0; i < file.tests.size(); ++i) {
        const MachineTest& test = file.tests[i];
        const TestOutcome outcome = runTest(rules, test);
        passed += outcome.passed;
        const json& result = view["results"][i];
        EXPECT_EQ(result["line"], test.line) << what;
        EXPECT_EQ(result["result"], outcome.passed ? "pass" : "fail") << what << " line " << test.line;
        EXPECT_EQ(result["text"], std::to_string(test.line) + ": expected " + expectationText(test) + ", got " +
                                      outcomeText(outcome, Language::ENGLISH))
            << what;
        EXPECT_EQ(result["applications"], outcome.applications) << what;
        EXPECT_EQ(panel.composed(i), rules + test.tape) << what;
    }
    EXPECT_EQ(view["summary"], std::to_string(passed) + "/" + std::to_string(file.tests.size()) + " passed") << what;
    EXPECT_EQ(view["busy"], false);
    EXPECT_TRUE(view["machineError"].is_null());
    EXPECT_TRUE(view["errors"].empty());
}

TEST(TestPanelTest, ResultsAreThoseOfRunTestForTheExercisesAndTheAnswers) {
    const char* exercises[] = {"binary_increment", "parity", "unary_addition"};
    for (const char* name : exercises) {
        const std::string tests = fileText(std::string("exercises/") + name + ".tests");
        ASSERT_FALSE(tests.empty()) << name;
        expectResultsOfRunTest(tests, fileText(std::string("exercises/") + name + ".txt"), name);
    }
    const std::string tests = fileText("exercises/binary_increment.tests");
    for (const char* answer : {"alice", "bob", "carol", "dave"}) {
        expectResultsOfRunTest(tests, fileText(std::string("exercises/binary_increment_answers/") + answer + ".txt"),
                               answer);
    }
}

TEST(TestPanelTest, ShowsTheExercisesText) {
    TestPanel panel(stillClock);
    panel.setTests("# Parity\n#\n#  two spaces\nq0,1 => halts\n# last\n");
    const json view = viewOf(panel);
    EXPECT_EQ(view["exercise"], json({"Parity", "", " two spaces", "last"}));
}

TEST(TestPanelTest, AFrameKeepsToItsBudgetWhileTheTestsBesideALongOneFinish) {
    // A machine that never halts, a test it runs for 10^12 applications and three short ones.
    const std::string machine = "q0,1,R,q1/q1,B,L,q0//q0,1";
    const std::string tests = "limit 1000000000000\nq0,1 => runs\nlimit 10\nq0,1 => runs\nq0,1 => halts\nq1,B => halts\n";
    TickingClock clock;
    TestPanel panel(std::cref(clock));
    panel.setTests(tests);
    panel.setMachine(machine);
    clock.reads = 100;
    panel.frame(100);
    // The frame reads the clock after each slice, and ends once 6 ms have passed.
    EXPECT_LE(clock.reads, 100 + 6 + 2);
    EXPECT_TRUE(panel.busy());
    json view = viewOf(panel);
    EXPECT_EQ(view["busy"], true);
    EXPECT_EQ(view["buttons"], json({{"run", true}, {"stop", true}}));
    EXPECT_EQ(view["results"][0]["result"], "running");
    const uint64_t made = view["results"][0]["applications"];
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 1000000000000u);
    const std::string running = view["results"][0]["text"];
    EXPECT_EQ(running.rfind("2: expected runs; running, ", 0), 0u) << running;
    EXPECT_NE(running.find(" of 1,000,000,000,000 rule applications made"), std::string::npos) << running;
    for (int i = 1; i < 4; ++i) EXPECT_NE(view["results"][i]["result"], "running") << i;
    EXPECT_EQ(view["results"][1]["text"], "4: expected runs, got still running after 10 rule applications");
    EXPECT_EQ(view["results"][2]["text"], "5: expected halts, got still running after 10 rule applications");
    EXPECT_EQ(view["results"][3]["text"], "6: expected halts, got halted after 1 rule application");
    EXPECT_EQ(view["summary"], "Running the tests: 3 of 4 done.");
    // Another frame goes on where the last stopped.
    const uint64_t changes = view["changes"];
    panel.frame(clock());
    view = viewOf(panel);
    EXPECT_GT(view["results"][0]["applications"].get<uint64_t>(), made);
    EXPECT_GT(view["changes"].get<uint64_t>(), changes);
    // Stopped: the long one says where, and nothing runs on.
    panel.stop();
    EXPECT_FALSE(panel.busy());
    view = viewOf(panel);
    EXPECT_EQ(view["results"][0]["result"], "stopped");
    const std::string stopped = view["results"][0]["text"];
    EXPECT_EQ(stopped.rfind("2: expected runs; stopped after ", 0), 0u) << stopped;
    EXPECT_NE(stopped.find(" of 1,000,000,000,000 rule applications"), std::string::npos) << stopped;
    EXPECT_EQ(view["summary"], "Stopped: 3 of 4 tests done, 2 passed.");
    EXPECT_EQ(view["buttons"], json({{"run", true}, {"stop", false}}));
    // Stop again: nothing to stop, nothing changes.
    panel.stop();
    EXPECT_EQ(viewOf(panel)["changes"], view["changes"]);
    // Run again: from the start.
    panel.rerun();
    view = viewOf(panel);
    EXPECT_TRUE(panel.busy());
    for (const json& result : view["results"]) EXPECT_EQ(result["applications"], 0u);
}

TEST(TestPanelTest, TestsWaitingBehindLongOnesSayThatTheyWait) {
    std::string tests = "limit 1000000000000\n";
    for (int i = 0; i < 6; ++i) tests += "q0,1 => runs\n";
    TickingClock clock;
    TestPanel panel(std::cref(clock));
    panel.setTests(tests);
    panel.setMachine("q0,1,R,q1/q1,B,L,q0//q0,1");
    panel.frame(clock());
    const json view = viewOf(panel);
    int running = 0;
    for (const json& result : view["results"]) {
        const std::string text = result["text"];
        if (text.find("; running, ") != std::string::npos) ++running;
        if (text.find("; waiting to run") != std::string::npos) {
            EXPECT_EQ(result["applications"], 0u);
        }
        EXPECT_EQ(result["result"], "running");
    }
    // A few run side by side; the others wait for them.
    EXPECT_GE(running, 1);
    EXPECT_LE(running, 4);
}

TEST(TestPanelTest, TheSameRulesKeepTheResultsAndOtherRulesRunThemAgain) {
    TestPanel panel(stillClock);
    panel.setTests(fileText("exercises/binary_increment.tests"));
    panel.setMachine(fileText("exercises/binary_increment.txt"));
    runToEnd(panel);
    const uint64_t changes = viewOf(panel)["changes"];
    // Another tape after the same rules, and the same test file again.
    const std::string rules = panel.composed(0).substr(0, panel.composed(0).find("//") + 2);
    panel.setMachine(rules + "B,q0,1,1");
    panel.setTests(fileText("exercises/binary_increment.tests"));
    EXPECT_FALSE(panel.busy());
    EXPECT_EQ(viewOf(panel)["changes"], changes);
    // Other rules: bob's answer fails three tests.
    panel.setMachine(fileText("exercises/binary_increment_answers/bob.txt"));
    EXPECT_TRUE(panel.busy());
    runToEnd(panel);
    EXPECT_EQ(viewOf(panel)["summary"], "3/6 passed");
}

TEST(TestPanelTest, AMachineWithoutAMarkerFailsEveryTestAsTestDoes) {
    const Settled settled = settledPanel(fileText("exercises/binary_increment_answers/erin.txt"),
                                         fileText("exercises/binary_increment.tests"));
    const json& view = settled.view;
    EXPECT_EQ(view["machineError"], "error: no \"//\" ends the rules, so no test's tape can follow them; end the last "
                                    "rule's \"/\" with one more \"/\"");
    ASSERT_EQ(view["results"].size(), 6u);
    EXPECT_EQ(view["results"][0]["result"], "fail");
    EXPECT_EQ(view["results"][0]["text"], "7: expected tape B,1, got no \"//\" ends the rules");
    EXPECT_EQ(view["summary"], "0/6 passed");
    EXPECT_EQ(settled.composed, "");
}

TEST(TestPanelTest, ATestFileWithErrorsListsThemAtTheirPlacesAndRunsNothing) {
    const std::string tests = "q0,1 => halts\n1011 => tape 1100\nq0,1 => sings\n";
    const Settled settled = settledPanel(fileText("flip_bits.txt"), tests);
    const json& view = settled.view;
    EXPECT_TRUE(view["results"].empty());
    ASSERT_EQ(view["errors"].size(), 2u);
    const TestFile file = parseTestFile(bytesOf(tests), Language::ENGLISH);
    for (std::size_t i = 0; i < 2; ++i) {
        const TestFileError& error = file.errors[i];
        EXPECT_EQ(view["errors"][i]["line"], error.line);
        EXPECT_EQ(view["errors"][i]["column"], error.column);
        EXPECT_EQ(view["errors"][i]["text"],
                  std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.text);
    }
    EXPECT_EQ(view["summary"], "The test file has 2 errors; no test runs until they are mended.");
    EXPECT_EQ(settled.composed, "");
}

// A change of language words the results, the summary and the verdicts anew, and reads
// a test file with errors again, without running a test again.
TEST(TestPanelTest, SpeaksTheLanguageItIsGivenAndKeepsItsResults) {
    TestPanel panel(stillClock);
    panel.setMachine(fileText("exercises/binary_increment_answers/bob.txt"));
    panel.setTests(fileText("exercises/binary_increment.tests"));
    runToEnd(panel);
    const json english = viewOf(panel);
    panel.setLanguage(Language::JAPANESE);
    EXPECT_FALSE(panel.busy());
    const json japanese = viewOf(panel);
    EXPECT_GT(japanese["changes"], english["changes"]);
    EXPECT_EQ(japanese["summary"], "3/6 合格");
    ASSERT_EQ(japanese["results"].size(), english["results"].size());
    for (std::size_t i = 0; i < english["results"].size(); ++i) {
        const json& result = japanese["results"][i];
        EXPECT_EQ(result["result"], english["results"][i]["result"]);
        EXPECT_EQ(result["verdict"], result["result"] == "pass" ? "合格" : "不合格");
        EXPECT_EQ(english["results"][i]["verdict"], english["results"][i]["result"]);
        if (result["result"] == "fail") {
            EXPECT_NE(result["text"].get<std::string>().find("期待は"), std::string::npos);
        }
    }
    const std::string tests = "q0,1 => sings\n";
    panel.setTests(tests);
    panel.setLanguage(Language::ENGLISH);
    panel.setLanguage(Language::JAPANESE);
    const TestFile file = parseTestFile(bytesOf(tests), Language::JAPANESE);
    ASSERT_EQ(viewOf(panel)["errors"].size(), 1u);
    EXPECT_EQ(viewOf(panel)["errors"][0]["text"], "1:9: " + file.errors[0].text);
}

TEST(TestPanelTest, NoTestFileShowsNothing) {
    const json view = settledPanel(fileText("flip_bits.txt"), "").view;
    EXPECT_TRUE(view["results"].empty());
    EXPECT_TRUE(view["errors"].empty());
    EXPECT_TRUE(view["exercise"].empty());
    EXPECT_EQ(view["summary"], "");
    EXPECT_EQ(view["buttons"], json({{"run", false}, {"stop", false}}));
    // A file of nothing but its exercise's text holds no test, which is an error.
    EXPECT_EQ(settledPanel(fileText("flip_bits.txt"), "# Parity\n").view["errors"].size(), 1u);
}

}  // namespace
