// The rules of a token list by stride from its first token.
#include "interpreter/rules.h"

#include "interpreter/run.h"

std::vector<RuleText> rulesByStride(const TokenList& list) {
    std::vector<RuleText> rules;
    const int32_t marker = list.head != nullptr ? list.findMarker() : 0;
    for (int32_t start = 1; marker != 0 && start + RULE_STRIDE - 1 <= marker - 1; start += RULE_STRIDE) {
        const auto text = [&](int32_t offset) { return std::string(list.findToken(start + offset)->text); };
        rules.push_back(RuleText{static_cast<int32_t>(rules.size()) + 1, start, text(0), text(2), text(4), text(6)});
    }
    return rules;
}
