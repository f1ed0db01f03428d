// One displayed step: the delay, the tape image with the visited token in brackets,
// its two pages, the repaint request and the pause with its single-step and exit
// handshake.
#include "interpreter/step_display.h"

#include <string>

#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

SharedText<NARROW_PAGE_WIDTH + 2> narrowPage{{}, {' '}};
SharedText<WIDE_PAGE_WIDTH + 2> widePage{{}, {' '}};
std::atomic<int32_t> stepDelayMs{100};
std::atomic<int32_t> shownPos{0};
std::atomic<uint32_t> shownSteps{0};

namespace {

// Texts written by a run can make the image far longer than a program text; the
// buffer grows to the longest image seen and is then reused, step after step.
std::string tapeImage;

template <std::size_t Size>
void writePage(SharedText<Size>& page, const StepImage& image, int32_t width) {
    int32_t start = 0;
    int32_t length = 0;
    choosePage(image.length, image.closeBracketIndex, width, &start, &length);
    writeSharedText(page, image.text + start, static_cast<std::size_t>(length));
}

}  // namespace

StepImage renderTapeImage(int32_t pos) {
    tapeImage.assign(" ");
    TokenNode* current = findToken(pos);
    TokenNode* node = current ? tokenList.head->next : nullptr;
    for (; node != current; node = node->next) tapeImage.append(node->text);
    tapeImage.push_back('[');
    if (current) tapeImage.append(current->text);
    int32_t closeBracketIndex = static_cast<int32_t>(tapeImage.size());
    tapeImage.push_back(']');
    if (current) {
        for (node = current->next; node != tokenList.tail; node = node->next) {
            tapeImage.append(node->text);
        }
    }
    return StepImage{tapeImage.c_str(), static_cast<int32_t>(tapeImage.size()),
                     closeBracketIndex};
}

void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width, int32_t* start,
                int32_t* length) {
    *start = closeBracketIndex / width * width;
    int32_t rest = imageLength - *start;
    *length = rest < width ? rest : width;
}

void showStep(platform::Window window, int32_t pos) {
    platform::sleepMs(stepDelayMs.load());

    int32_t pending = RUN_STEP;
    runMode.compare_exchange_strong(pending, RUN_PAUSED);

    StepImage image = renderTapeImage(pos);
    std::size_t copied = image.length < PROGRAM_TEXT_SIZE - 1 ? image.length : PROGRAM_TEXT_SIZE - 1;
    writeSharedText(programText, image.text, copied);
    writePage(widePage, image, WIDE_PAGE_WIDTH);
    writePage(narrowPage, image, NARROW_PAGE_WIDTH);

    shownPos.store(pos);
    shownSteps.fetch_add(1);
    const int32_t modeShown = runMode.load();
    platform::requestRepaint(window);

    if (runMode.load() != RUN_PAUSED) return;
    // A stop that came while this step was being shown may have been painted over by
    // the step's own repaint, which read the run mode before it; ask once more, so the
    // buttons show the pause.
    if (modeShown != RUN_PAUSED) platform::requestRepaint(window);
    for (;;) {
        int32_t raised = 1;
        if (exitRequest.compare_exchange_strong(raised, 0)) throw InterpreterExit{};
        platform::sleepMs(PAUSE_POLL_MS);
        if (runMode.load() != RUN_PAUSED) return;
    }
}
