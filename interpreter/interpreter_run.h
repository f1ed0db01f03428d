// The run of a loaded Turing machine over the token list.
#pragma once

#include <atomic>
#include <cstdint>

#include "interpreter/display.h"
#include "machine/token_list.h"

constexpr int INITIAL_STATE_PAUSE_MS = 100;
constexpr int RULE_STRIDE = 8;

// The machine's current state and the scanned symbol (or, while a rule is applied,
// its action). Both start as " " and a load sets them to " " again. Written and read by
// the interpreter thread while it runs, by a load while none runs; a paint gets them
// through the step display's handover.
extern char stateText[TOKEN_TEXT_SIZE];
extern char valueText[TOKEN_TEXT_SIZE];

// The marker position that the last run found; 0 before it found one, or when there
// was none.
extern std::atomic<int32_t> markPos;

// Runs the machine over the current token list until it halts; every visited token is
// one showStep on display. Returns 0 at the halt.
int runInterpreter(Display& display);

// Sets stateText and valueText to " ", as at start-up.
void clearMachineStatus();

// For tests: the texts as at start-up, no marker.
void resetInterpreterRunForTests();
