// The check of a machine file. It builds the token list with the program's own loader
// and tokenizer, reads it as the run would (rules by RULE_STRIDE from the first token,
// the marker found as the run finds it, the initial state as the first token after it
// that begins with "q") and reports what would make the run go astray, each finding
// pointed at one token and saying how to mend it.
#include "tools/machine_check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/run.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tools/text_escape.h"

namespace {

struct Note {
    int32_t pos;
    bool error;
    std::string sentence;
    std::size_t offset;  // SIZE_MAX: the token's first byte
};

struct Machine {
    std::vector<const TokenNode*> tokens;  // index pos - 1, the appended cells included
    std::vector<uint32_t> fileOffsets;     // of every token taken from the file
    int32_t textTokens = 0;                // tokens that come from the file
    std::size_t afterText = 0;             // the file offset just after the last byte loaded
    std::vector<Note> notes;
};

constexpr std::size_t TOKEN_START = static_cast<std::size_t>(-1);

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

void report(Machine& machine, int32_t pos, bool error, const std::string& sentence,
            std::size_t offset = TOKEN_START) {
    machine.notes.push_back(Note{pos, error, sentence, offset});
}

std::string quoted(const char* text) {
    std::string out = "\"";
    appendEscaped(out, text);
    out += '"';
    return out;
}

// A token's text without the spaces, tabs and line breaks at its ends.
std::string trimmed(const char* text) {
    std::string s = text;
    const char* blanks = " \t\r\n";
    std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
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
                       "incomplete; write each rule as state,symbol,action,next/");
            continue;
        }
        complete.push_back(start);
        for (int32_t place : separatorPlaces) {
            const char* expected = place == 7 ? "/" : ",";
            if (!textIs(machine, start + place, expected)) {
                report(machine, start + place, true,
                       std::string("the rule that starts at token ") + std::to_string(start) +
                           " needs " + quoted(expected) +
                           " here; a missing or extra token shifts every later rule, so write "
                           "each rule as state,symbol,action,next/");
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
                           std::to_string(earlier) +
                           ", so it never applies; remove it or change its state or symbol");
                break;
            }
        }
        const std::string action = trimmed(textAt(machine, start + 4));
        if (action == "r" || action == "l") {
            const char* move = action == "r" ? "\"R\" to move right" : "\"L\" to move left";
            report(machine, start + 4, false,
                   "the action " + quoted(action.c_str()) +
                       " is written into the cell; only \"R\" and \"L\" move the head, so write " + move);
        }
    }
}

void checkInitialState(Machine& machine, int32_t marker, int32_t initial) {
    for (int32_t start = 1; start < marker; start += RULE_STRIDE) {
        if (textIs(machine, start, textAt(machine, initial))) return;
    }
    report(machine, initial, false,
           "the initial state " + quoted(textAt(machine, initial)) +
               " is no rule's state, so the run halts after one pass over the rules; give a rule "
               "that state, or start in a state that has rules");
}

// A complete rule whose state the machine can never be in: not the initial state, and
// no rule's next state.
void checkReachable(Machine& machine, int32_t marker, int32_t initial) {
    for (int32_t start = 1; start + RULE_STRIDE - 1 <= marker - 1; start += RULE_STRIDE) {
        const char* state = textAt(machine, start);
        bool entered = std::strcmp(state, textAt(machine, initial)) == 0;
        for (int32_t other = 1; !entered && other + RULE_STRIDE - 1 <= marker - 1; other += RULE_STRIDE) {
            entered = textIs(machine, other + 6, state);
        }
        if (!entered) {
            report(machine, start, false,
                   "the machine never enters the state " + quoted(state) +
                       ": it is not the initial state and no rule goes to it, so this rule never "
                       "applies; remove it or make a rule go to that state");
        }
    }
}

// After the marker, cells (the state token among them) and "," alternate.
void checkTape(Machine& machine, int32_t marker) {
    const int32_t last = machine.textTokens;
    for (int32_t pos = marker + 1; pos <= last; ++pos) {
        bool cellPlace = (pos - marker) % 2 == 1;
        if (cellPlace && isSeparator(machine, pos)) {
            report(machine, pos, true,
                   "the tape needs a cell here: its cells and separators do not alternate; "
                   "remove the extra separator or write a cell before it");
            return;
        }
        if (!cellPlace && !textIs(machine, pos, ",")) {
            report(machine, pos, true,
                   "the tape needs \",\" here: its cells and separators do not alternate; put "
                   "\",\" between two cells");
            return;
        }
    }
    if (last > marker && isSeparator(machine, last)) {
        report(machine, last, true,
               "the tape ends with a separator instead of a cell; remove the last separator or "
               "write a cell after it");
    }
}

bool endsWith(const std::string& text, char byte) { return !text.empty() && text.back() == byte; }

// Rules written one per line: the line break before each rule (and before the tape)
// belongs to the token after the "/". One finding says so for them all.
std::vector<bool> findRulesOnLines(Machine& machine) {
    std::vector<bool> leadingBreak(machine.tokens.size() + 1, false);
    int32_t first = 0;
    for (int32_t pos = 2; pos <= machine.textTokens; ++pos) {
        if (textIs(machine, pos - 1, "/") && textAt(machine, pos)[0] == '\n') {
            leadingBreak[pos] = true;
            if (first == 0) first = pos;
        }
    }
    if (first != 0) {
        report(machine, first, true,
               "the rules are written one per line, but a line break is part of the token "
               "after it (here " + quoted(textAt(machine, first)) +
                   "), so no state matches; write the rules and the tape on one line");
    }
    return leadingBreak;
}

