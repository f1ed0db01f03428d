// The pace of a run on its interpreter thread: the delay before each display. At a zero
// delay nothing waits; the processor is yielded about once a millisecond, and as often
// the texts of a display are due to be handed to a paint that is still pending.
#pragma once

#include <cstdint>

class Pacing {
public:
    // Waits the delay before the next displays (delayMs, from the speed menu; one display
    // unless the delay is zero). True when, at a zero delay, the last of them should be
    // handed over even though a paint is pending, so that the window shows a recent
    // display. At a zero delay displays is at most displaysBeforeCheck().
    bool beforeDisplays(int32_t delayMs, uint32_t displays);

    // At a zero delay, the displays that may run before the clock is read again.
    uint32_t displaysBeforeCheck() const { return stepsUntilClock_; }

private:
    // The clock is read every few thousand displays. The count varies from check to
    // check: a fixed one would fall on the same point of a machine whose cycle divides
    // it, and the window would show that point for ever.
    static constexpr uint32_t CLOCK_CHECK_STEPS_MIN = 2048;
    static constexpr uint32_t CLOCK_CHECK_STEPS_SPREAD = 4096;

    uint32_t stepsUntilClock_ = CLOCK_CHECK_STEPS_MIN;
    uint32_t checkSpread_ = 0x9E3779B9u;  // the state of a xorshift that spreads the checks
    uint64_t lastYieldMs_ = 0;
};
