// One run of a loaded machine as a value: the load, the build of the list, the machine's
// state and value texts, and a display's drawing into the kept image and programText,
// kept apart from the walk so that the walk's own bookkeeping of a display stays small
// enough to be inlined into a batch.
#include "interpreter/run.h"

#include <algorithm>

#include "machine/cp932.h"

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

void Run::buildList(const LoadOrigins* origins, std::vector<uint32_t>* tokenOffsets) {
    if (listBuilt_) return;
    listBuilt_ = true;
    tokenList.tokenCount = 0;
    tokenizeProgramText(programText, tokenList, origins, tokenOffsets);
    image_.forget();
    walk_ = Walk{};
}

void Run::draw(const TokenNode* node) {
    image_.showInto(tokenList, node, programText);
    drawn_ = true;
}

void Run::setState(const char* text) {
    copyCp932(stateText, sizeof stateText, text);
    ++machineTextChanges_;
}

void Run::setValue(const char* text) {
    copyCp932(valueText, sizeof valueText, text);
    ++machineTextChanges_;
}
