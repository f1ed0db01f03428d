// The check's view of a machine file: where each token stands in the loaded text, the
// pieces a person reads, and the notes made of its mistakes.
#include <algorithm>
#include <cstring>

#include "machine/cp932.h"
#include "tools/check_text.h"

namespace {

bool isSeparatorByte(unsigned char byte) { return byte == ',' || byte == '/'; }

// The loaded text's index of every token's first byte, as the tokenizer splits it, then
// the text's length; zero bytes stay inside their run here, as in the loaded text.
std::vector<std::size_t> tokenStartsOf(const ProgramText& programText, std::size_t length) {
    std::vector<std::size_t> starts;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(programText.text);
    for (std::size_t i = 0; i < length;) {
        starts.push_back(i);
        if (isSeparatorByte(bytes[i])) {
            ++i;
            continue;
        }
        while (i < length && !isSeparatorByte(bytes[i])) ++i;
    }
    starts.push_back(length);
    return starts;
}

// The full-width character of code page 932 at a lead and trail byte, if it is one of
// those that stand where a separator belongs.
Wide wideAt(unsigned char lead, unsigned char trail) {
    if (lead != 0x81) return Wide::NONE;
    switch (trail) {
        case 0x43: return Wide::COMMA;              // ，
        case 0x41: return Wide::IDEOGRAPHIC_COMMA;  // 、
        case 0x5E: return Wide::SLASH;              // ／
        case 0x40: return Wide::SPACE;              // the full-width space
        default: return Wide::NONE;
    }
}

bool isBlankAt(const unsigned char* bytes, std::size_t i, std::size_t end, std::size_t* width) {
    *width = isCp932LeadByte(bytes[i]) && i + 1 < end ? 2 : 1;
    if (*width == 2) return wideAt(bytes[i], bytes[i + 1]) == Wide::SPACE;
    return bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r';
}

// Whether [from, to) holds a character that is no blank.
bool holdsText(const unsigned char* bytes, std::size_t from, std::size_t to) {
    std::size_t width = 1;
    for (std::size_t i = from; i < to; i += width) {
        if (!isBlankAt(bytes, i, to, &width)) return true;
    }
    return false;
}

// Splits the token [start, end) at pos into pieces: its text, cut at every full-width
// comma or slash, and at a full-width space that stands between two texts of it.
void splitToken(CheckedText& text, int32_t pos, std::size_t start, std::size_t end) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.programText.text);
    std::size_t from = start;
    std::size_t width = 1;
    for (std::size_t i = start; i < end; i += width) {
        width = isCp932LeadByte(bytes[i]) && i + 1 < end ? 2 : 1;
        const Wide wide = width == 2 && !text.utf8 ? wideAt(bytes[i], bytes[i + 1]) : Wide::NONE;
        if (wide == Wide::NONE) continue;
        if (wide == Wide::SPACE && !(holdsText(bytes, start, i) && holdsText(bytes, i + 2, end))) continue;
        if (i > from) text.pieces.push_back(Piece{Piece::TEXT, Wide::NONE, from, i, pos});
        text.pieces.push_back(Piece{wide == Wide::SLASH ? Piece::SLASH : Piece::COMMA, wide, i, i + 2, pos});
        from = i + 2;
    }
    if (end > from) text.pieces.push_back(Piece{Piece::TEXT, Wide::NONE, from, end, pos});
}

}  // namespace

bool isUtf8BeyondAscii(const std::vector<unsigned char>& raw) {
    bool beyond = false;
    for (std::size_t i = 0; i < raw.size();) {
        const unsigned char b = raw[i];
        std::size_t need = 0;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2;
        else if (b >= 0xF0 && b <= 0xF4) need = 3;
        else if (b >= 0x80) return false;
        // The bytes read may end inside a character.
        for (std::size_t k = 1; k <= need && i + k < raw.size(); ++k) {
            if ((raw[i + k] & 0xC0) != 0x80) return false;
        }
        beyond = beyond || need > 0;
        i += need + 1;
    }
    return beyond;
}

