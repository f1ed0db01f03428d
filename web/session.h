// The browser page's session: one machine loaded into a run, driven by the page with no
// thread, and a timeline of the displays run so far. Copies of the run kept at spaced
// displays let the page go back to any earlier display (restore the nearest copy, run
// forward) and find the starts of machine steps. Everything the page shows comes from
// here as UTF-8: the window's lines and status texts, the tape, the rules, the counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/run.h"

class WebSession {
public:
    // clock gives milliseconds, for runs bounded by a time budget.
    using Clock = double (*)();
    explicit WebSession(Clock clock);

    // Loads the bytes a file would hold as the window's open does: display 0 shows the
    // load. A machine of more than LOAD_READ_LIMIT bytes is cut as a load cuts it.
    void load(const std::string& bytes);
    const std::string& bytes() const { return bytes_; }

    uint64_t display() const { return run_.displays(); }
    // The displays run so far, and whether the run has been followed to its halt (then
    // known() is the count of all its displays).
    uint64_t known() const { return known_; }
    bool finished() const { return finished_; }

    // Shows display k: from the nearest copy at or before it, or by running on. A k past
    // the halt shows the halt.
    void seek(uint64_t k);

    // Runs on from the display shown for at most count displays and budgetMs of the
    // clock, stopping after a display at a breakpoint, and after the display that the
    // run's own pause follows (the page waits there as the window does).
    enum class Stop { COUNT_OR_TIME, BREAKPOINT, RUN_PAUSE, HALT };
    Stop runFor(uint64_t count, double budgetMs);

    // The rule applications begun up to the display shown, and the moves to the
    // displays at which the next or the previous one begins.
    uint64_t machineStep() const { return run_.machineSteps(); }
    void nextMachineStep();
    void previousMachineStep();

    // Breakpoints: a rule by its first position, pausing where it applies; a state by
    // its name in code page 932, pausing where the machine enters it.
    void setBreakpoints(const std::vector<int32_t>& rules, const std::vector<std::string>& states);

    // What the page shows of the display shown, as one JSON object (see session.cpp).
    std::string displayJson() const;
    // The rules of the loaded machine, as a JSON array of rows.
    std::string rulesJson() const;
    // The configuration trace from the load to the halt, or to limit displays, as UTF-8
    // lines (the same as tapewright-trace --configs --utf8).
    std::string configurationTrace(uint64_t limit) const;

    const Run& run() const { return run_; }

private:
    // Advances up to most displays (at least one) and keeps a copy where one is due.
    void advanceKept(uint64_t most = 1);
    bool atBreakpoint(int32_t phaseBefore) const;
    void keepCopy();

    Clock clock_;
    std::string bytes_;
    Run run_;                  // at the display shown
    std::vector<Run> copies_;  // copies_[i] at display i * spacing_
    uint64_t spacing_ = 0;
    std::size_t copyBudget_ = 0;  // the most copies kept; then every other one goes
    uint64_t known_ = 0;
    uint64_t stepsKnown_ = 0;  // machine steps begun within the displays run so far
    bool finished_ = false;
    std::vector<int32_t> ruleBreakpoints_;
    std::vector<std::string> stateBreakpoints_;
};
