// Narration phases and the two status texts built from the interpreter's state.
// The texts are code page 932 bytes; each is given in Japanese in the comment beside it.
#include "interpreter/narration.h"

#include <cstring>

#include "machine/cp932.h"

namespace {

// Stand-ins in a row of pieces for the state and the value of the call, told apart
// by address; their texts are never shown.
const char STATE_PIECE[] = "(state)";
// A row refers to the value by holding this array itself, so the address is what counts. A copy of
// the text placed in a row would be shown as ordinary wording.
const char VALUE_PIECE[] = "(value)";

// Set by the longest rows, the ones naming both state and value: text, state, text, value, text. A
// longer row needs this raised, or it does not compile.
constexpr int MAX_PIECES = 5;

// Decides where compose takes a piece's characters from: the piece itself, or the state or value
// passed with the call.
enum PieceKind { PIECE_TEXT, PIECE_STATE, PIECE_VALUE };
struct TextPiece {
    PieceKind kind;
    const char* text;  // the fixed text of a PIECE_TEXT, null otherwise
};

// Slots a row leaves out are null by aggregate initialization. A row that fills all MAX_PIECES
// slots has no null, so a reader must also stop at the end of the array.
struct NarrationRow {
    const char* pieces[MAX_PIECES];  // run together in this order; null ends the row
};

// Shared by the two rows that report a changed state and a changed value. It matches neither
// mark's address, so it counts as fixed text.
const char CHANGED[] = "\x82\xc9\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // に変更しました
const char IS_IT[] = "\x82\xc5\x82\xb7\x82\xa9";                                      // ですか

// Indexed directly by phase code, so the order of the rows must follow the phase constants, here
// and in the English table alike. A row left out at the end would still compile, as all nulls, and
// its phase would then yield no narration. Adjacent literals without a comma between them form one
// piece.
constexpr NarrationRow NARRATIONS[PHASE_HALT + 1] = {
    // 入力はありません
    {{"\x93\xfc\x97\xcd\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1"}},
    // チューリングマシンのヘッドを最後までもっていきます
    {{"\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x7d\x83\x56\x83\x93\x82\xcc\x83\x77"
      "\x83\x62\x83\x68\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x82\xe0\x82\xc1\x82\xc4\x82\xa2"
      "\x82\xab\x82\xdc\x82\xb7"}},
    // チューリングテープを読み込みました
    {{"\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
      "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd"}},
    // 初期状態を探しています
    {{"\x8f\x89\x8a\xfa\x8f\xf3\x91\xd4\x82\xf0\x92\x54\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7"}},
    // 初期状態を見つけました
    {{"\x8f\x89\x8a\xfa\x8f\xf3\x91\xd4\x82\xf0\x8c\xa9\x82\xc2\x82\xaf\x82\xdc\x82\xb5\x82\xbd"}},
    // チューリングマシンのヘッドを先頭までもっていきます
    {{"\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x7d\x83\x56\x83\x93\x82\xcc\x83\x77"
      "\x83\x62\x83\x68\x82\xf0\x90\xe6\x93\xaa\x82\xdc\x82\xc5\x82\xe0\x82\xc1\x82\xc4\x82\xa2"
      "\x82\xab\x82\xdc\x82\xb7"}},
    // (state)はどこですかねえ
    {{STATE_PIECE, "\x82\xcd\x82\xc7\x82\xb1\x82\xc5\x82\xb7\x82\xa9\x82\xcb\x82\xa6"}},
    // 状態が一致しました
    {{"\x8f\xf3\x91\xd4\x82\xaa\x88\xea\x92\x76\x82\xb5\x82\xdc\x82\xb5\x82\xbd"}},
    // 値も一致しました
    {{"\x92\x6c\x82\xe0\x88\xea\x92\x76\x82\xb5\x82\xdc\x82\xb5\x82\xbd"}},
    // では状態を(state)、値を(value)にします
    {{"\x82\xc5\x82\xcd\x8f\xf3\x91\xd4\x82\xf0", STATE_PIECE, "\x81\x41\x92\x6c\x82\xf0",
      VALUE_PIECE, "\x82\xc9\x82\xb5\x82\xdc\x82\xb7"}},
    // 次の値は(value)ですか
    {{"\x8e\x9f\x82\xcc\x92\x6c\x82\xcd", VALUE_PIECE, IS_IT}},
    // 次状態は(state)ですか
    {{"\x8e\x9f\x8f\xf3\x91\xd4\x82\xcd", STATE_PIECE, IS_IT}},
    // 状態を(state)に変更しました
    {{"\x8f\xf3\x91\xd4\x82\xf0", STATE_PIECE, CHANGED}},
    // 値を(value)に変更しました
    {{"\x92\x6c\x82\xf0", VALUE_PIECE, CHANGED}},
    // 右へ移動します
    {{"\x89\x45\x82\xd6\x88\xda\x93\xae\x82\xb5\x82\xdc\x82\xb7"}},
    // 左へ移動します
    {{"\x8d\xb6\x82\xd6\x88\xda\x93\xae\x82\xb5\x82\xdc\x82\xb7"}},
    // 状態が違うようです、次にいきましょう
    {{"\x8f\xf3\x91\xd4\x82\xaa\x88\xe1\x82\xa4\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x81\x41\x8e\x9f"
      "\x82\xc9\x82\xa2\x82\xab\x82\xdc\x82\xb5\x82\xe5\x82\xa4"}},
    // 値が違うようです、次にいきましょう
    {{"\x92\x6c\x82\xaa\x88\xe1\x82\xa4\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x81\x41\x8e\x9f\x82\xc9"
      "\x82\xa2\x82\xab\x82\xdc\x82\xb5\x82\xe5\x82\xa4"}},
    // これ以上定義されていません、終わりのようです
    {{"\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
      "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7"}},
};

// The same in English, for a front end that shows it beside the Japanese.
constexpr NarrationRow ENGLISH_NARRATIONS[PHASE_HALT + 1] = {
    {{"There is no input."}},
    {{"Taking the Turing machine's head to the end."}},
    {{"The Turing tape has been read in."}},
    {{"Looking for the initial state."}},
    {{"Found the initial state."}},
    {{"Taking the Turing machine's head to the beginning."}},
    {{"Where might ", STATE_PIECE, " be, I wonder?"}},
    {{"The state matched."}},
    {{"The value matched too."}},
    {{"Then I make the state ", STATE_PIECE, " and the value ", VALUE_PIECE, "."}},
    {{"The next value is ", VALUE_PIECE, ", is it?"}},
    {{"The next state is ", STATE_PIECE, ", is it?"}},
    {{"Changed the state to ", STATE_PIECE, "."}},
    {{"Changed the value to ", VALUE_PIECE, "."}},
    {{"Moving to the right."}},
    {{"Moving to the left."}},
    {{"The state seems to differ; let us go on to the next one."}},
    {{"The value seems to differ; let us go on to the next one."}},
    {{"Nothing more is defined; this seems to be the end."}},
};

// マシンの持っている 状態：
const char STATUS_PREFIX[] =
    "\x83\x7d\x83\x56\x83\x93\x82\xcc\x8e\x9d\x82\xc1\x82\xc4\x82\xa2\x82\xe9\x20\x8f\xf3\x91\xd4"
    "\x81\x46";
// 値：
const char VALUE_LABEL[] = "\x92\x6c\x81\x46";

// The blanks that set off the state and the value belong to these two labels, as compose adds no
// separators. State "q1" and value "0" give "The machine's state: q1 value: 0".
const char ENGLISH_STATUS_PREFIX[] = "The machine's state: ";
const char ENGLISH_VALUE_LABEL[] = " value: ";

// Compares pointers, not characters, so the wording of a row can't be mistaken for a mark.
TextPiece pieceOf(const char* piece) {
    if (piece == STATE_PIECE) return TextPiece{PIECE_STATE, nullptr};
    if (piece == VALUE_PIECE) return TextPiece{PIECE_VALUE, nullptr};
    return TextPiece{PIECE_TEXT, piece};
}

// Runs the pieces together in a buffer that holds any composition whole (two texts
// of 255 bytes and the fixed pieces), then cuts the whole once, so that nothing
// stands after a piece that was cut.
void compose(const TextPiece* pieces, int count, const char* state, const char* value,
             char (&out)[COMPOSED_TEXT_SIZE]) {
    char whole[4 * COMPOSED_TEXT_SIZE];
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        // The state and value are looked up only when a piece asks for them; each one used must be
        // a null-terminated string.
        const char* text = pieces[i].kind == PIECE_STATE   ? state
                           : pieces[i].kind == PIECE_VALUE ? value
                                                           : pieces[i].text;
        std::size_t len = std::strlen(text);
        // One byte stays reserved for the terminator. Since used is therefore at most sizeof whole
        // - 1, the unsigned subtraction can't wrap round.
        if (len > sizeof whole - 1 - used) len = sizeof whole - 1 - used;
        std::memcpy(whole + used, text, len);
        used += len;
    }
    whole[used] = '\0';
    // Here sizeof out is the full array size only because out is a reference to an array; a plain
    // pointer parameter would give the size of a pointer. Nothing is written to out before state
    // and value have been read.
    copyCp932(out, sizeof out, whole);
}

