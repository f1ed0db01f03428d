// Hands a value from one writing thread to one reading thread whole, with neither ever
// waiting for the other: a triple buffer. The writer fills the back slot and publishes
// it; the reader takes the latest slot published. Each slot belongs to one side at a
// time, so nobody sees half a value.
#pragma once

#include <atomic>
#include <cstdint>

template <typename T>
class Handover {
public:
    explicit Handover(const T& initial) { reset(initial); }

    // The writer's slot, to be filled whole before publish.
    T& back() { return slots_[back_]; }

    void publish() {
        back_ = middle_.exchange(static_cast<uint8_t>(back_ | FRESH), std::memory_order_acq_rel) & INDEX;
    }

    // The latest value published, or the one taken last when nothing new came.
    const T& take() {
        if (middle_.load(std::memory_order_relaxed) & FRESH) {
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & INDEX;
        }
        return slots_[front_];
    }

    // Only while neither side runs.
    void reset(const T& initial) {
        for (T& slot : slots_) slot = initial;
        back_ = 0;
        middle_.store(1);
        front_ = 2;
    }

private:
    static constexpr uint8_t INDEX = 3;
    static constexpr uint8_t FRESH = 4;
    T slots_[3];
    uint8_t back_ = 0;
    std::atomic<uint8_t> middle_{1};
    uint8_t front_ = 2;
};
