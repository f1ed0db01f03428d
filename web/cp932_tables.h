// The code page 932 tables that web/make_cp932_tables.cpp generates at build time.
#pragma once

#include <cstddef>
#include <cstdint>

// The UTF-16 unit of each single byte; 0 where the converter rejects it (and for NUL and
// the lead bytes, which stand alone only at the end of a text).
extern const uint16_t CP932_SINGLE[256];
// The row of CP932_PAIRS for each lead byte; 0xFF for the other bytes.
extern const uint8_t CP932_LEAD_ROW[256];
// The UTF-16 unit of each lead and trail byte pair, by row and trail; 0 where rejected.
extern const uint16_t CP932_PAIRS[][256];
// Every character the tables decode to and the bytes the converter gives for it, sorted
// by the character: (unit << 16) | bytes, one byte below 0x100, two as lead << 8 | trail.
extern const std::size_t CP932_ENCODE_COUNT;
extern const uint32_t CP932_ENCODE[];
