// The trace tool's --html mode: records a run compactly and writes it as a replay page,
// one self-contained HTML file that shows every display as the window would.
#pragma once

#include <cstdint>
#include <vector>

// Runs raw as the run mode does, records every display and writes the page to stdout;
// path names the machine in the page. Returns EXIT_HALTED, EXIT_LIMIT (the page says
// that the run was stopped) or EXIT_NO_RUN.
int writeHtmlReplay(const std::vector<unsigned char>& raw, const char* path, uint32_t maxDisplays);
