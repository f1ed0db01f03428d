// Helpers shared by the core tests and the browser session's: the example machines and
// random ones (sound and gone wrong), every machine file, a fresh recorded run control, token list views, lists built from texts or
// by hand, a run advanced to its end, the pages a paint would show, deadline waits, and
// expected display sequences.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "headless/recorder.h"
#include "interpreter/run.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tests/core/support/run_control_peer.h"

namespace coretest {

using headless::Recorder;
using headless::ShownDisplay;

// The path of a file under tests/core/fixtures.
std::string fixturePath(const std::string& name);

// The example machines in examples/, and the bytes of one of them ("" when missing).
constexpr const char* EXAMPLE_FILES[] = {"flip_bits.txt",      "skip_ones.txt",       "binary_increment.txt",
                                         "unary_addition.txt", "clear_leftwards.txt", "busy_beaver_2.txt",
                                         "off_the_end.txt"};
std::string exampleText(const std::string& name);

// Random machines: a few states and symbols of one and two bytes, rules in random order
// (duplicates and unreachable ones included), a tape of random cells with the state
// token among them.
std::string randomMachine(std::mt19937& random);

// Random machines gone wrong: a random machine with a few bytes deleted, inserted,
// replaced or a stretch repeated (shifted strides, a missing or an extra marker, odd
// tapes, line breaks, zero, 0x1A and 0xFF bytes, lead bytes), at times with a state name
// of up to 255 bytes or rules past 999 bytes; or rules and a tape with empty and "/"
// fields and a marker of two or three slashes (rules that reach past the marker, a rule
// that starts at its first slash, "/" as a state).
std::string oddMachine(std::mt19937& random);

// Every machine the repository holds: the files in examples/ (any folder below it) and
// the fixtures under tests/ that are machine files (.txt, .tm, .bin, CMakeLists.txt and
// installed modules left out), each as its path from the repository and its bytes.
struct MachineFile {
    std::string path;
    std::string bytes;
};
std::vector<MachineFile> machineFiles();

// All 1000 bytes of a program text.
std::string programTextBytes(const ProgramText& programText);

// A run control shown by a recorder, as the core tests assume it: run mode RUN_PAUSED
// and no delay.
struct TestRun : headless::RecordedRun {
    TestRun() {
        Peer::setRunMode(control, RUN_PAUSED);
        Peer::setStepDelayMs(control, 0);
    }
};

// The texts of a list in order, and of its tokens from position from on.
std::vector<std::string> tokenTexts(const TokenList& list);
std::string joinedTexts(const TokenList& list, int32_t fromPos);

// The list of bytes loaded as a program file's and tokenized, as the first start builds it.
TokenList listFromText(const std::string& bytes);

// A list of exactly these tokens, numbered from 1: no text tokenizes to it, as the
// tokenizer always adds the blank cells and cuts a text at 999 bytes.
TokenList listOf(const std::vector<std::string>& texts);

// The load of a run for bytes that a file would hold.
void load(Run& run, const std::string& bytes);

// Builds run's list and puts list in its place, for a run over a list of listOf.
void useList(Run& run, const TokenList& list);

// Advances run until it ends or limit displays were shown, and records every display
// with the texts a paint would take from it.
std::vector<ShownDisplay> advanceToEnd(Run& run,
                                    size_t limit = std::numeric_limits<size_t>::max());

// The pages and texts of the last paint the recorder took.
std::string narrowPageOf(Recorder& recorder);
std::string widePageOf(Recorder& recorder);

// Runs action on another thread and waits for it; a call that does not return in time
// ends the test program, as a hung core cannot be recovered from.
void runBounded(const std::function<void()>& action, const char* what,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Tests condition every millisecond until it holds; false when the deadline passed
// first. For waits that no recorder sees.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Expected display sequences, built stage by stage from the displays that each stage
// of a run makes (a sweep, a search, a rule that does not match, a move, ...).
class Expected {
public:
    // phase shown at each position from `from` to `to`, counting up or down.
    Expected& range(int32_t phase, int32_t from, int32_t to);
    Expected& at(int32_t phase, std::initializer_list<int32_t> positions);

    // The stages of a run.
    Expected& sweep(int32_t n);
    Expected& markerSearch(int32_t n, int32_t m);
    Expected& initialSearch(int32_t m, int32_t q);
    Expected& initialFound(int32_t q);
    Expected& walkBack(int32_t from);
    Expected& stateMismatch(int32_t r);
    Expected& symbolMismatch(int32_t r);
    Expected& matchToStateToken(int32_t r, int32_t h);
    Expected& moveRight(int32_t h);
    Expected& moveRightAtEnd(int32_t h);
    Expected& moveLeft(int32_t h);
    Expected& moveLeftAtStart(int32_t h);
    Expected& write(int32_t h);
    Expected& halt(int32_t p);

    const std::vector<ShownDisplay>& displays() const { return seq_; }

private:
    std::vector<ShownDisplay> seq_;
};

// "(phase pos) (phase pos) ..." for failure messages and whole-sequence comparison.
std::string describe(const std::vector<ShownDisplay>& displays);

}  // namespace coretest