// Returns how many entries of out were filled. The rest stay uninitialized, so callers must read
// only that many.
int piecesOf(const NarrationRow (&table)[PHASE_HALT + 1], int32_t phaseCode, TextPiece (&out)[MAX_PIECES]) {
    // Must come before the lookup, as the code is a signed number from the caller and would
    // otherwise index outside the table.
    if (phaseCode < PHASE_NO_INPUT || phaseCode > PHASE_HALT) return 0;
    int count = 0;
    for (const char* piece : table[phaseCode].pieces) {
        if (piece == nullptr) break;
        out[count++] = pieceOf(piece);
    }
    return count;
}

bool formatFrom(const NarrationRow (&table)[PHASE_HALT + 1], int32_t phaseCode, const char* state,
                const char* value, char (&out)[COMPOSED_TEXT_SIZE]) {
    TextPiece pieces[MAX_PIECES];
    int count = piecesOf(table, phaseCode, pieces);
    if (count == 0) return false;
    compose(pieces, count, state, value, out);
    return true;
}

}  // namespace

// Needs no phase and so has no failure result. The count given to compose must match the number of
// entries in pieces.
void formatMachineStatus(const char* state, const char* value, char (&out)[COMPOSED_TEXT_SIZE]) {
    const TextPiece pieces[] = {{PIECE_TEXT, STATUS_PREFIX}, {PIECE_STATE, nullptr},
                                {PIECE_TEXT, VALUE_LABEL}, {PIECE_VALUE, nullptr}};
    compose(pieces, 4, state, value, out);
}

