// The browser page's session: one machine, its run, its player and the timeline of its
// displays, and the view the page draws.
#include "web/session.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "interpreter/narration.h"
#include "interpreter/shown_texts.h"
#include "tools/configurations.h"
#include "tools/machine_check.h"
#include "tools/text_escape.h"
#include "web/cp932_text.h"

namespace {

using nlohmann::json;

// The first copies are this far apart, a fraction of a millisecond of running, and far
// enough that making them costs the run little; the spacing doubles whenever they would
// take more than the session's bytes for them, so that a run of any length keeps at most
// about that much. A packed copy takes a few kilobytes: at 32 MB the copies of a run of
// 10^9 displays stand 131,072 to 262,144 displays apart.
constexpr uint64_t FIRST_SPACING = 1u << 16;
constexpr std::size_t FEWEST_COPIES = 64;
// A batch of displays ends at most this many displays on, and where a copy is due.
constexpr uint64_t MOST_A_BATCH = 1024;
// What a frame spends running at a zero delay, and End.
constexpr double FRAME_BUDGET_MS = 10;

std::string decoded(const char* cp932) { return cp932ToUtf8(cp932, std::strlen(cp932)); }

std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The tape as cells: the tokens after the marker that are neither "," nor the state
// token, the head under the cell after the state token.
json tapeOf(const Run& run, const Player& player) {
    const TokenList& list = run.tokenList;
    const int32_t marker = run.markPos != 0 ? run.markPos : list.findMarker();
    const int32_t state = stateTokenOf(run);
    json cells = json::array();
    int32_t head = -1;
    if (list.head != nullptr) {
        for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
            if (node->pos <= marker || node->pos == state || std::strcmp(node->text, ",") == 0) continue;
            if (state != 0 && node->pos == state + 2) head = static_cast<int32_t>(cells.size());
            cells.push_back({{"pos", node->pos}, {"text", decoded(node->text)}});
        }
    }
    const TokenNode* stateNode = state != 0 ? list.findToken(state) : nullptr;
    return {{"cells", std::move(cells)},
            {"head", head},
            {"state", stateNode != nullptr ? decoded(stateNode->text) : std::string()},
            {"statePos", state},
            {"stateBreak", stateNode != nullptr && player.atStateBreakpoint(stateNode->text)}};
}

// The rule the walk compares at the display shown, which the page marks; 0 elsewhere.
int32_t ruleBeingTried(const Run& run) {
    switch (run.lastDisplay().phase) {
        case PHASE_SEEK_STATE:
        case PHASE_STATE_MATCHED:
        case PHASE_STATE_MISMATCH:
        case PHASE_VALUE_MISMATCH: return run.displays() != 0 ? run.rulePos() : 0;
        default: return 0;
    }
}

// The window's lines and status texts, in Japanese and in English.
void addTexts(json& view, const Run& run) {
    ShownTexts texts = startupTexts();
    if (run.displays() == 0) {
        fillLoadedTexts(run, texts);
    } else {
        fillDisplayTexts(run, texts);
    }
    char composed[COMPOSED_TEXT_SIZE] = "";
    view["line1"] = decoded(texts.narrowPage);
    view["line2"] = decoded(texts.widePage);
    formatNarration(texts.phase, texts.stateText, texts.valueText, composed);
    view["narration"] = decoded(composed);
    formatMachineStatus(texts.stateText, texts.valueText, composed);
    view["status"] = decoded(composed);
    composed[0] = '\0';
    formatNarrationEnglish(texts.phase, texts.stateText, texts.valueText, composed);
    view["narrationEn"] = decoded(composed);
    formatMachineStatusEnglish(texts.stateText, texts.valueText, composed);
    view["statusEn"] = decoded(composed);
}

// [{"pos","state","symbol","action","next","notes":[...]}]: the rules by stride from
// the first token below the marker, each with what the check says of its tokens.
json rulesOf(const Run& run, const std::string& bytes) {
    const TokenList& list = run.tokenList;
    const int32_t marker = list.findMarker();
    const std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    const std::vector<Finding> findings = findMistakes(raw, raw.size(), Language::ENGLISH, cp932CharacterToUtf8);
    json rules = json::array();
    for (int32_t start = 1; marker != 0 && start + RULE_STRIDE - 1 <= marker - 1; start += RULE_STRIDE) {
        json rule = {{"pos", start}};
        const char* names[] = {"state", "symbol", "action", "next"};
        for (int part = 0; part < 4; ++part) rule[names[part]] = decoded(list.findToken(start + 2 * part)->text);
        json notes = json::array();
        for (const Finding& finding : findings) {
            if (finding.pos >= start && finding.pos < start + RULE_STRIDE) notes.push_back(finding.text);
        }
        rule["notes"] = std::move(notes);
        rules.push_back(std::move(rule));
    }
    return rules;
}

