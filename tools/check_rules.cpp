// The check's mistakes of the layout: the rules as a person reads them (each ends with
// "/" and has four parts) against the run, which takes every rule as eight tokens from
// the first; the "//" that ends them; the tape; and the states the rules use.
#include <algorithm>
#include <cstring>

#include "interpreter/run.h"
#include "tools/check_text.h"

namespace {

// What stands between two "/" of the rules: its parts and the separators after them.
struct Chunk {
    std::vector<int> parts{-1};  // piece indices, -1 for an empty part
    std::vector<int> commas;
    int slash = -1;
    int empties() const { return static_cast<int>(std::count(parts.begin(), parts.end(), -1)); }
    int size() const { return static_cast<int>(parts.size()); }
};

std::vector<Chunk> chunksOf(const CheckedText& text) {
    std::vector<Chunk> chunks(1);
    for (int i = 0; i < static_cast<int>(text.pieces.size()) && text.pieces[i].pos < text.marker; ++i) {
        Chunk& chunk = chunks.back();
        switch (text.pieces[i].kind) {
            case Piece::TEXT: chunk.parts.back() = i; break;
            case Piece::COMMA:
                chunk.commas.push_back(i);
                chunk.parts.push_back(-1);
                break;
            case Piece::SLASH:
                chunk.slash = i;
                chunks.emplace_back();
                break;
        }
    }
    chunks.pop_back();  // what follows the last rule's "/": nothing, below the marker
    return chunks;
}

const MessageId PART_NAMES[] = {MessageId::CHECK_PART_STATE, MessageId::CHECK_PART_SYMBOL,
                                MessageId::CHECK_PART_ACTION, MessageId::CHECK_PART_NEXT};

// The piece that follows a chunk's part: the separator after it.
int separatorAfter(const Chunk& chunk, int part) {
    return part < static_cast<int>(chunk.commas.size()) ? chunk.commas[part] : chunk.slash;
}

// Reads the rules as a person does and says where one is not state,symbol,action,next/.
class RuleReader {
public:
    explicit RuleReader(CheckedText& text) : text_(text), chunks_(chunksOf(text)) {}

    void read() {
        for (std::size_t c = 0; c < chunks_.size(); ++c) c += readChunk(c);
    }

private:
    // Reads chunks_[c]; returns how many chunks after it the rule took as well.
    std::size_t readChunk(std::size_t c) {
        const Chunk& chunk = chunks_[c];
        const int k = chunk.size();
        const int e = chunk.empties();
        const int32_t rule = static_cast<int32_t>(text_.rules.size()) + 1;
        if (k == 1 && e == 1) {
            const bool last = c + 1 == chunks_.size();
            note(chunk.slash, true, last ? MessageId::CHECK_RULE_EXTRA_SLASH_AT_END : MessageId::CHECK_RULE_EXTRA_SLASH, rule);
            return 0;
        }
        if (e > 0 && k - e == 4) {
            const int empty = static_cast<int>(std::find(chunk.parts.begin(), chunk.parts.end(), -1) - chunk.parts.begin());
            note(separatorAfter(chunk, empty), true, MessageId::CHECK_RULE_EXTRA_SEPARATOR, rule);
            std::vector<int> parts;
            std::copy_if(chunk.parts.begin(), chunk.parts.end(), std::back_inserter(parts), [](int p) { return p >= 0; });
            addRule(parts, chunk.slash, true);
        } else if (k == 4 && e > 0) {
            const int empty = static_cast<int>(std::find(chunk.parts.begin(), chunk.parts.end(), -1) - chunk.parts.begin());
            note(separatorAfter(chunk, empty), true, MessageId::CHECK_RULE_MISSING_PART, rule).args.push_back(
                messageArg("part", PART_NAMES[empty]));
            addRule(chunk.parts, chunk.slash, false);
        } else if (k < 4) {
            return readShort(c, rule);
        } else if (k == 8 && e == 0) {
            note(chunk.commas[3], false, MessageId::CHECK_RULE_TWO_RULES, rule);
            addRule({chunk.parts.begin(), chunk.parts.begin() + 4}, chunk.commas[3], true);
            addRule({chunk.parts.begin() + 4, chunk.parts.end()}, chunk.slash, true);
        } else if (k > 4) {
            note(chunk.commas[3], true, MessageId::CHECK_RULE_TOO_MANY_PARTS, rule).args.push_back(numberArg("count", k));
            addRule(chunk.parts, chunk.slash, false);
        } else {
            addRule(chunk.parts, chunk.slash, true);
        }
        return 0;
    }

