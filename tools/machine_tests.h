// Test files for machines: an exercise written as test tapes, each with what a machine
// must make of it, read from a file and run on a machine's rules by rule applications.
// For the trace tool's --test and the browser page; nothing here prints. docs/tests.md
// describes the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i18n/catalog.h"
#include "interpreter/rule_run.h"
#include "machine/token_list.h"

constexpr uint64_t DEFAULT_TEST_LIMIT = 10000;

enum class Expectation : uint8_t {
    TAPE,    // halts with these cells, the state token taken out and trailing blanks cut
    CONFIG,  // halts in this configuration, as the last line of --configs prints it
    STATE,   // halts in this state
    HALTS,   // halts
    RUNS,    // is still running when the limit stops it
};

struct MachineTest {
    long line = 0;          // in the test file, from 1
    std::string tape;       // the text that follows "//" in a machine file
    Expectation expectation = Expectation::HALTS;
    std::string expected;   // the cells, the configuration or the state's name
    uint64_t limit = DEFAULT_TEST_LIMIT;  // the most rule applications it may take
};

struct TestFileError {
    long line;    // line and column of the byte it is about, both from 1, in bytes
    long column;
    std::string text;  // "error: sentence", the sentence saying how to mend it, in the
                       // language the file was read in
};

struct TestFile {
    // The exercise's text: each line that begins with "#", without the "#" and one space
    // after it, in order.
    std::vector<std::string> exercise;
    std::vector<MachineTest> tests;
    std::vector<TestFileError> errors;  // by line; with any, the file cannot be used
};

// Reads a test file's bytes (code page 932; lines end with LF or CR LF), its errors in
// language.
TestFile parseTestFile(const std::vector<unsigned char>& bytes, Language language);

// The rules of a machine file's raw bytes: its text up to and including the marker that
// its load finds. False when the loaded text has no marker.
bool machineRules(const std::vector<unsigned char>& raw, std::string& rules);

// How a test's run ended, in the terms that its expectation compares.
struct TestRunEnd {
    bool halted = false;
    uint64_t applications = 0;  // the rule applications made
    std::string state;
    std::string tape;           // the cells as Expectation::TAPE compares them
    std::string configuration;  // as Expectation::CONFIG compares it
};

struct TestOutcome {
    bool passed = false;
    bool halted = false;
    uint64_t applications = 0;
    // What a machine that halted ended with, worded as a test file words the
    // expectation that compares it: "tape 1,1,0,0", "config q3,1,0", "state q3"; empty
    // for halts and runs, and for a machine still running.
    std::string ended;
};

// What the machine did, in language: its ended text, else "halted after 7 rule
// applications" or "still running after 10000 rule applications".
std::string outcomeText(const TestOutcome& outcome, Language language);

// The final tape of a list whose run found the marker markPos and the state token
// headPos: the tokens after the marker without the state token and its ",", then every
// trailing blank cell "B" cut; an all-blank tape is "".
std::string finalTape(const TokenList& list, int32_t markPos, int32_t headPos);

// Whether a run that ended so passes the test, and what it got.
TestOutcome judgeTest(const MachineTest& test, const TestRunEnd& end);

// The machine file a test runs: the rules (from machineRules) followed by its tape.
std::string composedMachine(const std::string& rules, const MachineTest& test);

// Runs the test's tape on rules (from machineRules), as a file of their bytes and the
// tape's is loaded, to the test's limit.
TestOutcome runTest(const std::string& rules, const MachineTest& test);

// A test run a slice of rule applications at a time, for a front end that must not wait
// for a test with a large limit: the same run and the same outcome as runTest.
class TestRun {
public:
    TestRun(const std::string& rules, const MachineTest& test);

    // Goes on for at most applications more rule applications; returns done().
    bool runFor(uint64_t applications);
    // The machine has halted, or has made the test's limit of rule applications.
    bool done() const { return run_.halted() || run_.applications() >= test_.limit; }
    uint64_t applications() const { return run_.applications(); }
    // Whether the run so far passes the test, and what it got; final once done().
    TestOutcome outcome() const;

private:
    MachineTest test_;
    RuleRun run_;
};

// The expectation as a test file writes it: "tape 1,1,0,0", "state \"q 1\"", "halts".
std::string expectationText(const MachineTest& test);

// A text as a test file writes it: as it is when it is printable ASCII without spaces,
// '"', '\', "=>" or a leading "#", and not empty; otherwise in double quotes with \",
// \\ and \xHH for every byte outside printable ASCII.
std::string testFileWord(const std::string& text);
