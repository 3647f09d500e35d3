#pragma once
// Bicubic resampling of one ARGB 8888 level (packed rows) with the cubic convolution kernel
// whose outer lobes are -sharpness (0.5: Catmull-Rom; 0: no negative lobes). The filter
// wraps around the edges. Colours are weighted by their alpha except where the filtered
// alpha is 0 or 255. Halving a power-of-two level has its own path with fixed weights.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

void ImgScaleBicubic(uint32_t* destBits, const Coord2u& destDims, const uint32_t* sourceBits,
                     const Coord2u& sourceDims, float sharpness);

