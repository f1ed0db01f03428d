// The texts a paint shows: at start-up, after a load and of a display.
#include "interpreter/shown_texts.h"

#include <cstring>

#include "interpreter/narration.h"
#include "interpreter/run_mode.h"

// Builds the texts a paint draws: blank ones, those of a load laid over the blank ones, and those
// of a run's last display; both fillers leave the run mode to their caller.
ShownTexts startupTexts() {
    ShownTexts texts{};
    texts.phase = PHASE_NO_INPUT;
    texts.runMode = RUN_STEP;
    std::strcpy(texts.narrowPage, " ");
    std::strcpy(texts.widePage, " ");
    std::strcpy(texts.stateText, " ");
    std::strcpy(texts.valueText, " ");
    return texts;
}

void fillLoadedTexts(const Run& run, ShownTexts& texts) {
    const int32_t mode = texts.runMode;
    // Overwrites the whole struct, runMode included, hence the saved mode.
    texts = startupTexts();
    texts.runMode = mode;
    texts.phase = run.phase;
    // A fixed count that does not stop at a NUL, so the last byte is terminated separately.
    std::memcpy(texts.narrowPage, run.programText.text, NARROW_PAGE_SIZE - 1);
    texts.narrowPage[NARROW_PAGE_SIZE - 1] = '\0';
}

void fillDisplayTexts(const Run& run, ShownTexts& texts) {
    const DisplayView& last = run.lastDisplay();
    texts.display = last.display;
    texts.pos = last.pos;
    texts.phase = last.phase;
    run.narrowPage(texts.narrowPage);
    run.widePage(texts.widePage);
    // The + 1 copies the NUL, which cuts off any longer text left in the buffer.
    std::memcpy(texts.stateText, run.stateText, std::strlen(run.stateText) + 1);
    std::memcpy(texts.valueText, run.valueText, std::strlen(run.valueText) + 1);
}