    // A rule of fewer than four parts: one whose "/" stands where "," belongs, when the
    // next one makes the four parts up; otherwise a rule that lacks parts.
    std::size_t readShort(std::size_t c, int32_t rule) {
        const Chunk& chunk = chunks_[c];
        const int k = chunk.size();
        const Chunk* next = c + 1 < chunks_.size() ? &chunks_[c + 1] : nullptr;
        if (next != nullptr && chunk.empties() == 0 && next->empties() == 0 && k + next->size() == 4) {
            note(chunk.slash, false, MessageId::CHECK_RULE_SLASH_FOR_COMMA, rule).args.push_back(
                messageArg("part", PART_NAMES[k - 1]));
            std::vector<int> parts = chunk.parts;
            parts.insert(parts.end(), next->parts.begin(), next->parts.end());
            addRule(parts, next->slash, true);
            return 1;
        }
        Sentence& said = note(chunk.slash, true, k == 1 ? MessageId::CHECK_RULE_ONE_PART : MessageId::CHECK_RULE_TOO_FEW_PARTS, rule);
        if (k > 1) said.args.push_back(numberArg("count", k));
        addRule(chunk.parts, chunk.slash, false);
        return 0;
    }

    Sentence& note(int piece, bool error, MessageId id, int32_t rule) {
        const Piece& at = text_.pieces[piece];
        return addNote(text_, at.pos, error, at.start, Sentence{id, {numberArg("rule", rule)}}).sentences.back();
    }

    // A rule that ends with the piece last; it begins where the one before it ended.
    void addRule(const std::vector<int>& parts, int last, bool wellFormed) {
        PersonRule rule;
        rule.start = text_.rules.empty() ? 0 : text_.rules.back().end;
        rule.end = text_.pieces[last].end;
        rule.parts = parts;
        rule.wellFormed = wellFormed;
        text_.rules.push_back(rule);
    }

