// The check's mistakes of bytes: a file too long to load whole, one saved as UTF-8,
// zero bytes, and blanks that become part of a token (spaces, tabs, line breaks),
// and full-width characters standing where a separator belongs.
#include <algorithm>
#include <cstring>

#include "machine/cp932.h"
#include "tools/check_text.h"

namespace {

// The token that holds the loaded text's byte at.
int32_t tokenAt(const CheckedText& text, std::size_t at) {
    auto after = std::upper_bound(text.tokenStarts.begin(), text.tokenStarts.end() - 1, at);
    return static_cast<int32_t>(after - text.tokenStarts.begin());
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The mistakes that may stand at many tokens, one pattern each.
struct BlankPatterns {
    Pattern afterSlash{true, true, MessageId::CHECK_LINE_BREAK_RULES_ON_LINES, {}};
    Pattern lineBreaks{true, false, MessageId{}, {}};
    Pattern tabs{true, false, MessageId{}, {}};
    Pattern spaces{true, true, MessageId::CHECK_SPACE_MANY, {}};
    Pattern wideSpaces{true, false, MessageId{}, {}};
};

// Full-width spaces at either end of a token (one between two texts of it stands
// where "," belongs, and is a piece of its own).
void findWideSpaces(const CheckedText& text, int32_t pos, const std::string& token, std::size_t start,
                    BlankPatterns& patterns) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(token.data());
    const std::string inner = trimmed(token);
    const std::size_t innerStart = inner.empty() ? token.size() : token.find(inner);
    const std::size_t innerEnd = innerStart + inner.size();
    std::size_t width = 1;
    for (std::size_t i = 0; i < token.size(); i += width) {
        width = isCp932LeadByte(bytes[i]) && i + 1 < token.size() ? 2 : 1;
        const bool edge = i < innerStart || i >= innerEnd;
        if (width == 2 && edge && bytes[i] == 0x81 && bytes[i + 1] == 0x40) {
            patterns.wideSpaces.places.push_back(Occurrence{pos, start + i, MessageId::CHECK_FULLWIDTH_SPACE,
                                                            {programTextArg("token", token)}});
            return;
        }
    }
    (void)text;
}

// A token's blanks: a line break after "/" (rules one per line), at the end of the
// file, or inside it; a tab; a space at either end.
void findBlanks(CheckedText& text, int32_t pos, BlankPatterns& patterns) {
    const std::string token = textAt(text, pos);
    const std::size_t start = text.tokenStarts[pos - 1];
    const std::vector<FindingArg> named = {programTextArg("token", token)};
    std::size_t from = 0;
    std::size_t to = token.size();
    if (textIs(text, pos - 1, "/") && isLineBreak(token[0])) {
        patterns.afterSlash.places.push_back(Occurrence{pos, start, MessageId::CHECK_LINE_BREAK_AFTER_SLASH, named});
        while (from < to && isLineBreak(token[from])) ++from;
    }
    if (pos == text.textTokens && to > from && isLineBreak(token[to - 1])) {
        while (to > from && isLineBreak(token[to - 1])) --to;
        addNote(text, pos, true, start + to, Sentence{MessageId::CHECK_LINE_BREAK_AT_END, {}});
    }
    const std::string body = token.substr(from, to - from);
    const std::size_t lineBreak = body.find_first_of("\r\n");
    if (lineBreak != std::string::npos) {
        patterns.lineBreaks.places.push_back(Occurrence{pos, start + from + lineBreak, MessageId::CHECK_LINE_BREAK_INSIDE, named});
    }
    const std::size_t tab = body.find('\t');
    if (tab != std::string::npos) patterns.tabs.places.push_back(Occurrence{pos, start + from + tab, MessageId::CHECK_TAB, named});
    if (!body.empty() && body[0] == ' ') {
        patterns.spaces.places.push_back(Occurrence{pos, start + from, MessageId::CHECK_SPACE_LEADING, named});
    }
    if (body.size() > 1 && body.back() == ' ') {
        const std::size_t last = body.find_last_not_of(' ') + 1;
        patterns.spaces.places.push_back(Occurrence{pos, start + from + last, MessageId::CHECK_SPACE_TRAILING, named});
    }
    if (!text.utf8) findWideSpaces(text, pos, body, start + from, patterns);
}

// The first run of bytes beyond ASCII in the token that holds the loaded text's byte at.
std::string sampleAt(const CheckedText& text, std::size_t at) {
    const std::size_t end = text.tokenStarts[tokenAt(text, at)];
    std::size_t stop = at;
    while (stop < end && stop - at < 24 && static_cast<unsigned char>(text.programText.text[stop]) >= 0x80) ++stop;
    // Never cut a UTF-8 character.
    while (stop > at && stop < end && (static_cast<unsigned char>(text.programText.text[stop]) & 0xC0) == 0x80) --stop;
    return std::string(text.programText.text + at, stop - at);
}

}  // namespace

