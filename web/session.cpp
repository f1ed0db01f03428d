// The browser page's session: one machine, its run, its player and the timeline of its
// displays, and the view the page draws.
#include "web/session.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "interpreter/narration.h"
#include "interpreter/rules.h"
#include "machine/cp932.h"
#include "machine/program_text.h"
#include "interpreter/shown_texts.h"
#include "tools/configurations.h"
#include "tools/machine_check.h"
#include "tools/state_graph.h"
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

// Where the head stands off the tape: past its end once a move right has taken the state
// token to the last token (no cell is left to read), before its start at the halt of a
// move left from the first cell (the halt is shown at the state token, and the run
// kept the action "L"). 1, -1, or 0 while it reads a cell.
int offTape(const Run& run, int32_t state) {
    if (state == 0) return 0;
    if (state + 2 > run.tokenList.tokenCount) return 1;
    const DisplayView& shown = run.lastDisplay();
    const bool leftAtStart = shown.halted && shown.pos == state && std::strcmp(run.valueText, "L") == 0;
    return leftAtStart ? -1 : 0;
}

// The tape as cells: the tokens after the marker that are neither "," nor the state
// token, the head under the cell after the state token, or under a cell of its own
// ("off") where it stands off the tape.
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
    const int off = offTape(run, state);
    const json offCell = {{"pos", 0}, {"text", ""}, {"off", true}};
    if (off > 0) {
        head = static_cast<int32_t>(cells.size());
        cells.push_back(offCell);
    } else if (off < 0) {
        head = 0;
        cells.insert(cells.begin(), offCell);
    }
    const TokenNode* stateNode = state != 0 ? list.findToken(state) : nullptr;
    return {{"cells", std::move(cells)},
            {"head", head},
            {"off", off},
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

// The window's lines and status texts, in Japanese and in English; returns the texts.
ShownTexts addTexts(json& view, const Run& run) {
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
    return texts;
}

// [{"pos","state","symbol","action","next","notes":[...]}]: the rules by stride from
// the first token below the marker, each with what the check says of its tokens.
json rulesOf(const Run& run, const std::string& bytes, Language language) {
    const std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    const std::vector<Finding> findings = findMistakes(raw, raw.size(), language, cp932CharacterToUtf8);
    json rules = json::array();
    for (const RuleText& tokens : rulesByStride(run.tokenList)) {
        json rule = {{"pos", tokens.pos},
                     {"state", decoded(tokens.state.c_str())},
                     {"symbol", decoded(tokens.symbol.c_str())},
                     {"action", decoded(tokens.action.c_str())},
                     {"next", decoded(tokens.next.c_str())}};
        json notes = json::array();
        for (const Finding& finding : findings) {
            if (finding.pos >= tokens.pos && finding.pos < tokens.pos + RULE_STRIDE) notes.push_back(finding.text);
        }
        rule["notes"] = std::move(notes);
        rules.push_back(std::move(rule));
    }
    return rules;
}

// The state diagram: {"states":[{"name","lines","start","halting"}],"start","edges":
// [{"from","to","rules":[{"rule","pos","label","neverApplies"}]}],"ruleCount","summary"},
// names decoded and cut into the lines a node shows, the summary in language.
json graphOf(const StateGraph& graph, Language language) {
    json states = json::array();
    for (const GraphState& state : graph.states) {
        const std::string name = cp932ToUtf8(state.name);
        states.push_back({{"name", name}, {"lines", nameLines(name)}, {"start", state.start}, {"halting", state.halting}});
    }
    json edges = json::array();
    for (const GraphEdge& edge : graph.edges) {
        json rules = json::array();
        for (const GraphRule& rule : edge.rules) {
            rules.push_back({{"rule", rule.number}, {"pos", rule.pos},
                             {"label", ruleLabel(cp932ToUtf8(rule.symbol), cp932ToUtf8(rule.action))},
                             {"neverApplies", rule.neverApplies}});
        }
        edges.push_back({{"from", edge.from}, {"to", edge.to}, {"rules", std::move(rules)}});
    }
    const std::string summary = graphSummary(graph, language);
    return {{"states", std::move(states)}, {"start", graph.start}, {"edges", std::move(edges)},
            {"ruleCount", graph.ruleCount},
            {"summary", text(language, MessageId::SESSION_DIAGRAM_SUMMARY, {{"summary", summary}})}};
}

// What the diagram marks at the display shown: the state the status bar names, the rule
// being tried and the rule applied last (by their numbers), and the breakpoints.
json diagramMarks(const StateGraph& graph, const ShownTexts& texts, const Run& run, const Player& player) {
    json breakStates = json::array();
    for (std::size_t i = 0; i < graph.states.size(); ++i) {
        if (player.atStateBreakpoint(graph.states[i].name)) breakStates.push_back(i);
    }
    json breakRules = json::array();
    for (int32_t pos : player.ruleBreakpoints()) {
        if (const int32_t number = graph.ruleNumber(pos)) breakRules.push_back(number);
    }
    return {{"current", graph.stateIndex(texts.stateText)}, {"trying", graph.ruleNumber(ruleBeingTried(run))},
            {"applied", graph.ruleNumber(run.appliedRulePos())}, {"breakStates", std::move(breakStates)},
            {"breakRules", std::move(breakRules)}};
}

json breakpointsOf(const Player& player) {
    json states = json::array();
    for (const std::string& state : player.stateBreakpoints()) states.push_back(decoded(state.c_str()));
    return {{"rules", player.ruleBreakpoints()}, {"states", std::move(states)}};
}

// What a load leaves out of a file, and why, in language.
// read: the file's bytes that the editor's text comes from; ending: the byte that ended
// the text before the limit, or 0.
std::string leftOutNote(Language language, uint64_t size, std::size_t kept, uint64_t read, int ending, bool halfCut) {
    std::string reason;
    if (ending != 0) {
        reason = text(language, MessageId::SESSION_CUT_AT_BYTE,
                      {{"byte", ending == 0x1A ? "0x1A" : "0xFF"}, {"at", groupedNumber(read + 1)}});
    } else if (kept == PROGRAM_TEXT_SIZE - 1 || halfCut) {
        reason = text(language, MessageId::SESSION_CUT_AT_LIMIT, {{"limit", std::to_string(PROGRAM_TEXT_SIZE - 1)}});
    } else {
        reason = text(language, MessageId::SESSION_CUT_CRLF);
    }
    std::string note =
        text(language, read < size ? MessageId::SESSION_CUT_NOTE_REST : MessageId::SESSION_CUT_NOTE,
             {{"size", groupedNumber(size)}, {"reason", reason}, {"kept", groupedNumber(kept)},
              {"rest", groupedNumber(size - std::min<uint64_t>(read, size))}});
    if (!halfCut) return note;
    return text(language, MessageId::PAGE_SENTENCES, {{"first", note}, {"then", text(language, MessageId::SESSION_CUT_HALF)}});
}

}  // namespace

