// The trace tool's run and token modes: the real core, driven without a window.
#pragma once

#include <cstdint>
#include <vector>

// Exit statuses shared by every mode of the tool.
constexpr int EXIT_HALTED = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_LIMIT = 3;
constexpr int EXIT_NO_RUN = 5;  // the interpreter thread could not be started

// Loads raw, a file's first bytes, through the load sequence, starts the run at speed 0
// and prints one line per displayed step and a last "end" line. Stops the run through
// the exit handshake once maxDisplays steps have been shown. Returns EXIT_HALTED,
// EXIT_LIMIT, or EXIT_NO_RUN with a message on stderr when no run took place.
int traceRun(const std::vector<unsigned char>& raw, bool withPages, uint32_t maxDisplays);

// Loads and tokenizes raw as the program does and prints every token and the count.
// Returns EXIT_HALTED.
int printTokens(const std::vector<unsigned char>& raw);
