// The check of a machine file: finds the mistakes that the program itself never
// reports, without running the machine, for the trace tool's --check and the browser
// page's list of findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int EXIT_CHECK_WARNINGS = 1;
constexpr int EXIT_CHECK_ERRORS = 4;

struct Finding {
    int32_t pos;           // the token it names
    bool error;
    std::size_t offset;    // the byte of the file it points at: a token's first byte, mostly
    std::size_t tokenOffset;  // the first byte of that token in the file
    std::size_t length;    // the bytes of that token in the file, from tokenOffset (0 when none)
    long line;             // line and column of offset, both from 1, in bytes; lines end at LF
    long column;
    std::string text;      // "error|warning: sentence [token N "text"]"
};

// Loads raw, the first bytes of a file of fileSize bytes, as the program does and finds
// what would make the run go astray; each finding points at one token (or, for a text
// too long, at the first byte that is not read), in the order of the tokens.
std::vector<Finding> findMistakes(const std::vector<unsigned char>& raw, uint64_t fileSize);
