// The trace tool's --check mode: the findings of the check of a machine, one line each.
#pragma once

#include <cstdint>
#include <vector>

class LineOutput;

// Writes one line per finding of findMistakes, "FILE:LINE:COLUMN: error|warning:
// sentence [token N "text"]", with path as FILE. Returns 0 with no finding,
// EXIT_CHECK_WARNINGS with warnings only, EXIT_CHECK_ERRORS when there is an error.
int reportMistakes(const char* path, const std::vector<unsigned char>& raw, uint64_t fileSize, LineOutput& out);
