// The pace of a run on its interpreter thread: the delay before its displays.
#include "interpreter/pacing.h"

#include "platform/platform.h"

bool Pacing::beforeDisplays(int32_t delayMs, uint32_t displays) {
    if (delayMs > 0) {
        platform::sleepMs(delayMs);
        return false;
    }
    stepsUntilClock_ -= displays < stepsUntilClock_ ? displays : stepsUntilClock_;
    if (stepsUntilClock_ != 0) return false;
    checkSpread_ ^= checkSpread_ << 13;
    checkSpread_ ^= checkSpread_ >> 17;
    checkSpread_ ^= checkSpread_ << 5;
    stepsUntilClock_ = CLOCK_CHECK_STEPS_MIN + checkSpread_ % CLOCK_CHECK_STEPS_SPREAD;
    const uint64_t now = platform::monotonicMs();
    if (now != lastYieldMs_) {
        lastYieldMs_ = now;
        platform::sleepMs(0);
    }
    return true;
}