OpenedMachine openedMachine(const std::string& start, uint64_t size, Language language) {
    if (size < PROGRAM_TEXT_SIZE && start.size() == size) return {start, std::string()};
    ProgramText text;
    LoadOrigins origins;
    loadProgramText(text, reinterpret_cast<const unsigned char*>(start.data()), start.size(), &origins);
    const std::size_t length = origins.length;
    // The file's bytes up to the end of the text a load reads, and the byte that ended it
    // before the limit did (a Ctrl-Z, or 0xFF).
    const std::size_t stop = length == 0 ? 0 : origins.fileOffset[length - 1] + 1;
    const bool full = length == PROGRAM_TEXT_SIZE - 1;
    const int ending = !full && stop < start.size() ? static_cast<unsigned char>(start[stop]) : 0;
    // At the limit, a lead byte whose trail the limit left out would be a character of
    // its own.
    std::size_t kept = length;
    std::size_t width = 1;
    for (std::size_t i = 0; full && stop < start.size() && i < length; i += width) {
        width = isCp932LeadByte(static_cast<unsigned char>(text.text[i])) ? 2 : 1;
        if (i + width > length) kept = i;
    }
    const bool halfCut = kept < length;
    const uint64_t read = kept == length ? stop : origins.fileOffset[kept];
    return {std::string(text.text, kept), leftOutNote(language, size, kept, read, ending, halfCut)};
}