    CheckedText& text_;
    std::vector<Chunk> chunks_;
};

// Whether the run, taking eight tokens for each rule from the first, finds the rule's
// four parts where they stand: each a whole token, at R, R + 2, R + 4 and R + 6.
bool inStep(const CheckedText& text, const PersonRule& rule, std::size_t index) {
    if (!rule.wellFormed) return false;
    for (std::size_t p = 0; p < 4; ++p) {
        const Piece& piece = text.pieces[rule.parts[p]];
        const bool whole = piece.start == text.tokenStarts[piece.pos - 1] && piece.end == text.tokenStarts[piece.pos];
        if (!whole || piece.pos != static_cast<int32_t>(1 + RULE_STRIDE * index + 2 * p)) return false;
    }
    return true;
}

// Where the run's rules and the person's part, says once what the run then does: on
// the note of the mistake that put them out of step.
void sayShifts(CheckedText& text) {
    const std::size_t count = text.rules.size();
    for (std::size_t i = 0; i < count; ++i) text.rules[i].inStep = inStep(text, text.rules[i], i);
    for (std::size_t i = 0; i < count; ++i) {
        if (text.rules[i].inStep) continue;
        std::size_t j = i;
        while (j + 1 < count && !text.rules[j + 1].inStep) ++j;
        // A rule that lacks parts and puts no later rule out of step says enough itself.
        if (j == i && !text.rules[i].wellFormed) continue;
        Sentence shift{j == i ? MessageId::CHECK_SHIFT_ONE : j + 1 == count ? MessageId::CHECK_SHIFT_REST : MessageId::CHECK_SHIFT_RANGE,
                       {numberArg("rule", static_cast<long long>(i + 1)), numberArg("last", static_cast<long long>(j + 1))}};
        Note* note = noteWithin(text, text.rules[i].start, text.rules[j].end);
        if (note != nullptr) {
            note->sentences.push_back(shift);
        } else {
            const Piece& first = text.pieces[text.rules[i].parts[0] >= 0 ? text.rules[i].parts[0] : 0];
            addNote(text, first.pos, true, text.rules[i].start, shift);
        }
        i = j;
    }
}

// A part as its writer meant it: without blanks at its ends, nor the byte order mark
// of a file saved as UTF-8, which its own finding names.
std::string partText(const CheckedText& text, const PersonRule& rule, int part) {
    const Piece& piece = text.pieces[rule.parts[part]];
    const std::string bytes = pieceText(text, piece);
    const bool mark = piece.start == 0 && text.utf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    return trimmed(mark ? bytes.substr(3) : bytes);
}

Note& notePart(CheckedText& text, const PersonRule& rule, int part, MessageId id, std::vector<FindingArg> args) {
    const Piece& piece = text.pieces[rule.parts[part]];
    return addNote(text, piece.pos, false, piece.start, Sentence{id, std::move(args)});
}

// Two rules with the same state and symbol, and the actions "r" and "l".
void checkRuleParts(CheckedText& text) {
    for (std::size_t i = 0; i < text.rules.size(); ++i) {
        const PersonRule& rule = text.rules[i];
        if (!rule.wellFormed) continue;
        const FindingArg number = numberArg("rule", static_cast<long long>(i + 1));
        for (std::size_t j = 0; j < i; ++j) {
            const PersonRule& earlier = text.rules[j];
            if (earlier.wellFormed && partText(text, earlier, 0) == partText(text, rule, 0) &&
                partText(text, earlier, 1) == partText(text, rule, 1)) {
                notePart(text, rule, 0, MessageId::CHECK_RULE_DUPLICATE, {number, numberArg("earlier", static_cast<long long>(j + 1))});
                break;
            }
        }
        const std::string action = partText(text, rule, 2);
        if (action == "r" || action == "l") {
            notePart(text, rule, 2, action == "r" ? MessageId::CHECK_RULE_LOWERCASE_RIGHT : MessageId::CHECK_RULE_LOWERCASE_LEFT, {number});
        }
    }
}

// The initial state as a person reads it: the first text after "//" that begins with
// "q" once its blanks are left out. -1 when there is none.
int personInitialState(const CheckedText& text) {
    for (int i = 0; i < static_cast<int>(text.pieces.size()); ++i) {
        const Piece& piece = text.pieces[i];
        if (piece.pos > text.marker && piece.kind == Piece::TEXT && trimmed(pieceText(text, piece))[0] == 'q') return i;
    }
    return -1;
}

int32_t runInitialState(const CheckedText& text) {
    for (int32_t pos = text.marker + 1; pos <= text.textTokens; ++pos) {
        if (textAt(text, pos)[0] == 'q') return pos;
    }
    return 0;
}

// A rule whose state the machine never enters, and an initial state no rule has.
void checkEntered(CheckedText& text, const std::string& initial, const Piece& initialPiece) {
    bool anyRule = false;
    bool initialHasRule = false;
    for (const PersonRule& rule : text.rules) {
        anyRule = anyRule || rule.wellFormed;
        initialHasRule = initialHasRule || (rule.wellFormed && partText(text, rule, 0) == initial);
    }
    if (anyRule && !initialHasRule) {
        addNote(text, initialPiece.pos, false, initialPiece.start,
                Sentence{MessageId::CHECK_INITIAL_NO_RULE, {programTextArg("state", initial)}});
    }
    for (std::size_t i = 0; i < text.rules.size(); ++i) {
        if (!text.rules[i].wellFormed) continue;
        const std::string state = partText(text, text.rules[i], 0);
        bool entered = state == initial;
        for (const PersonRule& other : text.rules) entered = entered || (other.wellFormed && partText(text, other, 3) == state);
        if (!entered) {
            notePart(text, text.rules[i], 0, MessageId::CHECK_RULE_UNREACHABLE,
                     {numberArg("rule", static_cast<long long>(i + 1)), programTextArg("state", state)});
        }
    }
}

}  // namespace

