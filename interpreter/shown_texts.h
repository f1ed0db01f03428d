// What a paint shows, and how it reaches the painter: the texts of one display handed
// over whole from the thread that runs the machine (or a load) to the window thread,
// through a triple buffer, with the flag that says a repaint is asked for and not yet
// taken.
#pragma once

#include <atomic>
#include <cstdint>

#include "interpreter/handover.h"
#include "interpreter/run.h"
#include "interpreter/tape_image.h"
#include "machine/token_list.h"

// The pages, the machine's state and symbol, the phase and the run mode of one display.
struct ShownTexts {
    uint64_t display; // the display's number since the load; 0 at start-up and for a load
    int32_t pos;      // the position shown; 0 when no display is shown (start-up, a load)
    int32_t phase;
    int32_t runMode;  // the run mode when the texts were handed over; the buttons follow it
    char narrowPage[NARROW_PAGE_SIZE];
    char widePage[WIDE_PAGE_SIZE];
    char stateText[TOKEN_TEXT_SIZE];
    char valueText[TOKEN_TEXT_SIZE];
};

// The texts of a window that has shown nothing yet: one space for each text, the phase
// of no input and the run mode that disables every button.
ShownTexts startupTexts();

// The texts of a load that has just been made in run: the first 35 bytes of programText
// as they stand (a short text shows its marker and what follows) in the narrow page,
// the load's phase, everything else as at start-up; the run mode as it was.
void fillLoadedTexts(const Run& run, ShownTexts& texts);

// The texts of run's last display; the run mode as it was.
void fillDisplayTexts(const Run& run, ShownTexts& texts);

class PainterHandover {
public:
    PainterHandover() : shown_(startupTexts()) {}

    // The writer's side: fill back() whole, then publish().
    ShownTexts& back() { return shown_.back(); }
    void publish() {
        latestRunMode_.store(shown_.back().runMode, std::memory_order_relaxed);
        shown_.publish();
    }

    // The run mode of the texts published last, for a painter that paints a change of
    // run mode at once and other texts at its own pace.
    int32_t latestRunMode() const { return latestRunMode_.load(std::memory_order_relaxed); }

    // Asks for a repaint unless one is pending; true when this call asked.
    bool ask() {
        if (pending()) return false;
        repaintPending_.store(true, std::memory_order_release);
        return true;
    }
    bool pending() const { return repaintPending_.load(std::memory_order_acquire); }

    // The painter's side: takes the repaint request and the latest texts published.
    const ShownTexts& take() {
        repaintPending_.store(false, std::memory_order_release);
        return shown_.take();
    }

private:
    Handover<ShownTexts> shown_;
    std::atomic<bool> repaintPending_{false};
    std::atomic<int32_t> latestRunMode_{startupTexts().runMode};
};
