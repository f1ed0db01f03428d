// The machine as a state diagram, made once from a loaded token list for every front
// end that draws it (the browser page's diagram, tapewright-trace --dot): a state for
// every name the rules or the tape's state token hold, one edge for every pair of a
// state and a next state with its rules in the order of the file, the start state,
// the states that halt, and the rules that can never apply. Names and texts stay the
// machine's own code page 932 bytes; the front end decodes them (and dotText escapes
// them for DOT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/catalog.h"
#include "machine/token_list.h"

struct GraphState {
    std::string name;
    bool start = false;
    bool halting = false;  // no rule has it as its state
};

struct GraphRule {
    int32_t number;
    int32_t pos;
    std::string symbol;
    std::string action;
    bool neverApplies;  // an earlier rule has the same state and symbol
};

// The rules from one state to one next state, in the order of the file.
struct GraphEdge {
    int32_t from;
    int32_t to;
    std::vector<GraphRule> rules;
};

struct StateGraph {
    // In order of appearance: the start state first, then each rule's state and next.
    std::vector<GraphState> states;
    // In the order of each pair's first rule.
    std::vector<GraphEdge> edges;
    int32_t start = -1;   // the tape's state token's state, -1 when the tape has none
    int32_t ruleCount = 0;

    // The state whose name is name, byte for byte; -1 when none.
    int32_t stateIndex(const char* name) const;
    // The number of the rule whose first token is at pos; 0 when no rule starts there.
    int32_t ruleNumber(int32_t pos) const;
};

// The graph of the machine in list, as loaded (before its run changes the tape).
StateGraph stateGraphOf(const TokenList& list);

// The label of a rule on its edge, from its decoded texts: "symbol → action".
std::string ruleLabel(const std::string& symbolUtf8, const std::string& actionUtf8);

// A decoded name cut into lines of at most NAME_LINE_CHARACTERS characters, so that a
// long name makes a tall node rather than a wide one. One line for an empty name.
constexpr std::size_t NAME_LINE_CHARACTERS = 20;
std::vector<std::string> nameLines(const std::string& utf8);

// What the graph is, in a few words of language: "State diagram: 5 states, 8 rules".
std::string graphSummary(const StateGraph& graph, Language language);

// A decoded text as it stands inside a DOT string: escaped as tapewright-trace --utf8
// escapes texts (a backslash as "\\", a control character as "\xHH"), then '"' and '\'
// escaped once more.
std::string dotText(const std::string& utf8);
