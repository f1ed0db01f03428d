// libFuzzer target: any bytes as a program file's, through the real load, the build of
// the token list, and a run advanced display by display, with the painter's texts built
// whenever they change. A copy of the run made at a display chosen by the input must go
// on exactly as the run itself for a stretch of displays. A run is capped at a number
// of displays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interpreter/narration.h"
#include "interpreter/run.h"
#include "interpreter/tape_image.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// How long a copy is followed beside the run.
constexpr uint32_t COPY_STRETCH = 128;

// The status texts as a paint builds them; built again only when the phase, the state
// or the value changed, so that their bounds are exercised without costing every display.
struct StatusTexts {
    int32_t phase = -1;
    uint32_t changes = 0;

    void paint(const Run& run) {
        const int32_t shown = run.lastDisplay().phase;
        if (shown == phase && run.machineTextChanges() == changes) return;
        phase = shown;
        changes = run.machineTextChanges();
        char status[COMPOSED_TEXT_SIZE];
        char narration[COMPOSED_TEXT_SIZE];
        formatMachineStatus(run.stateText, run.valueText, status);
        check(std::strlen(status) < COMPOSED_TEXT_SIZE, "status text overran");
        if (formatNarration(shown, run.stateText, run.valueText, narration)) {
            check(std::strlen(narration) < COMPOSED_TEXT_SIZE, "narration overran");
        }
    }
};

void checkPages(const Run& run) {
    char narrow[NARROW_PAGE_SIZE];
    char wide[WIDE_PAGE_SIZE];
    run.narrowPage(narrow);
    run.widePage(wide);
    check(std::strlen(narrow) <= NARROW_PAGE_WIDTH, "narrow page longer than 34 bytes");
    check(std::strlen(wide) <= WIDE_PAGE_WIDTH, "wide page longer than 90 bytes");
}

void checkList(const TokenList& list) {
    const TokenNode* head = list.head;
    check(head != nullptr && head->pos == SENTINEL_POS && head->prev == nullptr, "head sentinel");
    int32_t expected = 1;
    for (const TokenNode* node = head->next; node != list.tail; node = node->next) {
        check(node != nullptr, "list ends before the tail");
        check(node->prev->next == node, "broken back link");
        check(node->pos == expected++, "positions not consecutive");
        check(std::memchr(node->text, 0, TOKEN_TEXT_SIZE) != nullptr, "token text without NUL");
    }
    check(list.tail->pos == SENTINEL_POS && list.tail->next == nullptr, "tail sentinel");
    check(expected - 1 == list.tokenCount, "tokenCount differs from the list");
    check(list.tokenCount >= 2 * BLANK_CELL_COUNT, "blank cells missing");
}

// The image kept from display to display must be the image rendered afresh, and
// programText its first 999 bytes.
void checkImage(const Run& run) {
    std::string fresh;
    const DisplayImage kept = run.image().image();
    const DisplayImage again = renderTapeImage(run.tokenList, run.lastDisplay().pos, fresh);
    check(again.closeBracketIndex >= 0 && again.closeBracketIndex < again.length, "bracket outside image");
    check(kept.length == again.length && kept.closeBracketIndex == again.closeBracketIndex &&
              std::memcmp(kept.text, again.text, again.length) == 0,
          "the kept image differs from the image rendered afresh");
    const char* programText = run.programText.text;
    std::size_t len = strnlen(programText, PROGRAM_TEXT_SIZE);
    std::size_t want = again.length < PROGRAM_TEXT_SIZE - 1 ? again.length : PROGRAM_TEXT_SIZE - 1;
    check(len == want && std::memcmp(programText, again.text, len) == 0,
          "programText is not the latest image");
}

// The cap on a run's displays: TAPEWRIGHT_FUZZ_MAX_DISPLAYS, or 1000. libFuzzer hands
// its target nothing to keep a setting in between inputs, so each input reads it again;
// that costs far less than the input's run.
uint32_t maxDisplays() {
    const char* cap = std::getenv("TAPEWRIGHT_FUZZ_MAX_DISPLAYS");
    return cap != nullptr ? static_cast<uint32_t>(std::strtoul(cap, nullptr, 10)) : 1000;
}

bool sameDisplay(const Run& a, const Run& b) {
    const DisplayView& x = a.lastDisplay();
    const DisplayView& y = b.lastDisplay();
    return x.display == y.display && x.pos == y.pos && x.phase == y.phase && x.halted == y.halted &&
           std::strcmp(a.stateText, b.stateText) == 0 && std::strcmp(a.valueText, b.valueText) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from a fresh run, as the program starts.
    Run run;
    run.load(data, size);
    check(run.phase == PHASE_TAPE_LOADED &&
              std::memchr(run.programText.text, END_MARKER, PROGRAM_TEXT_SIZE) != nullptr,
          "state after a load");
    run.buildList();
    checkList(run.tokenList);
    const uint32_t cap = maxDisplays();

    // Where the copy is made: a display that depends on the input.
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const uint32_t copyAt = cap > 0 ? hash % cap : 0;

    StatusTexts status;
    Run* copy = nullptr;
    uint32_t shown = 0;
    while (!run.ended() && shown < cap) {
        if (shown == copyAt) copy = new Run(run);
        const DisplayView& view = run.advance();
        ++shown;
        check(view.display == shown, "display count");
        check(view.pos == SENTINEL_POS || (view.pos >= 1 && view.pos <= run.tokenList.tokenCount),
              "displayed position outside the list");
        status.paint(run);
        if (copy != nullptr) {
            copy->advance();
            check(sameDisplay(run, *copy), "a copy of the run went another way");
            if (shown - copyAt >= COPY_STRETCH) {
                check(copy->image().image().length == run.image().image().length &&
                          std::memcmp(copy->programText.text, run.programText.text, PROGRAM_TEXT_SIZE) == 0,
                      "a copy's image or programText differs");
                delete copy;
                copy = nullptr;
            }
        }
    }
    check(run.ended() == (run.lastDisplay().halted || run.displays() == 0), "ended without the halt");
    checkList(run.tokenList);
    if (run.displays() > 0) {
        checkPages(run);
        checkImage(run);
    }
    if (copy != nullptr) {
        check(copy->image().image().length == run.image().image().length &&
                  std::memcmp(copy->programText.text, run.programText.text, PROGRAM_TEXT_SIZE) == 0,
              "a copy's image or programText differs");
        delete copy;
    }
    return 0;
}
