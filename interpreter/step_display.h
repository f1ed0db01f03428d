// One displayed step: the delay, the tape image with the visited token in brackets,
// its two pages, the repaint request and the pause with its single-step and exit
// handshake.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/shared_text.h"
#include "platform/platform.h"

constexpr int NARROW_PAGE_WIDTH = 34;
constexpr int WIDE_PAGE_WIDTH = 90;
constexpr int PAUSE_POLL_MS = 10;

// The pages drawn as the window's two lines. Both start as " ".
extern SharedText<NARROW_PAGE_WIDTH + 2> narrowPage;
extern SharedText<WIDE_PAGE_WIDTH + 2> widePage;

// The per-step delay in milliseconds, set from the speed menu; starts at 100.
extern std::atomic<int32_t> stepDelayMs;

// The position and the number of the displayed steps so far, each written before the
// step's repaint request; a headless front end reads them when told of the repaint.
extern std::atomic<int32_t> shownPos;
extern std::atomic<uint32_t> shownSteps;

// Thrown inside showStep when a paused step takes an exit request; the interpreter
// thread's entry catches it, so nothing more of the run happens.
struct InterpreterExit {};

// Shows the token at pos (the first token for pos below 1, the last for a pos beyond
// it) and returns once runMode is not RUN_PAUSED.
void showStep(platform::Window window, int32_t pos);

// The pure parts, for those who check them.
struct StepImage {
    const char* text;  // NUL-terminated image
    int32_t length;
    int32_t closeBracketIndex;
};

// Renders the current token list with the token at pos in brackets into a buffer
// owned by this module that holds an image of any list; valid until the next call.
StepImage renderTapeImage(int32_t pos);

// The start and length of the page of width that holds closeBracketIndex.
void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width,
                int32_t* start, int32_t* length);
