// Displays made without a timer, for an instruction count per display under callgrind
// (scripts/bench.sh --callgrind). A 40-token run that never halts, in 4000 batches of
// up to 256 displays ("batches") or 1,024,000 displays one by one ("single"); or a
// 400-token list's kept image shown a million times as the Display benchmarks show it:
// the brackets walking ("walk"), a write of the same length ("write"), of a new length
// ("write-new"), a move ("move"). Prints the displays it made.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/run.h"
#include "interpreter/tape_image.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

constexpr int IMAGE_DISPLAYS = 1000000;

// A never-halting machine of `tokens` tokens, as bench_core.cpp makes it.
std::string machineOfTokens(int tokens) {
    std::string text = "q0,1,1,q0//q0";
    for (int count = 10; count + 20 < tokens; count += 2) text += ",1";
    return text;
}

uint64_t advanceRun(bool single) {
    const std::string text = machineOfTokens(40);
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    if (single) {
        for (int display = 0; display < 4000 * 256; ++display) run.advance();
    } else {
        for (int batch = 0; batch < 4000; ++batch) run.advanceUpTo(256);
    }
    return run.displays();
}

// The middle of a 400-token list, its image and programText, shown as a run shows them.
uint64_t showImage(const char* kind) {
    const std::string text = machineOfTokens(400);
    ProgramText programText;
    TokenList list;
    TapeImage image;
    loadProgramText(programText, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    tokenizeProgramText(programText, list);
    const int32_t middle = list.tokenCount / 2;
    TokenNode* cell = list.findToken(middle);
    image.showInto(list, cell, programText);
    if (std::strcmp(kind, "walk") == 0) {
        std::vector<const TokenNode*> path;
        for (int32_t pos = middle - 8; pos <= middle + 8; ++pos) path.push_back(list.findToken(pos));
        for (int32_t pos = middle + 7; pos > middle - 8; --pos) path.push_back(list.findToken(pos));
        std::size_t at = 0;
        for (int display = 0; display < IMAGE_DISPLAYS; ++display) {
            image.showInto(list, path[at], programText);
            if (++at == path.size()) at = 0;
        }
    } else if (std::strcmp(kind, "move") == 0) {
        TokenNode* partner = list.findToken(middle + 2);
        list.setTokenText(cell, "q10");
        image.showInto(list, cell, programText);
        for (int display = 0; display < IMAGE_DISPLAYS; ++display) {
            list.swapTokenText(cell, partner);
            image.showInto(list, partner, programText);
        }
    } else {
        const bool newLength = std::strcmp(kind, "write-new") == 0;
        const char* texts[] = {newLength ? "111" : "0", "1"};
        for (int display = 0; display < IMAGE_DISPLAYS; ++display) {
            list.setTokenText(cell, texts[display & 1]);
            image.showInto(list, cell, programText);
        }
    }
    return IMAGE_DISPLAYS;
}

}  // namespace

int main(int argc, char** argv) {
    const char* kind = argc > 1 ? argv[1] : "batches";
    const bool run = std::strcmp(kind, "batches") == 0 || std::strcmp(kind, "single") == 0;
    const uint64_t displays = run ? advanceRun(std::strcmp(kind, "single") == 0) : showImage(kind);
    std::printf("%llu displays\n", static_cast<unsigned long long>(displays));
    return 0;
}
