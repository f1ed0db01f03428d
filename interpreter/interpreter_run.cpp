// The run of a loaded Turing machine over the token list: the sweep, the searches for
// the marker and the initial state, the rule loop, the actions and the halt. Every
// token the head stands on is one displayed step.
#include "interpreter/interpreter_run.h"

#include <cstring>

#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/cp932.h"
#include "platform/platform.h"

char stateText[TOKEN_TEXT_SIZE] = " ";
char valueText[TOKEN_TEXT_SIZE] = " ";
std::atomic<int32_t> markPos{0};

namespace {

const char MOVE_RIGHT_TEXT[] = "R";
const char MOVE_LEFT_TEXT[] = "L";

// The run's own values.
struct Run {
    Display& display;
    int32_t markPos = 0;
    int32_t headPos = 0;
    int32_t lastPos = 0;  // N
};

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void setPhase(int32_t code) { phase.store(code, std::memory_order_relaxed); }

void setState(const char* text) { copyCp932(stateText, sizeof stateText, text); }

void setValue(const char* text) { copyCp932(valueText, sizeof valueText, text); }

// One token on, or back; never onto a sentinel, so no walk leaves positions 1 to N.
TokenNode* forward(TokenNode* node) {
    return node->next != tokenList.tail ? node->next : node;
}
TokenNode* back(TokenNode* node) {
    return node->prev != tokenList.head ? node->prev : node;
}

// Moves forward count tokens, showing each token reached.
TokenNode* walkForward(Run& run, TokenNode* node, int count) {
    for (int i = 0; i < count; ++i) {
        node = forward(node);
        showStep(run.display, node);
    }
    return node;
}

// Shows node and every token before it down to the first; ends on the head sentinel.
TokenNode* walkBackToStart(Run& run, TokenNode* node) {
    setPhase(PHASE_HEAD_TO_START);
    for (;;) {
        showStep(run.display, node);
        if (node->prev == tokenList.head) return tokenList.head;
        node = node->prev;
    }
}

int halt(Run& run, TokenNode* node) {
    setPhase(PHASE_HALT);
    showStep(run.display, node);
    runMode.store(RUN_STEP);
    requestFinalRepaint(run.display);
    return 0;
}

// Applies the rule whose symbol, at cursor, matched: copies its action and next state,
// walks to the state token, writes the state into it and performs the action. Returns
// the cursor for the walk back, or null when the run halted at a tape test.
TokenNode* applyRule(Run& run, TokenNode* cursor) {
    setPhase(PHASE_VALUE_MATCHED);
    showStep(run.display, cursor);
    cursor = walkForward(run, cursor, 2);
    setValue(cursor->text);

    setPhase(PHASE_NEXT_VALUE);
    showStep(run.display, cursor);
    cursor = walkForward(run, cursor, 2);
    setState(cursor->text);

    setPhase(PHASE_NEXT_STATE);
    showStep(run.display, cursor);

    // A rule shifted past the state token ends this walk at once; its next-state
    // token is then taken for the state token, and the action, its tape tests and the
    // new head position all work from that token's position, so that no text outside
    // the list is ever read or written.
    setPhase(PHASE_APPLY_RULE);
    while (cursor->pos < run.headPos && cursor->next != tokenList.tail) {
        showStep(run.display, cursor);
        cursor = cursor->next;
    }
    showStep(run.display, cursor);
    const int32_t statePos = cursor->pos;
    setTokenText(cursor, stateText);
    setPhase(PHASE_STATE_CHANGED);
    showStep(run.display, cursor);

    if (sameText(valueText, MOVE_RIGHT_TEXT)) {
        setPhase(PHASE_MOVE_RIGHT);
        showStep(run.display, cursor);
        if (statePos + 2 > run.lastPos) {
            halt(run, cursor);
            return nullptr;
        }
        TokenNode* partner = forward(forward(cursor));
        swapTokenText(cursor, partner);
        if (statePos + 4 > run.lastPos) {
            halt(run, cursor);
            return nullptr;
        }
        showStep(run.display, partner);
        cursor = walkForward(run, partner, 2);
        setValue(cursor->text);
        setPhase(PHASE_VALUE_CHANGED);
        showStep(run.display, cursor);
        run.headPos = statePos + 2;
    } else if (sameText(valueText, MOVE_LEFT_TEXT)) {
        setPhase(PHASE_MOVE_LEFT);
        showStep(run.display, cursor);
        if (statePos - 2 <= run.markPos) {
            halt(run, cursor);
            return nullptr;
        }
        TokenNode* partner = back(back(cursor));
        swapTokenText(cursor, partner);
        showStep(run.display, partner);
        cursor = walkForward(run, partner, 2);
        setValue(cursor->text);
        setPhase(PHASE_VALUE_CHANGED);
        showStep(run.display, cursor);
        run.headPos = statePos - 2;
    } else {
        if (statePos + 2 > run.lastPos) {
            halt(run, cursor);
            return nullptr;
        }
        cursor = walkForward(run, cursor, 2);
        setTokenText(cursor, valueText);
        setPhase(PHASE_VALUE_CHANGED);
        showStep(run.display, cursor);
        run.headPos = statePos;
    }
    return cursor;
}

}  // namespace

