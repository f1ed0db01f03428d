// Tests of the state diagram made from a loaded list: a table of machines with the graph
// each must give (states in order with the start, halting states, edges grouped by state
// and next state, shadowed rules), rule numbers and names looked up, and for every
// machine file and a few hundred random and mistaken machines, that the graph holds
// each rule of the list by stride once, on the edge of its state and next state, and
// a state for each name and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "interpreter/rules.h"
#include "support/test_support.h"
#include "tools/configurations.h"
#include "tools/state_graph.h"

namespace {

StateGraph graphOf(const std::string& text) { return stateGraphOf(coretest::listFromText(text)); }

// "q0* q1 q2! | q0>q1 1:0=1 2:1=0 | q1>q1 3:B=R~": the states in order (* the start, !
// halting), then each edge with its rules (number:symbol=action, ~ never applies).
std::string described(const StateGraph& graph) {
    std::string out;
    for (const GraphState& state : graph.states) {
        out += (out.empty() ? "" : " ") + state.name + (state.start ? "*" : "") + (state.halting ? "!" : "");
    }
    for (const GraphEdge& edge : graph.edges) {
        out += " | " + graph.states[edge.from].name + ">" + graph.states[edge.to].name;
        for (const GraphRule& rule : edge.rules) {
            out += " " + std::to_string(rule.number) + ":" + rule.symbol + "=" + rule.action + (rule.neverApplies ? "~" : "");
        }
    }
    return out;
}

TEST(StateGraphTest, GivesEachMachineItsGraph) {
    const struct {
        const char* what;
        std::string text;
        std::string graph;
    } rows[] = {
        {"two states, two rules each way", "q0,0,1,q1/q0,1,0,q1/q1,0,R,q0/q1,1,R,q0//q0,0,1",
         "q0* q1 | q0>q1 1:0=1 2:1=0 | q1>q0 3:0=R 4:1=R"},
        {"a next state without rules halts; a loop", "q0,1,R,q0/q0,B,1,qh//q0,1",
         "q0* qh! | q0>q0 1:1=R | q0>qh 2:B=1"},
        {"an earlier rule takes the same state and symbol", "q0,1,R,q1/q1,1,L,q0/q0,1,0,q1//q0,1",
         "q0* q1 | q0>q1 1:1=R 3:1=0~ | q1>q0 2:1=L"},
        {"the same symbol in another state applies", "q0,1,R,q1/q1,1,R,q1//q0,1",
         "q0* q1 | q0>q1 1:1=R | q1>q1 2:1=R"},
        {"the start without a rule of its own", "q1,1,R,q2//q0,1", "q0*! q1 q2! | q1>q2 1:1=R"},
        {"the start is the first token after the marker that begins with q", "a,1,R,b//1,qx,q0,1",
         "qx*! a b! | a>b 1:1=R"},
        {"names are whole texts", "q1,1,R,q10/q10,1,R,q1 //q1,1", "q1* q10 q1 ! | q1>q10 1:1=R | q10>q1  2:1=R"},
        {"a rule cut short by the marker is no rule", "q0,1,R,q0/q0,B//q0,1", "q0* | q0>q0 1:1=R"},
        {"a text that begins with the marker", "//q0,1", "q0*!"},
        {"no tape state", "q0,1,R,q0//1,1", "q0 | q0>q0 1:1=R"},
        {"nothing", "", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(described(graphOf(row.text)), row.graph) << row.what;
}

TEST(StateGraphTest, FindsRulesByNumberAndStatesByName) {
    const StateGraph graph = graphOf("q0,1,R,q1/q1,1,L,q0/q1,B,1,qh//q0,1");
    EXPECT_EQ(graph.ruleCount, 3);
    EXPECT_EQ(graph.start, 0);
    const struct {
        int32_t pos;
        int32_t number;
    } positions[] = {{1, 1}, {9, 2}, {17, 3}, {25, 0}, {2, 0}, {8, 0}, {0, 0}, {-1, 0}};
    for (const auto& p : positions) EXPECT_EQ(graph.ruleNumber(p.pos), p.number) << "position " << p.pos;
    EXPECT_EQ(graph.stateIndex("q1"), 1);
    EXPECT_EQ(graph.stateIndex("qh"), 2);
    EXPECT_EQ(graph.stateIndex("q"), -1);
    EXPECT_EQ(graph.stateIndex(" "), -1);
    EXPECT_EQ(graphSummary(graph, Language::ENGLISH), "State diagram: 3 states, 3 rules");
    EXPECT_EQ(graphSummary(graphOf("q0,1,R,q0//q0,1"), Language::ENGLISH), "State diagram: 1 state, 1 rule");
}

TEST(StateGraphTest, CutsLongNamesIntoLinesOfWholeCharacters) {
    EXPECT_EQ(nameLines(""), std::vector<std::string>{""});
    EXPECT_EQ(nameLines("q0"), std::vector<std::string>{"q0"});
    const std::string twenty(NAME_LINE_CHARACTERS, 'a');
    EXPECT_EQ(nameLines(twenty), std::vector<std::string>{twenty});
    EXPECT_EQ(nameLines(twenty + "b"), (std::vector<std::string>{twenty, "b"}));
    // Twenty-one characters of three bytes each: a line of twenty and one of one.
    std::string kana;
    for (std::size_t i = 0; i <= NAME_LINE_CHARACTERS; ++i) kana += "\xE3\x81\x82";
    const std::vector<std::string> lines = nameLines(kana);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 3 * NAME_LINE_CHARACTERS);
    EXPECT_EQ(lines[1], "\xE3\x81\x82");
    EXPECT_EQ(ruleLabel("1", "R"), "1 \xE2\x86\x92 R");
}

TEST(StateGraphTest, EscapesNamesForDot) {
    const struct {
        std::string name;
        std::string dot;
    } rows[] = {
        {"q0", "q0"},
        {"a \"b\"", "a \\\"b\\\""},
        {"back\\slash", "back\\\\\\\\slash"},
        {"q\n1\t", "q\\\\x0a1\\\\x09"},
        {"<&>", "<&>"},
        {"\xE7\x8A\xB6\xE6\x85\x8B", "\xE7\x8A\xB6\xE6\x85\x8B"},
    };
    for (const auto& row : rows) EXPECT_EQ(dotText(row.name), row.dot) << row.name;
}

// Every rule of the list by stride once, on the edge of its own state and next state, in
// the order of the file; a state for each name a rule or the tape's state token holds.
void expectEveryRuleOnItsEdge(const std::string& text, const std::string& what) {
    const TokenList list = coretest::listFromText(text);
    const StateGraph graph = stateGraphOf(list);
    const std::vector<RuleText> rules = rulesByStride(list);
    std::set<std::string> names;
    std::vector<int32_t> seen;
    for (const GraphEdge& edge : graph.edges) {
        for (const GraphRule& rule : edge.rules) {
            ASSERT_GE(rule.number, 1) << what;
            ASSERT_LE(rule.number, static_cast<int32_t>(rules.size())) << what;
            const RuleText& tokens = rules[rule.number - 1];
            EXPECT_EQ(graph.states[edge.from].name, tokens.state) << what;
            EXPECT_EQ(graph.states[edge.to].name, tokens.next) << what;
            EXPECT_EQ(rule.symbol, tokens.symbol) << what;
            EXPECT_EQ(rule.action, tokens.action) << what;
            EXPECT_EQ(rule.pos, tokens.pos) << what;
            seen.push_back(rule.number);
        }
    }
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int32_t>(i) + 1) << what;
    EXPECT_EQ(seen.size(), rules.size()) << what;
    for (const RuleText& rule : rules) names.insert({rule.state, rule.next});
    const int32_t statePos = stateTokenOf(list, 0, 0);
    if (statePos != 0) names.insert(list.findToken(statePos)->text);
    std::set<std::string> drawn;
    for (const GraphState& state : graph.states) drawn.insert(state.name);
    EXPECT_EQ(drawn, names) << what;
    EXPECT_EQ(drawn.size(), graph.states.size()) << what << ": a name twice";
}

TEST(StateGraphTest, HoldsEveryRuleOfEveryMachineOnItsEdge) {
    for (const coretest::MachineFile& file : coretest::machineFiles()) expectEveryRuleOnItsEdge(file.bytes, file.path);
    std::mt19937 random(20240611);
    for (int i = 0; i < 300; ++i) {
        const std::string machine = i % 2 ? coretest::randomMachine(random) : coretest::oddMachine(random);
        expectEveryRuleOnItsEdge(machine, "machine " + std::to_string(i));
    }
}

}  // namespace
