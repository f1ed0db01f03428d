// The player: the run mode and its commands, the speed, breakpoints, the button rule,
// the texts of the counters and notes, and the tick that paces a driver.
#include "interpreter/player.h"

#include <algorithm>
#include <cmath>

#include "interpreter/narration.h"

const SpeedRow* findSpeed(const std::string& name) {
    for (const SpeedRow& row : SPEED_ROWS) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

bool updateButtons(int32_t mode, ButtonStates* states) {
    switch (mode) {
        case RUN_PAUSED: *states = {true, false, true}; return true;
        case RUN_CONTINUOUS: *states = {false, true, false}; return true;
        case RUN_STEP: *states = {false, false, false}; return true;
        default: return false;
    }
}

void Player::start() { mode_.store(RUN_CONTINUOUS); }

void Player::step() { mode_.store(RUN_STEP); }

void Player::stop() { mode_.store(RUN_PAUSED); }

void Player::setSpeed(Speed speed) {
    speed_.store(static_cast<int32_t>(speed), std::memory_order_relaxed);
    delayMs_.store(speedRow(speed).delayMs, std::memory_order_relaxed);
}

// A pending single step is taken when its display is made: a start, stop or step that
// came meanwhile is never undone.
void Player::takePendingStep() {
    if (mode_.load(std::memory_order_relaxed) == RUN_STEP) {
        int32_t pending = RUN_STEP;
        mode_.compare_exchange_strong(pending, RUN_PAUSED);
    }
}

void Player::toggleRuleBreakpoint(int32_t rulePos) {
    auto at = std::find(ruleBreakpoints_.begin(), ruleBreakpoints_.end(), rulePos);
    if (at != ruleBreakpoints_.end()) {
        ruleBreakpoints_.erase(at);
    } else {
        ruleBreakpoints_.push_back(rulePos);
    }
}

void Player::toggleStateBreakpoint(const std::string& state) {
    auto at = std::find(stateBreakpoints_.begin(), stateBreakpoints_.end(), state);
    if (at != stateBreakpoints_.end()) {
        stateBreakpoints_.erase(at);
    } else {
        stateBreakpoints_.push_back(state);
    }
}

void Player::setBreakpoints(const std::vector<int32_t>& rules, const std::vector<std::string>& states) {
    ruleBreakpoints_ = rules;
    stateBreakpoints_ = states;
}

bool Player::pageButtons(const Run& run, ButtonStates* states) const {
    if (!buttons(states)) return false;
    if (run.ended()) states->start = states->step = false;
    return true;
}

namespace {

// Whether a rule of loaded names state, or loaded's tape starts in it.
bool namesState(const Run& loaded, const std::vector<RuleText>& rules, const std::string& state) {
    for (const RuleText& rule : rules) {
        if (rule.state == state || rule.next == state) return true;
    }
    const TokenList& list = loaded.tokenList;
    const int32_t marker = list.findMarker();
    for (const TokenNode* node = marker != 0 ? list.findToken(marker)->next : list.tail; node != list.tail;
         node = node->next) {
        if (node->text[0] == 'q') return state == node->text;
    }
    return false;
}

}  // namespace

void Player::loadKeepingBreakpoints(const std::vector<RuleText>& was, const Run& loaded) {
    const std::vector<RuleText> now = rulesByStride(loaded.tokenList);
    std::vector<int32_t> rules;
    for (int32_t pos : ruleBreakpoints_) {
        const auto old = std::find_if(was.begin(), was.end(), [pos](const RuleText& r) { return r.pos == pos; });
        if (old == was.end()) continue;
        // Which of the rules with these tokens it was, counted from the first; so is its
        // place among loaded's rules with the same tokens.
        auto same = std::count_if(was.begin(), old, [&](const RuleText& r) { return r.sameTokens(*old); });
        for (const RuleText& rule : now) {
            if (rule.sameTokens(*old) && same-- == 0) rules.push_back(rule.pos);
        }
    }
    std::vector<std::string> states;
    for (const std::string& state : stateBreakpoints_) {
        if (namesState(loaded, now, state)) states.push_back(state);
    }
    load();
    ruleBreakpoints_ = std::move(rules);
    stateBreakpoints_ = std::move(states);
}

bool Player::atRuleBreakpoint(int32_t rulePos) const {
    return std::find(ruleBreakpoints_.begin(), ruleBreakpoints_.end(), rulePos) != ruleBreakpoints_.end();
}

bool Player::atStateBreakpoint(const std::string& state) const {
    return std::find(stateBreakpoints_.begin(), stateBreakpoints_.end(), state) != stateBreakpoints_.end();
}

// A rule applies at the first display of its application; a state is entered at the
// first display that narrates it found or changed to.
bool Player::atBreakpoint(const Run& run, int32_t phaseBefore) const {
    const int32_t phase = run.lastDisplay().phase;
    if (phase == PHASE_VALUE_MATCHED && run.machineStepDisplay() == run.displays() &&
        atRuleBreakpoint(run.appliedRulePos())) {
        return true;
    }
    const bool entered = (phase == PHASE_STATE_CHANGED || phase == PHASE_INITIAL_STATE_FOUND) && phase != phaseBefore;
    return entered && atStateBreakpoint(run.stateText);
}

void Player::setNote(Note note) {
    note_ = note;
    ++noteChanges_;
}

std::string Player::noteText(Language language, Note note) {
    switch (note) {
        case Note::BREAKPOINT: return text(language, MessageId::PLAYER_NOTE_BREAKPOINT);
        case Note::END_LIMIT:
            return text(language, MessageId::PLAYER_NOTE_END_LIMIT, {{"limit", groupedNumber(END_RUN_DISPLAYS)}});
        case Note::RUNNING_TO:
        case Note::NONE: break;
    }
    return std::string();
}

std::string Player::noteTextAt(Language language, uint64_t display) const {
    if (note_ != Note::RUNNING_TO) return noteText(language, note_);
    return text(language, MessageId::PLAYER_NOTE_RUNNING_TO,
                {{"target", groupedNumber(endAt_)}, {"display", groupedNumber(display)}});
}

std::string Player::displayCounter(Language language, uint64_t display, uint64_t known, bool finished) {
    const std::string shown = std::to_string(display);
    if (!finished) return text(language, MessageId::PLAYER_DISPLAY, {{"display", shown}});
    return text(language, MessageId::PLAYER_DISPLAY_OF, {{"display", shown}, {"known", std::to_string(known)}});
}

std::string Player::machineStepCounter(Language language, uint64_t steps, uint64_t total, bool finished) {
    const std::string begun = std::to_string(steps);
    if (!finished) return text(language, MessageId::PLAYER_MACHINE_STEP, {{"steps", begun}});
    return text(language, MessageId::PLAYER_MACHINE_STEP_OF, {{"steps", begun}, {"total", std::to_string(total)}});
}

std::string Player::placeText(Language language, uint64_t display, uint64_t steps) {
    return text(language, MessageId::PLAYER_PLACE, {{"display", std::to_string(display)}, {"steps", std::to_string(steps)}});
}

void Player::waitAtDisplay() {
    atPause_ = true;
    dueAtMs_ = NO_TIME;
    endRunToTarget();
}

// End, or a run to a display, ends; the note of a run to a display goes with it.
void Player::endRunToTarget() {
    if (toDisplay_) setNote(Note::NONE);
    toDisplay_ = false;
    endAt_ = 0;
}

void Player::beginDisplay() {
    atPause_ = false;
    dueAtMs_ = NO_TIME;
    lastShownMs_ = NO_TIME;
}

void Player::restartWait() {
    dueAtMs_ = NO_TIME;
    lastShownMs_ = NO_TIME;
}

void Player::load() {
    stop();
    waitAtDisplay();
    ruleBreakpoints_.clear();
    stateBreakpoints_.clear();
    setNote(Note::NONE);
}

void Player::runToEnd(uint64_t fromDisplay) {
    stop();
    waitAtDisplay();
    endAt_ = fromDisplay + END_RUN_DISPLAYS;
}

void Player::runTo(uint64_t target) {
    stop();
    waitAtDisplay();
    endAt_ = target;
    toDisplay_ = true;
    setNote(Note::RUNNING_TO);
}

// The run goes on from the moment it left the pause; a continuous run that goes on
// takes the note away (and any note a front end showed of its own).
void Player::leavePause(const Run& run) {
    atPause_ = false;
    endRunToTarget();
    dueAtMs_ = NO_TIME;
    lastShownMs_ = NO_TIME;
    if (mode_.load() == RUN_CONTINUOUS && !run.ended()) setNote(Note::NONE);
}

// At a zero delay: up to most displays, as many as are left before the clock's next
// check; at the check the clock is read, the processor given away once a millisecond,
// and the texts refreshed for a pending paint.
uint32_t Player::zeroDelayDisplays(uint32_t most, const TickClock& clock, Tick& tick) {
    const uint32_t displays = std::max<uint32_t>(1, std::min(most, displaysUntilClock_));
    displaysUntilClock_ -= std::min(displays, displaysUntilClock_);
    if (displaysUntilClock_ != 0) return displays;
    checkSpread_ ^= checkSpread_ << 13;
    checkSpread_ ^= checkSpread_ >> 17;
    checkSpread_ ^= checkSpread_ << 5;
    displaysUntilClock_ = CLOCK_CHECK_DISPLAYS_MIN + checkSpread_ % CLOCK_CHECK_DISPLAYS_SPREAD;
    tick.clockMs = clock();
    const uint64_t ms = static_cast<uint64_t>(tick.clockMs);
    if (ms != lastYieldMs_) {
        lastYieldMs_ = ms;
        tick.yieldFirst = true;
    }
    tick.refreshDue = true;
    return displays;
}

Tick Player::endTick(const Run& run, const TickClock& clock, uint32_t most) {
    Tick tick;
    if (run.ended() || run.displays() >= endAt_) {
        if (!toDisplay_ && !run.ended()) setNote(Note::END_LIMIT);
        endRunToTarget();
        return tick;
    }
    const uint64_t left = endAt_ - run.displays();
    tick.next = Tick::Next::ADVANCE;
    tick.displays = zeroDelayDisplays(static_cast<uint32_t>(std::min<uint64_t>(most, left)), clock, tick);
    return tick;
}

Tick Player::tick(const Run& run, const TickClock& clock, uint32_t most) {
    if (atPause_) {
        if (mode_.load() == RUN_PAUSED) return endAt_ != 0 ? endTick(run, clock, most) : Tick{};
        leavePause(run);
    }
    Tick tick;
    if (run.ended()) {
        mode_.store(RUN_STEP);
        atPause_ = true;
        tick.next = Tick::Next::ENDED;
        return tick;
    }
    const int32_t delay = delayMs();
    const int32_t wait = delay + run.lastDisplay().pauseAfterMs;
    const bool timed = wait > 0 || !std::isnan(dueAtMs_);
    if (timed) {
        const double now = clock();
        tick.clockMs = now;
        if (std::isnan(dueAtMs_)) {
            dueAtMs_ = std::isnan(lastShownMs_) ? now + wait : std::max(lastShownMs_ + wait, now);
        }
        if (now < dueAtMs_) {
            tick.next = Tick::Next::WAIT;
            tick.wakeAtMs = dueAtMs_;
            return tick;
        }
    }
    // A display is timed from the one before only when that one's time is known: at a
    // zero delay nothing reads the clock for it.
    lastShownMs_ = timed ? dueAtMs_ : NO_TIME;
    dueAtMs_ = NO_TIME;
    // Only a continuous run goes on by more than one display at a time.
    if (mode_.load(std::memory_order_relaxed) != RUN_CONTINUOUS) most = 1;
    takePendingStep();
    tick.next = Tick::Next::ADVANCE;
    tick.displays = delay == 0 ? zeroDelayDisplays(most, clock, tick) : 1;
    return tick;
}

void Player::advanced(const Run& run, int32_t phaseBefore) {
    if (endAt_ == 0 && hasBreakpoints() && atBreakpoint(run, phaseBefore)) {
        stop();
        setNote(Note::BREAKPOINT);
    }
    if (endAt_ == 0 && mode_.load() == RUN_PAUSED) waitAtDisplay();
}