// False means a phase code outside the table; the caller must then not use out, which has not been
// written.
bool formatNarration(int32_t phaseCode, const char* state, const char* value,
                     char (&out)[COMPOSED_TEXT_SIZE]) {
    return formatFrom(NARRATIONS, phaseCode, state, value, out);
}

// Tells whether a phase's narration depends on the state or value text. It reads only the Japanese
// table, but the answer also fits the English one as long as both carry marks in the same rows.
// PHASE_HALT has fixed wording and gives false, as does a code out of range, which yields no
// pieces.
bool narrationShowsMachineTexts(int32_t phaseCode) {
    TextPiece pieces[MAX_PIECES];
    const int count = piecesOf(NARRATIONS, phaseCode, pieces);
    for (int i = 0; i < count; ++i) {
        if (pieces[i].kind != PIECE_TEXT) return true;
    }
    return false;
}

void formatMachineStatusEnglish(const char* state, const char* value, char (&out)[COMPOSED_TEXT_SIZE]) {
    const TextPiece pieces[] = {{PIECE_TEXT, ENGLISH_STATUS_PREFIX}, {PIECE_STATE, nullptr},
                                {PIECE_TEXT, ENGLISH_VALUE_LABEL}, {PIECE_VALUE, nullptr}};
    compose(pieces, 4, state, value, out);
}

bool formatNarrationEnglish(int32_t phaseCode, const char* state, const char* value,
                            char (&out)[COMPOSED_TEXT_SIZE]) {
    return formatFrom(ENGLISH_NARRATIONS, phaseCode, state, value, out);
}
