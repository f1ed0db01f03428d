// The trace tool's run and token modes: the real core, driven without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interpreter/step_display.h"

// Exit statuses shared by every mode of the tool.
constexpr int EXIT_HALTED = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_LIMIT = 3;
constexpr int EXIT_NO_RUN = 5;  // the interpreter thread could not be started

constexpr uint32_t DEFAULT_MAX_DISPLAYS = 1000000;

// How a headless run ended.
enum class RunEnd { HALT, LIMIT, NO_RUN };

// Loads raw, a file's first bytes, through the load sequence, keeps the texts the load
// shows in loaded, starts the run at speed 0 and calls hook with the texts of every
// displayed step, on the interpreter thread inside the step. Stops the run through the
// exit handshake once maxDisplays steps have been shown; displays is the count shown.
// NO_RUN comes with a message on stderr.
RunEnd runHeadless(const std::vector<unsigned char>& raw, uint32_t maxDisplays,
                   std::function<void(const ShownTexts&)> hook, ShownTexts* loaded,
                   uint32_t* displays);

struct RunOptions {
    bool pages = false;   // the narrow and wide page of each display
    bool status = false;  // the narration and the machine status of each display
    bool utf8 = false;    // texts converted to Unicode instead of escaped bytes
    uint32_t maxDisplays = DEFAULT_MAX_DISPLAYS;
};

// Runs raw as runHeadless does and prints one line per displayed step and a last "end"
// line. Returns EXIT_HALTED, EXIT_LIMIT or EXIT_NO_RUN.
int traceRun(const std::vector<unsigned char>& raw, const RunOptions& options);

// Loads and tokenizes raw as the program does and prints every token and the count.
// Returns EXIT_HALTED.
int printTokens(const std::vector<unsigned char>& raw, bool utf8);
