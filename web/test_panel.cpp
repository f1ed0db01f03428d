// The browser page's Tests panel: the test file parsed and the rules taken as --test
// takes them, the tests run a few at a time in slices of rule applications, and the
// panel's view, its words from the message catalog.
#include "web/test_panel.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "web/cp932_text.h"

namespace {

using nlohmann::json;

// What a frame may spend on the tests: the rest of a frame is the run's and the page's.
constexpr double FRAME_BUDGET_MS = 6;
// The clock is read after each slice; one takes well under a millisecond.
constexpr uint64_t SLICE_APPLICATIONS = 1u << 16;
// The tests that run side by side, each given a slice in turn, so that a test with a
// large limit holds back no result of the tests after it while it runs (and so that
// few runs' lists are held at once).
constexpr std::size_t ACTIVE_RUNS = 4;

std::string decoded(const std::string& cp932) { return cp932ToUtf8(cp932.data(), cp932.size()); }

std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

TestPanel::TestPanel(TickClock clock) : clock_(std::move(clock)) {}

void TestPanel::setTests(const std::string& bytes) {
    if (bytes == testBytes_) return;
    testBytes_ = bytes;
    file_ = bytes.empty() ? TestFile{}
                          : parseTestFile(std::vector<unsigned char>(bytes.begin(), bytes.end()), language_);
    restart();
}

// The errors of a test file are worded as it is read: a file with errors (which runs no
// test) is read again; the results are worded when the view is made.
void TestPanel::setLanguage(Language language) {
    if (language == language_) return;
    language_ = language;
    if (!file_.errors.empty()) {
        file_ = parseTestFile(std::vector<unsigned char>(testBytes_.begin(), testBytes_.end()), language_);
    }
    ++changes_;
}

void TestPanel::setMachine(const std::string& bytes) {
    std::string rules;
    const bool hasRules = machineRules(std::vector<unsigned char>(bytes.begin(), bytes.end()), rules);
    if (hasRules == hasRules_ && rules == rules_) return;
    hasRules_ = hasRules;
    rules_ = std::move(rules);
    restart();
}

void TestPanel::rerun() { restart(); }

void TestPanel::stop() {
    if (!busy()) return;
    for (std::size_t i : active_) {
        results_[i].run.reset();
        results_[i].state = State::STOPPED;
    }
    for (std::size_t i = next_; i < results_.size(); ++i) results_[i].state = State::STOPPED;
    active_.clear();
    next_ = results_.size();
    ++changes_;
}

void TestPanel::restart() {
    results_.clear();
    results_.resize(file_.errors.empty() ? file_.tests.size() : 0);
    active_.clear();
    next_ = 0;
    ++changes_;
    if (hasRules_) return;
    // Without a marker no tape can follow the rules: every test fails as --test fails it.
    for (Result& result : results_) result.state = State::DONE;
    next_ = results_.size();
}

void TestPanel::startWaiting() {
    while (active_.size() < ACTIVE_RUNS && next_ < results_.size()) {
        Result& result = results_[next_];
        result.run = std::make_unique<TestRun>(rules_, file_.tests[next_]);
        result.state = State::RUNNING;
        active_.push_back(next_++);
    }
}

void TestPanel::runSlices(double until) {
    for (std::size_t a = 0; a < active_.size() && clock_() < until; ++a) {
        Result& result = results_[active_[a]];
        const bool done = result.run->runFor(SLICE_APPLICATIONS);
        result.applications = result.run->applications();
        if (!done) continue;
        result.outcome = result.run->outcome();
        result.state = State::DONE;
        result.run.reset();
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(a--));
    }
}

void TestPanel::frame(double now) {
    if (!busy()) return;
    const double until = now + FRAME_BUDGET_MS;
    do {
        startWaiting();
        runSlices(until);
    } while (busy() && clock_() < until);
    ++changes_;
}

