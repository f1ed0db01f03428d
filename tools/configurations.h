// The configuration trace of a run: the tape as the program's own text, one line at the
// start and one after each rule application (a machine step), for teaching and export.
// A line holds the tokens after the marker as they stand, cells separated by "," and
// the state token directly before the cell it reads; the blank cells "B" that stand
// after both the rightmost other cell and the cell the head reads are left out.
#pragma once

#include <string>

#include "interpreter/run.h"

// The position of the state token: the one the run found, or before it found one, the
// token the initial-state search will take; 0 when there is none.
int32_t stateTokenOf(const Run& run);
// The same for a list whose run found the marker markPos and the state token headPos
// (either 0 when not found, or not yet).
int32_t stateTokenOf(const TokenList& list, int32_t markPos, int32_t headPos);

// The configuration of run as it stands, and of a list with the run's marker and head.
std::string configurationOf(const Run& run);
std::string configurationOf(const TokenList& list, int32_t markPos, int32_t headPos);

// Follows the machine steps of a run display by display: after each display, whether
// a rule application has just been completed (its write or move, or a halt inside it).
class MachineStepEnds {
public:
    bool after(const Run& run);

private:
    uint64_t done_ = 0;
};
