// Helpers shared by the core tests: the start state, token list views, the pages a
// paint would show, deadline waits, and expected display sequences.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/recorder.h"

namespace coretest {

using headless::Recorder;
using headless::ShownStep;

// The path of a file under tests/core/fixtures.
std::string fixturePath(const std::string& name);

// All 1000 bytes of programText.
std::string programTextBytes();

// Every module as at program start, then what the core tests assume: run mode
// RUN_PAUSED and no delay.
void resetCoreState();

// The texts of the current list in order, and of the tokens from position from on.
std::vector<std::string> tokenTexts();
std::string joinedTexts(int32_t fromPos);

// Loads bytes as a program file's and builds their list, as the first start does.
void buildListFromText(const std::string& bytes);

// The pages and texts of the last paint the recorder took.
std::string narrowPageOf(Recorder& recorder);
std::string widePageOf(Recorder& recorder);

// Runs action on another thread and waits for it; a call that does not return in time
// ends the test program, as a hung core cannot be recovered from.
void runBounded(const std::function<void()>& action, const char* what,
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

    const std::vector<ShownStep>& displays() const { return seq_; }

private:
    std::vector<ShownStep> seq_;
};

// "(phase pos) (phase pos) ..." for failure messages and whole-sequence comparison.
std::string describe(const std::vector<ShownStep>& displays);

}  // namespace coretest
