// The trace tool's run and token modes: the headless recorder stands in for the window
// and prints every displayed step as the interpreter thread shows it.
#include "tools/trace_run.h"

#include <cstdio>
#include <string>

#include "headless/recorder.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/token_list.h"
#include "tools/trace_output.h"

namespace {

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

// The tape: the tokens after the marker that the run found, or all of them when it
// found none.
void appendTape(std::string& out) {
    if (tokenList.head == nullptr) return;
    const int32_t marker = markPos.load();
    for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
        if (node->pos > marker) appendEscaped(out, node->text);
    }
}

}  // namespace

int traceRun(const std::vector<unsigned char>& raw, bool withPages, uint32_t maxDisplays) {
    headless::Recorder recorder;
    recorder.setKeepSteps(false);
    recorder.setDisplayLimit(maxDisplays);
    std::string line;
    recorder.setStepHook([&](const ShownTexts& texts) {
        line.clear();
        appendNumber(line, texts.phase);
        line += ' ';
        appendNumber(line, texts.pos);
        if (withPages) {
            line += '\t';
            appendEscaped(line, texts.narrowPage);
            line += '\t';
            appendEscaped(line, texts.widePage);
        }
        writeLine(line);
    });
    mainWindow = &recorder;
    loadProgramFile(raw.data(), raw.size());
    recorder.clear();
    stepDelayMs.store(0);
    startCommand();
    waitForInterpreterThread();

    bool limited = recorder.limitReached();
    if (!limited && phase.load() != PHASE_HALT) {
        std::fputs("tapewright-trace: the interpreter thread could not be started\n", stderr);
        return EXIT_NO_RUN;
    }
    line = limited ? "end limit displays=" : "end halt displays=";
    appendNumber(line, recorder.displayCount());
    line += " state=";
    appendEscaped(line, stateText);
    line += " value=";
    appendEscaped(line, valueText);
    line += " tape=";
    appendTape(line);
    writeLine(line);
    mainWindow = nullptr;
    return limited ? EXIT_LIMIT : EXIT_HALTED;
}

int printTokens(const std::vector<unsigned char>& raw) {
    loadProgramFile(raw.data(), raw.size());
    buildLoadedList();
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
