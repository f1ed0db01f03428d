// Narration phases and the two status texts built from the interpreter's state.
#pragma once

#include <atomic>
#include <cstdint>

enum : int32_t {
    PHASE_NO_INPUT = 0,
    PHASE_HEAD_TO_END = 1,
    PHASE_TAPE_LOADED = 2,
    PHASE_SEEK_INITIAL_STATE = 3,
    PHASE_INITIAL_STATE_FOUND = 4,
    PHASE_HEAD_TO_START = 5,
    PHASE_SEEK_STATE = 6,
    PHASE_STATE_MATCHED = 7,
    PHASE_VALUE_MATCHED = 8,
    PHASE_APPLY_RULE = 9,
    PHASE_NEXT_VALUE = 10,
    PHASE_NEXT_STATE = 11,
    PHASE_STATE_CHANGED = 12,
    PHASE_VALUE_CHANGED = 13,
    PHASE_MOVE_RIGHT = 14,
    PHASE_MOVE_LEFT = 15,
    PHASE_STATE_MISMATCH = 16,
    PHASE_VALUE_MISMATCH = 17,
    PHASE_HALT = 18,
};

constexpr int COMPOSED_TEXT_SIZE = 256;  // 255 bytes of text and a NUL

// The current narration phase: written by the run and the load, read by the painter.
extern std::atomic<int32_t> phase;

// "マシンの持っている 状態：" state "値：" value, cut to 255 bytes at a character
// boundary.
void formatMachineStatus(const char* state, const char* value, char (&out)[COMPOSED_TEXT_SIZE]);

// The narration text of phaseCode, cut the same way; false (out untouched) for a code
// outside 0 to 18.
bool formatNarration(int32_t phaseCode, const char* state, const char* value,
                     char (&out)[COMPOSED_TEXT_SIZE]);

// The pieces the two texts are composed of, for a front end that composes them itself
// (the replay page): each text runs its pieces together, the state and the value in
// their places, and cuts the whole to 255 bytes at a character boundary
// (cp932CutLength).
enum : int32_t { PIECE_TEXT = 0, PIECE_STATE = 1, PIECE_VALUE = 2 };
struct TextPiece {
    int32_t kind;
    const char* text;  // the fixed text of a PIECE_TEXT, null otherwise
};
constexpr int MAX_TEXT_PIECES = 5;

// The pieces of phaseCode's narration and their count; 0 for a code outside 0 to 18.
int narrationPieces(int32_t phaseCode, TextPiece (&out)[MAX_TEXT_PIECES]);

// The pieces of the machine status and their count.
int machineStatusPieces(TextPiece (&out)[MAX_TEXT_PIECES]);

// For tests: phase as at program start.
void resetNarrationForTests();
