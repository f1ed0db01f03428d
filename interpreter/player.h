// The player: what a run does between its displays, once for every front end. It holds
// the run mode, the speed and its delay, the run's own pause after the display that asks
// for one, breakpoints, which of start, stop, step and back are enabled, whether the run
// has ended, the texts of the speed, the counters and the notes (these two in either
// language of the catalog), and the pace at which a driver advances the run (tick). It
// is a value like Run: the window's run control holds one whose run mode and speed its
// two threads share, the browser page's session one of its own. It reads a run but
// never owns or advances one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "i18n/catalog.h"
#include "interpreter/rules.h"
#include "interpreter/run.h"
#include "interpreter/run_mode.h"

// The four speeds of the speed menu, each a delay before every display.
enum class Speed : int32_t { ULTRA_HIGH = 0, HIGH = 1, NORMAL = 2, LOW = 3 };
constexpr int SPEED_COUNT = 4;
constexpr Speed INITIAL_SPEED = Speed::NORMAL;

struct SpeedRow {
    Speed speed;
    const char* name;        // "UltraHigh", as the page's speed buttons name it
    const char* statusText;  // "speed:UltraHigh", the status bar's speed part
    int32_t delayMs;
};
inline constexpr SpeedRow SPEED_ROWS[SPEED_COUNT] = {
    {Speed::ULTRA_HIGH, "UltraHigh", "speed:UltraHigh", 0},
    {Speed::HIGH, "High", "speed:High", 50},
    {Speed::NORMAL, "Normal", "speed:Normal", 100},
    {Speed::LOW, "Low", "speed:Low", 200},
};

constexpr const SpeedRow& speedRow(Speed speed) { return SPEED_ROWS[static_cast<int32_t>(speed)]; }
// The row of a speed by its name, or null.
const SpeedRow* findSpeed(const std::string& name);

// The enabled states of start, stop and step for a run mode: paused enables start and
// step, continuous stop, RUN_STEP none. False when mode is none of the three, and the
// buttons stay as they are.
struct ButtonStates {
    bool start;
    bool stop;
    bool step;
};
bool updateButtons(int32_t mode, ButtonStates* states);

// End runs on at most this many displays a press.
constexpr uint64_t END_RUN_DISPLAYS = 10000000;

// What a note under the page's window says, when the player put it there.
enum class Note : int32_t { NONE, BREAKPOINT, END_LIMIT, RUNNING_TO };

// Milliseconds from an arbitrary start, as a driver reads them; a tick reads them only
// when it needs them (at a zero delay, every few thousand displays).
using TickClock = std::function<double()>;

// What a driver is to do now.
struct Tick {
    enum class Next : uint8_t {
        ADVANCE,  // advance `displays` displays now, then tick again
        WAIT,     // the display under way is due at wakeAtMs: tick again then
        PAUSED,   // the run waits at its display for a start or a step
        ENDED,    // the run has ended (the run mode is RUN_STEP now)
    };
    Next next = Next::PAUSED;
    uint32_t displays = 0;
    double wakeAtMs = 0;
    // At a zero delay, at the clock's checks: give the processor away before advancing
    // (about once a millisecond), and hand the last display's texts over even to a paint
    // that is still pending, so that it shows a recent one.
    bool yieldFirst = false;
    bool refreshDue = false;
    // The clock as this tick read it, or NaN when it did not read it.
    double clockMs = std::numeric_limits<double>::quiet_NaN();
};

// An atomic word that is copied by its value (std::atomic is not copyable), so that a
// player is copied member by member: a copy is a player of its own with the same values.
template <typename T>
struct CopiedAtomic : std::atomic<T> {
    constexpr explicit CopiedAtomic(T value) : std::atomic<T>(value) {}
    CopiedAtomic(const CopiedAtomic& other) : std::atomic<T>(other.load()) {}
    CopiedAtomic& operator=(const CopiedAtomic& other) {
        this->store(other.load());
        return *this;
    }
};

class Player {
public:
    // The commands; safe from any thread. start and step leave a pause (a pending single
    // step is taken when its display is made); stop pauses at the end of the display
    // under way.
    void start();
    void step();
    void stop();
    int32_t mode() const { return mode_.load(); }

    // The speed; safe from any thread. A driver's waits take the delay when they begin.
    void setSpeed(Speed speed);
    Speed speed() const { return static_cast<Speed>(speed_.load(std::memory_order_relaxed)); }
    int32_t delayMs() const { return delayMs_.load(std::memory_order_relaxed); }
    const char* speedText() const { return speedRow(speed()).statusText; }

    // The buttons for the run mode (while End or a run to a display goes on, stop
    // alone, as in a continuous run), and back for the display shown. The driver's.
    bool buttons(ButtonStates* states) const {
        if (endAt_ == 0) return updateButtons(mode(), states);
        *states = {false, true, false};
        return true;
    }
    // The page's buttons: as buttons(), but at the halt, however the run reached it (End,
    // a seek, a link, steps), start and step are off, since nothing follows it. The
    // window keeps its own rule: a halt reached by steps waits with them on.
    bool pageButtons(const Run& run, ButtonStates* states) const;
    static bool backEnabled(uint64_t display) { return display > 0; }

    // Whether the run has ended: its halt is shown, or it has no display at all. Start
    // and step then end it for good.
    static bool ended(const Run& run) { return run.ended(); }

