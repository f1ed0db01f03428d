// The run of a loaded Turing machine over the token list: the sweep, the searches for
// the marker and the initial state, the rule loop, the actions and the halt. Every
// token the head stands on is one displayed step.
#include "interpreter/interpreter_run.h"

#include <cstring>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/cp932.h"

SharedText<TOKEN_TEXT_SIZE> stateText{{}, {' '}};
SharedText<TOKEN_TEXT_SIZE> valueText{{}, {' '}};

namespace {

const char MARKER_TEXT[] = "/";
const char MOVE_RIGHT_TEXT[] = "R";
const char MOVE_LEFT_TEXT[] = "L";

// The run's own values. state and value mirror stateText and valueText, which only
// this thread writes, so the comparisons need no lock.
struct Run {
    int32_t markPos = 0;
    int32_t headPos = 0;
    int32_t lastPos = 0;  // N
    char state[TOKEN_TEXT_SIZE];
    char value[TOKEN_TEXT_SIZE];
};

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void show(const TokenNode* node) { showStep(mainWindow.load(), node->pos); }

void setPhase(int32_t code) { phase.store(code); }

void setState(Run& run, const char* text) {
    copyCp932(run.state, sizeof run.state, text);
    writeSharedText(stateText, run.state, std::strlen(run.state));
}

void setValue(Run& run, const char* text) {
    copyCp932(run.value, sizeof run.value, text);
    writeSharedText(valueText, run.value, std::strlen(run.value));
}

// One token on, or back; never onto a sentinel, so no walk leaves positions 1 to N.
TokenNode* forward(TokenNode* node) {
    return node->next != tokenList.tail ? node->next : node;
}
TokenNode* back(TokenNode* node) {
    return node->prev != tokenList.head ? node->prev : node;
}

// Moves forward count tokens, showing each token reached.
TokenNode* walkForward(TokenNode* node, int count) {
    for (int i = 0; i < count; ++i) {
        node = forward(node);
        show(node);
    }
    return node;
}

// Shows node and every token before it down to the first; ends on the head sentinel.
TokenNode* walkBackToStart(TokenNode* node) {
    setPhase(PHASE_HEAD_TO_START);
    for (;;) {
        show(node);
        if (node->prev == tokenList.head) return tokenList.head;
        node = node->prev;
    }
}

int halt(TokenNode* node) {
    setPhase(PHASE_HALT);
    show(node);
    runMode.store(RUN_STEP);
    platform::requestRepaint(mainWindow.load());
    return 0;
}

// Applies the rule whose symbol, at cursor, matched: copies its action and next state,
// walks to the state token, writes the state into it and performs the action. Returns
// the cursor for the walk back, or null when the run halted at a tape test.
TokenNode* applyRule(Run& run, TokenNode* cursor) {
    setPhase(PHASE_VALUE_MATCHED);
    show(cursor);
    cursor = walkForward(cursor, 2);
    setValue(run, cursor->text);

    setPhase(PHASE_NEXT_VALUE);
    show(cursor);
    cursor = walkForward(cursor, 2);
    setState(run, cursor->text);

    setPhase(PHASE_NEXT_STATE);
    show(cursor);

    // A rule shifted past the state token ends this walk at once; its next-state
    // token is then taken for the state token, and the action, its tape tests and the
    // new head position all work from that token's position, so that no text outside
    // the list is ever read or written.
    setPhase(PHASE_APPLY_RULE);
    while (cursor->pos < run.headPos && cursor->next != tokenList.tail) {
        show(cursor);
        cursor = cursor->next;
    }
    show(cursor);
    const int32_t statePos = cursor->pos;
    setTokenText(cursor, run.state);
    setPhase(PHASE_STATE_CHANGED);
    show(cursor);

    if (sameText(run.value, MOVE_RIGHT_TEXT)) {
        setPhase(PHASE_MOVE_RIGHT);
        show(cursor);
        if (statePos + 2 > run.lastPos) {
            halt(cursor);
            return nullptr;
        }
        TokenNode* partner = forward(forward(cursor));
        swapTokenText(cursor, partner);
        if (statePos + 4 > run.lastPos) {
            halt(cursor);
            return nullptr;
        }
        show(partner);
        cursor = walkForward(partner, 2);
        setValue(run, cursor->text);
        setPhase(PHASE_VALUE_CHANGED);
        show(cursor);
        run.headPos = statePos + 2;
    } else if (sameText(run.value, MOVE_LEFT_TEXT)) {
        setPhase(PHASE_MOVE_LEFT);
        show(cursor);
        if (statePos - 2 <= run.markPos) {
            halt(cursor);
            return nullptr;
        }
        TokenNode* partner = back(back(cursor));
        swapTokenText(cursor, partner);
        show(partner);
        cursor = walkForward(partner, 2);
        setValue(run, cursor->text);
        setPhase(PHASE_VALUE_CHANGED);
        show(cursor);
        run.headPos = statePos - 2;
    } else {
        if (statePos + 2 > run.lastPos) {
            halt(cursor);
            return nullptr;
        }
        cursor = walkForward(cursor, 2);
        setTokenText(cursor, run.value);
        setPhase(PHASE_VALUE_CHANGED);
        show(cursor);
        run.headPos = statePos;
    }
    return cursor;
}

}  // namespace

