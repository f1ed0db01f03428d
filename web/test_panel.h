// The browser page's Tests panel: a test file and the machine in the editor, the tests
// run on the machine's rules by rule applications, a slice at a time within a budget
// of each animation frame so that no limit can hold the page, and what the panel shows
// as one view in JSON, worded as tapewright-trace --test words it. The run the page
// shows is never touched: each test runs on a TestRun of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/player.h"
#include "tools/machine_tests.h"

class TestPanel {
public:
    // clock gives milliseconds, for a frame's budget (a clock the caller keeps, passed as
    // std::cref, outlives the panel).
    explicit TestPanel(TickClock clock);

    // The test file's bytes (code page 932). Empty bytes are no test file at all, and
    // show nothing. The same bytes again change nothing.
    void setTests(const std::string& bytes);
    // The machine the tests run on, its bytes as the editor holds them. A test uses only
    // its rules, so a machine with the same rules keeps the results.
    void setMachine(const std::string& bytes);
    // Every test again from the start; and the tests not yet done stopped where they are.
    // Either is harmless where its button is off: without tests, or with none running.
    void rerun();
    void stop();

    // Runs the tests that are not done, a slice of rule applications at a time, until
    // they are or the frame's budget from now is spent.
    void frame(double now);
    // Tests are left to run.
    bool busy() const { return next_ < results_.size() || !active_.empty(); }

    // The language of the panel's words; the tests keep their results.
    void setLanguage(Language language);

    // What the panel shows (see test_panel.cpp).
    std::string viewJson() const;
    // The machine file that the test at index runs, as --test composes it: the rules up
    // to and including their "//", then the test's tape. Empty without rules or test.
    std::string composed(std::size_t index) const;

    const TestFile& tests() const { return file_; }

private:
    enum class State : uint8_t { WAITING, RUNNING, DONE, STOPPED };
    struct Result {
        State state = State::WAITING;
        uint64_t applications = 0;     // the rule applications made so far
        TestOutcome outcome;           // once DONE
        std::unique_ptr<TestRun> run;  // while RUNNING
    };

    void restart();
    void startWaiting();
    void runSlices(double until);
    std::string resultText(const MachineTest& test, const Result& result) const;
    std::string summaryText() const;

    TickClock clock_;
    std::string testBytes_;
    TestFile file_;
    bool hasRules_ = false;
    std::string rules_;
    std::vector<Result> results_;  // one a test of file_
    std::vector<std::size_t> active_;  // the tests running, at most ACTIVE_RUNS
    std::size_t next_ = 0;             // the first test that has not begun
    uint64_t changes_ = 0;             // counts every change of what the view shows
    Language language_ = Language::ENGLISH;
};
