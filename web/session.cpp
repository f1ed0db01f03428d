// The browser page's session: one machine, its run and the timeline of its displays.
#include "web/session.h"

#include <algorithm>
#include <cstring>

#include "interpreter/narration.h"
#include "interpreter/shown_texts.h"
#include "tools/configurations.h"
#include "tools/machine_check.h"
#include "tools/trace_output.h"
#include "web/cp932_text.h"

namespace {

// The first copies are this far apart; the spacing doubles whenever they would take more
// than COPY_BYTES, so that a run of any length keeps at most about that much.
constexpr uint64_t FIRST_SPACING = 256;
constexpr std::size_t COPY_BYTES = 48u << 20;
constexpr std::size_t FEWEST_COPIES = 64;
// The clock is read every so many displays of a run bounded by time.
constexpr uint64_t CLOCK_EVERY = 1024;

std::size_t approximateBytes(const Run& run) {
    const DisplayImage image = run.image().image();
    return sizeof(Run) + static_cast<std::size_t>(run.tokenList.size()) * sizeof(TokenNode) +
           static_cast<std::size_t>(image.length) * 3 + static_cast<std::size_t>(run.tokenList.size()) * 8;
}

void appendField(std::string& out, const char* name, const std::string& utf8) {
    out += '"';
    out += name;
    out += "\":";
    appendJsonString(out, utf8);
    out += ',';
}

void appendField(std::string& out, const char* name, long long value) {
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
    out += ',';
}

void appendField(std::string& out, const char* name, bool value) {
    out += '"';
    out += name;
    out += "\":";
    out += value ? "true," : "false,";
}

std::string decoded(const char* cp932) { return cp932ToUtf8(cp932, std::strlen(cp932)); }

// The tape as cells: the tokens after the marker that are neither "," nor the state
// token, the head under the cell after the state token.
void appendTape(std::string& out, const Run& run) {
    const TokenList& list = run.tokenList;
    const int32_t marker = run.markPos != 0 ? run.markPos : list.findMarker();
    const int32_t state = stateTokenOf(run);
    out += "\"tape\":{\"cells\":[";
    int32_t head = -1;
    int32_t index = 0;
    bool first = true;
    if (list.head != nullptr) {
        for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
            if (node->pos <= marker || node->pos == state || std::strcmp(node->text, ",") == 0) continue;
            if (!first) out += ',';
            first = false;
            out += "{\"pos\":" + std::to_string(node->pos) + ",\"text\":";
            appendJsonString(out, decoded(node->text));
            out += '}';
            if (state != 0 && node->pos == state + 2) head = index;
            ++index;
        }
    }
    out += "],\"head\":" + std::to_string(head) + ",\"state\":";
    const TokenNode* stateNode = state != 0 ? list.findToken(state) : nullptr;
    appendJsonString(out, stateNode != nullptr ? decoded(stateNode->text) : std::string());
    out += ",\"statePos\":" + std::to_string(state) + "},";
}

}  // namespace

WebSession::WebSession(Clock clock) : clock_(clock) {}

