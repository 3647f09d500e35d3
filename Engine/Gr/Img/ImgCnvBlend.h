#pragma once
// The blending converters through the hub: an ARGB 8888 source drawn over every hub
// destination by its alpha (flags 1), over the block formats also keeping the destination's
// alpha (flags 3), and the blends of an uncompressed format onto itself. They register on the
// first use of the converter registry.

#include <stdint.h>

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvBlendRegister();

// The 4-bit weight of an 8-bit alpha: alphas 0 to 8 give 0, 247 to 255 give 15. It is not
// the 4-bit reduction of the precision table, which rounds 8, 25, ... 127 one higher.
constexpr unsigned ImgCnvBlendWeight(unsigned alpha) {
    return (alpha * 15 + 128) / 255;
}
// The R, G and B of source over dest with a 4-bit weight (g_alphaBlendTable); alpha 0.
uint32_t ImgCnvBlendColor(uint32_t source, uint32_t dest, unsigned weight);
// Source over dest, both ARGB 8888: the colour weighted by the source's alpha, the larger alpha.
uint32_t ImgCnvBlendPixel(uint32_t source, uint32_t dest);
