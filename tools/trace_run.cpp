// The trace tool's run and token modes: the headless recorder stands in for the window
// and prints every displayed step as the interpreter thread shows it.
#include "tools/trace_run.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "headless/recorder.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "machine/token_list.h"
#include "tools/cp932_unicode.h"
#include "tools/trace_output.h"

namespace {

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

// Appends a text escaped, or converted to Unicode and escaped.
class TextStyle {
public:
    explicit TextStyle(bool utf8) : utf8_(utf8) {}
    void append(std::string& out, const char* text) {
        if (utf8_) {
            appendUtf8Escaped(out, decoder().decode(text, std::strlen(text)));
        } else {
            appendEscaped(out, text);
        }
    }

private:
    Cp932Decoder& decoder() {
        if (!decoder_) decoder_.emplace();
        return *decoder_;
    }
    bool utf8_;
    std::optional<Cp932Decoder> decoder_;  // made only for --utf8
};

// The tape: the tokens after the marker that the run found, or all of them when it
// found none.
void appendTape(std::string& out, TextStyle& style) {
    if (tokenList.head == nullptr) return;
    const int32_t marker = markPos.load();
    for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
        if (node->pos > marker) style.append(out, node->text);
    }
}

}  // namespace

RunEnd runHeadless(const std::vector<unsigned char>& raw, uint32_t maxDisplays,
                   std::function<void(const ShownTexts&)> hook, ShownTexts* loaded,
                   uint32_t* displays) {
    headless::Recorder recorder;
    recorder.setKeepSteps(false);
    recorder.setDisplayLimit(maxDisplays);
    recorder.setStepHook(std::move(hook));
    mainWindow = &recorder;
    loadProgramFile(raw.data(), raw.size());
    if (loaded != nullptr) *loaded = recorder.lastTexts();
    recorder.clear();
    stepDelayMs.store(0);
    startCommand();
    waitForInterpreterThread();
    mainWindow = nullptr;
    *displays = recorder.displayCount();
    if (recorder.limitReached()) return RunEnd::LIMIT;
    if (phase.load() == PHASE_HALT) return RunEnd::HALT;
    std::fputs("tapewright-trace: the interpreter thread could not be started\n", stderr);
    return RunEnd::NO_RUN;
}

int traceRun(const std::vector<unsigned char>& raw, const RunOptions& options) {
    TextStyle style(options.utf8);
    std::string line;
    auto printDisplay = [&](const ShownTexts& texts) {
        line.clear();
        appendNumber(line, texts.phase);
        line += ' ';
        appendNumber(line, texts.pos);
        if (options.pages) {
            line += '\t';
            style.append(line, texts.narrowPage);
            line += '\t';
            style.append(line, texts.widePage);
        }
        if (options.status) {
            char composed[COMPOSED_TEXT_SIZE] = "";
            line += '\t';
            if (formatNarration(texts.phase, texts.stateText, texts.valueText, composed)) {
                style.append(line, composed);
            }
            formatMachineStatus(texts.stateText, texts.valueText, composed);
            line += '\t';
            style.append(line, composed);
        }
        writeLine(line);
    };
    uint32_t displays = 0;
    RunEnd end = runHeadless(raw, options.maxDisplays, printDisplay, nullptr, &displays);
    if (end == RunEnd::NO_RUN) return EXIT_NO_RUN;

    line = end == RunEnd::LIMIT ? "end limit displays=" : "end halt displays=";
    appendNumber(line, displays);
    line += " state=";
    style.append(line, stateText);
    line += " value=";
    style.append(line, valueText);
    line += " tape=";
    appendTape(line, style);
    writeLine(line);
    return end == RunEnd::LIMIT ? EXIT_LIMIT : EXIT_HALTED;
}

int printTokens(const std::vector<unsigned char>& raw, bool utf8) {
    TextStyle style(utf8);
    loadProgramFile(raw.data(), raw.size());
    buildLoadedList();
    std::string line;
    for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
        line.clear();
        appendNumber(line, node->pos);
        line += '\t';
        style.append(line, node->text);
        writeLine(line);
    }
    line = "count ";
    appendNumber(line, tokenList.tokenCount.load());
    writeLine(line);
    return EXIT_HALTED;
}
