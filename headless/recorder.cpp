// The headless stand-in for the window: records every display of a run control.
#include "headless/recorder.h"

#include "interpreter/narration.h"
#include "machine/token_list.h"

namespace headless {

void Recorder::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    displays_.clear();
    count_ = 0;
    extra_ = 0;
    limitReached_ = false;
    badPos_ = false;
}

std::vector<ShownDisplay> Recorder::displays() {
    std::lock_guard<std::mutex> guard(lock_);
    return displays_;
}

ShownTexts Recorder::lastTexts() {
    std::lock_guard<std::mutex> guard(lock_);
    return last_;
}

void Recorder::take() {
    if (control_ == nullptr) return;
    // The texts stay valid until the next take, which only this thread makes.
    const ShownTexts& texts = control_->takeShownTexts();
    bool newDisplay = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        last_ = texts;
        ++repaints_;
        // A load hands over display 0; every display after it has a number of its own.
        if (texts.display == lastDisplay_ || texts.display == 0) {
            ++extra_;
        } else {
            newDisplay = true;
            int32_t pos = texts.pos;
            // Taken on the thread that runs the machine, or while none runs.
            if (pos != SENTINEL_POS && (pos < 1 || pos > control_->run().tokenList.tokenCount)) {
                badPos_ = true;
            }
            if (keep_) displays_.push_back(ShownDisplay{texts.phase, pos, texts.stateText, texts.valueText});
        }
        lastDisplay_ = texts.display;
    }
    if (newDisplay) {
        if (hook_) hook_(texts);
        uint32_t count = ++count_;
        if (limit_ != 0 && count == limit_ && texts.phase != PHASE_HALT) {
            limitReached_ = true;
            control_->requestInterpreterExit();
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
