// The headless stand-in for the window: a display that takes the texts of every
// display of a run control as a paint would, records them, and lets a test wait for a
// condition. The tests, the stress tests and the benchmarks of run control use it.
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
#include "interpreter/run_control.h"

namespace headless {

// One display as the window would learn of it.
struct ShownDisplay {
    int32_t phase;
    int32_t pos;
    std::string state;
    std::string value;
    bool operator==(const ShownDisplay& o) const { return phase == o.phase && pos == o.pos; }
};

class Recorder : public Display {
public:
    // The run control whose texts it takes; set before the control's first load.
    void watch(RunControl& control) { control_ = &control; }

    // Called for every new display with its texts, on the thread that shows it.
    using DisplayHook = std::function<void(const ShownTexts&)>;
    void setDisplayHook(DisplayHook hook) { hook_ = std::move(hook); }
    // Whether to keep every display for displays(); counting alone is cheaper.
    void setKeepDisplays(bool keep) { keep_ = keep; }
    // After this many displays the recorder raises an exit request from inside the
    // display, so the run ends at that display's pause, as a load would end it; the
    // halt's own display ends the run by itself.
    void setDisplayLimit(uint32_t limit) { limit_ = limit; }
    // Forgets what was recorded; the display shown last is not counted again.
    void clear();

    std::vector<ShownDisplay> displays();
    ShownTexts lastTexts();
    uint32_t displayCount() const { return count_.load(); }
    // Repaints that showed no new display: a load's, the halt's, a pause's.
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

    RunControl* control_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    DisplayHook hook_;
    std::vector<ShownDisplay> displays_;
    ShownTexts last_ = startupTexts();
    uint64_t lastDisplay_ = 0;
    uint64_t repaints_ = 0;
    bool keep_ = true;
    uint32_t limit_ = 0;
    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> extra_{0};
    std::atomic<bool> limitReached_{false};
    std::atomic<bool> badPos_{false};
};

// A run control shown by a recorder, for a test that wants a fresh one.
struct RecordedRun {
    RecordedRun() { recorder.watch(control); }
    Recorder recorder;
    RunControl control{recorder};
};

}  // namespace headless
