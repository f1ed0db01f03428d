// A loaded machine run by its rule applications alone. The walk finds the marker, the
// initial state and the rules by position, compares and copies whole texts and moves the
// state token by exchanging texts, never adding a token; so a position's text is one of
// the texts the list began with, and the run is done on their numbers. Positions up to
// the marker never change (every write and exchange lies past it), which fixes where
// each rule's parts stand and lets the rules be chosen through a table.
#include "interpreter/rule_run.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "interpreter/run.h"
#include "machine/cp932.h"
#include "machine/program_text.h"

namespace {

// What an application reads and changes, held apart from the run's members so that the
// compiler keeps it in registers through the loop of applications.
struct Machine {
    int32_t* tape;
    int32_t last;
    int32_t mark;
    int32_t moveRight;
    int32_t moveLeft;
    int32_t head;
    int32_t state;
    int32_t value;
};

// One application as the walk makes it: the action and the next state copied, the walk
// to the state token (which stops at once on a next state that lies at or past it), the
// next state written there, then the move or the write with its tape test. False at a
// tape test's halt.
template <typename RuleT>
inline bool applyRule(Machine& m, const RuleT& rule) {
    m.value = m.tape[rule.actionPos];
    m.state = m.tape[rule.nextPos];
    const int32_t at = std::max(rule.nextPos, m.head);
    m.tape[at] = m.state;
    if (m.value == m.moveRight) {
        if (at + 2 > m.last) return false;
        std::swap(m.tape[at], m.tape[at + 2]);
        m.head = at + 2;
        if (at + 4 > m.last) return false;
        m.value = m.tape[at + 4];
        return true;
    }
    if (m.value == m.moveLeft) {
        if (at - 2 <= m.mark) return false;
        std::swap(m.tape[at], m.tape[at - 2]);
        m.head = at - 2;
        m.value = m.tape[at];
        return true;
    }
    if (at + 2 > m.last) return false;
    m.tape[at + 2] = m.value;
    m.head = at;
    return true;
}

}  // namespace

void RuleRun::load(const unsigned char* bytes, std::size_t size) {
    ProgramText programText;
    loadProgramText(programText, bytes, std::min(size, LOAD_READ_LIMIT));
    tokenList.tokenCount = 0;
    tokenizeProgramText(programText, tokenList);
    restart();
}

void RuleRun::useList(const TokenList& list) {
    tokenList = list;
    restart();
}

void RuleRun::restart() {
    copyCp932(stateText, sizeof stateText, " ");
    copyCp932(valueText, sizeof valueText, " ");
    markPos = 0;
    headPos = 0;
    applications_ = 0;
    texts_.clear();
    stage_ = Stage::START;
}

int32_t RuleRun::numberOf(const char* text) const {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i] == text) return static_cast<int32_t>(i);
    }
    return -1;
}

// The sweep, the marker search and the initial-state search, each with the walk's
// halts: no marker, a marker that ends the list, no token after it that begins with "q".
void RuleRun::begin() {
    last_ = tokenList.head == nullptr ? 0 : tokenList.size();
    if (last_ == 0) return halt();
    std::unordered_map<std::string_view, int32_t> numbers;
    auto number = [&](const char* text) {
        auto found = numbers.emplace(text, static_cast<int32_t>(texts_.size()));
        if (found.second) texts_.emplace_back(text);
        return found.first->second;
    };
    tape_.assign(static_cast<std::size_t>(last_) + 1, -1);
    for (int32_t pos = 1; pos <= last_; ++pos) tape_[pos] = number(tokenList.nodeAt(pos)->text);
    stored_ = tape_;
    state_ = number(stateText);
    value_ = number(valueText);
    moveRight_ = numberOf("R");
    moveLeft_ = numberOf("L");

    const int32_t slash = numberOf("/");
    markPos = 0;
    for (int32_t pos = last_; pos >= 2 && markPos == 0; --pos) {
        if (slash >= 0 && tape_[pos] == slash && tape_[pos - 1] == slash) markPos = pos;
    }
    if (markPos == 0 || markPos == last_) return halt();
    int32_t initial = markPos + 1;
    while (initial <= last_ && texts_[tape_[initial]][0] != 'q') ++initial;
    if (initial > last_) return halt();
    headPos = initial;
    state_ = tape_[initial];
    value_ = tape_[std::min(initial + 2, last_)];
    findRules();
    stage_ = Stage::RULES;
}