    // Breakpoints: a rule by its first position, pausing the run where the rule applies;
    // a state by its name in code page 932, pausing where the machine enters it. Set
    // them only from the thread that ticks.
    void toggleRuleBreakpoint(int32_t rulePos);
    void toggleStateBreakpoint(const std::string& state);
    void setBreakpoints(const std::vector<int32_t>& rules, const std::vector<std::string>& states);
    // A load of the page: as load(), but the breakpoints that still name something in
    // loaded stay (before holds the rules of the machine they were set on): a rule's
    // where loaded has a rule of the same four parts (the same one of several such,
    // counted from the first), moved to its position; a state's where a rule of loaded
    // names the state, or its tape starts in it. loaded's list is built.
    void loadKeepingBreakpoints(const std::vector<RuleText>& before, const Run& loaded);
    const std::vector<int32_t>& ruleBreakpoints() const { return ruleBreakpoints_; }
    const std::vector<std::string>& stateBreakpoints() const { return stateBreakpoints_; }
    bool hasBreakpoints() const { return !ruleBreakpoints_.empty() || !stateBreakpoints_.empty(); }
    // Whether run's last display is at a breakpoint; phaseBefore is the phase of the
    // display before it.
    bool atBreakpoint(const Run& run, int32_t phaseBefore) const;
    bool atRuleBreakpoint(int32_t rulePos) const;
    bool atStateBreakpoint(const std::string& state) const;

    // The note the player put under the window, and a count of its changes, so that a
    // front end that shows notes of its own knows when this one replaces them.
    Note note() const { return note_; }
    uint32_t noteChanges() const { return noteChanges_; }
    static std::string noteText(Language language, Note note);
    // The note's text with the display shown: a run to a display says how far it has come.
    std::string noteTextAt(Language language, uint64_t display) const;

    // The page's counters in a language: "display 12 / 518" ("display 12" until the run
    // has been followed to its halt), "rule application 3 / 4", and both for a screen
    // reader.
    static std::string displayCounter(Language language, uint64_t display, uint64_t known, bool finished);
    static std::string machineStepCounter(Language language, uint64_t steps, uint64_t total, bool finished);
    static std::string placeText(Language language, uint64_t display, uint64_t steps);

    // The driver's side, on the one thread that advances the run.
    //
    // What to do now with run: advance some displays (at most `most`, and one unless
    // the run goes on continuously at a zero delay or End runs), wait until a display
    // is due, wait for a command, or nothing more. A display is due the
    // delay after the one before (the run's own pause on top after a display that asks
    // for one), counted from the moment the run went on when it left a pause. At a zero
    // delay the clock is read only every few thousand displays. A display under way
    // keeps its time once a tick has given it: a driver that sleeps until then shows it
    // whatever comes meanwhile, as the window's thread does.
    Tick tick(const Run& run, const TickClock& clock, uint32_t most);
    // After the driver advanced: breakpoints pause the run at the display shown, and a
    // run paused by then waits at it.
    void advanced(const Run& run, int32_t phaseBefore);
    // The driver waits at the display shown: a run that the window's thread finds
    // paused, or the page's stop, seek and load (after stop()). Ends a run to the end.
    void waitAtDisplay();
    // A display is under way whatever the run mode: a new interpreter thread shows its
    // first display before it can pause.
    void beginDisplay();
    // The display under way waits its delay anew from now (the page's change of speed).
    void restartWait();
    // A load: paused at the load's display, no breakpoints, no note.
    void load();
    // End: the run goes on, paused and as fast as the driver allows, past breakpoints and
    // the run's own pause, until its halt or END_RUN_DISPLAYS displays after fromDisplay,
    // where the note says so. A start, a step or waitAtDisplay ends it.
    void runToEnd(uint64_t fromDisplay);
    // A run to display target, past the displays run so far: it goes on as End does,
    // until target or the halt, with a note that says how far it has come; the note
    // goes when the run gets there or is ended (as End is ended).
    void runTo(uint64_t target);
    // Whether End or a run to a display goes on.
    bool runningToTarget() const { return endAt_ != 0; }

private:
    friend class RunControlTestPeer;  // the tests' delays, which no speed has

    void leavePause(const Run& run);
    uint32_t zeroDelayDisplays(uint32_t most, const TickClock& clock, Tick& tick);
    Tick endTick(const Run& run, const TickClock& clock, uint32_t most);
    void endRunToTarget();
    void takePendingStep();
    void setNote(Note note);

    // The clock is read every few thousand displays at a zero delay. The count varies
    // from check to check: a fixed one would fall on the same point of a machine whose
    // cycle divides it, and the window would show that point for ever.
    static constexpr uint32_t CLOCK_CHECK_DISPLAYS_MIN = 2048;
    static constexpr uint32_t CLOCK_CHECK_DISPLAYS_SPREAD = 4096;
    static constexpr double NO_TIME = std::numeric_limits<double>::quiet_NaN();

    // Shared between the threads of a run control.
    CopiedAtomic<int32_t> mode_{RUN_STEP};
    CopiedAtomic<int32_t> speed_{static_cast<int32_t>(INITIAL_SPEED)};
    CopiedAtomic<int32_t> delayMs_{speedRow(INITIAL_SPEED).delayMs};

    // The driver's.
    bool atPause_ = true;   // the run waits at its display until the mode leaves RUN_PAUSED
    double dueAtMs_ = NO_TIME;      // when the display under way is due, once a tick timed it
    double lastShownMs_ = NO_TIME;  // when the last display was due, when a tick timed it
    uint64_t endAt_ = 0;    // the last display of End or of a run to a display; 0 unless one runs
    bool toDisplay_ = false;  // the run to endAt_ is a run to a display, not End
    uint32_t displaysUntilClock_ = CLOCK_CHECK_DISPLAYS_MIN;
    uint32_t checkSpread_ = 0x9E3779B9u;  // the state of a xorshift that spreads the checks
    uint64_t lastYieldMs_ = 0;
    std::vector<int32_t> ruleBreakpoints_;
    std::vector<std::string> stateBreakpoints_;
    Note note_ = Note::NONE;
    uint32_t noteChanges_ = 0;
};
