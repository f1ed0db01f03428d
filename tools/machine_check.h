// The trace tool's check mode: finds the mistakes in a machine file that the program
// itself never reports, without running the machine.
#pragma once

#include <vector>

constexpr int EXIT_CHECK_WARNINGS = 1;
constexpr int EXIT_CHECK_ERRORS = 4;

// Loads raw, the bytes of the file at path, as the program does and prints one line per
// finding:
//   FILE:LINE:COLUMN: error|warning: sentence [token N "text"]
// LINE and COLUMN (both from 1, in bytes) locate the token's first byte in the file
// as stored, CRs included; lines end at LF. Tokens appended after the text are placed
// just after its last byte. Returns 0 with no finding, EXIT_CHECK_WARNINGS with
// warnings only, EXIT_CHECK_ERRORS when there is an error.
int checkMachine(const char* path, const std::vector<unsigned char>& raw);
