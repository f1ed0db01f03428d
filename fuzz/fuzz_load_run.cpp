// libFuzzer target: any bytes as a program file's, through the real load sequence, the
// thread's first act (the tokenizer), the run and every displayed step, with the
// painter's texts built whenever they change. A run is capped at a number of displays
// and then ended through the exit handshake, as a load would end it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "headless/headless.h"
#include "headless/recorder.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The status texts as a paint builds them; built again only when the phase, the state
// or the value changed, so that their bounds are exercised without costing every step.
struct StatusTexts {
    int32_t phase = -1;
    std::string state;
    std::string value;

    void paint(const ShownTexts& texts) {
        check(std::strlen(texts.narrowPage) <= NARROW_PAGE_WIDTH + 1, "narrow page longer than 35 bytes");
        check(std::strlen(texts.widePage) <= WIDE_PAGE_WIDTH, "wide page longer than 90 bytes");
        if (texts.phase == phase && state == texts.stateText && value == texts.valueText) return;
        phase = texts.phase;
        state = texts.stateText;
        value = texts.valueText;
        char status[COMPOSED_TEXT_SIZE];
        char narration[COMPOSED_TEXT_SIZE];
        formatMachineStatus(texts.stateText, texts.valueText, status);
        check(std::strlen(status) < COMPOSED_TEXT_SIZE, "status text overran");
        if (formatNarration(texts.phase, texts.stateText, texts.valueText, narration)) {
            check(std::strlen(narration) < COMPOSED_TEXT_SIZE, "narration overran");
        }
    }
};

uint32_t maxDisplays = 2000;
headless::Recorder* window = nullptr;
StatusTexts status;

void checkList() {
    const TokenNode* head = tokenList.head;
    check(head != nullptr && head->pos == SENTINEL_POS && head->prev == nullptr, "head sentinel");
    int32_t expected = 1;
    for (const TokenNode* node = head->next; node != tokenList.tail; node = node->next) {
        check(node != nullptr, "list ends before the tail");
        check(node->prev->next == node, "broken back link");
        check(node->pos == expected++, "positions not consecutive");
        check(std::memchr(node->text, 0, TOKEN_TEXT_SIZE) != nullptr, "token text without NUL");
    }
    check(tokenList.tail->pos == SENTINEL_POS && tokenList.tail->next == nullptr, "tail sentinel");
    check(expected - 1 == tokenList.tokenCount.load(), "tokenCount differs from the list");
    check(tokenList.tokenCount.load() >= 2 * BLANK_CELL_COUNT, "blank cells missing");
}

// The image kept from step to step must be the image rendered afresh, and programText
// its first 999 bytes.
void checkImage(int32_t pos) {
    StepImage kept = keptImage();
    StepImage fresh = renderTapeImage(pos);
    check(fresh.closeBracketIndex >= 0 && fresh.closeBracketIndex < fresh.length, "bracket outside image");
    check(kept.length == fresh.length && kept.closeBracketIndex == fresh.closeBracketIndex &&
              std::memcmp(kept.text, fresh.text, fresh.length) == 0,
          "the kept image differs from the image rendered afresh");
    std::size_t len = std::strlen(programText);
    std::size_t want = fresh.length < PROGRAM_TEXT_SIZE - 1 ? fresh.length : PROGRAM_TEXT_SIZE - 1;
    check(len == want && std::memcmp(programText, fresh.text, len) == 0,
          "programText is not the latest image");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* cap = std::getenv("TAPEWRIGHT_FUZZ_MAX_DISPLAYS")) {
        maxDisplays = static_cast<uint32_t>(std::strtoul(cap, nullptr, 10));
    }
    window = new headless::Recorder;
    window->setKeepSteps(false);
    window->setDisplayLimit(maxDisplays);
    window->setStepHook([](const ShownTexts& texts) {
        status.paint(texts);
        int32_t pos = texts.pos;
        check(pos == SENTINEL_POS || (pos >= 1 && pos <= tokenList.tokenCount.load()),
              "displayed position outside the list");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from the state the program starts in.
    headless::resetCoreForTests();
    mainWindow = window;
    stepDelayMs = 0;
    window->clear();
    status = StatusTexts{};

    loadProgramFile(data, size < LOAD_READ_LIMIT ? size : LOAD_READ_LIMIT);
    check(runMode.load() == RUN_PAUSED && phase.load() == PHASE_TAPE_LOADED, "state after a load");

    // The start creates no thread here; the thread's body runs on this thread instead.
    startCommand();
    bool halted = interpreterThreadMain() == 0;
    checkList();
    check(window->displayCount() <= maxDisplays, "displays after the exit request");
    if (halted) {
        check(phase.load() == PHASE_HALT && runMode.load() == RUN_STEP, "state after a halt");
    } else {
        check(window->limitReached() && exitRequest.load() == 0 && runMode.load() == RUN_PAUSED,
              "state after an exit");
    }
    checkImage(window->lastTexts().pos);
    // Freed now rather than at the next input, so that the leak check finds nothing
    // left over and need not run the input twice.
    releaseTokenList();
    return 0;
}
