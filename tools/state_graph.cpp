// The machine as a state diagram: its states, its edges and their rules.
#include "tools/state_graph.h"

#include "interpreter/rules.h"
#include "interpreter/run.h"
#include "tools/configurations.h"
#include "tools/text_escape.h"

// Compares the names' characters, not pointers, and gives -1 for a name that is not in the graph.
int32_t StateGraph::stateIndex(const char* name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Only the position of a rule's first token has a number: 1 gives rule 1 and 1 + RULE_STRIDE gives
// rule 2. Positions between these, below 1 or past the last rule give 0.
int32_t StateGraph::ruleNumber(int32_t pos) const {
    if (pos < 1 || (pos - 1) % RULE_STRIDE != 0) return 0;
    const int32_t number = (pos - 1) / RULE_STRIDE + 1;
    return number <= ruleCount ? number : 0;
}

namespace {

int32_t addState(StateGraph& graph, const char* name) {
    const int32_t found = graph.stateIndex(name);
    if (found >= 0) return found;
    // A new state counts as halting until stateGraphOf meets a rule that leaves it.
    graph.states.push_back(GraphState{name, false, true});
    return static_cast<int32_t>(graph.states.size()) - 1;
}

// The reference points into graph.edges and holds only until another edge is added, so use it at
// once.
GraphEdge& edgeOf(StateGraph& graph, int32_t from, int32_t to) {
    for (GraphEdge& edge : graph.edges) {
        if (edge.from == from && edge.to == to) return edge;
    }
    graph.edges.push_back(GraphEdge{from, to, {}});
    return graph.edges.back();
}

// Marks a rule that repeats the state and symbol of an earlier one: of two rules for q0 and 1, the
// second is marked and the first is not.
bool appliesEarlier(const std::vector<RuleText>& rules, std::size_t i) {
    for (std::size_t k = 0; k < i; ++k) {
        if (rules[k].state == rules[i].state && rules[k].symbol == rules[i].symbol) {
            return true;
        }
    }
    return false;
}

}  // namespace

StateGraph stateGraphOf(const TokenList& list) {
    StateGraph graph;
    if (list.head == nullptr) return graph;
    const int32_t statePos = stateTokenOf(list, 0, 0);
    if (statePos != 0) {
        // Added before the rules are read, so the start state has index 0, and it is in the graph
        // even when no rule names it.
        graph.start = addState(graph, list.findToken(statePos)->text);
        graph.states[graph.start].start = true;
    }
    const std::vector<RuleText> rules = rulesByStride(list);
    graph.ruleCount = static_cast<int32_t>(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const RuleText& rule = rules[i];
        // Indices are kept rather than references, because adding the next state may move the
        // vector's elements.
        const int32_t from = addState(graph, rule.state.c_str());
        const int32_t to = addState(graph, rule.next.c_str());
        // With rules from q0 to q1 and from q1 to q2, only q2 stays halting.
        graph.states[from].halting = false;
        edgeOf(graph, from, to).rules.push_back(
            GraphRule{rule.number, rule.pos, rule.symbol, rule.action, appliesEarlier(rules, i)});
    }
    return graph;
}

std::string ruleLabel(const std::string& symbolUtf8, const std::string& actionUtf8) {
    return symbolUtf8 + " \xE2\x86\x92 " + actionUtf8;  // U+2192, the arrow
}

std::vector<std::string> nameLines(const std::string& utf8) {
    // Starts with one line, so an empty name still gives one empty line.
    std::vector<std::string> lines(1);
    std::size_t characters = 0;
    for (char c : utf8) {
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        // The break comes before the character that would be too many, so a name of exactly
        // NAME_LINE_CHARACTERS stays on one line. Continuation bytes are not counted, so no
        // character is split.
        if (!continuation && characters == NAME_LINE_CHARACTERS) {
            lines.emplace_back();
            characters = 0;
        }
        if (!continuation) ++characters;
        lines.back() += c;
    }
    return lines;
}

std::string graphSummary(const StateGraph& graph, Language language) {
    const auto states = static_cast<uint64_t>(graph.states.size());
    const auto rules = static_cast<uint64_t>(graph.ruleCount);
    return text(language, MessageId::DIAGRAM_SUMMARY,
                {{"states", pluralText(language, MessageId::DIAGRAM_STATES, states, {{"count", std::to_string(states)}})},
                 {"rules", pluralText(language, MessageId::DIAGRAM_RULES, rules, {{"count", std::to_string(rules)}})}});
}

// Escapes twice: first for display, then for a DOT string. A control character shown as \x0a is
// written \\x0a, so that DOT draws the backslash. Line ends such as \n or \l must be added after
// this call, or they would be escaped too.
std::string dotText(const std::string& utf8) {
    std::string shown;
    appendUtf8Escaped(shown, utf8);
    std::string out;
    for (char c : shown) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