// Nothing is trimmed: such bytes are part of the token, which then equals no token
// written without them. Every such finding of a token is reported.
void checkBlanks(Machine& machine, const std::vector<bool>& leadingBreak) {
    for (int32_t pos = 1; pos <= machine.textTokens; ++pos) {
        std::string text = textAt(machine, pos);
        if (leadingBreak[pos]) text.erase(0, 1);
        const bool last = pos == machine.textTokens;
        if (last && (endsWith(text, '\n') || endsWith(text, '\r'))) {
            report(machine, pos, true,
                   "the file ends with a line break, which becomes part of the last token; "
                   "remove the line break at the end of the file");
            while (endsWith(text, '\n') || endsWith(text, '\r')) text.pop_back();
        }
        if (text.find_first_of("\r\n") != std::string::npos) {
            report(machine, pos, true, "the token holds a line break, which is part of its text; remove it");
        }
        if (text.find('\t') != std::string::npos) {
            report(machine, pos, true, "the token holds a tab, which is part of its text; remove it");
        }
        if (!text.empty() && text[0] == ' ') {
            report(machine, pos, true,
                   "the token begins with a space, which is part of its text; remove the space");
        }
        if (text.size() > 1 && endsWith(text, ' ')) {
            report(machine, pos, true,
                   "the token ends with a space, which is part of its text; remove the space");
        }
    }
}

// The token of the text that holds the loaded byte at text index i.
int32_t tokenOfTextByte(const Machine& machine, const LoadOrigins& origins, std::size_t i) {
    const uint32_t offset = origins.fileOffset[i];
    int32_t pos = 1;
    while (pos < machine.textTokens && machine.fileOffsets[pos] <= offset) ++pos;
    return pos;
}

// A zero byte ends a token's text; what follows it in the token is lost.
void checkZeroBytes(Machine& machine, const ProgramText& programText, const LoadOrigins& origins) {
    for (std::size_t i = 0; i < origins.length; ++i) {
        if (programText.text[i] != '\0') continue;
        report(machine, tokenOfTextByte(machine, origins, i), false,
               "a zero byte ends the token's text here, and the rest of the token is lost; "
               "remove the zero byte",
               origins.fileOffset[i]);
    }
}

// A text longer than the loader keeps: the bytes after its first 999 are not read.
void checkSize(Machine& machine, const std::vector<unsigned char>& raw, uint64_t fileSize,
               const LoadOrigins& origins) {
    if (origins.length < PROGRAM_TEXT_SIZE - 1) return;
    const std::size_t next = origins.fileOffset[origins.length - 1] + 1;
    unsigned char rest[2];
    const std::size_t more = translateTextMode(raw.data() + next, raw.size() - next, rest, 1);
    if (more == 0 || rest[0] == END_MARKER) return;
    report(machine, machine.textTokens, true,
           "the file holds " + std::to_string(fileSize) + " bytes, but only its first " +
               std::to_string(PROGRAM_TEXT_SIZE - 1) +
               " bytes of text (a CR LF pair counts as one) are read and the rest is not; "
               "shorten the machine",
           next);
}

}  // namespace

std::vector<Finding> findMistakes(const std::vector<unsigned char>& raw, uint64_t fileSize) {
    // The real loader and tokenizer, told to keep where each token stood in the file.
    LoadOrigins origins;
    Run run;
    run.load(raw.data(), raw.size(), &origins);
    Machine machine;
    run.buildList(&origins, &machine.fileOffsets);
    const TokenList& list = run.tokenList;
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
        machine.tokens.push_back(node);
    }
    machine.textTokens = static_cast<int32_t>(machine.fileOffsets.size());
    // The appended cells stand just after the last byte that was loaded.
    machine.afterText = origins.length == 0 ? 0 : origins.fileOffset[origins.length - 1] + 1;

    checkSize(machine, raw, fileSize, origins);
    checkZeroBytes(machine, run.programText, origins);
    checkBlanks(machine, findRulesOnLines(machine));
    const int32_t marker = list.findMarker();
    if (marker == 0) {
        report(machine, 1, true,
               "no \"//\" ends the rules, so the run finds no tape; end the last rule's \"/\" with "
               "one more \"/\" and write the tape after it");
    } else {
        checkRules(machine, marker);
        checkTape(machine, marker);
        int32_t initial = findInitialState(machine, marker);
        if (initial == 0) {
            report(machine, marker, true,
                   "no token after \"//\" begins with \"q\", so the tape has no initial state; write "
                   "the state, such as q0, as a cell of its own before the cell it reads");
        } else {
            checkInitialState(machine, marker, initial);
            checkReachable(machine, marker, initial);
        }
    }

    std::stable_sort(machine.notes.begin(), machine.notes.end(),
                     [](const Note& a, const Note& b) { return a.pos < b.pos; });
    std::vector<Finding> findings;
    for (const Note& note : machine.notes) {
        const bool fromText = note.pos <= machine.textTokens;
        const std::size_t start = fromText ? machine.fileOffsets[note.pos - 1] : machine.afterText;
        const std::size_t end = note.pos < machine.textTokens ? machine.fileOffsets[note.pos] : machine.afterText;
        Finding finding{note.pos, note.error, note.offset == TOKEN_START ? start : note.offset, start,
                        fromText ? end - start : 0, 0, 0, ""};
        locate(raw, finding.offset, &finding.line, &finding.column);
        finding.text = note.error ? "error: " : "warning: ";
        finding.text += note.sentence;
        finding.text += " [token " + std::to_string(note.pos) + ' ' + quoted(textAt(machine, note.pos)) + ']';
        findings.push_back(finding);
    }
    return findings;
}
