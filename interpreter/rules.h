// The rules of a loaded token list as the run finds them and a person reads them, for
// everything that shows or compares rules (the player's kept breakpoints, the state
// diagram, the page's rule table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/token_list.h"

// A rule by stride of eight tokens from the first token, while the whole rule lies
// below the marker; its texts are the machine's own bytes, copied so that they outlive
// the list.
struct RuleText {
    int32_t number;  // 1 for the file's first rule
    int32_t pos;     // its first token, the state
    std::string state;
    std::string symbol;
    std::string action;
    std::string next;

    bool sameTokens(const RuleText& other) const {
        return state == other.state && symbol == other.symbol && action == other.action && next == other.next;
    }
};

// Every rule of list in the order of the file; none without a marker.
std::vector<RuleText> rulesByStride(const TokenList& list);
