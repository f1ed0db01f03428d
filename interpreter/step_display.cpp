// One displayed step: the delay, the tape image with the visited token in brackets,
// its two pages, the repaint request and the pause with its single-step and exit
// handshake.
#include "interpreter/step_display.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/handover.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "platform/platform.h"

std::atomic<int32_t> stepDelayMs{100};
std::atomic<uint32_t> shownSteps{0};
std::atomic<bool> repaintPending{false};

namespace {

constexpr int32_t MAX_PROGRAM_TEXT = PROGRAM_TEXT_SIZE - 1;
// At a zero delay the clock is read every few thousand steps, to yield the processor
// about once a millisecond; as often, the texts of a step are published while a paint
// is pending, so that it shows a recent step. The count varies from check to check: a
// fixed one would fall on the same point of a machine whose cycle divides it, and the
// window would show that point for ever.
constexpr uint32_t CLOCK_CHECK_STEPS_MIN = 2048;
constexpr uint32_t CLOCK_CHECK_STEPS_SPREAD = 4096;

// The image of the last displayed step and where each token stands in it. Offsets are
// those of the image without brackets; the bracketed token and those after it stand one
// and two bytes further on. While the image fits programText it is kept right there, as
// programText must hold it anyway; a longer one is kept in a buffer of its own, and
// programText gets its first 999 bytes. Owned by the interpreter thread.
struct KeptImage {
    char* bytes = programText;     // the bracketed image and its NUL
    std::vector<char> longImage;   // the storage of an image longer than 999 bytes
    std::vector<int32_t> offset;   // by index: position - firstPos
    std::vector<int32_t> length;
    int32_t firstPos = 0;
    int32_t count = 0;             // tokens in the list; 0 shows " []"
    int32_t current = 0;           // index of the bracketed token
    int32_t size = 0;              // the image's length
    uint32_t generation = 0;
    bool valid = false;
};

KeptImage kept;
StepChanges changesOfLastStep{{}, 0, true};
int32_t lastShownPos = 0;
uint32_t stepsUntilClock = CLOCK_CHECK_STEPS_MIN;
uint32_t checkSpread = 0x9E3779B9u;  // the state of a xorshift that spreads the checks
uint64_t lastYieldMs = 0;
bool refreshDue = false;
platform::Wake pauseWake;
// The fresh render of renderTapeImage, which grows to the longest image seen.
std::string freshImage;

ShownTexts startupTexts() {
    ShownTexts texts{};
    texts.phase = PHASE_NO_INPUT;
    std::strcpy(texts.narrowPage, " ");
    std::strcpy(texts.widePage, " ");
    std::strcpy(texts.stateText, " ");
    std::strcpy(texts.valueText, " ");
    return texts;
}

Handover<ShownTexts> shown{startupTexts()};

int32_t bracketedStart(int32_t index) {
    return kept.offset[index] + (index > kept.current ? 2 : index == kept.current ? 1 : 0);
}

int32_t closeBracketIndex() {
    return kept.count == 0 ? 2 : kept.offset[kept.current] + 1 + kept.length[kept.current];
}

bool keptInProgramText() { return kept.bytes == programText; }

// Makes room for an image of size bytes before a change, moving a kept image that
// outgrows programText into a buffer of its own.
void reserveImage(int32_t size) {
    if (keptInProgramText()) {
        if (size <= MAX_PROGRAM_TEXT) return;
        kept.longImage.resize(size + 1 + size / 2);
        std::memcpy(kept.longImage.data(), programText, kept.size + 1);
    } else if (static_cast<std::size_t>(size) + 1 > kept.longImage.size()) {
        kept.longImage.resize(size + 1 + size / 2);
    }
    kept.bytes = kept.longImage.data();
}

// A long image gives programText its first 999 bytes: the bytes [from, to) are copied
// again and the NUL put after them. An image that fits again goes back to programText.
void patchProgramText(int32_t from, int32_t to) {
    if (keptInProgramText()) return;
    if (kept.size <= MAX_PROGRAM_TEXT) {
        std::memcpy(programText, kept.bytes, kept.size + 1);
        kept.bytes = programText;
        return;
    }
    to = std::min(to, MAX_PROGRAM_TEXT);
    if (from < to) std::memcpy(programText + from, kept.bytes + from, to - from);
    programText[MAX_PROGRAM_TEXT] = '\0';
}

// memmove for the short texts of most tokens, without a call for one or two bytes.
inline void moveBytes(char* to, const char* from, int32_t count) {
    if (count == 1) {
        *to = *from;
    } else if (count == 2) {
        char first = from[0];
        char second = from[1];
        to[0] = first;
        to[1] = second;
    } else if (count > 2) {
        std::memmove(to, from, count);
    }
}

void renderAnew(int32_t pos) {
    kept.generation = tokenList.generation;
    kept.valid = true;
    kept.count = 0;
    kept.offset.clear();
    kept.length.clear();
    const TokenNode* first = tokenList.head != nullptr ? tokenList.head->next : nullptr;
    int32_t offset = 1;
    if (first != nullptr) {
        kept.firstPos = first->pos;
        for (const TokenNode* node = first; node != tokenList.tail; node = node->next) {
            int32_t len = static_cast<int32_t>(std::strlen(node->text));
            kept.offset.push_back(offset);
            kept.length.push_back(len);
            offset += len;
            ++kept.count;
        }
    }
    kept.size = offset + 2;
    if (kept.size <= MAX_PROGRAM_TEXT) {
        kept.bytes = programText;
    } else {
        if (kept.longImage.size() < static_cast<std::size_t>(kept.size) + 1) kept.longImage.resize(kept.size + 1);
        kept.bytes = kept.longImage.data();
    }
    char* out = kept.bytes;
    if (kept.count == 0) {
        std::memcpy(out, " []", 4);
    } else {
        kept.current = std::clamp(pos - kept.firstPos, 0, kept.count - 1);
        out[0] = ' ';
        int32_t index = 0;
        for (const TokenNode* node = first; node != tokenList.tail; node = node->next, ++index) {
            char* at = out + bracketedStart(index);
            if (index == kept.current) at[-1] = '[';
            std::memcpy(at, node->text, kept.length[index]);
            if (index == kept.current) at[kept.length[index]] = ']';
        }
        out[kept.size] = '\0';
    }
    changesOfLastStep.count = 0;
    changesOfLastStep.all = true;
    patchProgramText(0, kept.size);
}

// Rewrites the text of one changed token; the bytes after it move when its length
// changed.
void applyChange(const TokenNode* node) {
    int32_t index = node->pos - kept.firstPos;
    int32_t newLength = static_cast<int32_t>(std::strlen(node->text));
    int32_t delta = newLength - kept.length[index];
    int32_t start = bracketedStart(index);
    if (delta != 0) {
        reserveImage(kept.size + delta);
        char* bytes = kept.bytes;
        int32_t oldEnd = start + kept.length[index];
        std::memmove(bytes + oldEnd + delta, bytes + oldEnd, kept.size - oldEnd + 1);
        kept.size += delta;
        for (int32_t later = index + 1; later < kept.count; ++later) kept.offset[later] += delta;
        kept.length[index] = newLength;
    }
    std::memcpy(kept.bytes + start, node->text, newLength);
    patchProgramText(start, delta != 0 ? kept.size : start + newLength);
    if (changesOfLastStep.count < MAX_TOKEN_CHANGES) {
        changesOfLastStep.positions[changesOfLastStep.count++] = node->pos;
    }
}

// Moves the brackets to the token at index: the tokens between the old and the new
// place shift by a byte or two, nothing else changes.
void moveBrackets(int32_t index) {
    if (index == kept.current) return;
    char* b = kept.bytes;
    const int32_t lo = std::min(index, kept.current);
    const int32_t hi = std::max(index, kept.current);
    const int32_t loStart = kept.offset[lo];
    const int32_t hiStart = kept.offset[hi];
    const int32_t loLength = kept.length[lo];
    const int32_t hiLength = kept.length[hi];
    const int32_t between = hiStart - (loStart + loLength);  // the tokens strictly between
    if (index > kept.current) {
        moveBytes(b + loStart, b + loStart + 1, loLength);
        moveBytes(b + loStart + loLength, b + loStart + loLength + 2, between);
        b[hiStart] = '[';
        moveBytes(b + hiStart + 1, b + hiStart + 2, hiLength);
        b[hiStart + 1 + hiLength] = ']';
    } else {
        moveBytes(b + hiStart + 2, b + hiStart + 1, hiLength);
        moveBytes(b + loStart + loLength + 2, b + loStart + loLength, between);
        moveBytes(b + loStart + 1, b + loStart, loLength);
        b[loStart] = '[';
        b[loStart + 1 + loLength] = ']';
    }
    kept.current = index;
    patchProgramText(loStart, hiStart + hiLength + 2);
}

void keepImageOf(const TokenNode* node) {
    changesOfLastStep.count = 0;
    changesOfLastStep.all = false;
    const TokenChanges& pending = tokenList.changes;
    if (!kept.valid || kept.generation != tokenList.generation || pending.overflow) {
        takeTokenChanges();
        renderAnew(node->pos);
        return;
    }
    if (pending.count != 0) {
        TokenChanges changes = takeTokenChanges();
        for (int i = 0; i < changes.count; ++i) applyChange(changes.nodes[i]);
    }
    if (kept.count != 0) moveBrackets(std::clamp(node->pos - kept.firstPos, 0, kept.count - 1));
}

void copyPage(char* out, int32_t width) {
    int32_t start = 0;
    int32_t length = 0;
    choosePage(kept.size, closeBracketIndex(), width, &start, &length);
    std::memcpy(out, kept.bytes + start, length);
    out[length] = '\0';
}

void copyText(char* out, const char* text) {
    std::memcpy(out, text, std::strlen(text) + 1);
}

void publishStep() {
    ShownTexts& texts = shown.back();
    texts.step = shownSteps.load(std::memory_order_relaxed);
    texts.pos = lastShownPos;
    texts.phase = phase.load(std::memory_order_relaxed);
    copyPage(texts.narrowPage, NARROW_PAGE_WIDTH);
    copyPage(texts.widePage, WIDE_PAGE_WIDTH);
    copyText(texts.stateText, stateText);
    copyText(texts.valueText, valueText);
    shown.publish();
}

// Asks for a repaint unless one is pending; true when it asked.
bool askForRepaint(Display& display) {
    if (repaintPending.load(std::memory_order_acquire)) return false;
    repaintPending.store(true, std::memory_order_release);
    display.repaintSoon();
    return true;
}

void takeDelay() {
    int32_t delay = stepDelayMs.load(std::memory_order_relaxed);
    if (delay > 0) {
        platform::sleepMs(delay);
        return;
    }
    // A zero delay means no waiting; the processor is only yielded now and then, so
    // that other threads run, without a system call per step.
    if (--stepsUntilClock != 0) return;
    checkSpread ^= checkSpread << 13;
    checkSpread ^= checkSpread >> 17;
    checkSpread ^= checkSpread << 5;
    stepsUntilClock = CLOCK_CHECK_STEPS_MIN + checkSpread % CLOCK_CHECK_STEPS_SPREAD;
    refreshDue = true;
    uint64_t now = platform::monotonicMs();
    if (now != lastYieldMs) {
        lastYieldMs = now;
        platform::sleepMs(0);
    }
}

void pause(Display& display, bool published, int32_t modeShown) {
    if (runMode.load() != RUN_PAUSED) return;
    // The paused step must be what the window shows, with the buttons of the pause:
    // its texts are published when the step left that to a paint still pending, and
    // the repaint is asked again when a stop came after the step's request.
    if (!published || modeShown != RUN_PAUSED) {
        publishStep();
        askForRepaint(display);
    }
    for (;;) {
        int32_t raised = 1;
        if (exitRequest.compare_exchange_strong(raised, 0)) throw InterpreterExit{};
        pauseWake.wait(PAUSE_SAFETY_MS);
        if (runMode.load() != RUN_PAUSED) return;
    }
}

}  // namespace