std::string TestPanel::resultText(const MachineTest& test, const Result& result) const {
    const std::string expected = expectationText(test);
    const std::vector<MessageArg> args = {
        {"expected", expected}, {"made", groupedNumber(result.applications)}, {"limit", groupedNumber(test.limit)}};
    std::string said;
    switch (result.state) {
        case State::DONE: {
            const std::string got = hasRules_ ? outcomeText(result.outcome, language_)
                                              : text(language_, MessageId::TESTS_GOT_NO_RULES);
            said = text(language_, MessageId::TRACE_TESTS_FAILED, {{"expected", expected}, {"got", got}});
            break;
        }
        case State::RUNNING: said = pluralText(language_, MessageId::TESTS_PANEL_RUNNING, test.limit, args); break;
        case State::STOPPED: said = pluralText(language_, MessageId::TESTS_PANEL_STOPPED, test.limit, args); break;
        case State::WAITING: said = text(language_, MessageId::TESTS_PANEL_WAITING, args); break;
    }
    return std::to_string(test.line) + ": " + said;
}

std::string TestPanel::summaryText() const {
    if (testBytes_.empty()) return std::string();
    const std::size_t errors = file_.errors.size();
    if (errors != 0) {
        return pluralText(language_, MessageId::TESTS_PANEL_SUMMARY_ERRORS, errors, {{"count", std::to_string(errors)}});
    }
    std::size_t done = 0;
    std::size_t passed = 0;
    for (const Result& result : results_) {
        done += result.state == State::DONE;
        passed += result.state == State::DONE && result.outcome.passed;
    }
    const std::vector<MessageArg> args = {
        {"done", std::to_string(done)}, {"count", std::to_string(results_.size())}, {"passed", std::to_string(passed)}};
    if (busy()) return text(language_, MessageId::TESTS_PANEL_SUMMARY_RUNNING, args);
    if (done < results_.size()) return text(language_, MessageId::TESTS_PANEL_SUMMARY_STOPPED, args);
    return text(language_, MessageId::TRACE_TESTS_PASSED, args);
}

// {"changes" (counts every change),"busy","buttons":{"run","stop"},"summary",
//  "machineError" (or null),
//  "exercise":[lines],"errors":[{"line","column","text"}],
//  "results":[{"line","result" (pass, fail, running or stopped),"verdict" (that word in
//  the panel's language),"text","applications"}]}
// Texts are UTF-8, in the panel's language (the machine's and the test file's own bytes
// in them escaped as a test file writes them); each error's and result's text is its
// line of --test --lang after "FILE:".
std::string TestPanel::viewJson() const {
    json exercise = json::array();
    for (const std::string& line : file_.exercise) exercise.push_back(decoded(line));
    json errors = json::array();
    for (const TestFileError& error : file_.errors) {
        errors.push_back({{"line", error.line},
                          {"column", error.column},
                          {"text", std::to_string(error.line) + ':' + std::to_string(error.column) + ": " + error.text}});
    }
    json results = json::array();
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Result& result = results_[i];
        const char* word = result.state == State::DONE ? (result.outcome.passed ? "pass" : "fail")
                           : result.state == State::STOPPED ? "stopped" : "running";
        const MessageId verdict = result.state == State::DONE
                                      ? (result.outcome.passed ? MessageId::TESTS_PANEL_VERDICT_PASS
                                                               : MessageId::TESTS_PANEL_VERDICT_FAIL)
                                  : result.state == State::STOPPED ? MessageId::TESTS_PANEL_VERDICT_STOPPED
                                                                   : MessageId::TESTS_PANEL_VERDICT_RUNNING;
        results.push_back({{"line", file_.tests[i].line},
                           {"result", word},
                           {"verdict", text(language_, verdict)},
                           {"text", resultText(file_.tests[i], result)},
                           {"applications", result.applications}});
    }
    const bool noRules = !hasRules_ && !results_.empty();
    return dumped({{"changes", changes_},
                   {"busy", busy()},
                   {"buttons", {{"run", !testBytes_.empty()}, {"stop", busy()}}},
                   {"summary", summaryText()},
                   {"machineError",
                    noRules ? json("error: " + text(language_, MessageId::TRACE_TESTS_NO_RULES)) : json(nullptr)},
                   {"exercise", std::move(exercise)},
                   {"errors", std::move(errors)},
                   {"results", std::move(results)}});
}

std::string TestPanel::composed(std::size_t index) const {
    if (!hasRules_ || index >= file_.tests.size() || !file_.errors.empty()) return std::string();
    return composedMachine(rules_, file_.tests[index]);
}
