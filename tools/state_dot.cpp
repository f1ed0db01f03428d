// The trace tool's --dot mode: the state diagram of tools/state_graph.h as DOT.
#include "tools/state_dot.h"

#include "interpreter/run.h"
#include "tools/cp932_unicode.h"
#include "tools/line_output.h"
#include "tools/state_graph.h"
#include "tools/trace_run.h"

namespace {

std::string nodeLine(std::size_t index, const GraphState& state, Cp932Decoder& decoder) {
    std::string label;
    for (const std::string& line : nameLines(decoder.decode(state.name))) {
        if (!label.empty()) label += "\\n";
        label += dotText(line);
    }
    return "  s" + std::to_string(index) + " [label=\"" + label + "\"" +
           (state.halting ? ", shape=doublecircle" : "") + "];";
}

// Each rule a line of its own, left-justified ("\l" ends a line).
std::string edgeLine(const GraphEdge& edge, Cp932Decoder& decoder) {
    std::string label;
    bool applies = false;
    for (const GraphRule& rule : edge.rules) {
        label += dotText(ruleLabel(decoder.decode(rule.symbol), decoder.decode(rule.action))) + "\\l";
        applies = applies || !rule.neverApplies;
    }
    return "  s" + std::to_string(edge.from) + " -> s" + std::to_string(edge.to) + " [label=\"" + label + "\"" +
           (applies ? "" : ", style=dashed") + "];";
}

}  // namespace

int printDot(const std::vector<unsigned char>& raw, LineOutput& out) {
    Run run;
    run.load(raw.data(), raw.size());
    run.buildList();
    const StateGraph graph = stateGraphOf(run.tokenList);
    Cp932Decoder decoder;
    // In English whatever the locale, so that a DOT file is the same wherever it is made.
    out.writeLine("// " + graphSummary(graph, Language::ENGLISH));
    out.writeLine("digraph machine {");
    out.writeLine("  rankdir=LR;");
    out.writeLine("  node [shape=circle, fontname=\"sans-serif\"];");
    out.writeLine("  edge [fontname=\"monospace\", fontsize=12];");
    if (graph.start >= 0) out.writeLine("  start [shape=point, style=invis];");
    for (std::size_t i = 0; i < graph.states.size(); ++i) out.writeLine(nodeLine(i, graph.states[i], decoder));
    if (graph.start >= 0) out.writeLine("  start -> s" + std::to_string(graph.start) + ";");
    for (const GraphEdge& edge : graph.edges) out.writeLine(edgeLine(edge, decoder));
    out.writeLine("}");
    return EXIT_HALTED;
}
