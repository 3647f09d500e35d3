#pragma once
// Alpha arithmetic of the blending converters and the mip filters: a 4-bit weighting table,
// 4-bit alphas widened into the alpha byte, and un-premultiplying.

#include <array>
#include <stdint.h>

constexpr unsigned IMG_ALPHA_WEIGHTS = 16;

// [f][s] + [15 - f][d] blends s over d with weight f; [a][v] + [15 - a][v] == v.
extern const std::array<std::array<uint32_t, 256>, IMG_ALPHA_WEIGHTS> g_alphaBlendTable;
// A 4-bit alpha widened to 8 bits, in the alpha byte of an ARGB 8888 word.
extern const std::array<uint32_t, IMG_ALPHA_WEIGHTS> g_alphaExpandTable;

// Checks both tables against their rules; a mismatch stops the program.
void ImgAlphaValidate();

// The colour of an ARGB 8888 value divided by its alpha (alpha 0: unchanged).
uint32_t ImgUnpremultiply(uint32_t value);