void WebSession::load(const std::string& bytes) {
    bytes_ = bytes.substr(0, LOAD_READ_LIMIT);
    run_.load(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
    // The page shows the rules and the tape from the load on, so the list is built now.
    run_.buildList();
    copies_.clear();
    copies_.push_back(run_);
    spacing_ = FIRST_SPACING;
    copyBudget_ = std::max(FEWEST_COPIES, COPY_BYTES / approximateBytes(run_));
    known_ = 0;
    stepsKnown_ = 0;
    finished_ = run_.ended();
}

void WebSession::keepCopy() {
    if (known_ % spacing_ != 0 || known_ / spacing_ != copies_.size()) return;
    copies_.push_back(run_);
    if (copies_.size() <= copyBudget_) return;
    // Every other copy goes: those left stand at the multiples of twice the spacing.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < copies_.size(); i += 2) copies_[kept++] = std::move(copies_[i]);
    copies_.resize(kept);
    spacing_ *= 2;
}

void WebSession::advanceKept(uint64_t most) {
    // A batch draws only its last display, and ends where the next copy is due.
    uint64_t batch = std::min(most, CLOCK_EVERY);
    const uint64_t due = copies_.size() * spacing_;
    if (due > display()) batch = std::min(batch, due - display());
    run_.advanceUpTo(static_cast<uint32_t>(batch));
    if (run_.displays() <= known_) return;
    known_ = run_.displays();
    stepsKnown_ = run_.machineSteps();
    keepCopy();
    if (run_.ended()) finished_ = true;
}

void WebSession::seek(uint64_t k) {
    if (finished_ && k > known_) k = known_;
    if (k < display()) {
        const std::size_t i = std::min<std::size_t>(k / spacing_, copies_.size() - 1);
        run_ = copies_[i];
    }
    while (display() < k && !run_.ended()) advanceKept(k - display());
}

bool WebSession::atBreakpoint(int32_t phaseBefore) const {
    const int32_t phase = run_.lastDisplay().phase;
    if (phase == PHASE_VALUE_MATCHED && run_.machineStepDisplay() == display()) {
        const int32_t rule = run_.appliedRulePos();
        if (std::find(ruleBreakpoints_.begin(), ruleBreakpoints_.end(), rule) != ruleBreakpoints_.end()) return true;
    }
    const bool entered = (phase == PHASE_STATE_CHANGED || phase == PHASE_INITIAL_STATE_FOUND) && phase != phaseBefore;
    if (entered) {
        for (const std::string& state : stateBreakpoints_) {
            if (state == run_.stateText) return true;
        }
    }
    return false;
}

WebSession::Stop WebSession::runFor(uint64_t count, double budgetMs) {
    const bool anyBreakpoint = !ruleBreakpoints_.empty() || !stateBreakpoints_.empty();
    const double until = clock_() + budgetMs;
    // Without breakpoints no display between two looks at the clock needs one of its own.
    uint64_t sinceClock = 0;
    for (uint64_t made = 0; made < count;) {
        if (run_.ended()) return Stop::HALT;
        const int32_t phaseBefore = run_.lastDisplay().phase;
        const uint64_t before = display();
        advanceKept(anyBreakpoint ? 1 : std::min(count - made, CLOCK_EVERY - sinceClock));
        made += display() - before;
        sinceClock += display() - before;
        if (anyBreakpoint && atBreakpoint(phaseBefore)) return Stop::BREAKPOINT;
        if (run_.lastDisplay().pauseAfterMs > 0) return Stop::RUN_PAUSE;
        if (sinceClock >= CLOCK_EVERY) {
            sinceClock = 0;
            if (clock_() >= until) break;
        }
    }
    return run_.ended() ? Stop::HALT : Stop::COUNT_OR_TIME;
}

void WebSession::nextMachineStep() {
    const uint64_t target = machineStep() + 1;
    while (!run_.ended() && machineStep() < target) advanceKept();
}

void WebSession::previousMachineStep() {
    const uint64_t m = machineStep();
    const uint64_t target = m != 0 && run_.machineStepDisplay() == display() ? m - 1 : m;
    if (target == 0) return;
    // The last copy made before that application began; the run goes on from there.
    std::size_t i = copies_.size() - 1;
    while (i > 0 && copies_[i].machineSteps() >= target) --i;
    run_ = copies_[i];
    while (!run_.ended() && machineStep() < target) advanceKept();
}

void WebSession::setBreakpoints(const std::vector<int32_t>& rules, const std::vector<std::string>& states) {
    ruleBreakpoints_ = rules;
    stateBreakpoints_ = states;
}

// {"display","known","finished","phase","pos","line1","line2","narration","status",
//  "narrationEn","statusEn","mstep","msteps" (all of them once finished, else -1),
//  "rule" (the rule being tried), "applied" (the rule applied last), "markPos",
//  "pauseAfter" (the run's own pause after this display, in ms),
//  "tape":{"cells":[{"pos","text"}],"head","state","statePos"}}
std::string WebSession::displayJson() const {
    ShownTexts texts = startupTexts();
    if (display() == 0) {
        fillLoadedTexts(run_, texts);
    } else {
        fillDisplayTexts(run_, texts);
    }
    char composed[COMPOSED_TEXT_SIZE] = "";
    std::string out = "{";
    appendField(out, "display", static_cast<long long>(display()));
    appendField(out, "known", static_cast<long long>(known_));
    appendField(out, "finished", finished_);
    appendField(out, "phase", static_cast<long long>(texts.phase));
    appendField(out, "pos", static_cast<long long>(texts.pos));
    appendField(out, "line1", decoded(texts.narrowPage));
    appendField(out, "line2", decoded(texts.widePage));
    formatNarration(texts.phase, texts.stateText, texts.valueText, composed);
    appendField(out, "narration", decoded(composed));
    formatMachineStatus(texts.stateText, texts.valueText, composed);
    appendField(out, "status", decoded(composed));
    composed[0] = '\0';
    formatNarrationEnglish(texts.phase, texts.stateText, texts.valueText, composed);
    appendField(out, "narrationEn", decoded(composed));
    formatMachineStatusEnglish(texts.stateText, texts.valueText, composed);
    appendField(out, "statusEn", decoded(composed));
    appendField(out, "mstep", static_cast<long long>(machineStep()));
    appendField(out, "msteps", finished_ ? static_cast<long long>(stepsKnown_) : -1LL);
    appendField(out, "rule", static_cast<long long>(run_.rulePos()));
    appendField(out, "applied", static_cast<long long>(run_.appliedRulePos()));
    appendField(out, "markPos", static_cast<long long>(run_.markPos));
    appendField(out, "pauseAfter", static_cast<long long>(display() == 0 ? 0 : run_.lastDisplay().pauseAfterMs));
    appendTape(out, run_);
    out.back() = '}';
    return out;
}

// [{"pos","state","symbol","action","next","notes":[...]}]: the rules by stride from
// the first token below the marker, each with what the check says of its tokens.
std::string WebSession::rulesJson() const {
    const TokenList& list = run_.tokenList;
    const int32_t marker = list.findMarker();
    const std::vector<unsigned char> raw(bytes_.begin(), bytes_.end());
    const std::vector<Finding> findings = findMistakes(raw, raw.size(), Language::ENGLISH, cp932CharacterToUtf8);
    std::string out = "[";
    for (int32_t start = 1; marker != 0 && start + RULE_STRIDE - 1 <= marker - 1; start += RULE_STRIDE) {
        if (out.size() > 1) out += ',';
        out += "{\"pos\":" + std::to_string(start);
        const char* names[] = {"state", "symbol", "action", "next"};
        for (int part = 0; part < 4; ++part) {
            out += ",\"";
            out += names[part];
            out += "\":";
            appendJsonString(out, decoded(list.findToken(start + 2 * part)->text));
        }
        out += ",\"notes\":[";
        bool first = true;
        for (const Finding& finding : findings) {
            if (finding.pos < start || finding.pos >= start + RULE_STRIDE) continue;
            if (!first) out += ',';
            first = false;
            appendJsonString(out, finding.text);
        }
        out += "]}";
    }
    out += ']';
    return out;
}

std::string WebSession::configurationTrace(uint64_t limit) const {
    Run run = copies_.front();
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
