// The browser page's session: one machine loaded into a run, driven by the page's
// animation frames with no thread, the player that says what the run does between them,
// and a timeline of the displays run so far. Copies of the run kept at spaced displays
// let the page reach any display run so far at once (restore the nearest copy at or
// before it, run forward) and find the starts of machine steps. Everything the page
// shows comes from here as one view in JSON, its texts in UTF-8: the window's lines and
// status texts, the counters, the buttons, the tape, the rules, the notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "i18n/catalog.h"
#include "interpreter/player.h"
#include "interpreter/run.h"
#include "tools/state_graph.h"

// A machine the page opens, from a file's first bytes (at most LOAD_READ_LIMIT) and the
// file's size: a file of at most 999 bytes byte for byte; a longer one as a load reads
// it (CR LF as LF, up to a Ctrl-Z or 0xFF, at most 999 bytes), cut before a two-byte
// character that the limit cuts in two, with a note in language of what is left out.
struct OpenedMachine {
    std::string bytes;
    std::string note;  // empty when the bytes are the file's
};
OpenedMachine openedMachine(const std::string& start, uint64_t size, Language language = Language::ENGLISH);

// A count from the page's script (a display, a file's size), whose numbers are doubles:
// below 1 (and NaN) is 0, 2^64 and beyond the most that 64 bits hold.
uint64_t countOf(double value);

class WebSession {
public:
    // What the copies of a run take at most, about; then every other one goes.
    static constexpr std::size_t COPY_BYTES = 32u << 20;
    // A seek goes this many displays past those run so far at once; farther, it runs on
    // across frames.
    static constexpr uint64_t SEEK_AT_ONCE = 1u << 20;

    // clock gives milliseconds, for the pace of a run and a frame's budget (a clock the
    // caller keeps, passed as std::cref, outlives the session). copyBytes bounds the
    // copies (COPY_BYTES, or less in tests).
    explicit WebSession(TickClock clock, std::size_t copyBytes = COPY_BYTES);

    // Loads the bytes a file would hold as the window's open does: display 0 shows the
    // load, paused. A machine of more than LOAD_READ_LIMIT bytes is cut as a load cuts it.
    // The breakpoints that still name a rule or a state of the new machine stay. The
    // bytes loaded already make the same run again: its displays run so far stay.
    void load(const std::string& bytes);
    const std::string& bytes() const { return bytes_; }
    bool loaded() const { return loaded_; }

    // The bytes the page's editor holds. While they differ from the machine loaded last
    // the view says so, and start and step load them first.
    void setEditor(const std::string& bytes) { editor_ = bytes; }
    bool edited() const { return editor_ != given_; }

    // The language of the check's findings, and of the view's counters, notes and rules'
    // notes; a change sends the rules again, with the findings beside them in it.
    void setLanguage(Language language);
    Language language() const { return language_; }
    // The findings of the check for the first bytes of a file of fileSize bytes, as a
    // JSON array of {"line","column","error","savedAsUtf8","text","from","to"}: from and
    // to place the token the finding names in the decoded bytes, in UTF-16 units.
    std::string checkJson(const std::string& bytes, uint64_t fileSize) const;

    uint64_t display() const { return run_.displays(); }
    // The displays run so far, and whether the run has been followed to its halt (then
    // known() is the count of all its displays).
    uint64_t known() const { return known_; }
    bool finished() const { return finished_; }

    // The page's commands, each doing nothing where its button is off (and nothing
    // before a load). A seek, back, Home and the machine steps pause the run at the
    // display they go to; End runs on, paused, until the halt or its limit. Each of them
    // ends End or a run to a display under way.
    void start();
    void stop();
    void step();
    void back();
    void runToEnd();
    void setSpeed(Speed speed);
    // Shows display k. One run so far, from the nearest copy at or before it (or from
    // the display shown, when that is nearer): at most the spacing of the copies. Past
    // them, the run goes on at once for SEEK_AT_ONCE displays, and then to k in the
    // frames (the player's run to a display). A k past the halt shows the halt.
    void seek(uint64_t k);
    // The rule applications begun up to the display shown, and the moves to the
    // displays at which the next or the previous one begins.
    uint64_t machineStep() const { return run_.machineSteps(); }
    void nextMachineStep();
    void previousMachineStep();

    // Breakpoints (the player's): a rule by its first position, a state by its name in
    // code page 932.
    void toggleRuleBreakpoint(int32_t rulePos) { player_.toggleRuleBreakpoint(rulePos); }
    void toggleStateBreakpoint(const std::string& state) { player_.toggleStateBreakpoint(state); }
    void setBreakpoints(const std::vector<int32_t>& rules, const std::vector<std::string>& states) {
        player_.setBreakpoints(rules, states);
    }
    // The same for a state of the diagram, by its place in graph().states.
    void toggleGraphStateBreakpoint(std::size_t state);

    // One animation frame at now: the player's ticks, and the displays due within the
    // frame's budget; then wakeInMs() says when the next frame is wanted.
    void frame(double now);
    // Milliseconds until a frame is wanted: 0 at the next animation frame, -1 when only
    // a command moves the run on.
    double wakeInMs() const { return wakeInMs_; }

    // Runs on from the display shown for at most count displays, stopping after a
    // display at a breakpoint (unless End runs), after the display that the run's own
    // pause follows, and at the halt; phaseBeforeLast receives the phase of the display
    // before the last one it made, for the player's look at breakpoints.
    enum class Stop { COUNT, BREAKPOINT, RUN_PAUSE, HALT };
    Stop runFor(uint64_t count, int32_t* phaseBeforeLast = nullptr);

    // What the page draws, as one JSON object (see session.cpp); the rules of the
    // loaded machine come with the first view after a load or a change of language.
    std::string viewJson();
    // The configuration trace from the load to the halt, or to limit displays, as UTF-8
    // lines (the same as tapewright-trace --configs --utf8); a trace the limit cut says
    // so in a last line of its own.
    std::string configurationTrace(uint64_t limit) const;

    const Run& run() const { return run_; }
    // The state diagram of the machine loaded.
    const StateGraph& graph() const { return graph_; }
    const Player& player() const { return player_; }

    // The displays between two copies: a seek among the displays run so far makes fewer
    // than this many. And the displays made since the load, those made again after a
    // copy was restored included: the work of the seeks.
    uint64_t copySpacing() const { return spacing_; }
    uint64_t displaysMade() const { return made_; }

private:
    // Advances up to most displays (at least one) and keeps a copy where one is due.
    void advanceKept(uint64_t most = 1);
    void runOnTo(uint64_t k);
    void startNear(uint64_t k);
    void keepCopy();
    void pauseHere();
    // The page's buttons: the player's, and start and step wherever an edited text waits.
    ButtonStates buttons() const;
    void loadEdited();

    TickClock clock_;
    std::string bytes_;
    std::string given_;   // the bytes of the last load, before the cut
    std::string editor_;  // the editor's
    Language language_ = Language::ENGLISH;
    Run run_;                  // at the display shown
    Player player_;
    StateGraph graph_;
    std::deque<PackedRun> copies_;  // copies_[i] at display i * spacing_
    uint64_t spacing_ = 0;
    std::size_t copyLimit_;         // the bytes the copies may take; then every other one goes
    std::size_t copyBytes_ = 0;     // what they take
    uint64_t made_ = 0;
    uint64_t known_ = 0;
    uint64_t stepsKnown_ = 0;  // machine steps begun within the displays run so far
    bool finished_ = false;
    bool loaded_ = false;
    bool rulesShown_ = false;  // the rules of this load went out with a view
    double wakeInMs_ = -1;
};
