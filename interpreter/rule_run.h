// A loaded machine run by its rule applications alone: the walk's outcome without the
// walk's displays. It ends where a Run advanced display by display ends (the same token
// texts, state, value, marker, head and count of applications) at the cost of the
// machine's own steps, for grading test tapes and any front end that wants a result
// rather than an animation. Portable, without threads or a system, also built for the
// browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/token_list.h"

class RuleRun {
public:
    RuleRun() = default;

    // As Run::load followed by Run::buildList: the bytes through the loader and its
    // text-mode translation, the list with its ten blank cells.
    void load(const unsigned char* bytes, std::size_t size);

    // Over a list built elsewhere, as a run whose list is replaced after its load; its
    // positions must run from 1 in list order, as every list a load builds does.
    void useList(const TokenList& list);

    // Goes on as the walk does until the machine halts or until it has made limit rule
    // applications and would begin the next, where it stops with that application not
    // begun (the walk's display where the application's state and symbol have matched).
    // May be called again with a higher limit to go on. Returns halted().
    bool runTo(uint64_t limit);

    // The walk has nothing left to show: a halt, or a list without a token.
    bool halted() const { return stage_ == Stage::HALTED; }
    uint64_t applications() const { return applications_; }

    // The run's state as the walk leaves it, brought up to date by runTo.
    TokenList tokenList;
    char stateText[TOKEN_TEXT_SIZE] = " ";
    char valueText[TOKEN_TEXT_SIZE] = " ";
    int32_t markPos = 0;  // 0 when the list has no marker
    int32_t headPos = 0;  // 0 until the initial state is found

private:
    enum class Stage : uint8_t { START, RULES, HALTED };

    // A rule as the walk finds it, by stride: its state at a position below the marker,
    // which never changes; its symbol, action and next state where the walk reads them,
    // which lie past the marker (and may change) in a rule that reaches over it.
    struct Rule {
        int32_t state;
        int32_t symbolPos;
        int32_t actionPos;
        int32_t nextPos;
    };

    void restart();
    void begin();
    void findRules();
    int32_t numberOf(const char* text) const;
    int32_t ruleFor(int32_t state, int32_t value) const;
    void halt() { stage_ = Stage::HALTED; }
    void store();

    Stage stage_ = Stage::START;
    uint64_t applications_ = 0;
    // Every text is named by a number: a run only compares, copies and exchanges whole
    // texts, so the texts it can hold are those of the list it began with.
    std::vector<std::string> texts_;
    std::vector<int32_t> tape_;    // the text of each position, 1 to last_
    std::vector<int32_t> stored_;  // the text each token of tokenList holds
    int32_t last_ = 0;
    int32_t state_ = 0;
    int32_t value_ = 0;
    int32_t moveRight_ = -1;  // the numbers of "R" and "L", -1 when no token holds them
    int32_t moveLeft_ = -1;
    // The rules whose state and symbol lie at or below the marker, by the first of them
    // that a state and a symbol select: ruleTable_[stateRow_[state] * columns_ +
    // symbolColumn_[value]]. The one rule whose symbol lies past the marker (it starts
    // right before it) comes last and is compared on its own.
    std::vector<Rule> rules_;
    std::vector<int16_t> stateRow_;
    std::vector<int16_t> symbolColumn_;
    std::vector<int16_t> ruleTable_;
    int32_t columns_ = 0;
    int32_t reachingRule_ = -1;
};
