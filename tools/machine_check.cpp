// The trace tool's check mode. It builds the token list with the program's own loader
// and tokenizer, reads it as the run would (rules by RULE_STRIDE from the first token,
// the marker found as the run finds it, the initial state as the first token after it
// that begins with "q") and reports what would make the run go astray, each finding
// pointed at one token.
#include "tools/machine_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/interpreter_run.h"
#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tools/trace_output.h"

namespace {

struct Finding {
    int32_t pos;
    bool error;
    std::string sentence;
};

struct Machine {
    std::vector<const TokenNode*> tokens;  // index pos - 1, the appended cells included
    std::vector<uint32_t> fileOffsets;     // of every token taken from the file
    int32_t textTokens = 0;                // tokens that come from the file
    std::vector<Finding> findings;
};

// Line and column, both from 1, of a byte of the file as stored; lines end at LF.
void locate(const std::vector<unsigned char>& raw, std::size_t offset, long* line, long* column) {
    *line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < raw.size(); ++i) {
        if (raw[i] == '\n') {
            ++*line;
            lineStart = i + 1;
        }
    }
    *column = static_cast<long>(offset - lineStart) + 1;
}

const char* textAt(const Machine& machine, int32_t pos) {
    if (pos < 1 || pos > static_cast<int32_t>(machine.tokens.size())) return "";
    return machine.tokens[pos - 1]->text;
}

bool textIs(const Machine& machine, int32_t pos, const char* expected) {
    return std::strcmp(textAt(machine, pos), expected) == 0;
}

bool isSeparator(const Machine& machine, int32_t pos) {
    return textIs(machine, pos, ",") || textIs(machine, pos, "/");
}

void report(Machine& machine, int32_t pos, bool error, const std::string& sentence) {
    machine.findings.push_back(Finding{pos, error, sentence});
}

std::string quoted(const char* text) {
    std::string out = "\"";
    appendEscaped(out, text);
    out += '"';
    return out;
}

int32_t findInitialState(const Machine& machine, int32_t marker) {
    for (int32_t pos = marker + 1; pos <= static_cast<int32_t>(machine.tokens.size()); ++pos) {
        if (textAt(machine, pos)[0] == 'q') return pos;
    }
    return 0;
}

// Rules start at 1, 9, 17, ... below the marker, as the run finds them.
void checkRules(Machine& machine, int32_t marker) {
    static const int32_t separatorPlaces[] = {1, 3, 5, 7};
    std::vector<int32_t> complete;
    for (int32_t start = 1; start < marker; start += RULE_STRIDE) {
        if (start + RULE_STRIDE - 1 > marker - 1) {
            report(machine, start, true,
                   "the rules before \"//\" take " + std::to_string(marker - 1) +
                       (marker == 2 ? " token" : " tokens") +
                       ", not a multiple of eight, so the rule that starts here is "
                       "incomplete");
            continue;
        }
        complete.push_back(start);
        for (int32_t place : separatorPlaces) {
            const char* expected = place == 7 ? "/" : ",";
            if (!textIs(machine, start + place, expected)) {
                report(machine, start + place, true,
                       std::string("the rule that starts at token ") + std::to_string(start) +
                           " needs " + quoted(expected) +
                           " here; a missing or extra token shifts every later rule");
                break;
            }
        }
    }
    for (std::size_t i = 0; i < complete.size(); ++i) {
        int32_t start = complete[i];
        for (std::size_t j = 0; j < i; ++j) {
            int32_t earlier = complete[j];
            if (textIs(machine, start, textAt(machine, earlier)) &&
                textIs(machine, start + 2, textAt(machine, earlier + 2))) {
                report(machine, start, false,
                       "this rule has the same state and symbol as the rule at token " +
                           std::to_string(earlier) + ", so it never applies");
                break;
            }
        }
        const char* action = textAt(machine, start + 4);
        if (std::strcmp(action, "r") == 0 || std::strcmp(action, "l") == 0) {
            report(machine, start + 4, false,
                   "the action " + quoted(action) +
                       " is written into the cell; only \"R\" and \"L\" move the head");
        }
    }
}

