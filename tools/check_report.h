// The trace tool's --check mode: the findings of the check of a machine, one line each.
#pragma once

#include <cstdint>
#include <vector>

#include "i18n/catalog.h"

class LineOutput;

// Writes one line per finding of findMistakes, "FILE:LINE:COLUMN: error|warning:
// sentence", in language, as UTF-8 text: the machine's characters converted from code
// page 932 by the system's converter, a byte that is no character as \xHH, FILE as the
// system names it. Returns 0 with no finding, EXIT_CHECK_WARNINGS with warnings only,
// EXIT_CHECK_ERRORS when there is an error.
int reportMistakes(const char* path, const std::vector<unsigned char>& raw, uint64_t fileSize, Language language,
                   LineOutput& out);
