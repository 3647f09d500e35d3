#pragma once
// The built-in glyph set: records for the codes from FNT_DEFAULT_SET_FIRST_CHAR up, one per
// code, in a cell of FNT_DEFAULT_SET_CELL_X x FNT_DEFAULT_SET_CELL_Y pixels.

#include <stdint.h>

constexpr uint16_t FNT_DEFAULT_SET_FIRST_CHAR = 33;
constexpr uint16_t FNT_DEFAULT_SET_TERM_CHAR = 127;
constexpr uint32_t FNT_DEFAULT_SET_CELL_X = 18;
constexpr uint32_t FNT_DEFAULT_SET_CELL_Y = 21;

extern const uint8_t FNT_DEFAULT_SET[];
extern const uint32_t FNT_DEFAULT_SET_BYTES;
