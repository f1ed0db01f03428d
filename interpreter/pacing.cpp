// The pace of a run on its interpreter thread: the delay before each display.
#include "interpreter/pacing.h"

#include "platform/platform.h"

bool Pacing::beforeDisplay(int32_t delayMs) {
    if (delayMs > 0) {
        platform::sleepMs(delayMs);
        return false;
    }
    if (--stepsUntilClock_ != 0) return false;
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
