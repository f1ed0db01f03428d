// The trace tool's --dot mode: the machine's state diagram in Graphviz's DOT language,
// for slides and papers (dot -Tsvg draws it).
#pragma once

#include <vector>

class LineOutput;

// Loads and tokenizes raw as the program does and writes its state diagram as a DOT
// digraph: a node labelled with each state's name (a halting state a double circle),
// the start marked by an arrow from an invisible point, and one arrow per state and next
// state labelled with its rules, "symbol → action" a line each (dashed when none of
// them can ever apply). Labels are UTF-8, their texts escaped as --utf8 escapes them
// (a backslash as "\\", a control character as "\xHH"). Returns EXIT_HALTED.
int printDot(const std::vector<unsigned char>& raw, LineOutput& out);
