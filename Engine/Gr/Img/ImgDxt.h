#pragma once
// The DXT block codec. So far: the interpolated alpha half (DXT5 and the formats coded like
// it), an 8-byte block of two end values and sixteen 3-bit indices.

#include <stdint.h>

constexpr unsigned DXT_BLOCK_PIXELS = 16;
constexpr unsigned DXT_HALF_BYTES = 8;

// The interpolated half for the alpha bytes of 16 ARGB 8888 pixels (pixel i in row i / 4).
void ImgDxtEncodeInterpAlpha(void* block, const uint32_t pixels[DXT_BLOCK_PIXELS]);
// Replaces each pixel's alpha byte by the value the half gives it; the colour bytes stay.
void ImgDxtDecodeInterpAlpha(uint32_t pixels[DXT_BLOCK_PIXELS], const void* block);