void prepareText(CheckedText& text) {
    text.tokenStarts = tokenStartsOf(text.programText, text.origins.length);
    text.utf8 = isUtf8BeyondAscii(text.raw);
    for (int32_t pos = 1; pos <= text.textTokens; ++pos) {
        const std::size_t start = text.tokenStarts[pos - 1];
        const std::size_t end = text.tokenStarts[pos];
        if (textIs(text, pos, ",") || textIs(text, pos, "/")) {
            text.pieces.push_back(Piece{textIs(text, pos, ",") ? Piece::COMMA : Piece::SLASH, Wide::NONE, start, end, pos});
        } else {
            splitToken(text, pos, start, end);
        }
    }
}

const char* textAt(const CheckedText& text, int32_t pos) {
    if (pos < 1 || pos > static_cast<int32_t>(text.tokens.size())) return "";
    return text.tokens[pos - 1]->text;
}

bool textIs(const CheckedText& text, int32_t pos, const char* expected) {
    return std::strcmp(textAt(text, pos), expected) == 0;
}

std::size_t fileOffsetAt(const CheckedText& text, std::size_t at) {
    const LoadOrigins& origins = text.origins;
    if (at < origins.length) return origins.fileOffset[at];
    return origins.length == 0 ? 0 : origins.fileOffset[origins.length - 1] + 1;
}

// A piece's bytes as the run holds them: a zero byte ends a token's text.
std::string pieceText(const CheckedText& text, const Piece& piece) {
    const char* bytes = text.programText.text + piece.start;
    const std::size_t len = piece.end - piece.start;
    return std::string(bytes, std::find(bytes, bytes + len, '\0'));
}

std::string trimmed(const std::string& s) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t first = s.size();
    std::size_t last = 0;
    std::size_t width = 1;
    for (std::size_t i = 0; i < s.size(); i += width) {
        if (isBlankAt(bytes, i, s.size(), &width)) continue;
        first = std::min(first, i);
        last = i + width;
    }
    return first < last ? s.substr(first, last - first) : std::string();
}

FindingArg programTextArg(const char* name, const std::string& bytes) {
    return FindingArg{name, ArgKind::PROGRAM_TEXT, bytes, MessageId{}};
}

FindingArg numberArg(const char* name, long long value) {
    return FindingArg{name, ArgKind::PLAIN, std::to_string(value), MessageId{}};
}

FindingArg messageArg(const char* name, MessageId id) { return FindingArg{name, ArgKind::MESSAGE, "", id}; }

Note& addNote(CheckedText& text, int32_t pos, bool error, std::size_t at, Sentence sentence) {
    text.notes.push_back(Note{pos, error, at, fileOffsetAt(text, at), {std::move(sentence)}, {at}});
    return text.notes.back();
}

void addPattern(CheckedText& text, const Pattern& pattern) {
    if (pattern.places.empty()) return;
    const Occurrence& first = pattern.places.front();
    const long long count = static_cast<long long>(pattern.places.size());
    Note* note = nullptr;
    if (count == 1) {
        note = &addNote(text, first.pos, pattern.error, first.at, Sentence{first.single, first.args});
    } else if (pattern.hasMany) {
        std::vector<FindingArg> args = first.args;
        args.push_back(numberArg("count", count));
        note = &addNote(text, first.pos, pattern.error, first.at, Sentence{pattern.many, args});
    } else {
        note = &addNote(text, first.pos, pattern.error, first.at, Sentence{first.single, first.args});
        note->sentences.push_back(Sentence{MessageId::CHECK_REPEATED, {numberArg("count", count)}});
    }
    note->places.clear();
    for (const Occurrence& place : pattern.places) note->places.push_back(place.at);
}

Note* noteWithin(CheckedText& text, std::size_t from, std::size_t to) {
    Note* found = nullptr;
    for (Note& note : text.notes) {
        const bool within = std::any_of(note.places.begin(), note.places.end(),
                                        [&](std::size_t at) { return at >= from && at < to; });
        if (within && (found == nullptr || note.at < found->at)) found = &note;
    }
    return found;
}
