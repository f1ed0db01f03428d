// Helpers shared by the core tests: program files, token list views, a repaint
// recorder standing in for the window, and deadline waits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace coretest {

// The path of a file under tests/core/fixtures.
std::string fixturePath(const std::string& name);

// Writes bytes to a file of that name in the working directory and returns its path.
// Each test program uses names of its own, so programs run in parallel safely.
std::string writeTempFile(const std::string& name, const std::string& bytes);

// All 1000 bytes of programText.
std::string programTextBytes();

// Resets the module-level state the tests rely on: no list, tokenCount 0, run mode
// RUN_PAUSED, no thread state, no exit request, no delay, shared texts " " (programText
// as at program start: " " and zero bytes).
void resetCoreState();

// The texts of the current list in order, and of the tokens from position from on.
std::vector<std::string> tokenTexts();
std::string joinedTexts(int32_t fromPos);

// Loads bytes as a program file (through the loader) and tokenizes them.
void buildListFromText(const std::string& bytes, const std::string& fileName);

// One displayed step as the window would learn of it.
struct Display {
    int32_t phase;
    int32_t pos;
    std::string state;
    std::string value;
    bool operator==(const Display& o) const { return phase == o.phase && pos == o.pos; }
};

// The headless window: records every displayed step and counts the repaint requests
// that came without a new step (the halt's request, the load's repaint). Optionally
// asks the interpreter to end after a number of displays.
class Recorder {
public:
    Recorder();
    platform::Window window() { return &sink_; }

    void setKeepDisplays(bool keep) { keep_ = keep; }
    // After this many displays the recorder raises an exit request from inside the
    // step, so the run ends at that step's pause.
    void setDisplayLimit(uint32_t limit) { limit_ = limit; }
    // Forget what was recorded and count from the current shownSteps on.
    void clear();

    std::vector<Display> displays();
    uint32_t displayCount() const { return count_.load(); }
    uint32_t extraRepaints() const { return extra_.load(); }
    // Whether any shown position lay outside -1 and 1 to tokenCount.
    bool sawBadPosition() const { return badPos_.load(); }

private:
    static void onRepaint(void* context);
    platform::RepaintSink sink_;
    std::mutex lock_;
    std::vector<Display> displays_;
    uint32_t lastSteps_;
    bool keep_ = true;
    uint32_t limit_ = 0;
    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> extra_{0};
    std::atomic<bool> badPos_{false};
};

// Polls condition every millisecond until it holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Runs action on another thread and waits for it; a call that does not return in time
// ends the test program, as a hung core cannot be recovered from.
void runBounded(const std::function<void()>& action, const char* what,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Expected display sequences, built stage by stage from the display-count table.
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

    const std::vector<Display>& displays() const { return seq_; }

private:
    std::vector<Display> seq_;
};

// "(phase pos) (phase pos) ..." for failure messages and whole-sequence comparison.
std::string describe(const std::vector<Display>& displays);

}  // namespace coretest
