// The configuration trace of a run: the tape as the program's own text.
#include "tools/configurations.h"

#include <cstring>

int32_t stateTokenOf(const Run& run) { return stateTokenOf(run.tokenList, run.markPos, run.headPos); }

int32_t stateTokenOf(const TokenList& list, int32_t markPos, int32_t headPos) {
    // A known head wins; otherwise the first token after the marker whose text begins with "q" is
    // taken, whatever follows that letter.
    if (headPos != 0) return headPos;
    const int32_t marker = markPos != 0 ? markPos : list.findMarker();
    for (const TokenNode* node = list.findToken(marker + 1); node != nullptr && node != list.tail;
         node = node->next) {
        if (node->pos > marker && node->text[0] == 'q') return node->pos;
    }
    return 0;
}

std::string configurationOf(const Run& run) { return configurationOf(run.tokenList, run.markPos, run.headPos); }

std::string configurationOf(const TokenList& list, int32_t markPos, int32_t headPos) {
    std::string out;
    if (list.head == nullptr || list.head->next == list.tail) return out;
    const int32_t marker = markPos != 0 ? markPos : list.findMarker();
    const int32_t last = list.tokenCount;
    const int32_t head = stateTokenOf(list, markPos, headPos);
    // The walk starts with the least that must be printed: the state token, the separator after it
    // and the cell it reads, or the state token alone when the list ends sooner.
    int32_t keep = head == 0 ? 0 : head + 2 <= last ? head + 2 : head;
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
        if (node->pos <= marker || node->pos == head) continue;
        // Only a token other than "," and "B" can push the end further right. After the marker,
        // 1,q1,B,B with q1 at 7 starts with keep 9, nothing raises it, and the line is 1,q1,B.
        if (std::strcmp(node->text, ",") != 0 && std::strcmp(node->text, "B") != 0 && node->pos > keep) {
            keep = node->pos;
        }
    }
    for (const TokenNode* node = list.head->next; node != list.tail && node->pos <= keep; node = node->next) {
        if (node->pos > marker) out += node->text;
    }
    return out;
}

bool MachineStepEnds::after(const Run& run) {
    if (run.machineSteps() == done_) return false;
    const DisplayView& step = run.lastDisplay();
    if (step.phase != PHASE_VALUE_CHANGED && !step.halted) return false;
    // The count is stored only once the step is complete, so an earlier display of the same step
    // leaves it pending and later ones return false.
    done_ = run.machineSteps();
    return true;
}
