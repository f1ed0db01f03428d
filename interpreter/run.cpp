// One run of a loaded machine as a value: the load, the build of the list, the machine's
// state and value texts, a display's drawing into the kept image and programText, and
// the walk over the token list, one display at a time: the sweep, the searches for the
// marker and the initial state, the rules tried, the actions, the walks back and the
// halt. Every token the head stands on is one display; advance() goes on in the stage
// where the walk's last display left it, up to its next display, and shows it: drawn at
// once, or at the end of a batch.
#include "interpreter/run.h"

#include <algorithm>
#include <cstring>

#include "machine/cp932.h"

namespace {

const char MOVE_RIGHT_TEXT[] = "R";
const char MOVE_LEFT_TEXT[] = "L";

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

void Run::load(const unsigned char* bytes, std::size_t size, LoadOrigins* origins) {
    loadProgramText(programText, bytes, std::min(size, LOAD_READ_LIMIT), origins);
    tokenList.tokenCount = 0;
    listBuilt_ = false;
    walk_ = Walk{};
    view_ = DisplayView{};
    image_.forget();
    phase = PHASE_TAPE_LOADED;
    setState(" ");
    setValue(" ");
    markPos = 0;
    headPos = 0;
    machineSteps_ = 0;
    machineStepDisplay_ = 0;
    rulePos_ = 0;
    appliedRulePos_ = 0;
}

Run::Run(const PackedRun& packed) : Run(packed.run_) {
    tokenList.unpack(packed.tokens_);
    // The image of the last display, which every display draws before it returns.
    if (packed.imageShown_) image_.show(tokenList, tokenList.nodeAt(walk_.cursor));
}

PackedRun Run::packed() const {
    PackedRun out;
    out.run_ = *this;
    out.run_.tokenList = TokenList();
    out.run_.image_ = TapeImage();
    out.tokens_ = tokenList.packed();
    out.imageShown_ = image_.valid();
    return out;
}

void Run::buildList(const LoadOrigins* origins, std::vector<uint32_t>* tokenOffsets) {
    if (listBuilt_) return;
    listBuilt_ = true;
    tokenList.tokenCount = 0;
    tokenizeProgramText(programText, tokenList, origins, tokenOffsets);
    image_.forget();
    walk_ = Walk{};
}

void Run::setState(const char* text) {
    copyCp932(stateText, sizeof stateText, text);
    ++machineTextChanges_;
}

void Run::setValue(const char* text) {
    copyCp932(valueText, sizeof valueText, text);
    ++machineTextChanges_;
}

// Only advance() and advanceUpTo() draw, once each, after the walk: the bookkeeping of
// a display at every place of the walk stays small enough to be inlined there.
void Run::draw(const TokenNode* node) {
    image_.showInto(tokenList, node, programText);
    drawn_ = true;
}

TokenNode* Run::show(TokenNode* node, Resume next, int32_t pauseAfterMs) {
    walk_.cursor = tokenList.indexOf(node);
    walk_.next = next;
    drawn_ = false;
    ++view_.display;
    view_.pos = node->pos;
    view_.phase = phase;
    view_.halted = next == Resume::HALTED;
    view_.pauseAfterMs = pauseAfterMs;
    return node;
}

const DisplayView& Run::advance() {
    if (!listBuilt_) buildList();
    if (ended()) return view_;
    draw(walkOn());
    return view_;
}

const DisplayView& Run::advanceUpTo(uint32_t most) {
    if (!listBuilt_) buildList();
    for (uint32_t taken = 0; taken < most && !ended(); ++taken) {
        walkOn();
        if (view_.pauseAfterMs > 0) break;
    }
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
TokenNode* Run::walkForward(TokenNode* from, int32_t count, Resume then) {
    walk_.forwardLeft = count - 1;
    return show(forward(from), then);
}

TokenNode* Run::halt(TokenNode* node) {
    phase = PHASE_HALT;
    return show(node, Resume::HALTED);
}

TokenNode* Run::walkOn() {
    TokenNode* c = tokenList.nodeAt(walk_.cursor);
    // A walk forward of a few tokens, which every stage takes, goes on before the
    // stage's own place.
    if (walk_.forwardLeft > 0) {
        --walk_.forwardLeft;
        return show(forward(c), walk_.next);
    }
    switch (stageOf(walk_.next)) {
        case Stage::SWEEP: return advanceSweep(c);
        case Stage::SEARCH: return advanceSearch(c);
        case Stage::RULE: return advanceRule(c);
        case Stage::ACTION: return advanceAction(c);
        case Stage::RETURN: return advanceReturn(c);
        case Stage::HALTED: break;
    }
    return c;
}

TokenNode* Run::advanceSweep(TokenNode* c) {
    if (walk_.next == Resume::START) {
        walk_.lastPos = tokenList.tokenCount;
        phase = PHASE_HEAD_TO_END;
        return show(tokenList.head->next, Resume::SWEEP);
    }
    if (c->next != tokenList.tail) return show(c->next, Resume::SWEEP);
    // The marker: the last pair of adjacent "/" tokens, searched backwards showing every
    // token on the way.
    phase = PHASE_SEEK_INITIAL_STATE;
    return show(c, Resume::MARKER_SEARCH);
}

TokenNode* Run::advanceSearch(TokenNode* c) {
    switch (walk_.next) {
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

        default:  // INITIAL_READ
            phase = PHASE_HEAD_TO_START;
            return show(c, Resume::BACK_TO_FIRST_RULE);
    }
}

// Shows the rule start whose state is about to be compared.
TokenNode* Run::tryRule(TokenNode* start) {
    rulePos_ = start->pos;
    phase = PHASE_SEEK_STATE;
    return show(start, Resume::STATE_COMPARED);
}

TokenNode* Run::advanceRule(TokenNode* c) {
    switch (walk_.next) {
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

        default:  // NEXT_STATE_REACHED
            setState(c->text);
            phase = PHASE_NEXT_STATE;
            return show(c, Resume::NEXT_STATE);
    }
}

TokenNode* Run::advanceAction(TokenNode* c) {
    switch (walk_.next) {
        case Resume::NEXT_STATE:
            phase = PHASE_APPLY_RULE;
            return show(c, Resume::APPLY_WALK);

        case Resume::APPLY_WALK:
            // A rule shifted past the state token ends this walk at once; its next-state
            // token is then taken for the state token, and the action, its tape tests
            // and the new head position all work from that token's position, so that no
            // text outside the list is ever read or written.
            if (c->pos < headPos && c->next != tokenList.tail) return show(c->next, Resume::APPLY_WALK);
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
            // The state token and the cell two places away exchange texts. That cell
            // must lie on the tape (after the marker, within the list), and after a move
            // the state token needs a cell to scan.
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

        default:  // ACTION_DONE
            phase = PHASE_HEAD_TO_START;
            return show(c, Resume::BACK_TO_COMMON_TAIL);
    }
}

TokenNode* Run::advanceReturn(TokenNode* c) {
    switch (walk_.next) {
        case Resume::BACK_TO_FIRST_RULE:
        case Resume::BACK_TO_COMMON_TAIL:
            // Down to the first token; the walk ends on the head sentinel. Rules are
            // tried by stride from the first token, while below the marker.
            if (c->prev != tokenList.head) return show(c->prev, walk_.next);
            if (walk_.next == Resume::BACK_TO_FIRST_RULE) return tryRule(tokenList.head->next);
            return show(tokenList.head, Resume::NEXT_RULE);

        case Resume::COMMON_TAIL:
            // The cursor once more, then on to the next rule start.
            return show(c, Resume::NEXT_RULE);

        default:  // NEXT_RULE
            if (c->next == tokenList.tail) return halt(c);
            c = c->next;
            if (c->pos >= markPos) return halt(c);
            return tryRule(c);
    }
}
