// One run of a loaded machine as a value: the load, the build of the list, and what a
// display does to the kept image and programText.
#include "interpreter/run.h"

#include <algorithm>

#include "machine/cp932.h"

void Run::load(const unsigned char* bytes, std::size_t size, LoadOrigins* origins) {
    loadProgramText(programText, bytes, std::min(size, LOAD_READ_LIMIT), origins);
    tokenList.tokenCount = 0;
    listBuilt_ = false;
    walk_ = Walk{};
    step_ = StepView{};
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

const StepView& Run::show(TokenNode* node, Resume next, int32_t pauseAfterMs) {
    walk_.cursor = tokenList.indexOf(node);
    walk_.next = next;
    if (drawEach_) {
        draw(node);
    } else {
        drawn_ = false;
    }
    ++step_.display;
    step_.pos = node->pos;
    step_.phase = phase;
    step_.halted = next == Resume::HALTED;
    step_.pauseAfterMs = pauseAfterMs;
    return step_;
}

void Run::draw(const TokenNode* node) {
    if (!image_.stepOneToken(tokenList, tokenList.indexOf(node) - 1, programText)) {
        image_.show(tokenList, node);
        copyImageIntoProgramText(image_, programText);
    }
    drawn_ = true;
}

const StepView& Run::advanceUpTo(uint32_t most) {
    drawEach_ = false;
    for (uint32_t taken = 0; taken < most && !ended(); ++taken) {
        if (advance().pauseAfterMs > 0) break;
    }
    drawEach_ = true;
    if (!drawn_) draw(tokenList.nodeAt(walk_.cursor));
    return step_;
}
