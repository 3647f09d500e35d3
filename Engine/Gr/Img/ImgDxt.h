#pragma once
// The DXT block codec: one 4 x 4 block of ARGB 8888 pixels (pixel i in row i / 4, column
// i % 4) to a block of one or two 8-byte halves and back. The colour half is {u16 endpoint[0],
// u16 endpoint[1] in RGB 565, u32 of sixteen 2-bit indices}; the explicit alpha half sixteen
// 4-bit alphas; the interpolated half two end values and sixteen 3-bit indices. A block is the
// alpha half followed by the colour half, or one of them alone.
//
// Unlike the published rules, a colour half whose endpoint[0] <= endpoint[1] is in three-colour
// mode whatever alpha coding goes with it, index 3 of that mode has the midpoint colour, and the
// thirds and the midpoint are rounded to nearest.

#include <stdint.h>

constexpr unsigned DXT_BLOCK_PIXELS = 16;
constexpr unsigned DXT_HALF_BYTES = 8;
constexpr unsigned DXT_HALF_WORDS = 2;

// Alpha coding, alphaEnc.
enum : unsigned {
    DXT_ALPHA_NONE = 0,      // no alpha half, every pixel opaque (encoder only)
    DXT_ALPHA_1BIT = 1,      // no alpha half; alpha below 128 is index 3 of three-colour mode
    DXT_ALPHA_EXPLICIT = 2,  // 4-bit alphas
    DXT_ALPHA_INTERP = 3,    // interpolated alphas
};

// Colour variant.
enum : unsigned {
    DXT_VARIANT_PLAIN = 0,
    DXT_VARIANT_PREMULTIPLIED = 1,  // colour stored multiplied by alpha
    DXT_VARIANT_LUMINANCE = 2,      // the alpha half holds max(R, G, B), the colour half the colour divided by it
    DXT_VARIANT_ALPHA_ONLY = 3,     // no colour half; decodes black
};

// alphaEnc 1 to 3.
void ImgDxtDecodeBlock(uint32_t pixels[DXT_BLOCK_PIXELS], const void* block, unsigned alphaEnc, unsigned variant);
// Writes the alpha half (2 words) then the colour half (2 words), each if the coding has it,
// and their total to *wordCount. The pixels are working storage: variants 1 and 2 change them.
// alphaEnc 0 with variant 1 is a colour-only block of colour premultiplied by each pixel's alpha.
void ImgDxtEncodeBlock(uint32_t words[2 * DXT_HALF_WORDS], unsigned* wordCount, uint32_t pixels[DXT_BLOCK_PIXELS],
                       unsigned alphaEnc, unsigned variant);

// The interpolated half for the alpha bytes of 16 pixels.
void ImgDxtEncodeInterpAlpha(void* block, const uint32_t pixels[DXT_BLOCK_PIXELS]);
// Replaces each pixel's alpha byte by the value the half gives it; the colour bytes stay.
void ImgDxtDecodeInterpAlpha(uint32_t pixels[DXT_BLOCK_PIXELS], const void* block);
// {alpha, alpha, all indices 0}; alpha 0 to 255.
void ImgDxtEncodeSolidAlpha(void* block, unsigned alpha);
// The colour half of one colour 0x??RRGGBB, in closed form; threeColor allows the
// three-colour mode, whose index 3 is transparent in DXT1.
void ImgDxtEncodeSolidBlock(void* block, uint32_t color, bool threeColor);