json breakpointsOf(const Player& player) {
    json states = json::array();
    for (const std::string& state : player.stateBreakpoints()) states.push_back(decoded(state.c_str()));
    return {{"rules", player.ruleBreakpoints()}, {"states", std::move(states)}};
}

}  // namespace

uint64_t displayNumber(double value) {
    constexpr double TWO_TO_64 = 18446744073709551616.0;
    if (!(value > 0)) return 0;
    return value >= TWO_TO_64 ? UINT64_MAX : static_cast<uint64_t>(value);
}

WebSession::WebSession(const TickClock& clock, std::size_t copyBytes) : clock_(clock), copyLimit_(copyBytes) {}

void WebSession::load(const std::string& bytes) {
    const std::string cut = bytes.substr(0, LOAD_READ_LIMIT);
    player_.load();
    rulesShown_ = false;
    wakeInMs_ = -1;
    made_ = 0;
    if (loaded_ && cut == bytes_) {
        run_ = Run(copies_.front());
        return;
    }
    bytes_ = cut;
    run_.load(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
    // The page shows the rules and the tape from the load on, so the list is built now.
    run_.buildList();
    copies_.clear();
    copies_.push_back(run_.packed());
    copyBytes_ = copies_.back().bytes();
    spacing_ = FIRST_SPACING;
    known_ = 0;
    stepsKnown_ = 0;
    finished_ = run_.ended();
    loaded_ = true;
}

void WebSession::keepCopy() {
    if (known_ % spacing_ != 0 || known_ / spacing_ != copies_.size()) return;
    copies_.push_back(run_.packed());
    copyBytes_ += copies_.back().bytes();
    if (copyBytes_ <= copyLimit_ || copies_.size() <= FEWEST_COPIES) return;
    // Every other copy goes: those left stand at the multiples of twice the spacing.
    std::size_t kept = 1;
    copyBytes_ = copies_.front().bytes();
    for (std::size_t i = 2; i < copies_.size(); i += 2) {
        copyBytes_ += copies_[i].bytes();
        copies_[kept++] = std::move(copies_[i]);
    }
    copies_.resize(kept);
    spacing_ *= 2;
}

void WebSession::advanceKept(uint64_t most) {
    // A batch draws only its last display, and ends where the next copy is due.
    uint64_t batch = std::min(most, MOST_A_BATCH);
    const uint64_t due = copies_.size() * spacing_;
    if (due > display()) batch = std::min(batch, due - display());
    const uint64_t before = display();
    run_.advanceUpTo(static_cast<uint32_t>(batch));
    made_ += display() - before;
    if (run_.displays() <= known_) return;
    known_ = run_.displays();
    stepsKnown_ = run_.machineSteps();
    keepCopy();
    if (run_.ended()) finished_ = true;
}

void WebSession::pauseHere() {
    player_.stop();
    player_.waitAtDisplay();
}

void WebSession::start() {
    ButtonStates buttons;
    if (player_.buttons(&buttons) && buttons.start) player_.start();
}

void WebSession::stop() {
    ButtonStates buttons;
    if (player_.buttons(&buttons) && buttons.stop) pauseHere();
}

void WebSession::step() {
    ButtonStates buttons;
    if (player_.buttons(&buttons) && buttons.step) player_.step();
}

void WebSession::back() {
    if (loaded_ && Player::backEnabled(display())) seek(display() - 1);
}

void WebSession::end() {
    if (loaded_) player_.runToEnd(display());
}

// A run that goes on waits the new delay from now; a single step under way keeps its wait.
void WebSession::setSpeed(Speed speed) {
    player_.setSpeed(speed);
    if (player_.mode() == RUN_CONTINUOUS) player_.restartWait();
}

void WebSession::seek(uint64_t k) {
    if (!loaded_) return;
    pauseHere();
    if (finished_ && k > known_) k = known_;
    startNear(k);
    runOnTo(std::min(k, known_ + std::min(SEEK_AT_ONCE, UINT64_MAX - known_)));
    if (display() < k && !run_.ended()) player_.runTo(k);
}

// The nearest copy at or before k, unless the display shown lies between it and k.
void WebSession::startNear(uint64_t k) {
    const PackedRun& copy = copies_[std::min<uint64_t>(k / spacing_, copies_.size() - 1)];
    if (display() > k || display() < copy.displays()) run_ = Run(copy);
}

void WebSession::runOnTo(uint64_t k) {
    while (display() < k && !run_.ended()) advanceKept(k - display());
}

WebSession::Stop WebSession::runFor(uint64_t count, int32_t* phaseBeforeLast) {
    // Without breakpoints no display needs a look of its own.
    const bool breakpoints = player_.hasBreakpoints() && !player_.runningToTarget();
    for (uint64_t made = 0; made < count;) {
        if (run_.ended()) return Stop::HALT;
        const int32_t phaseBefore = run_.lastDisplay().phase;
        if (phaseBeforeLast != nullptr) *phaseBeforeLast = phaseBefore;
        const uint64_t before = display();
        advanceKept(breakpoints ? 1 : count - made);
        made += display() - before;
        if (breakpoints && player_.atBreakpoint(run_, phaseBefore)) return Stop::BREAKPOINT;
        if (run_.lastDisplay().pauseAfterMs > 0) return Stop::RUN_PAUSE;
    }
    return run_.ended() ? Stop::HALT : Stop::COUNT;
}

void WebSession::frame(double now) {
    wakeInMs_ = -1;
    if (!loaded_) return;
    const double until = now + FRAME_BUDGET_MS;
    for (;;) {
        const Tick tick = player_.tick(run_, clock_, std::numeric_limits<uint32_t>::max());
        if (tick.next == Tick::Next::WAIT) wakeInMs_ = std::max(0.0, tick.wakeAtMs - tick.clockMs);
        if (tick.next != Tick::Next::ADVANCE) return;
        int32_t phaseBefore = run_.lastDisplay().phase;
        runFor(tick.displays, &phaseBefore);
        player_.advanced(run_, phaseBefore);
        if (tick.clockMs >= until) {
            wakeInMs_ = 0;
            return;
        }
    }
}

void WebSession::nextMachineStep() {
    if (!loaded_ || Player::ended(run_)) return;
    pauseHere();
    const uint64_t target = machineStep() + 1;
    while (!run_.ended() && machineStep() < target) advanceKept();
}

void WebSession::previousMachineStep() {
    const uint64_t m = machineStep();
    if (!loaded_ || m == 0) return;
    pauseHere();
    const uint64_t target = run_.machineStepDisplay() == display() ? m - 1 : m;
    if (target == 0) return;
    // The last copy made before that application began; the run goes on from there.
    const auto after = std::partition_point(copies_.begin() + 1, copies_.end(),
                                            [target](const PackedRun& copy) { return copy.machineSteps() < target; });
    run_ = Run(*(after - 1));
    while (!run_.ended() && machineStep() < target) advanceKept();
}

// {"loaded","display","known","finished","counter","msteps","place" (for a screen
//  reader),"line1","line2","narration","status","narrationEn","statusEn","speed" (the
//  status bar's text),"speedName","running" (continuously, or End or a run to a
//  display),"ended","buttons":{"start","stop","step","back","prevMstep","nextMstep"},
//  "trying" (the rule being compared, or 0),"applied" (the rule applied last, or 0),
//  "breakpoints":{"rules","states"},"note" (or null),"noteChanges","wake" (ms until a
//  frame is wanted, -1 for none),
//  "tape":{"cells":[{"pos","text"}],"head","state","statePos","stateBreak"},
//  "rules" (the first view after a load)}
std::string WebSession::viewJson() {
    ButtonStates buttons{false, false, false};
    player_.buttons(&buttons);
    const uint64_t steps = machineStep();
    json view = {
        {"loaded", loaded_}, {"display", display()}, {"known", known_}, {"finished", finished_},
        {"counter", Player::displayCounter(display(), known_, finished_)},
        {"msteps", Player::machineStepCounter(steps, stepsKnown_, finished_)},
        {"place", Player::placeText(display(), steps)},
        {"speed", player_.speedText()}, {"speedName", speedRow(player_.speed()).name},
        {"running", player_.mode() == RUN_CONTINUOUS || player_.runningToTarget()},
        {"ended", loaded_ && Player::ended(run_)},
        {"buttons",
         {{"start", buttons.start}, {"stop", buttons.stop}, {"step", buttons.step},
          {"back", loaded_ && Player::backEnabled(display())}, {"prevMstep", loaded_ && steps > 0},
          {"nextMstep", loaded_ && !Player::ended(run_)}}},
        {"trying", ruleBeingTried(run_)}, {"applied", run_.appliedRulePos()},
        {"breakpoints", breakpointsOf(player_)},
        {"note", player_.note() == Note::NONE ? json(nullptr) : json(player_.noteTextAt(display()))},
        {"noteChanges", player_.noteChanges()}, {"wake", wakeInMs_},
        {"tape", tapeOf(run_, player_)},
    };
    addTexts(view, run_);
    if (loaded_ && !rulesShown_) {
        rulesShown_ = true;
        view["rules"] = rulesOf(run_, bytes_);
    }
    return dumped(view);
}

std::string WebSession::configurationTrace(uint64_t limit) const {
    Run run(copies_.front());
    MachineStepEnds ends;
    std::string out;
    while (!run.ended() && run.displays() < limit) {
        run.advance();
        if (run.displays() == 1 || ends.after(run)) {
            const std::string line = configurationOf(run);
            appendUtf8Escaped(out, cp932ToUtf8(line.data(), line.size()));
            out += '\n';
        }
    }
    return out;
}
