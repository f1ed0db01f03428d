// The walk of a loaded Turing machine over its token list, one display at a time: the
// sweep, the searches for the marker and the initial state, the rule loop, the actions
// and the halt. Every token the head stands on is one display; each case of advance()
// goes on from where the walk's last display left it, up to its next display, and shows
// it: drawn at once, or at the end of a batch.
#include <cstring>

#include "interpreter/run.h"

namespace {

const char MOVE_RIGHT_TEXT[] = "R";
const char MOVE_LEFT_TEXT[] = "L";

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

const DisplayView& Run::show(TokenNode* node, Resume next, int32_t pauseAfterMs) {
    walk_.cursor = tokenList.indexOf(node);
    walk_.next = next;
    if (drawEach_) {
        draw(node);
    } else {
        drawn_ = false;
    }
    ++view_.display;
    view_.pos = node->pos;
    view_.phase = phase;
    view_.halted = next == Resume::HALTED;
    view_.pauseAfterMs = pauseAfterMs;
    return view_;
}

const DisplayView& Run::advanceUpTo(uint32_t most) {
    drawEach_ = false;
    for (uint32_t taken = 0; taken < most && !ended(); ++taken) {
        if (advance().pauseAfterMs > 0) break;
    }
    drawEach_ = true;
    if (!drawn_) draw(tokenList.nodeAt(walk_.cursor));
    return view_;
}

// One token on, or back; never onto a sentinel, so no walk leaves positions 1 to N.
TokenNode* Run::forward(TokenNode* node) const {
    return node->next != tokenList.tail ? node->next : node;
}

TokenNode* Run::back(TokenNode* node) const {
    return node->prev != tokenList.head ? node->prev : node;
}

// Shows the count tokens after from, one display each, then goes on at then.
const DisplayView& Run::walkForward(TokenNode* from, int32_t count, Resume then) {
    walk_.walkLeft = count;
    walk_.afterWalk = then;
    return show(forward(from), Resume::WALK_FORWARD);
}

const DisplayView& Run::halt(TokenNode* node) {
    phase = PHASE_HALT;
    return show(node, Resume::HALTED);
}

const DisplayView& Run::advance() {
    if (!listBuilt_) buildList();
    if (ended()) return view_;
    TokenNode* c = tokenList.nodeAt(walk_.cursor);
    for (;;) {
        switch (walk_.next) {
            case Resume::START:
                walk_.lastPos = tokenList.tokenCount;
                phase = PHASE_HEAD_TO_END;
                return show(tokenList.head->next, Resume::SWEEP);

            case Resume::SWEEP:
                if (c->next != tokenList.tail) return show(c->next, Resume::SWEEP);
                // The marker: the last pair of adjacent "/" tokens, searched backwards
                // showing every token on the way.
                phase = PHASE_SEEK_INITIAL_STATE;
                return show(c, Resume::MARKER_SEARCH);

            case Resume::MARKER_SEARCH:
                if (endsMarker(c)) {
                    markPos = c->pos;
                    if (c->next == tokenList.tail) return halt(c);
                    return show(c->next, Resume::INITIAL_SEARCH);
                }
                if (c->prev == tokenList.head) return halt(c);
                return show(c->prev, Resume::MARKER_SEARCH);

            case Resume::INITIAL_SEARCH:
                // The initial state: the first token after the marker that begins with "q".
                if (c->text[0] != 'q') {
                    if (c->next == tokenList.tail) return halt(c);
                    return show(c->next, Resume::INITIAL_SEARCH);
                }
                headPos = c->pos;
                setState(c->text);
                phase = PHASE_INITIAL_STATE_FOUND;
                return show(c, Resume::INITIAL_FOUND, INITIAL_STATE_PAUSE_MS);

            case Resume::INITIAL_FOUND:
                return walkForward(c, 2, Resume::INITIAL_SCANNED);

            case Resume::INITIAL_SCANNED:
                setValue(c->text);
                return show(c, Resume::INITIAL_READ);

            case Resume::INITIAL_READ:
                walk_.afterWalkBack = Resume::FIRST_RULE;
                phase = PHASE_HEAD_TO_START;
                return show(c, Resume::WALK_BACK);

            case Resume::WALK_FORWARD:
                if (--walk_.walkLeft > 0) return show(forward(c), Resume::WALK_FORWARD);
                walk_.next = walk_.afterWalk;
                continue;

            case Resume::WALK_BACK:
                // Down to the first token; the walk ends on the head sentinel.
                if (c->prev != tokenList.head) return show(c->prev, Resume::WALK_BACK);
                c = tokenList.head;
                walk_.next = walk_.afterWalkBack;
                continue;

            case Resume::FIRST_RULE:
                // Rules by stride from the first token, while below the marker.
                c = tokenList.head->next;
                walk_.next = Resume::TRY_RULE;
                continue;

            case Resume::TRY_RULE:
                rulePos_ = c->pos;
                phase = PHASE_SEEK_STATE;
                return show(c, Resume::STATE_COMPARED);

            case Resume::STATE_COMPARED:
                if (!sameText(stateText, c->text)) {
                    phase = PHASE_STATE_MISMATCH;
                    return show(c, Resume::STATE_MISMATCH);
                }
                phase = PHASE_STATE_MATCHED;
                return show(c, Resume::STATE_MATCHED);

            case Resume::STATE_MISMATCH:
                return walkForward(c, RULE_STRIDE - 1, Resume::COMMON_TAIL);

            case Resume::STATE_MATCHED:
                return walkForward(c, 2, Resume::SYMBOL_REACHED);

            case Resume::SYMBOL_REACHED:
                if (!sameText(valueText, c->text)) {
                    phase = PHASE_VALUE_MISMATCH;
                    return show(c, Resume::VALUE_MISMATCH);
                }
                phase = PHASE_VALUE_MATCHED;
                ++machineSteps_;
                machineStepDisplay_ = view_.display + 1;
                appliedRulePos_ = rulePos_;
                return show(c, Resume::VALUE_MATCHED);

            case Resume::VALUE_MISMATCH:
                return walkForward(c, RULE_STRIDE - 3, Resume::COMMON_TAIL);

            case Resume::VALUE_MATCHED:
                return walkForward(c, 2, Resume::ACTION_REACHED);

            case Resume::ACTION_REACHED:
                setValue(c->text);
                phase = PHASE_NEXT_VALUE;
                return show(c, Resume::NEXT_VALUE);

            case Resume::NEXT_VALUE:
                return walkForward(c, 2, Resume::NEXT_STATE_REACHED);

            case Resume::NEXT_STATE_REACHED:
                setState(c->text);
                phase = PHASE_NEXT_STATE;
                return show(c, Resume::NEXT_STATE);

            case Resume::NEXT_STATE:
                phase = PHASE_APPLY_RULE;
                return show(c, Resume::APPLY_WALK);

            case Resume::APPLY_WALK:
                // A rule shifted past the state token ends this walk at once; its
                // next-state token is then taken for the state token, and the action, its
                // tape tests and the new head position all work from that token's
                // position, so that no text outside the list is ever read or written.
                if (c->pos < headPos && c->next != tokenList.tail) {
                    return show(c->next, Resume::APPLY_WALK);
                }
                walk_.statePos = c->pos;
                tokenList.setTokenText(c, stateText);
                phase = PHASE_STATE_CHANGED;
                return show(c, Resume::STATE_CHANGED);

            case Resume::STATE_CHANGED:
                if (sameText(valueText, MOVE_RIGHT_TEXT) || sameText(valueText, MOVE_LEFT_TEXT)) {
                    const bool right = sameText(valueText, MOVE_RIGHT_TEXT);
                    walk_.direction = right ? 1 : -1;
                    phase = right ? PHASE_MOVE_RIGHT : PHASE_MOVE_LEFT;
                    return show(c, Resume::MOVE);
                }
                if (walk_.statePos + 2 > walk_.lastPos) return halt(c);
                return walkForward(c, 2, Resume::WRITE);

            case Resume::MOVE: {
                // The state token and the cell two places away exchange texts. That
                // cell must lie on the tape (after the marker, within the list), and
                // after a move the state token needs a cell to scan.
                const int32_t partnerPos = walk_.statePos + 2 * walk_.direction;
                if (walk_.direction > 0 ? partnerPos > walk_.lastPos : partnerPos <= markPos) return halt(c);
                TokenNode* partner = walk_.direction > 0 ? forward(forward(c)) : back(back(c));
                tokenList.swapTokenText(c, partner);
                headPos = partnerPos;
                if (partnerPos + 2 > walk_.lastPos) return halt(c);
                return show(partner, Resume::MOVED);
            }

            case Resume::MOVED:
                return walkForward(c, 2, Resume::MOVE_SCANNED);

            case Resume::MOVE_SCANNED:
                setValue(c->text);
                phase = PHASE_VALUE_CHANGED;
                return show(c, Resume::ACTION_DONE);

            case Resume::WRITE:
                tokenList.setTokenText(c, valueText);
                headPos = walk_.statePos;
                phase = PHASE_VALUE_CHANGED;
                return show(c, Resume::ACTION_DONE);

            case Resume::ACTION_DONE:
                walk_.afterWalkBack = Resume::COMMON_TAIL;
                phase = PHASE_HEAD_TO_START;
                return show(c, Resume::WALK_BACK);

            case Resume::COMMON_TAIL:
                // The cursor once more, then on to the next rule start.
                return show(c, Resume::NEXT_RULE);

            case Resume::NEXT_RULE:
                if (c->next == tokenList.tail) return halt(c);
                c = c->next;
                if (c->pos >= markPos) return halt(c);
                walk_.next = Resume::TRY_RULE;
                continue;

            case Resume::HALTED:
                return view_;
        }
    }
}