int runInterpreter() {
    if (tokenList.head == nullptr || tokenList.head->next == tokenList.tail) {
        // No list could be built: there is nothing to run or show.
        runMode.store(RUN_STEP);
        platform::requestRepaint(mainWindow.load());
        return 0;
    }
    Run run;
    run.lastPos = tokenList.tokenCount.load();
    readSharedText(stateText, run.state, sizeof run.state);
    readSharedText(valueText, run.value, sizeof run.value);
    TokenNode* const first = tokenList.head->next;

    // Sweep to the end.
    setPhase(PHASE_HEAD_TO_END);
    TokenNode* cursor = first;
    for (;;) {
        show(cursor);
        if (cursor->next == tokenList.tail) break;
        cursor = cursor->next;
    }

    // The marker: the last pair of adjacent "/" tokens. The head sentinel's empty text
    // never completes a pair.
    setPhase(PHASE_SEEK_INITIAL_STATE);
    for (;;) {
        show(cursor);
        if (sameText(cursor->text, MARKER_TEXT) && sameText(cursor->prev->text, MARKER_TEXT)) {
            break;
        }
        if (cursor->prev == tokenList.head) return halt(cursor);
        cursor = cursor->prev;
    }
    run.markPos = cursor->pos;

    // The initial state: the first token after the marker that begins with "q".
    if (cursor->next == tokenList.tail) return halt(cursor);
    cursor = cursor->next;
    show(cursor);
    while (cursor->text[0] != 'q') {
        if (cursor->next == tokenList.tail) return halt(cursor);
        cursor = cursor->next;
        show(cursor);
    }
    run.headPos = cursor->pos;

    setState(run, cursor->text);
    setPhase(PHASE_INITIAL_STATE_FOUND);
    show(cursor);
    platform::sleepMs(INITIAL_STATE_PAUSE_MS);
    cursor = walkForward(cursor, 2);
    setValue(run, cursor->text);
    show(cursor);

    cursor = walkBackToStart(cursor);

    // The rule loop: rules by stride from the first token, while below the marker.
    TokenNode* rule = first;
    for (;;) {
        setPhase(PHASE_SEEK_STATE);
        show(rule);
        if (!sameText(run.state, rule->text)) {
            setPhase(PHASE_STATE_MISMATCH);
            show(rule);
            cursor = walkForward(rule, RULE_STRIDE - 1);
        } else {
            setPhase(PHASE_STATE_MATCHED);
            show(rule);
            cursor = walkForward(rule, 2);
            if (!sameText(run.value, cursor->text)) {
                setPhase(PHASE_VALUE_MISMATCH);
                show(cursor);
                cursor = walkForward(cursor, RULE_STRIDE - 3);
            } else {
                cursor = applyRule(run, cursor);
                if (cursor == nullptr) return 0;
                cursor = walkBackToStart(cursor);
            }
        }

        // The common tail: the cursor once more, then on to the next rule start.
        show(cursor);
        if (cursor->next == tokenList.tail) return halt(cursor);
        cursor = cursor->next;
        if (cursor->pos >= run.markPos) return halt(cursor);
        rule = cursor;
    }
}