int runInterpreter(Display& display) {
    markPos.store(0);
    if (tokenList.head == nullptr || tokenList.head->next == tokenList.tail) {
        // No list could be built: there is nothing to run or show.
        runMode.store(RUN_STEP);
        requestFinalRepaint(display);
        return 0;
    }
    Run run{display};
    run.lastPos = tokenList.tokenCount.load();
    TokenNode* const first = tokenList.head->next;

    // Sweep to the end.
    setPhase(PHASE_HEAD_TO_END);
    TokenNode* cursor = first;
    for (;;) {
        showStep(run.display, cursor);
        if (cursor->next == tokenList.tail) break;
        cursor = cursor->next;
    }

    // The marker: the last pair of adjacent "/" tokens, searched backwards showing
    // every token on the way.
    setPhase(PHASE_SEEK_INITIAL_STATE);
    for (;;) {
        showStep(run.display, cursor);
        if (endsMarker(cursor)) break;
        if (cursor->prev == tokenList.head) return halt(run, cursor);
        cursor = cursor->prev;
    }
    run.markPos = cursor->pos;
    markPos.store(run.markPos);

    // The initial state: the first token after the marker that begins with "q".
    if (cursor->next == tokenList.tail) return halt(run, cursor);
    cursor = cursor->next;
    showStep(run.display, cursor);
    while (cursor->text[0] != 'q') {
        if (cursor->next == tokenList.tail) return halt(run, cursor);
        cursor = cursor->next;
        showStep(run.display, cursor);
    }
    run.headPos = cursor->pos;

    setState(cursor->text);
    setPhase(PHASE_INITIAL_STATE_FOUND);
    showStep(run.display, cursor);
    platform::sleepMs(INITIAL_STATE_PAUSE_MS);
    cursor = walkForward(run, cursor, 2);
    setValue(cursor->text);
    showStep(run.display, cursor);

    cursor = walkBackToStart(run, cursor);

    // The rule loop: rules by stride from the first token, while below the marker.
    TokenNode* rule = first;
    for (;;) {
        setPhase(PHASE_SEEK_STATE);
        showStep(run.display, rule);
        if (!sameText(stateText, rule->text)) {
            setPhase(PHASE_STATE_MISMATCH);
            showStep(run.display, rule);
            cursor = walkForward(run, rule, RULE_STRIDE - 1);
        } else {
            setPhase(PHASE_STATE_MATCHED);
            showStep(run.display, rule);
            cursor = walkForward(run, rule, 2);
            if (!sameText(valueText, cursor->text)) {
                setPhase(PHASE_VALUE_MISMATCH);
                showStep(run.display, cursor);
                cursor = walkForward(run, cursor, RULE_STRIDE - 3);
            } else {
                cursor = applyRule(run, cursor);
                if (cursor == nullptr) return 0;
                cursor = walkBackToStart(run, cursor);
            }
        }

        // The common tail: the cursor once more, then on to the next rule start.
        showStep(run.display, cursor);
        if (cursor->next == tokenList.tail) return halt(run, cursor);
        cursor = cursor->next;
        if (cursor->pos >= run.markPos) return halt(run, cursor);
        rule = cursor;
    }
}

void clearMachineStatus() {
    std::strcpy(stateText, " ");
    std::strcpy(valueText, " ");
}

void resetInterpreterRunForTests() {
    clearMachineStatus();
    markPos.store(0);
}