// A text longer than the loader keeps: the bytes after its first 999 are not read.
void checkSize(CheckedText& text, uint64_t fileSize) {
    const LoadOrigins& origins = text.origins;
    if (origins.length < PROGRAM_TEXT_SIZE - 1) return;
    const std::size_t next = origins.fileOffset[origins.length - 1] + 1;
    unsigned char rest[2];
    const std::size_t more = translateTextMode(text.raw.data() + next, text.raw.size() - next, rest, 1);
    if (more == 0 || rest[0] == END_MARKER) return;
    addNote(text, text.textTokens, true, origins.length,
            Sentence{MessageId::CHECK_FILE_TOO_LONG,
                     {numberArg("size", static_cast<long long>(fileSize)), numberArg("limit", PROGRAM_TEXT_SIZE - 1)}});
}

// A file saved as UTF-8: the program reads its bytes as code page 932, so its text
// beyond ASCII shows as other characters, and a byte order mark joins the first token.
void checkEncoding(CheckedText& text) {
    if (!text.utf8) return;
    const char* bytes = text.programText.text;
    const std::size_t length = text.origins.length;
    const std::size_t at = std::find_if(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) - bytes;
    if (at == length) return;
    Note* note = nullptr;
    if (at == 0 && length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        note = &addNote(text, 1, true, 0, Sentence{MessageId::CHECK_FILE_UTF8_BOM, {programTextArg("shown", std::string(bytes, 3))}});
    } else {
        const std::string sample = sampleAt(text, at);
        note = &addNote(text, tokenAt(text, at), false, at,
                        Sentence{MessageId::CHECK_FILE_UTF8,
                                 {FindingArg{"sample", ArgKind::UTF8_TEXT, sample, MessageId{}}, programTextArg("shown", sample)}});
    }
    note->savedAsUtf8 = true;
}

// A zero byte ends a token's text; what follows it in the token is lost.
void checkZeroBytes(CheckedText& text) {
    Pattern zeros{false, false, MessageId{}, {}};
    for (std::size_t i = 0; i < text.origins.length; ++i) {
        if (text.programText.text[i] == '\0') zeros.places.push_back(Occurrence{tokenAt(text, i), i, MessageId::CHECK_ZERO_BYTE, {}});
    }
    addPattern(text, zeros);
}

// Nothing is trimmed: blanks are part of the token, which then equals no token written
// without them. Each kind of blank is one finding, however often it stands.
void checkBlanks(CheckedText& text) {
    BlankPatterns patterns;
    for (int32_t pos = 1; pos <= text.textTokens; ++pos) {
        if (!textIs(text, pos, ",") && !textIs(text, pos, "/") && textAt(text, pos)[0] != '\0') findBlanks(text, pos, patterns);
    }
    for (const Pattern* pattern : {&patterns.afterSlash, &patterns.lineBreaks, &patterns.tabs, &patterns.spaces, &patterns.wideSpaces}) {
        addPattern(text, *pattern);
    }
}

// Full-width commas, slashes and spaces that a person reads as separators.
void checkWideSeparators(CheckedText& text) {
    struct Kind {
        Wide wide;
        MessageId message;
    };
    static const Kind kinds[] = {{Wide::COMMA, MessageId::CHECK_FULLWIDTH_COMMA},
                                 {Wide::IDEOGRAPHIC_COMMA, MessageId::CHECK_FULLWIDTH_IDEOGRAPHIC_COMMA},
                                 {Wide::SLASH, MessageId::CHECK_FULLWIDTH_SLASH},
                                 {Wide::SPACE, MessageId::CHECK_FULLWIDTH_SPACE_FOR_COMMA}};
    for (const Kind& kind : kinds) {
        Pattern pattern{true, false, MessageId{}, {}};
        for (const Piece& piece : text.pieces) {
            if (piece.wide == kind.wide) pattern.places.push_back(Occurrence{piece.pos, piece.start, kind.message, {}});
        }
        addPattern(text, pattern);
    }
}
