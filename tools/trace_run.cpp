// The trace tool's run and token modes: a repaint sink stands in for the window and
// records every displayed step as the interpreter thread shows it.
#include "tools/trace_run.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "platform/platform.h"
#include "tools/trace_output.h"

namespace {

// Written on the interpreter thread inside showStep (and once on the main thread by
// the load's repaint); the main thread reads them after the thread has ended.
struct TraceState {
    std::atomic<uint32_t> lastSteps{0};
    std::atomic<uint32_t> displays{0};
    std::atomic<bool> limitReached{false};
    uint32_t maxDisplays = 0;
    bool withPages = false;
};

TraceState trace;

void appendNumber(std::string& out, long long value) {
    out += std::to_string(value);
}

// Called for every repaint request. Only a request that follows a new step is a
// display: the load's repaint and the halt's extra request show nothing new.
void onRepaint(void*) {
    uint32_t steps = shownSteps.load();
    if (steps == trace.lastSteps.load()) return;
    trace.lastSteps.store(steps);

    std::string line;
    appendNumber(line, phase.load());
    line += ' ';
    appendNumber(line, shownPos.load());
    if (trace.withPages) {
        char page[WIDE_PAGE_WIDTH + 2];
        readSharedText(narrowPage, page, sizeof page);
        line += '\t';
        appendEscaped(line, page);
        readSharedText(widePage, page, sizeof page);
        line += '\t';
        appendEscaped(line, page);
    }
    writeLine(line);

    uint32_t count = trace.displays.fetch_add(1) + 1;
    // The halt's display ends the run by itself; only a run that goes on is stopped.
    if (count == trace.maxDisplays && phase.load() != PHASE_HALT) {
        // The step in progress pauses, takes the request and ends the thread.
        trace.limitReached.store(true);
        requestInterpreterExit();
    }
}

// The first token of the tape: the one after the last pair of adjacent "/" tokens,
// or the first token when there is no such pair.
TokenNode* firstTapeToken() {
    for (TokenNode* node = tokenList.tail->prev; node != tokenList.head; node = node->prev) {
        TokenNode* before = node->prev;
        if (before != tokenList.head && std::strcmp(node->text, "/") == 0 &&
            std::strcmp(before->text, "/") == 0) {
            return node->next;
        }
    }
    return tokenList.head->next;
}

void appendTape(std::string& out) {
    if (tokenList.head == nullptr) return;
    for (TokenNode* node = firstTapeToken(); node != tokenList.tail; node = node->next) {
        appendEscaped(out, node->text);
    }
}

}  // namespace

int traceRun(const char* path, bool withPages, uint32_t maxDisplays) {
    trace.maxDisplays = maxDisplays;
    trace.withPages = withPages;
    trace.lastSteps.store(shownSteps.load());

    static platform::RepaintSink sink{onRepaint, nullptr};
    mainWindow.store(&sink);
    loadProgramFile(&sink, path);
    stepDelayMs.store(0);
    startCommand();
    waitForInterpreterThread();

    bool limited = trace.limitReached.load();
    if (!limited && phase.load() != PHASE_HALT) {
        std::fputs("tapewright-trace: the interpreter thread could not be started\n", stderr);
        return EXIT_NO_RUN;
    }
    char text[TOKEN_TEXT_SIZE];
    std::string line = limited ? "end limit displays=" : "end halt displays=";
    appendNumber(line, trace.displays.load());
    line += " state=";
    readSharedText(stateText, text, sizeof text);
    appendEscaped(line, text);
    line += " value=";
    readSharedText(valueText, text, sizeof text);
    appendEscaped(line, text);
    line += " tape=";
    appendTape(line);
    writeLine(line);
    return limited ? EXIT_LIMIT : EXIT_HALTED;
}

void loadAndTokenize(const char* path) {
    loadProgramText(path);
    tokenList.tokenCount.store(0);
    tokenizeProgramText();
}

int printTokens(const char* path) {
    loadAndTokenize(path);
    std::string line;
    for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
        line.clear();
        appendNumber(line, node->pos);
        line += '\t';
        appendEscaped(line, node->text);
        writeLine(line);
    }
    line = "count ";
    appendNumber(line, tokenList.tokenCount.load());
    writeLine(line);
    return EXIT_HALTED;
}
