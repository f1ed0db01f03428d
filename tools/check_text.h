// What the check of a machine file knows while it looks for mistakes: the text as the
// run reads it (tokens by position) and as a person reads it (pieces split at "," and
// "/", full-width ones included), and the notes it has made so far. Shared by the
// check's parts (check_text.cpp, check_blanks.cpp, check_rules.cpp); not for front ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tools/machine_check.h"

// The full-width characters that stand where a separator belongs.
enum class Wide { NONE, COMMA, IDEOGRAPHIC_COMMA, SLASH, SPACE };

// A separator or the text between two, as a person reads them: a token of the run, or
// a part of one where a full-width separator splits it.
struct Piece {
    enum Kind { TEXT, COMMA, SLASH };
    Kind kind;
    Wide wide;          // for a separator: the full-width character it is, if any
    std::size_t start;  // its bytes in the loaded text
    std::size_t end;
    int32_t pos;        // the token that holds it
};

struct Note {
    int32_t pos;                      // the token it points at
    bool error;
    std::size_t at;                   // the loaded text's index it points at
    std::size_t fileOffset;           // and the file's byte
    std::vector<Sentence> sentences;
    std::vector<std::size_t> places;  // where the mistake stands, every place of a repeated one
    bool savedAsUtf8 = false;
};

// A rule as a person reads it: four parts, or what stands between two "/".
struct PersonRule {
    std::size_t start;             // its bytes in the loaded text, its closing separator included
    std::size_t end;
    std::vector<int> parts;        // piece indices, -1 for an empty part
    bool wellFormed = false;       // four parts, none empty
    bool inStep = false;           // the run finds its four parts where they stand
};

struct CheckedText {
    const std::vector<unsigned char>& raw;
    const ProgramText& programText;
    const LoadOrigins& origins;
    std::vector<const TokenNode*> tokens;   // index pos - 1, the appended cells included
    std::vector<uint32_t> fileOffsets;      // of every token taken from the file
    std::vector<std::size_t> tokenStarts;   // the loaded text's index of every such token, then its length
    int32_t textTokens = 0;
    int32_t marker = 0;                     // the run's marker (TokenList::findMarker); 0 for none
    bool utf8 = false;                      // the file is UTF-8 with text beyond ASCII
    std::vector<Piece> pieces;
    std::vector<PersonRule> rules;
    std::vector<Note> notes;
};

// One place of a mistake that may stand many times.
struct Occurrence {
    int32_t pos;
    std::size_t at;
    MessageId single;             // what one such mistake says
    std::vector<FindingArg> args;
};

// A mistake that may repeat: one note for all its places. With hasMany, more than one
// place says many with {count} (and the first place's arguments); otherwise the first
// place's message followed by how often it stands.
struct Pattern {
    bool error;
    bool hasMany;
    MessageId many;
    std::vector<Occurrence> places;
};

// Building the text (check_text.cpp).
void prepareText(CheckedText& text);
const char* textAt(const CheckedText& text, int32_t pos);
bool textIs(const CheckedText& text, int32_t pos, const char* expected);
std::size_t fileOffsetAt(const CheckedText& text, std::size_t at);
std::string pieceText(const CheckedText& text, const Piece& piece);
// A text without the blanks at its ends: spaces, tabs, line breaks, full-width spaces.
std::string trimmed(const std::string& text);
FindingArg programTextArg(const char* name, const std::string& bytes);
FindingArg numberArg(const char* name, long long value);
FindingArg messageArg(const char* name, MessageId id);
Note& addNote(CheckedText& text, int32_t pos, bool error, std::size_t at, Sentence sentence);
void addPattern(CheckedText& text, const Pattern& pattern);
// The note that speaks of a place in [from, to), the first such; null when none does.
Note* noteWithin(CheckedText& text, std::size_t from, std::size_t to);

// The mistakes of bytes and blanks (check_blanks.cpp).
void checkSize(CheckedText& text, uint64_t fileSize);
void checkEncoding(CheckedText& text);
void checkZeroBytes(CheckedText& text);
void checkBlanks(CheckedText& text);
void checkWideSeparators(CheckedText& text);

// The mistakes of the layout (check_rules.cpp).
void checkMarker(CheckedText& text);
void checkRules(CheckedText& text);
void checkTape(CheckedText& text);
void checkStates(CheckedText& text);
