// The check of a machine file. It builds the token list with the program's own loader
// and tokenizer, reads the rules both as a person does (by their "/") and as the run
// does (eight tokens each from the first), and reports what would make the run go
// astray: each mistake once, pointed at one token, saying how to mend it, in the
// catalog's words.
#include "tools/machine_check.h"

#include <algorithm>
#include <cstdio>

#include "interpreter/run.h"
#include "machine/cp932.h"
#include "tools/check_text.h"

namespace {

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

void appendHex(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// A control character by its name: a tab, a line break.
std::string controlName(Language language, unsigned char byte) {
    if (byte == '\t') return text(language, MessageId::CHECK_CHAR_TAB);
    if (byte == '\n') return text(language, MessageId::CHECK_CHAR_LINE_BREAK);
    if (byte == '\r') return text(language, MessageId::CHECK_CHAR_CARRIAGE_RETURN);
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(byte));
    return text(language, MessageId::CHECK_CHAR_CONTROL, {{"code", code}});
}

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The machine's code page 932 bytes as characters; a byte that is no character stands
// as \xHH (every byte beyond ASCII, without a converter).
std::string programText(const std::string& bytes, Language language, Cp932Converter convert) {
    std::string out;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        std::string character;
        if (isControl(b[i])) {
            out += controlName(language, b[i++]);
        } else if (b[i] < 0x80) {
            out += static_cast<char>(b[i++]);
        } else if (convert != nullptr && isCp932LeadByte(b[i]) && i + 1 < bytes.size() && convert(b + i, 2, character)) {
            out += character;
            i += 2;
        } else if (convert != nullptr && convert(b + i, 1, character)) {
            out += character;
            ++i;
        } else {
            appendHex(out, b[i++]);
        }
    }
    return out;
}

// UTF-8 text of the file, its control characters named.
std::string fileText(const std::string& utf8, Language language) {
    std::string out;
    for (unsigned char c : utf8) {
        if (isControl(c)) out += controlName(language, c);
        else out += static_cast<char>(c);
    }
    return out;
}

std::string sentenceText(const Sentence& sentence, Language language, Cp932Converter convert) {
    std::vector<MessageArg> args;
    for (const FindingArg& arg : sentence.args) {
        switch (arg.kind) {
            case ArgKind::PLAIN: args.push_back(MessageArg{arg.name, arg.value}); break;
            case ArgKind::PROGRAM_TEXT: args.push_back(MessageArg{arg.name, programText(arg.value, language, convert)}); break;
            case ArgKind::UTF8_TEXT: args.push_back(MessageArg{arg.name, fileText(arg.value, language)}); break;
            case ArgKind::MESSAGE: args.push_back(MessageArg{arg.name, text(language, arg.message)}); break;
        }
    }
    return text(language, sentence.id, args);
}

// The rule that holds the loaded text's index at, 1 for the first; 0 outside the rules.
int32_t ruleAt(const CheckedText& checked, std::size_t at) {
    for (std::size_t i = 0; i < checked.rules.size(); ++i) {
        if (at >= checked.rules[i].start && at < checked.rules[i].end) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

Finding findingOf(const CheckedText& checked, const Note& note, Language language, Cp932Converter convert) {
    const bool fromText = note.pos <= checked.textTokens;
    const std::size_t afterText = fileOffsetAt(checked, checked.origins.length);
    const std::size_t start = fromText ? checked.fileOffsets[note.pos - 1] : afterText;
    const std::size_t end = note.pos < checked.textTokens ? checked.fileOffsets[note.pos] : afterText;
    Finding finding{note.pos, note.error, note.fileOffset, start, fromText ? end - start : 0, 0, 0,
                    ruleAt(checked, note.at), note.sentences.front().id, note.sentences, note.savedAsUtf8, ""};
    locate(checked.raw, finding.offset, &finding.line, &finding.column);
    finding.text = findingText(finding, language, convert);
    return finding;
}

}  // namespace

std::string findingText(const Finding& finding, Language language, Cp932Converter convert) {
    std::string said;
    for (const Sentence& sentence : finding.sentences) {
        const std::string next = sentenceText(sentence, language, convert);
        said = said.empty() ? next : text(language, MessageId::CHECK_SENTENCES, {{"first", said}, {"then", next}});
    }
    return (finding.error ? "error: " : "warning: ") + said;
}

std::vector<Finding> findMistakes(const std::vector<unsigned char>& raw, uint64_t fileSize, Language language,
                                  Cp932Converter convert) {
    // The real loader and tokenizer, told to keep where each token stood in the file.
    LoadOrigins origins;
    Run run;
    run.load(raw.data(), raw.size(), &origins);
    CheckedText checked{raw, run.programText, origins, {}, {}, {}, 0, 0, false, {}, {}, {}};
    run.buildList(&origins, &checked.fileOffsets);
    const TokenList& list = run.tokenList;
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) checked.tokens.push_back(node);
    checked.textTokens = static_cast<int32_t>(checked.fileOffsets.size());
    checked.marker = list.findMarker();
    prepareText(checked);

    checkSize(checked, fileSize);
    checkEncoding(checked);
    checkZeroBytes(checked);
    checkBlanks(checked);
    checkWideSeparators(checked);
    checkMarker(checked);
    checkRules(checked);
    checkTape(checked);
    checkStates(checked);

    std::stable_sort(checked.notes.begin(), checked.notes.end(),
                     [](const Note& a, const Note& b) { return a.fileOffset < b.fileOffset; });
    std::vector<Finding> findings;
    for (const Note& note : checked.notes) findings.push_back(findingOf(checked, note, language, convert));
    return findings;
}