StepImage renderTapeImage(int32_t pos) {
    freshImage.assign(" ");
    TokenNode* current = findToken(pos);
    TokenNode* node = current ? tokenList.head->next : nullptr;
    for (; node != current; node = node->next) freshImage.append(node->text);
    freshImage.push_back('[');
    if (current) freshImage.append(current->text);
    int32_t closeBracket = static_cast<int32_t>(freshImage.size());
    freshImage.push_back(']');
    if (current) {
        for (node = current->next; node != tokenList.tail; node = node->next) {
            freshImage.append(node->text);
        }
    }
    return StepImage{freshImage.c_str(), static_cast<int32_t>(freshImage.size()), closeBracket};
}

StepImage keptImage() {
    if (!kept.valid) return StepImage{"", 0, 0};
    return StepImage{kept.bytes, kept.size, closeBracketIndex()};
}

const StepChanges& lastStepChanges() { return changesOfLastStep; }

void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width, int32_t* start,
                int32_t* length) {
    *start = closeBracketIndex / width * width;
    int32_t rest = imageLength - *start;
    *length = rest < width ? rest : width;
}

void showStep(Display& display, const TokenNode* node) {
    takeDelay();

    // Taking a pending single step; a start, stop or step in between is never undone.
    if (runMode.load(std::memory_order_relaxed) == RUN_STEP) {
        int32_t pending = RUN_STEP;
        runMode.compare_exchange_strong(pending, RUN_PAUSED);
    }

    keepImageOf(node);
    lastShownPos = node->pos;
    shownSteps.store(shownSteps.load(std::memory_order_relaxed) + 1, std::memory_order_release);

    const int32_t modeShown = runMode.load();
    bool published = false;
    if (!repaintPending.load(std::memory_order_acquire)) {
        publishStep();
        published = askForRepaint(display);
    } else if (refreshDue) {
        publishStep();
        published = true;
    }
    refreshDue = false;
    pause(display, published, modeShown);
}

void requestFinalRepaint(Display& display) {
    if (kept.valid) publishStep();
    askForRepaint(display);
}

const ShownTexts& takeShownTexts() {
    repaintPending.store(false, std::memory_order_release);
    return shown.take();
}

void wakePausedStep() { pauseWake.signal(); }

void publishLoadedTexts(int32_t loadedPhase) {
    kept.valid = false;
    ShownTexts& texts = shown.back();
    texts = startupTexts();
    texts.step = shownSteps.load();
    texts.phase = loadedPhase;
    // The first bytes as they stand: a short text shows its marker and what follows.
    std::memcpy(texts.narrowPage, programText, NARROW_PAGE_SIZE - 1);
    texts.narrowPage[NARROW_PAGE_SIZE - 1] = '\0';
    shown.publish();
}

void resetStepDisplayForTests() {
    kept = KeptImage{};
    changesOfLastStep = StepChanges{{}, 0, true};
    lastShownPos = 0;
    stepsUntilClock = CLOCK_CHECK_STEPS_MIN;
    refreshDue = false;
    stepDelayMs.store(100);
    shownSteps.store(0);
    repaintPending.store(false);
    shown.reset(startupTexts());
}