void checkMarker(CheckedText& text) {
    if (text.marker == 2) {
        addNote(text, 1, false, 0, Sentence{MessageId::CHECK_RULES_NONE, {}});
        return;
    }
    if (text.marker != 0) return;
    auto wideSlash = std::find_if(text.pieces.begin(), text.pieces.end(), [](const Piece& p) { return p.wide == Wide::SLASH; });
    Note* explained = wideSlash == text.pieces.end() ? nullptr : noteWithin(text, wideSlash->start, wideSlash->end);
    if (explained != nullptr) {
        explained->sentences.push_back(Sentence{MessageId::CHECK_MARKER_HIDDEN, {}});
        return;
    }
    for (int32_t pos = text.textTokens; pos >= 1; --pos) {
        if (textIs(text, pos, "/")) {
            addNote(text, pos, true, text.tokenStarts[pos - 1], Sentence{MessageId::CHECK_MARKER_MISSING, {}});
            return;
        }
    }
    addNote(text, 1, true, 0, Sentence{MessageId::CHECK_MARKER_NO_SLASH, {}});
}

void checkRules(CheckedText& text) {
    if (text.marker <= 2) return;
    RuleReader(text).read();
    sayShifts(text);
    checkRuleParts(text);
}

// After the marker, cells (the state token among them) and "," alternate.
void checkTape(CheckedText& text) {
    if (text.marker == 0) return;
    const int32_t last = text.textTokens;
    for (int32_t pos = text.marker + 1; pos <= last; ++pos) {
        const bool cellPlace = (pos - text.marker) % 2 == 1;
        const bool separator = textIs(text, pos, ",") || textIs(text, pos, "/");
        if (cellPlace == separator) {
            addNote(text, pos, true, text.tokenStarts[pos - 1],
                    Sentence{cellPlace ? MessageId::CHECK_TAPE_CELL_MISSING : MessageId::CHECK_TAPE_COMMA_MISSING, {}});
            return;
        }
        if (!cellPlace && !textIs(text, pos, ",")) {
            addNote(text, pos, true, text.tokenStarts[pos - 1], Sentence{MessageId::CHECK_TAPE_COMMA_MISSING, {}});
            return;
        }
    }
    if (last > text.marker && (textIs(text, last, ",") || textIs(text, last, "/"))) {
        addNote(text, last, true, text.tokenStarts[last - 1], Sentence{MessageId::CHECK_TAPE_ENDS_WITH_SEPARATOR, {}});
    }
}

// The initial state: none on the tape, one the run does not find as written, one that
// no rule has; and the rules whose states the machine never enters.
void checkStates(CheckedText& text) {
    if (text.marker == 0) return;
    const int person = personInitialState(text);
    const int32_t run = runInitialState(text);
    const Piece* piece = person >= 0 ? &text.pieces[person] : nullptr;
    Note* explained = piece != nullptr && piece->pos != run ? noteWithin(text, piece->start, piece->end) : nullptr;
    if (explained != nullptr) {
        const std::string state = trimmed(pieceText(text, *piece));
        explained->sentences.push_back(Sentence{MessageId::CHECK_INITIAL_HIDDEN, {programTextArg("state", state)}});
    } else if (run == 0) {
        addNote(text, text.marker, true, text.tokenStarts[text.marker - 1], Sentence{MessageId::CHECK_INITIAL_MISSING, {}});
        return;
    }
    if (piece != nullptr) checkEntered(text, trimmed(pieceText(text, *piece)), *piece);
}
