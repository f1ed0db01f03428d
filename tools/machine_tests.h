// Test files for machines: an exercise written as test tapes, each with what a machine
// must make of it, read from a file and run on a machine's rules by rule applications.
// For the trace tool's --test and the browser page; nothing here prints. docs/tests.md
// describes the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    std::string text;  // "error: sentence", the sentence saying how to mend it
};

struct TestFile {
    // The exercise's text: each line that begins with "#", without the "#" and one space
    // after it, in order.
    std::vector<std::string> exercise;
    std::vector<MachineTest> tests;
    std::vector<TestFileError> errors;  // by line; with any, the file cannot be used
};

// Reads a test file's bytes (code page 932; lines end with LF or CR LF).
TestFile parseTestFile(const std::vector<unsigned char>& bytes);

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
    // What the machine did, worded as a test file words an expectation: "tape 1,1,0,0",
    // "state q3", "halted after 7 rule applications", "still running after 10000 rule
    // applications".
    std::string got;
};

// The final tape of a list whose run found the marker markPos and the state token
// headPos: the tokens after the marker without the state token and its ",", then every
// trailing blank cell "B" cut; an all-blank tape is "".
std::string finalTape(const TokenList& list, int32_t markPos, int32_t headPos);

// Whether a run that ended so passes the test, and what it got.
TestOutcome judgeTest(const MachineTest& test, const TestRunEnd& end);

// Runs the test's tape on rules (from machineRules), as a file of their bytes and the
// tape's is loaded, to the test's limit.
TestOutcome runTest(const std::string& rules, const MachineTest& test);

// The expectation as a test file writes it: "tape 1,1,0,0", "state \"q 1\"", "halts".
std::string expectationText(const MachineTest& test);

// A text as a test file writes it: as it is when it is printable ASCII without spaces,
// '"', '\', "=>" or a leading "#", and not empty; otherwise in double quotes with \",
// \\ and \xHH for every byte outside printable ASCII.
std::string testFileWord(const std::string& text);
