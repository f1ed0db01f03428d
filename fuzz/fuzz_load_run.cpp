// libFuzzer target: any bytes as a program file, through the real load sequence, the
// tokenizer, the run and every displayed step, with the painter's texts built at
// every repaint. A run is capped at a number of displays and then ended through the
// exit handshake, as a load would end it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

struct Session {
    uint32_t maxDisplays = 2000;
    uint32_t displays = 0;
    uint32_t lastShownSteps = 0;
    std::string path;
};

Session session;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// What the painter does with the shared texts, so that their bounds are exercised too.
void paintTexts() {
    char narrow[NARROW_PAGE_WIDTH + 2];
    char wide[WIDE_PAGE_WIDTH + 2];
    check(readSharedText(narrowPage, narrow, sizeof narrow) <= NARROW_PAGE_WIDTH + 1,
          "narrow page longer than 35 bytes");
    check(readSharedText(widePage, wide, sizeof wide) <= WIDE_PAGE_WIDTH, "wide page longer than 90 bytes");
    char state[TOKEN_TEXT_SIZE];
    char value[TOKEN_TEXT_SIZE];
    readSharedText(stateText, state, sizeof state);
    readSharedText(valueText, value, sizeof value);
    char status[COMPOSED_TEXT_SIZE];
    char narration[COMPOSED_TEXT_SIZE];
    formatMachineStatus(state, value, status);
    check(std::strlen(status) < COMPOSED_TEXT_SIZE, "status text overran");
    if (formatNarration(phase.load(), state, value, narration)) {
        check(std::strlen(narration) < COMPOSED_TEXT_SIZE, "narration overran");
    }
}

void onRepaint(void*) {
    paintTexts();
    uint32_t steps = shownSteps.load();
    if (steps == session.lastShownSteps) return;  // the load's or the halt's extra repaint
    session.lastShownSteps = steps;
    int32_t pos = shownPos.load();
    check(pos == SENTINEL_POS || (pos >= 1 && pos <= tokenList.tokenCount.load()),
          "displayed position outside the list");
    if (++session.displays >= session.maxDisplays) {
        // The next pause takes the request and unwinds out of the run.
        requestInterpreterExit();
    }
}

platform::RepaintSink sink{onRepaint, nullptr};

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

// The latest image must be what programText holds (cut to its buffer).
void checkImage() {
    char text[PROGRAM_TEXT_SIZE];
    std::size_t len = readSharedText(programText, text, sizeof text);
    StepImage image = renderTapeImage(shownPos.load());
    check(image.closeBracketIndex >= 0 && image.closeBracketIndex < image.length, "bracket outside image");
    std::size_t want = static_cast<std::size_t>(image.length) < len ? image.length : len;
    check(len == want || len == PROGRAM_TEXT_SIZE - 1, "programText is not the latest image");
    check(std::memcmp(text, image.text, len) == 0, "programText differs from the latest image");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* cap = std::getenv("TAPEWRIGHT_FUZZ_MAX_DISPLAYS")) {
        session.maxDisplays = static_cast<uint32_t>(std::strtoul(cap, nullptr, 10));
    }
    const char* dir = std::getenv("TMPDIR");
    session.path = std::string(dir != nullptr ? dir : "/tmp") + "/tapewright-fuzz-" +
                   std::to_string(getpid()) + ".txt";
    mainWindow = &sink;
    stepDelayMs = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(session.path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // Every input starts from the same state, as if the program had just started.
    writeSharedText(stateText, " ", 1);
    writeSharedText(valueText, " ", 1);
    loadProgramFile(&sink, session.path.c_str());
    check(runMode.load() == RUN_PAUSED && phase.load() == PHASE_TAPE_LOADED, "state after a load");

    // The interpreter thread's first act, on this thread.
    tokenList.tokenCount = 0;
    threadState = THREAD_BUILT;
    tokenizeProgramText();
    checkList();

    session.displays = 0;
    session.lastShownSteps = shownSteps.load();
    exitRequest = 0;
    runMode = RUN_CONTINUOUS;
    bool halted = true;
    try {
        check(runInterpreter() == 0, "run returned a code other than 0");
    } catch (const InterpreterExit&) {
        halted = false;
    }
    check(session.displays <= session.maxDisplays, "displays after the exit request");
    if (halted) {
        check(phase.load() == PHASE_HALT && runMode.load() == RUN_STEP, "state after a halt");
    } else {
        check(exitRequest.load() == 0 && runMode.load() == RUN_PAUSED, "state after an exit");
    }
    checkList();
    checkImage();
    std::remove(session.path.c_str());
    return 0;
}
