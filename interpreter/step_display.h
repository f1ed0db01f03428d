// One displayed step: the delay, the tape image with the visited token in brackets,
// its two pages, the repaint request and the pause with its single-step and exit
// handshake. The image is kept from step to step, so a step rewrites only the bytes
// that change: the brackets that move and the token texts that the run changed.
#pragma once

#include <atomic>
#include <cstdint>

#include "interpreter/display.h"
#include "machine/token_list.h"

constexpr int NARROW_PAGE_WIDTH = 34;
constexpr int WIDE_PAGE_WIDTH = 90;
constexpr int NARROW_PAGE_SIZE = NARROW_PAGE_WIDTH + 2;  // a load shows 35 bytes and a NUL
constexpr int WIDE_PAGE_SIZE = WIDE_PAGE_WIDTH + 2;
// A paused step notices start, step and an exit request within this bound; it waits on
// a wake-up, and wakes without one after PAUSE_SAFETY_MS at the latest.
constexpr int PAUSE_NOTICE_MS = 10;
constexpr int PAUSE_SAFETY_MS = 1000;

// What a paint shows, handed over whole from the interpreter thread (or a load) to the
// painter: the pages, the machine's state and symbol and the phase of one display.
struct ShownTexts {
    uint32_t step;  // shownSteps when published
    int32_t pos;    // the position shown; 0 when no step is shown (start-up, a load)
    int32_t phase;
    char narrowPage[NARROW_PAGE_SIZE];
    char widePage[WIDE_PAGE_SIZE];
    char stateText[TOKEN_TEXT_SIZE];
    char valueText[TOKEN_TEXT_SIZE];
};

// The per-step delay in milliseconds, set from the speed menu; starts at 100.
extern std::atomic<int32_t> stepDelayMs;

// The number of displayed steps so far; written by the interpreter thread only.
extern std::atomic<uint32_t> shownSteps;

// Set when a repaint has been asked for and its paint has not yet taken the texts:
// while it is set, steps ask for nothing and publish nothing.
extern std::atomic<bool> repaintPending;

// Thrown inside showStep when a paused step takes an exit request; the interpreter
// thread's entry catches it, so nothing more of the run happens.
struct InterpreterExit {};

// Shows node: a token, or the head sentinel, for which the first token is bracketed.
// Returns once runMode is not RUN_PAUSED.
void showStep(Display& display, const TokenNode* node);

// The repaint at the end of a run: the last step's texts again, with the run mode it
// left.
void requestFinalRepaint(Display& display);

// The painter's side: takes the repaint request and the latest texts published.
const ShownTexts& takeShownTexts();

// Wakes a paused step so that it looks at runMode and exitRequest at once.
void wakePausedStep();

// A load's texts: narrowPage from the first 35 bytes of programText, everything else
// as at start-up but the phase; the kept image is forgotten, as programText no longer
// holds it.
void publishLoadedTexts(int32_t loadedPhase);

// The pure parts, for those who check them.
struct StepImage {
    const char* text;  // NUL-terminated image
    int32_t length;
    int32_t closeBracketIndex;
};

// Renders the current token list afresh with the token at pos in brackets (the first
// for pos below 1, the last beyond it) into a buffer of its own that holds an image of
// any list; valid until the next call.
StepImage renderTapeImage(int32_t pos);

// The image kept by the last displayed step.
StepImage keptImage();

// The positions whose texts the last displayed step took from the list; all of them
// when it rendered the list anew.
struct StepChanges {
    int32_t positions[MAX_TOKEN_CHANGES];
    int count;
    bool all;
};
const StepChanges& lastStepChanges();

// The start and length of the page of width that holds closeBracketIndex.
void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width,
                int32_t* start, int32_t* length);

// For tests: no image, the delay of 100 ms, no step shown, the start-up texts.
void resetStepDisplayForTests();
