// The trace tool's run and token modes: the real core, driven without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/run.h"

class LineOutput;

// Exit statuses shared by every mode of the tool.
constexpr int EXIT_HALTED = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_LIMIT = 3;

constexpr uint64_t DEFAULT_MAX_DISPLAYS = 1000000;

// How a headless run ended: at the halt, at the display limit, or stopped by its hook.
enum class RunEnd { HALT, LIMIT, STOPPED };

// Loads raw, a file's first bytes, into run as a load does and runs it display by
// display without any pause, calling hook(run) after each display, which returns
// whether to go on; stops after maxDisplays displays. A limit that falls on the halt's
// own display is a halt.
template <typename Hook>
RunEnd runHeadless(Run& run, const std::vector<unsigned char>& raw, uint64_t maxDisplays, Hook&& hook) {
    run.load(raw.data(), raw.size());
    run.buildList();
    for (uint64_t shown = 0; !run.ended(); ++shown) {
        if (shown == maxDisplays) return RunEnd::LIMIT;
        run.advance();
        if (!hook(static_cast<const Run&>(run))) return RunEnd::STOPPED;
    }
    return RunEnd::HALT;
}

struct RunOptions {
    bool pages = false;   // the narrow and wide page of each display
    bool status = false;  // the narration and the machine status of each display
    bool utf8 = false;    // texts converted to Unicode instead of escaped bytes
    uint64_t maxDisplays = DEFAULT_MAX_DISPLAYS;
};

// Each of these writes to out and stops as soon as a write to it fails; the caller then
// finds out.failed() and reports it.

// Runs raw as runHeadless does and writes one line per display and a last "end" line.
// Returns EXIT_HALTED or EXIT_LIMIT.
int traceRun(const std::vector<unsigned char>& raw, const RunOptions& options, LineOutput& out);

// Runs raw as runHeadless does and writes its configuration trace: the tape at the
// start and after each rule application. Returns EXIT_HALTED or EXIT_LIMIT.
int printConfigurations(const std::vector<unsigned char>& raw, uint64_t maxDisplays, bool utf8, LineOutput& out);

// Loads and tokenizes raw as the program does and writes every token and the count.
// Returns EXIT_HALTED.
int printTokens(const std::vector<unsigned char>& raw, bool utf8, LineOutput& out);
