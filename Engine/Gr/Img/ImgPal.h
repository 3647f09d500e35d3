#pragma once
// The inverse palette: for any colour, the index of the palette entry that stands for it.
// 65537 bytes: entry k is the index for the colour whose 5-6-5 key is k, key =
// (R5 << 11) | (G6 << 5) | B5; entry IMG_PAL_TRANSPARENT is the index for a transparent pixel.
// Only entries with an alpha of 128 or more stand for colours.

#include <stdint.h>

constexpr unsigned IMG_PAL_KEYS = 65536;
constexpr unsigned IMG_PAL_TRANSPARENT = IMG_PAL_KEYS;
constexpr unsigned IMG_PAL_INVERSE_BYTES = IMG_PAL_KEYS + 1;

// palette: 256 ARGB 8888 words. The caller owns the result.
uint8_t* ImgPalCreateInverse(const uint32_t* palette);
void ImgPalFreeInverse(uint8_t* inverse);
// 1 when any entry has an alpha other than 255.
int ImgPalHasAlpha(const uint32_t* palette);
