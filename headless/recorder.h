// The headless stand-in for the window: a display that takes the texts of every
// displayed step as a paint would, records them, and lets a front end wait for a
// condition. The trace tool, the tests, the fuzz target and the benchmarks all use it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "interpreter/display.h"
#include "interpreter/step_display.h"

namespace headless {

// One displayed step as the window would learn of it.
struct ShownStep {
    int32_t phase;
    int32_t pos;
    std::string state;
    std::string value;
    bool operator==(const ShownStep& o) const { return phase == o.phase && pos == o.pos; }
};

class Recorder : public Display {
public:
    Recorder();

    // Called for every new displayed step with its texts, on the thread that shows it.
    using StepHook = std::function<void(const ShownTexts&)>;
    void setStepHook(StepHook hook) { hook_ = std::move(hook); }
    // Whether to keep every step for steps(); counting alone is cheaper.
    void setKeepSteps(bool keep) { keep_ = keep; }
    // After this many displays the recorder raises an exit request from inside the step,
    // so the run ends at that step's pause, as a load would end it; the halt's own
    // display ends the run by itself.
    void setDisplayLimit(uint32_t limit) { limit_ = limit; }
    // Forgets what was recorded and counts from the current shownSteps on.
    void clear();

    std::vector<ShownStep> steps();
    ShownTexts lastTexts();
    uint32_t displayCount() const { return count_.load(); }
    // Repaints that showed no new step: a load's, the halt's, a pause's.
    uint32_t extraRepaints() const { return extra_.load(); }
    bool limitReached() const { return limitReached_.load(); }
    // Whether any shown position lay outside -1 and 1 to tokenCount.
    bool sawBadPosition() const { return badPos_.load(); }

    // Waits until condition holds, testing it at every repaint and at least every 5 ms
    // (a thread's end comes without one); false when the deadline passed first.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds(10));

    void repaintSoon() override;
    void repaintNow() override;

private:
    void take();

    std::mutex lock_;
    std::condition_variable changed_;
    StepHook hook_;
    std::vector<ShownStep> steps_;
    ShownTexts last_{};
    uint32_t lastStep_ = 0;
    uint64_t repaints_ = 0;
    bool keep_ = true;
    uint32_t limit_ = 0;
    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> extra_{0};
    std::atomic<bool> limitReached_{false};
    std::atomic<bool> badPos_{false};
};

}  // namespace headless
