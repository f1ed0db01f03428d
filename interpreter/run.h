// One run of a loaded machine as a value: the program text, the token list, the kept
// tape image, the machine's state and symbol, the narration phase, the display count and
// the walk's own place. Every front end (the window's interpreter thread, the trace
// tool, the browser page, the fuzz target, the tests) makes one and advances it a
// display at a time; it waits for nothing and reaches no system. A copy is a run of its
// own: advanced from display k, it shows what the original shows from display k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/tape_image.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

constexpr int INITIAL_STATE_PAUSE_MS = 100;
constexpr int RULE_STRIDE = 8;

// One display as advance() leaves it.
struct DisplayView {
    uint64_t display = 0;   // the displays since the load, this one included
    int32_t pos = 0;        // the position shown (-1, the head sentinel, brackets the first token)
    int32_t phase = PHASE_NO_INPUT;
    bool halted = false;    // the halt's display: nothing follows it
    int32_t pauseAfterMs = 0;  // the run's own pause after this display (the initial state's)
};

class PackedRun;

class Run {
public:
    Run() = default;
    // The run a packed copy was made from, at the same display.
    explicit Run(const PackedRun& packed);

    // A copy that keeps the token list's texts in a few bytes each and draws the image
    // again when it is made a run: a few kilobytes, where a copy of the run takes about
    // 280 bytes a token.
    PackedRun packed() const;

    // The load's part of the run: stores the file's bytes in programText (at most
    // LOAD_READ_LIMIT of them are used) and forgets the earlier run; the state and the
    // value read " " again, and the next list is numbered from 1.
    void load(const unsigned char* bytes, std::size_t size, LoadOrigins* origins = nullptr);

    // Builds the token list from programText, unless it has been built since the load.
    // With origins from the load, the file offset of every token taken from the text is
    // appended to tokenOffsets.
    void buildList(const LoadOrigins* origins = nullptr,
                   std::vector<uint32_t>* tokenOffsets = nullptr);
    bool listBuilt() const { return listBuilt_; }

    // Whether no display is left: the halt has been shown, or the list has no token.
    bool ended() const {
        if (walk_.next == Resume::HALTED) return true;
        return listBuilt_ && walk_.next == Resume::START &&
               (tokenList.head == nullptr || tokenList.head->next == tokenList.tail);
    }

    // Runs the machine up to its next display and shows it (builds the list first when
    // that has not been done). Only while !ended().
    const DisplayView& advance();

    // Runs up to most displays (at least one), fewer when the run pauses after one or
    // ends, and shows the last: the image and programText skip the displays in between,
    // which no one sees, and end as a display-by-display run leaves them. Only while
    // !ended().
    const DisplayView& advanceUpTo(uint32_t most);

    // The last display, or an empty view before the first one.
    const DisplayView& lastDisplay() const { return view_; }
    uint64_t displays() const { return view_.display; }

    // The kept image of the last display and its pages.
    const TapeImage& image() const { return image_; }
    void narrowPage(char (&out)[NARROW_PAGE_SIZE]) const { image_.copyPage(NARROW_PAGE_WIDTH, out); }
    void widePage(char (&out)[WIDE_PAGE_SIZE]) const { image_.copyPage(WIDE_PAGE_WIDTH, out); }

    // Counts every change of stateText or valueText, so that a front end builds the
    // texts composed of them again only when they changed.
    uint32_t machineTextChanges() const { return machineTextChanges_; }

    // The machine's own steps: a rule application is one; it begins at the first display
    // under PHASE_VALUE_MATCHED, where the rule's state and symbol have both matched.
    uint64_t machineSteps() const { return machineSteps_; }
    // The display at which the latest application began; 0 before the first.
    uint64_t machineStepDisplay() const { return machineStepDisplay_; }
    // The first position of the rule being tried, or last tried; 0 before the rule loop.
    int32_t rulePos() const { return rulePos_; }
    // The first position of the rule applied last; 0 before the first application.
    int32_t appliedRulePos() const { return appliedRulePos_; }

    // The run's state; front ends read it, only the run writes it.
    ProgramText programText;
    TokenList tokenList;
    int32_t phase = PHASE_NO_INPUT;
    // The machine's current state, and the scanned symbol (or, while a rule is applied,
    // its action). Both start as " ", and a load sets them to " " again.
    char stateText[TOKEN_TEXT_SIZE] = " ";
    char valueText[TOKEN_TEXT_SIZE] = " ";
    int32_t markPos = 0;  // the marker the run found; 0 until then, or when there is none
    int32_t headPos = 0;  // the state token (moved with it); 0 until the initial state is found

private:
    // The stages of a run, in their order.
    enum class Stage : uint8_t { SWEEP, SEARCH, RULE, ACTION, RETURN, HALTED };
    static constexpr int STAGE_SHIFT = 4;