uint64_t countOf(double value) {
    if (!(value >= 1)) return 0;
    if (value >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

WebSession::WebSession(TickClock clock, std::size_t copyBytes) : clock_(std::move(clock)), copyLimit_(copyBytes) {}

void WebSession::load(const std::string& bytes) {
    const std::vector<RuleText> before = rulesByStride(run_.tokenList);
    const std::string cut = bytes.substr(0, LOAD_READ_LIMIT);
    given_ = bytes;
    editor_ = bytes;
    rulesShown_ = false;
    wakeInMs_ = -1;
    made_ = 0;
    if (loaded_ && cut == bytes_) {
        run_ = Run(copies_.front());
        player_.loadKeepingBreakpoints(before, run_);
        return;
    }
    bytes_ = cut;
    run_.load(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
    // The page shows the rules and the tape from the load on, so the list is built now.
    run_.buildList();
    graph_ = stateGraphOf(run_.tokenList);
    player_.loadKeepingBreakpoints(before, run_);
    copies_.clear();
    copies_.push_back(run_.packed());
    copyBytes_ = copies_.back().bytes();
    spacing_ = FIRST_SPACING;
    known_ = 0;
    stepsKnown_ = 0;
    finished_ = run_.ended();
    loaded_ = true;
}

void WebSession::toggleGraphStateBreakpoint(std::size_t state) {
    if (state < graph_.states.size()) player_.toggleStateBreakpoint(graph_.states[state].name);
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

ButtonStates WebSession::buttons() const {
    ButtonStates states{false, false, false};
    player_.pageButtons(run_, &states);
    if (edited() && player_.mode() != RUN_CONTINUOUS && !player_.runningToTarget()) states.start = states.step = true;
    return states;
}

void WebSession::loadEdited() {
    if (edited()) load(editor_);
}

void WebSession::start() {
    if (!buttons().start) return;
    loadEdited();
    player_.start();
}

void WebSession::stop() {
    if (buttons().stop) pauseHere();
}

void WebSession::step() {
    if (!buttons().step) return;
    loadEdited();
    player_.step();
}

void WebSession::setLanguage(Language language) {
    language_ = language;
    rulesShown_ = false;
}

void WebSession::back() {
    if (loaded_ && Player::backEnabled(display())) seek(display() - 1);
}

void WebSession::runToEnd() {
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
//  "edited" (the editor's text is not the machine loaded),"trying" (the rule being
//  compared, or 0),"applied" (the rule applied last, or 0),"breakpoints":{"rules",
//  "states"},"note" (or null),"noteChanges","wake" (ms until a frame is wanted, -1 for
//  none),"tape":{"cells":[{"pos","text","off" (the head's own cell off the tape)}],
//  "head","off" (1 past the end, -1 before the start),"state","statePos","stateBreak"},
//  "diagram":{"current" (the state the status names, or -1),"trying","applied" (rule
//  numbers, or 0),"breakStates","breakRules"}, "rules" and "graph" (the first view
//  after a load or a change of language)}. The counters, the place, the note, the
//  rules' notes and the graph's summary are in the session's language; the window's
//  lines and status texts are the window's own, with English lines beside them.
std::string WebSession::viewJson() {
    const ButtonStates buttons = this->buttons();
    const uint64_t steps = machineStep();
    json view = {
        {"loaded", loaded_}, {"display", display()}, {"known", known_}, {"finished", finished_},
        {"counter", Player::displayCounter(language_, display(), known_, finished_)},
        {"msteps", Player::machineStepCounter(language_, steps, stepsKnown_, finished_)},
        {"place", Player::placeText(language_, display(), steps)},
        {"speed", player_.speedText()}, {"speedName", speedRow(player_.speed()).name},
        {"running", player_.mode() == RUN_CONTINUOUS || player_.runningToTarget()},
        {"ended", loaded_ && Player::ended(run_)},
        {"buttons",
         {{"start", buttons.start}, {"stop", buttons.stop}, {"step", buttons.step},
          {"back", loaded_ && Player::backEnabled(display())}, {"prevMstep", loaded_ && steps > 0},
          {"nextMstep", loaded_ && !Player::ended(run_)}}},
        {"edited", edited()}, {"trying", ruleBeingTried(run_)}, {"applied", run_.appliedRulePos()},
        {"breakpoints", breakpointsOf(player_)},
        {"note", player_.note() == Note::NONE ? json(nullptr) : json(player_.noteTextAt(language_, display()))},
        {"noteChanges", player_.noteChanges()}, {"wake", wakeInMs_},
        {"tape", tapeOf(run_, player_)},
    };
    const ShownTexts texts = addTexts(view, run_);
    view["diagram"] = diagramMarks(graph_, texts, run_, player_);
    if (loaded_ && !rulesShown_) {
        rulesShown_ = true;
        view["rules"] = rulesOf(run_, bytes_, language_);
        view["graph"] = graphOf(graph_, language_);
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
    if (!run.ended()) {
        out += text(language_, MessageId::SESSION_TRACE_CUT, {{"displays", groupedNumber(run.displays())}}) + '\n';
    }
    return out;
}

std::string WebSession::checkJson(const std::string& bytes, uint64_t fileSize) const {
    const std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    json findings = json::array();
    for (const Finding& finding : findMistakes(raw, fileSize, language_, cp932CharacterToUtf8)) {
        const std::size_t start = std::min(raw.size(), finding.tokenOffset);
        const std::size_t end = std::min(raw.size(), finding.tokenOffset + finding.length);
        findings.push_back({{"line", finding.line},
                            {"column", finding.column},
                            {"error", finding.error},
                            {"savedAsUtf8", finding.savedAsUtf8},
                            {"text", std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": " +
                                         finding.text},
                            {"from", cp932Utf16Length(bytes.data(), start)},
                            {"to", cp932Utf16Length(bytes.data(), end)}});
    }
    return dumped(findings);
}
