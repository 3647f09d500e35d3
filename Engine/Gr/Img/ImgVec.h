#pragma once
// Vector paths of the hottest pixel loops: the hub converters' rows and the 2 x 2 filter of
// ARGB 8888 mips. Each path gives exactly the bytes of the portable loop it stands for; it
// handles the bulk of a row and returns the pixels it did, and the caller's portable loop
// does the rest. The level is chosen once by the processor's features.

#include <stdint.h>

// Instruction-set levels, each including the ones before.
enum : unsigned {
    IMG_VEC_PORTABLE,
    IMG_VEC_SSE2,
    IMG_VEC_SSSE3,
    IMG_VEC_AVX2,
    IMG_VEC_LEVELS,
};

// The highest level this processor runs.
unsigned ImgVecGetSupported();
// The level in use: the supported one unless capped lower, so that every path can be compared
// with the portable one.
unsigned ImgVecGetLevel();
void ImgVecSetLevel(unsigned level);

// Converter rows, each named by its formats.
enum : unsigned {
    IMG_VEC_RGB565_TO_ARGB8888,
    IMG_VEC_ARGB8888_TO_RGB565,
    IMG_VEC_ARGB4444_TO_ARGB8888,
    IMG_VEC_ARGB8888_TO_ARGB4444,
    IMG_VEC_RGB888_TO_ARGB8888,
    IMG_VEC_ARGB8888_TO_RGB888,
    IMG_VEC_L8_TO_ARGB8888,
    IMG_VEC_ARGB8888_TO_L8,
    IMG_VEC_P8_TO_ARGB8888,  // table: the 256 palette entries
    IMG_VEC_ARGB8888_TO_P8,  // table: the inverse palette
    IMG_VEC_ROWS,
    IMG_VEC_NONE = IMG_VEC_ROWS,
};

// Returns the pixels converted from the start of the row.
using ImgVecRowFunc = unsigned (*)(uint8_t* dest, const uint8_t* source, unsigned width, const void* table);
// The path of the level in use, or null when the portable loop is the one.
ImgVecRowFunc ImgVecFindRow(unsigned row);

// One row of the 2 x 2 ARGB 8888 filter: width output pixels from the rows source and below.
using ImgVecMipFunc = unsigned (*)(uint8_t* dest, const uint8_t* source, const uint8_t* below, unsigned width);
ImgVecMipFunc ImgVecFindMipXY8888();
