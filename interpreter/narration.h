// Narration phases and the two status texts built from the interpreter's state.
#pragma once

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

// "マシンの持っている 状態：" state "値：" value, cut to 255 bytes at a character
// boundary.
void formatMachineStatus(const char* state, const char* value, char (&out)[COMPOSED_TEXT_SIZE]);

// The narration text of phaseCode, cut the same way; false (out untouched) for a code
// outside 0 to 18.
bool formatNarration(int32_t phaseCode, const char* state, const char* value,
                     char (&out)[COMPOSED_TEXT_SIZE]);

// Whether the narration of phaseCode holds the state or the value, so that it changes
// with them; the others are fixed texts.
bool narrationShowsMachineTexts(int32_t phaseCode);

// The same two texts in English ("The machine's state: " state " value: " value, and
// the narration of each phase), for a front end that shows them beside the Japanese.
void formatMachineStatusEnglish(const char* state, const char* value, char (&out)[COMPOSED_TEXT_SIZE]);
bool formatNarrationEnglish(int32_t phaseCode, const char* state, const char* value,
                            char (&out)[COMPOSED_TEXT_SIZE]);
