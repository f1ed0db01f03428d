// The trace tool's run and token modes: a run advanced display by display, each display
// printed as a line.
#include "tools/trace_run.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "interpreter/narration.h"
#include "machine/token_list.h"
#include "tools/configurations.h"
#include "tools/cp932_unicode.h"
#include "tools/line_output.h"
#include "tools/text_escape.h"

namespace {

// Writes value in decimal at out, which has room for 24 bytes; returns where it ends.
char* appendNumber(char* out, long long value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    std::memcpy(out, at, static_cast<std::size_t>(end - at));
    return out + (end - at);
}

void appendNumber(std::string& out, long long value) {
    char digits[24];
    out.append(digits, static_cast<std::size_t>(appendNumber(digits, value) - digits));
}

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
    // The same at at, which has room for bytesFor(len) bytes.
    char* appendAt(char* at, const char* text, std::size_t len) {
        if (!utf8_) return escapeAt(at, text, len);
        scratch_.clear();
        appendUtf8Escaped(scratch_, decoder().decode(text, len));
        std::memcpy(at, scratch_.data(), scratch_.size());
        return at + scratch_.size();
    }
    // Room enough for any text of len bytes: an escape takes four bytes, and a character
    // of UTF-8 at most three for each byte of code page 932.
    static std::size_t bytesFor(std::size_t len) { return 4 * len; }

private:
    Cp932Decoder& decoder() {
        if (!decoder_) decoder_.emplace();
        return *decoder_;
    }
    bool utf8_;
    std::optional<Cp932Decoder> decoder_;  // made only for --utf8
    std::string scratch_;
};

// The tape: the tokens after the marker that the run found, or all of them when it
// found none.
void appendTape(std::string& out, const Run& run, TextStyle& style) {
    const TokenList& list = run.tokenList;
    if (list.head == nullptr) return;
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
        if (node->pos > run.markPos) style.append(out, node->text);
    }
}

// The status bar's two texts, escaped: the machine status built again only when the
// state or the value changed, each phase's narration when its own texts did.
class StatusColumns {
public:
    explicit StatusColumns(TextStyle& style) : style_(style) {
        for (int32_t phase = PHASE_NO_INPUT; phase <= PHASE_HALT; ++phase) {
            composed_[phase] = narrationShowsMachineTexts(phase);
        }
    }
    // The two columns of run's last display, each after a TAB.
    void update(const Run& run) {
        const int32_t phase = run.lastDisplay().phase;
        const uint32_t changes = run.machineTextChanges();
        char composed[COMPOSED_TEXT_SIZE] = "";
        narration_ = &none_;
        if (phase >= PHASE_NO_INPUT && phase <= PHASE_HALT) {
            Cached& narration = narrations_[phase];
            if (!narration.valid || (narration.changes != changes && composed_[phase])) {
                narration = Cached{true, changes, std::string()};
                formatNarration(phase, run.stateText, run.valueText, composed);
                style_.append(narration.text, composed);
            }
            narration_ = &narration.text;
        }
        if (!status_.valid || status_.changes != changes) {
            status_ = Cached{true, changes, std::string()};
            formatMachineStatus(run.stateText, run.valueText, composed);
            style_.append(status_.text, composed);
        }
    }
    std::size_t size() const { return narration_->size() + status_.text.size() + 2; }
    char* appendAt(char* at) const {
        *at++ = '\t';
        std::memcpy(at, narration_->data(), narration_->size());
        at += narration_->size();
        *at++ = '\t';
        std::memcpy(at, status_.text.data(), status_.text.size());
        return at + status_.text.size();
    }

private:
    struct Cached {
        bool valid;
        uint32_t changes;
        std::string text;
    };
    TextStyle& style_;
    Cached narrations_[PHASE_HALT + 1] = {};
    bool composed_[PHASE_HALT + 1];  // the narration holds the state or the value
    Cached status_{false, 0, std::string()};
    std::string none_;
    const std::string* narration_ = &none_;
};

}  // namespace

int traceRun(const std::vector<unsigned char>& raw, const RunOptions& options, LineOutput& out) {
    TextStyle style(options.utf8);
    StatusColumns status(style);
    std::string line;
    Run run;
    constexpr std::size_t NUMBERS = 2 * 24;
    const std::size_t pages = 2 + TextStyle::bytesFor(NARROW_PAGE_WIDTH + WIDE_PAGE_WIDTH);
    RunEnd end = runHeadless(run, raw, options.maxDisplays, [&](const Run& shown) {
        const DisplayView& step = shown.lastDisplay();
        if (options.status) status.update(shown);
        char* at = out.beginLine(NUMBERS + (options.pages ? pages : 0) + (options.status ? status.size() : 0));
        at = appendNumber(at, step.phase);
        *at++ = ' ';
        at = appendNumber(at, step.pos);
        if (options.pages) {
            const TapeImage::Page narrow = shown.image().page(NARROW_PAGE_WIDTH);
            const TapeImage::Page wide = shown.image().page(WIDE_PAGE_WIDTH);
            *at++ = '\t';
            at = style.appendAt(at, narrow.text, narrow.length);
            *at++ = '\t';
            at = style.appendAt(at, wide.text, wide.length);
        }
        if (options.status) at = status.appendAt(at);
        out.endLineAt(at);
        return !out.failed();
    });

    line = end == RunEnd::LIMIT ? "end limit displays=" : "end halt displays=";
    appendNumber(line, static_cast<long long>(run.displays()));
    line += " state=";
    style.append(line, run.stateText);
    line += " value=";
    style.append(line, run.valueText);
    line += " tape=";
    appendTape(line, run, style);
    out.writeLine(line);
    return end == RunEnd::LIMIT ? EXIT_LIMIT : EXIT_HALTED;
}

int printConfigurations(const std::vector<unsigned char>& raw, uint64_t maxDisplays, bool utf8, LineOutput& out) {
    TextStyle style(utf8);
    MachineStepEnds ends;
    std::string line;
    Run run;
    RunEnd end = runHeadless(run, raw, maxDisplays, [&](const Run& shown) {
        // The first display changes nothing: the tape is still the one loaded.
        if (shown.displays() == 1 || ends.after(shown)) {
            line.clear();
            style.append(line, configurationOf(shown).c_str());
            out.writeLine(line);
        }
        return !out.failed();
    });
    return end == RunEnd::LIMIT ? EXIT_LIMIT : EXIT_HALTED;
}

int printTokens(const std::vector<unsigned char>& raw, bool utf8, LineOutput& out) {
    TextStyle style(utf8);
    Run run;
    run.load(raw.data(), raw.size());
    run.buildList();
    const TokenList& list = run.tokenList;
    std::string line;
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
        line.clear();
        appendNumber(line, node->pos);
        line += '\t';
        style.append(line, node->text);
        out.writeLine(line);
    }
    line = "count ";
    appendNumber(line, list.tokenCount);
    out.writeLine(line);
    return EXIT_HALTED;
}
