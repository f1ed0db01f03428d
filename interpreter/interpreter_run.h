// The run of a loaded Turing machine over the token list.
#pragma once

#include "machine/shared_text.h"
#include "machine/token_list.h"

constexpr int INITIAL_STATE_PAUSE_MS = 100;
constexpr int RULE_STRIDE = 8;

// The machine's current state and the scanned symbol (or, while a rule is applied,
// its action). Both start as " " and outlive every run and load.
extern SharedText<TOKEN_TEXT_SIZE> stateText;
extern SharedText<TOKEN_TEXT_SIZE> valueText;

// Runs the machine over the current token list until it halts; every visited token
// is one showStep on mainWindow. Returns 0 at the halt.
int runInterpreter();