    // Where the walk goes on after its last display: the place's stage in its high bits,
    // so that walkOn() finds the stage with a shift.
    enum class Resume : uint8_t {
        // The sweep to the last token.
        START = static_cast<uint8_t>(Stage::SWEEP) << STAGE_SHIFT,
        SWEEP,
        // The searches for the marker and the initial state, and the initial state read.
        MARKER_SEARCH = static_cast<uint8_t>(Stage::SEARCH) << STAGE_SHIFT,
        INITIAL_SEARCH,
        INITIAL_FOUND,
        INITIAL_SCANNED,
        INITIAL_READ,
        // The rule at the rule start: its state compared, then its symbol; the rest of a
        // rule that differs, or the action and the next state of one that matches.
        STATE_COMPARED = static_cast<uint8_t>(Stage::RULE) << STAGE_SHIFT,
        STATE_MISMATCH,
        STATE_MATCHED,
        SYMBOL_REACHED,
        VALUE_MISMATCH,
        VALUE_MATCHED,
        ACTION_REACHED,
        NEXT_VALUE,
        NEXT_STATE_REACHED,
        // The action: the walk to the state token, the next state written into it, then
        // a move or a write.
        NEXT_STATE = static_cast<uint8_t>(Stage::ACTION) << STAGE_SHIFT,
        APPLY_WALK,
        STATE_CHANGED,
        MOVE,
        MOVED,
        MOVE_SCANNED,
        WRITE,
        ACTION_DONE,
        // The walk back to the first token, after the initial state (on to the first
        // rule) or after an action (on to the common tail), and the common tail.
        BACK_TO_FIRST_RULE = static_cast<uint8_t>(Stage::RETURN) << STAGE_SHIFT,
        BACK_TO_COMMON_TAIL,
        COMMON_TAIL,
        NEXT_RULE,
        HALTED = static_cast<uint8_t>(Stage::HALTED) << STAGE_SHIFT,
    };
    static Stage stageOf(Resume place) {
        return static_cast<Stage>(static_cast<uint8_t>(place) >> STAGE_SHIFT);
    }

    // The walk's place: nodes by their index in the list, so that a copy walks its own.
    struct Walk {
        Resume next = Resume::START;
        int32_t cursor = 0;       // the node the head stands on
        int32_t forwardLeft = 0;  // displays left in a walk forward before it goes on at next
        int32_t statePos = 0;     // the state token of the rule being applied
        int32_t direction = 0;    // of its move: 1 right, -1 left
        int32_t lastPos = 0;      // N, the last token's position
    };

    // The walk. Each of these goes on to a display and returns the node it shows,
    // which only advance() and advanceUpTo() draw. walkOn() runs the machine up to its
    // next display (only while the list is built and !ended()): a walk forward goes on,
    // or else the function of the place's stage, from the node the head stands on.
    TokenNode* walkOn();
    TokenNode* advanceSweep(TokenNode* c);
    TokenNode* advanceSearch(TokenNode* c);
    TokenNode* advanceRule(TokenNode* c);
    TokenNode* advanceAction(TokenNode* c);
    TokenNode* advanceReturn(TokenNode* c);
    TokenNode* tryRule(TokenNode* start);
    TokenNode* walkForward(TokenNode* from, int32_t count, Resume then);
    TokenNode* halt(TokenNode* node);
    TokenNode* show(TokenNode* node, Resume next, int32_t pauseAfterMs = 0);
    void draw(const TokenNode* node);
    void setState(const char* text);
    void setValue(const char* text);
    TokenNode* forward(TokenNode* node) const;
    TokenNode* back(TokenNode* node) const;

    TapeImage image_;
    DisplayView view_;
    Walk walk_;
    uint32_t machineTextChanges_ = 0;
    uint64_t machineSteps_ = 0;
    uint64_t machineStepDisplay_ = 0;
    int32_t rulePos_ = 0;
    int32_t appliedRulePos_ = 0;
    bool listBuilt_ = false;
    bool drawn_ = true;  // the image and programText show the last display
};

class PackedRun {
public:
    uint64_t displays() const { return run_.displays(); }
    uint64_t machineSteps() const { return run_.machineSteps(); }
    // About the bytes it takes.
    std::size_t bytes() const { return sizeof *this + tokens_.texts.capacity(); }

private:
    friend class Run;
    Run run_;  // the run without its list's nodes and its image
    PackedTokens tokens_;
    bool imageShown_ = false;
};