// Rules by stride from the first token while below the marker; where a rule runs past
// the end of the list, the walk reads its last token instead.
void RuleRun::findRules() {
    rules_.clear();
    for (int32_t start = 1; start < markPos; start += RULE_STRIDE) {
        rules_.push_back(Rule{tape_[start], std::min(start + 2, last_), std::min(start + 4, last_),
                              std::min(start + 6, last_)});
    }
    reachingRule_ = rules_.back().symbolPos > markPos ? static_cast<int32_t>(rules_.size()) - 1 : -1;
    const std::size_t fixed = reachingRule_ >= 0 ? rules_.size() - 1 : rules_.size();
    stateRow_.assign(texts_.size(), -1);
    symbolColumn_.assign(texts_.size(), -1);
    int16_t rows = 0;
    int16_t columns = 0;
    for (std::size_t i = 0; i < fixed; ++i) {
        if (stateRow_[rules_[i].state] < 0) stateRow_[rules_[i].state] = rows++;
        if (symbolColumn_[tape_[rules_[i].symbolPos]] < 0) symbolColumn_[tape_[rules_[i].symbolPos]] = columns++;
    }
    columns_ = columns;
    ruleTable_.assign(static_cast<std::size_t>(rows) * columns, -1);
    for (std::size_t i = 0; i < fixed; ++i) {
        int16_t& cell = ruleTable_[stateRow_[rules_[i].state] * columns_ + symbolColumn_[tape_[rules_[i].symbolPos]]];
        if (cell < 0) cell = static_cast<int16_t>(i);
    }
}

// The first rule whose state and symbol match, as a pass of the walk tries them in order.
inline int32_t RuleRun::ruleFor(int32_t state, int32_t value) const {
    const int16_t row = stateRow_[state];
    if (row >= 0) {
        const int16_t column = symbolColumn_[value];
        if (column >= 0) {
            const int16_t rule = ruleTable_[row * columns_ + column];
            if (rule >= 0) return rule;
        }
    }
    if (reachingRule_ >= 0) {
        const Rule& rule = rules_[reachingRule_];
        if (rule.state == state && tape_[rule.symbolPos] == value) return reachingRule_;
    }
    return -1;
}

bool RuleRun::runTo(uint64_t limit) {
    if (stage_ == Stage::START) begin();
    if (stage_ == Stage::RULES) {
        Machine m{tape_.data(), last_, markPos, moveRight_, moveLeft_, headPos, state_, value_};
        uint64_t made = applications_;
        for (;;) {
            const int32_t rule = ruleFor(m.state, m.value);
            if (rule < 0) {
                halt();
                break;
            }
            if (made >= limit) break;
            ++made;
            if (!applyRule(m, rules_[rule])) {
                halt();
                break;
            }
        }
        applications_ = made;
        headPos = m.head;
        state_ = m.state;
        value_ = m.value;
    }
    store();
    return halted();
}

// Brings the list and the two texts up to date with the run's numbers.
void RuleRun::store() {
    if (texts_.empty()) return;
    for (int32_t pos = markPos + 1; pos <= last_; ++pos) {
        if (tape_[pos] == stored_[pos]) continue;
        tokenList.setTokenText(tokenList.nodeAt(pos), texts_[tape_[pos]].c_str());
        stored_[pos] = tape_[pos];
    }
    copyCp932(stateText, sizeof stateText, texts_[state_].c_str());
    copyCp932(valueText, sizeof valueText, texts_[value_].c_str());
}
