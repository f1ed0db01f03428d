// The headless stand-in for the window: records every displayed step.
#include "headless/recorder.h"

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "machine/token_list.h"

namespace headless {

Recorder::Recorder() : lastStep_(shownSteps.load()) {}

void Recorder::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    steps_.clear();
    lastStep_ = shownSteps.load();
    count_ = 0;
    extra_ = 0;
    limitReached_ = false;
    badPos_ = false;
}

std::vector<ShownStep> Recorder::steps() {
    std::lock_guard<std::mutex> guard(lock_);
    return steps_;
}

ShownTexts Recorder::lastTexts() {
    std::lock_guard<std::mutex> guard(lock_);
    return last_;
}

void Recorder::take() {
    // The texts stay valid until the next take, which only this thread makes.
    const ShownTexts& texts = takeShownTexts();
    bool newStep = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        last_ = texts;
        ++repaints_;
        if (texts.step == lastStep_) {
            ++extra_;
        } else {
            newStep = true;
            lastStep_ = texts.step;
            int32_t pos = texts.pos;
            if (pos != SENTINEL_POS && (pos < 1 || pos > tokenList.tokenCount.load())) badPos_ = true;
            if (keep_) steps_.push_back(ShownStep{texts.phase, pos, texts.stateText, texts.valueText});
        }
    }
    if (newStep) {
        if (hook_) hook_(texts);
        uint32_t count = ++count_;
        if (limit_ != 0 && count == limit_ && texts.phase != PHASE_HALT) {
            limitReached_ = true;
            requestInterpreterExit();
        }
    }
    changed_.notify_all();
}

void Recorder::repaintSoon() { take(); }

void Recorder::repaintNow() { take(); }

bool Recorder::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(lock_);
            seen = repaints_;
        }
        // Tested without the lock, so that it may ask the recorder itself.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::milliseconds(5), [&] { return repaints_ != seen; });
    }
}

}  // namespace headless