void checkInitialState(Machine& machine, int32_t marker, int32_t initial) {
    for (int32_t start = 1; start < marker; start += RULE_STRIDE) {
        if (textIs(machine, start, textAt(machine, initial))) return;
    }
    report(machine, initial, false,
           "the initial state " + quoted(textAt(machine, initial)) +
               " is no rule's state, so the run halts after one pass over the rules");
}

// After the marker, cells (the state token among them) and "," alternate.
void checkTape(Machine& machine, int32_t marker) {
    const int32_t last = machine.textTokens;
    for (int32_t pos = marker + 1; pos <= last; ++pos) {
        bool cellPlace = (pos - marker) % 2 == 1;
        if (cellPlace && isSeparator(machine, pos)) {
            report(machine, pos, true,
                   "the tape needs a cell here: its cells and separators do not alternate");
            return;
        }
        if (!cellPlace && !textIs(machine, pos, ",")) {
            report(machine, pos, true,
                   "the tape needs \",\" here: its cells and separators do not alternate");
            return;
        }
    }
    if (last > marker && isSeparator(machine, last)) {
        report(machine, last, true, "the tape ends with a separator instead of a cell");
    }
}

bool endsWith(const char* text, char byte) {
    std::size_t len = std::strlen(text);
    return len > 0 && text[len - 1] == byte;
}

// Nothing is trimmed: such bytes are part of the token, which then equals no token
// written without them.
void checkBlanks(Machine& machine) {
    for (int32_t pos = 1; pos <= machine.textTokens; ++pos) {
        const char* text = textAt(machine, pos);
        const char* why = nullptr;
        if (pos == machine.textTokens && (endsWith(text, '\n') || endsWith(text, '\r'))) {
            why = "the file ends with a line break, which becomes part of the last token";
        } else if (std::strpbrk(text, "\r\n") != nullptr) {
            why = "the token holds a line break, which is part of its text";
        } else if (std::strchr(text, '\t') != nullptr) {
            why = "the token holds a tab, which is part of its text";
        } else if (text[0] == ' ') {
            why = "the token begins with a space, which is part of its text";
        } else if (endsWith(text, ' ')) {
            why = "the token ends with a space, which is part of its text";
        }
        if (why != nullptr) report(machine, pos, true, why);
    }
}

}  // namespace

int checkMachine(const char* path, const std::vector<unsigned char>& raw) {
    // The real loader and tokenizer, told to keep where each token stood in the file.
    static LoadOrigins origins;
    loadProgramText(raw.data(), raw.size(), &origins);
    Machine machine;
    buildLoadedList(&origins, &machine.fileOffsets);
    for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
        machine.tokens.push_back(node);
    }
    machine.textTokens = static_cast<int32_t>(machine.fileOffsets.size());
    // The appended cells stand just after the last byte that was loaded.
    const std::size_t afterText =
        origins.length == 0 ? 0 : origins.fileOffset[origins.length - 1] + 1;

    checkBlanks(machine);
    int32_t marker = findMarker();
    if (marker == 0) {
        report(machine, 1, true, "no \"//\" ends the rules, so the run finds no tape");
    } else {
        checkRules(machine, marker);
        checkTape(machine, marker);
        int32_t initial = findInitialState(machine, marker);
        if (initial == 0) {
            report(machine, marker, true,
                   "no token after \"//\" begins with \"q\", so the tape has no initial "
                   "state");
        } else {
            checkInitialState(machine, marker, initial);
        }
    }

    std::stable_sort(machine.findings.begin(), machine.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.pos < b.pos; });
    bool anyError = false;
    for (const Finding& finding : machine.findings) {
        std::size_t offset = finding.pos <= machine.textTokens ? machine.fileOffsets[finding.pos - 1]
                                                               : afterText;
        long line = 0;
        long column = 0;
        locate(raw, offset, &line, &column);
        std::string out = path;
        out += ':' + std::to_string(line) + ':' + std::to_string(column) + ": ";
        out += finding.error ? "error: " : "warning: ";
        out += finding.sentence;
        out += " [token " + std::to_string(finding.pos) + ' ' +
               quoted(textAt(machine, finding.pos)) + ']';
        writeLine(out);
        anyError = anyError || finding.error;
    }
    if (machine.findings.empty()) return 0;
    return anyError ? EXIT_CHECK_ERRORS : EXIT_CHECK_WARNINGS;
}
