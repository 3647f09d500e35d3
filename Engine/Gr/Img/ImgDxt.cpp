#include "Engine/Gr/Img/ImgDxt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

template <class T, size_t N>
static constexpr size_t arrsize(const T (&)[N]) {
    return N;
}

// Colour channels packed 10 bits apart (red 20, green 10, blue 0), so that one addition
// forms the palette sums of all three.
constexpr uint32_t DXT_LANE_ONES = 1u << 20 | 1u << 10 | 1u;
// Below this error per opaque pixel the refinement stops.
constexpr unsigned DXT_GOOD_ERROR_SHIFT = 19;

static uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

static uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

static uint32_t DxtLanes(uint32_t rgb565) {
    return Expand5(rgb565 >> 11) << 20 | Expand6((rgb565 >> 5) & 63) << 10 | Expand5(rgb565 & 31);
}

static uint32_t DxtLanesToRgb(uint32_t lanes, unsigned divisor) {
    uint32_t r = (lanes >> 20) / divisor, g = ((lanes >> 10) & 1023) / divisor, b = (lanes & 1023) / divisor;
    return r << 16 | g << 8 | b;
}

// The four colours (0x00RRGGBB) of a colour half with end points e0 and e1; true in
// four-colour mode. In three-colour mode index 3 has the midpoint colour too.
static bool DxtColorPalette(uint32_t palette[4], uint32_t e0, uint32_t e1) {
    uint32_t c0 = DxtLanes(e0), c1 = DxtLanes(e1);
    palette[0] = DxtLanesToRgb(c0, 1);
    palette[1] = DxtLanesToRgb(c1, 1);
    if (e0 > e1) {
        palette[2] = DxtLanesToRgb(2 * c0 + c1 + DXT_LANE_ONES, 3);
        palette[3] = DxtLanesToRgb(c0 + 2 * c1 + DXT_LANE_ONES, 3);
        return true;
    }
    palette[2] = palette[3] = DxtLanesToRgb(c0 + c1 + DXT_LANE_ONES, 2);
    return false;
}

static void DxtDecodeColorHalf(uint32_t pixels[DXT_BLOCK_PIXELS], const uint8_t* half, bool oneBitAlpha) {
    uint32_t endpoints = MemLoad32(half);
    uint32_t indices = MemLoad32(half + 4);
    uint32_t palette[4];
    bool fourColor = DxtColorPalette(palette, endpoints & 0xFFFF, endpoints >> 16);
    if (oneBitAlpha) {
        for (uint32_t& entry : palette)
            entry |= 0xFF000000;
        if (!fourColor)
            palette[3] &= 0x00FFFFFF;
    }
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i, indices >>= 2)
        pixels[i] = palette[indices & 3];
}

static void DxtDecodeExplicitAlpha(uint32_t pixels[DXT_BLOCK_PIXELS], const uint8_t* half) {
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        uint32_t v = (half[i / 2] >> (4 * (i & 1))) & 15;
        pixels[i] = (pixels[i] & 0x00FFFFFF) | (v * 17) << 24;
    }
}

static uint32_t DxtDivideByAlpha(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    if (!a)
        return pixel;
    uint32_t result = pixel & 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        uint32_t c = (255 * ((pixel >> shift) & 255) + a / 2) / a;
        result |= (c < 255 ? c : 255) << shift;
    }
    return result;
}

static uint32_t DxtMultiplyByAlpha(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    uint32_t result = pixel & 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8)
        result |= (((pixel >> shift) & 255) * a + 128) / 255 << shift;
    return result;
}

void ImgDxtDecodeBlock(uint32_t pixels[DXT_BLOCK_PIXELS], const void* block, unsigned alphaEnc, unsigned variant) {
    const uint8_t* bytes = (const uint8_t*)block;
    const uint8_t* colorHalf;
    switch (alphaEnc) {
        case DXT_ALPHA_1BIT:
            colorHalf = bytes;
            break;
        case DXT_ALPHA_EXPLICIT:
        case DXT_ALPHA_INTERP:
            colorHalf = bytes + DXT_HALF_BYTES;
            break;
        default:
            ASSERT_SWITCH(alphaEnc);
    }

    if (variant == DXT_VARIANT_ALPHA_ONLY) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = 0;
    } else {
        DxtDecodeColorHalf(pixels, colorHalf, alphaEnc == DXT_ALPHA_1BIT);
    }
    if (alphaEnc == DXT_ALPHA_EXPLICIT)
        DxtDecodeExplicitAlpha(pixels, bytes);
    else if (alphaEnc == DXT_ALPHA_INTERP)
        ImgDxtDecodeInterpAlpha(pixels, bytes);

    if (variant == DXT_VARIANT_PREMULTIPLIED) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = DxtDivideByAlpha(pixels[i]);
    } else if (variant == DXT_VARIANT_LUMINANCE) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = DxtMultiplyByAlpha(pixels[i]) | 0xFF000000;
    }
}

// Luma and chroma with BT.709 weights, each channel scaled to 0 to 16777215.
static void DxtRgbToYcc(uint32_t rgb, int32_t* y, int32_t* cb, int32_t* cr) {
    int32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    *y = 13992 * r + 47053 * g + 4748 * b;
    *cb = 32897 * b - 7540 * r - 25356 * g + 8388480;
    *cr = 32897 * r - 3015 * b - 29881 * g + 8388480;
}

static uint32_t DxtClampChannel(int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : (uint32_t)v;
}

// The inverse of DxtRgbToYcc, for values of the fitted line, which may leave the range.
static uint32_t DxtYccToRgb(const uint32_t ycc[3]) {
    int64_t y = ycc[0], cb = ycc[1], cr = ycc[2];
    int64_t r = (65536 * y + 103197 * cr - 0xC98E600000) >> 32;
    int64_t g = (65536 * y - 12272 * cb - 30688 * cr + 0x53E8400000) >> 32;
    int64_t b = (65536 * y + 121613 * cb - 0xED86500000) >> 32;
    return DxtClampChannel(r) << 16 | DxtClampChannel(g) << 8 | DxtClampChannel(b);
}

static uint32_t DxtQuantizeDown(uint32_t rgb) {
    uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return (31 * r / 255) << 11 | (63 * g / 255) << 5 | 31 * b / 255;
}

static uint32_t DxtQuantizeUp(uint32_t rgb) {
    uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return ((31 * r + 254) / 255) << 11 | ((63 * g + 254) / 255) << 5 | (31 * b + 254) / 255;
}

static uint32_t DxtQuantizeNearest(uint32_t rgb) {
    uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return ((r - (r >> 5) + 4) >> 3) << 11 | ((g - (g >> 6) + 2) >> 2) << 5 | ((b - (b >> 5) + 4) >> 3);
}

// The opaque pixels of a block, gathered for the colour encoder's loops; the arrays run
// over all 16 places, with the opaque pixels first and the rest masked out, so that the
// loops have a fixed length.
struct DxtColorInput {
    unsigned count;
    int32_t ycc[3][DXT_BLOCK_PIXELS];  // Y, Cb, Cr
    int32_t valid[DXT_BLOCK_PIXELS];   // -1 for the first count places, 0 after
    uint8_t shift[DXT_BLOCK_PIXELS];   // of each pixel's index in the index word
    int32_t channelSum[3];             // blue, green, red
    uint32_t transparentIndices;       // index 3 for every pixel that is not opaque
    bool transparent;
};

struct DxtColorEval {
    uint64_t error;
    uint32_t indices;
    int32_t residual[3];  // blue, green, red: sum of pixel minus chosen entry
};

static void DxtEvaluate(DxtColorEval* out, const DxtColorInput& input, uint32_t e0, uint32_t e1) {
    uint32_t palette[4];
    DxtColorPalette(palette, e0, e1);
    int32_t py[4], pcb[4], pcr[4];
    for (unsigned k = 0; k < 4; ++k)
        DxtRgbToYcc(palette[k], &py[k], &pcb[k], &pcr[k]);
    unsigned entries = input.transparent ? 3 : 4;

    // Entry by entry over all places, so that the compiler can keep 4 or 8 pixels per step;
    // a later entry wins only when strictly nearer, as the first of equals must.
    int32_t bestDistance[DXT_BLOCK_PIXELS], bestIndex[DXT_BLOCK_PIXELS];
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        bestDistance[i] = 2 * abs(input.ycc[0][i] - py[0]) + abs(input.ycc[1][i] - pcb[0]) +
                          abs(input.ycc[2][i] - pcr[0]);
        bestIndex[i] = 0;
    }
    for (unsigned k = 1; k < entries; ++k) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            int32_t distance = 2 * abs(input.ycc[0][i] - py[k]) + abs(input.ycc[1][i] - pcb[k]) +
                               abs(input.ycc[2][i] - pcr[k]);
            bool nearer = distance < bestDistance[i];
            bestDistance[i] = nearer ? distance : bestDistance[i];
            bestIndex[i] = nearer ? (int32_t)k : bestIndex[i];
        }
    }
    // Distances are below 2^26, so 16 of them fit 32 bits.
    uint32_t error = 0;
    int32_t chosen[4] = {0, 0, 0, 0};
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        error += (uint32_t)(bestDistance[i] & input.valid[i]);
        for (unsigned k = 0; k < 4; ++k)
            chosen[k] += (bestIndex[i] == (int32_t)k) & input.valid[i];
    }
    uint32_t indices = input.transparentIndices;
    for (unsigned i = 0; i < input.count; ++i)
        indices |= (uint32_t)bestIndex[i] << input.shift[i];

    out->error = error;
    out->indices = indices;
    for (unsigned c = 0; c < 3; ++c) {
        int32_t entrySum = 0;
        for (unsigned k = 0; k < 4; ++k)
            entrySum += chosen[k] * (int32_t)((palette[k] >> (8 * c)) & 255);
        out->residual[c] = input.channelSum[c] - entrySum;
    }
}

// Fits component y against x over the opaque pixels and evaluates the line at x0 and x1.
static void DxtFitLine(const DxtColorInput& input, unsigned x, unsigned y, uint32_t x0, uint32_t x1,
                       uint32_t* y0, uint32_t* y1) {
    const int32_t* xs = input.ycc[x];
    const int32_t* ys = input.ycc[y];
    double n = input.count, sumX = 0, sumY = 0;
    for (unsigned i = 0; i < input.count; ++i) {
        sumX += xs[i];
        sumY += ys[i];
    }
    double meanX = sumX / n, s = 0, p = 0;
    for (unsigned i = 0; i < input.count; ++i) {
        double dx = xs[i] - meanX;
        s += dx * dx;
        p += dx * ys[i];
    }
    double v = 0, u = sumY / n;
    if (s >= 1) {
        v = p / s;
        u = (sumY - v * sumX) / n;
        if (fabs(v) > 100) {
            v = 0;
            u = sumY / n;
        }
    }
    auto at = [&](uint32_t xv) -> uint32_t {
        double value = u + v * xv;
        return value <= 0 ? 0 : value >= 4294967295.0 ? UINT32_MAX : (uint32_t)value;
    };
    *y0 = at(x0);
    *y1 = at(x1);
}

static void DxtSwapIfNeeded(uint32_t endpoint[2], bool transparent) {
    if ((endpoint[0] < endpoint[1]) != transparent) {
        uint32_t e = endpoint[0];
        endpoint[0] = endpoint[1];
        endpoint[1] = e;
    }
}

// The colour half for pixels whose alpha is at least threshold (all of them for 0).
static void DxtEncodeColorHalf(uint32_t words[DXT_HALF_WORDS], const uint32_t pixels[DXT_BLOCK_PIXELS],
                               unsigned threshold) {
    DxtColorInput input;
    input.count = 0;
    input.channelSum[0] = input.channelSum[1] = input.channelSum[2] = 0;
    input.transparentIndices = 0;
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        uint32_t p = pixels[i];
        if ((p >> 24) < threshold) {
            input.transparentIndices |= 3u << (2 * i);
            continue;
        }
        unsigned n = input.count++;
        DxtRgbToYcc(p, &input.ycc[0][n], &input.ycc[1][n], &input.ycc[2][n]);
        input.shift[n] = (uint8_t)(2 * i);
        for (unsigned c = 0; c < 3; ++c)
            input.channelSum[c] += (p >> (8 * c)) & 255;
    }
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        input.valid[i] = i < input.count ? -1 : 0;
        if (i >= input.count)
            input.ycc[0][i] = input.ycc[1][i] = input.ycc[2][i] = 0;
    }
    if (!input.count) {
        uint32_t c = DxtQuantizeNearest(pixels[0]);
        words[0] = c ? (c - 1) | c << 16 : 0x00010000;
        words[1] = 0xFFFFFFFF;
        return;
    }
    bool transparent = input.count < DXT_BLOCK_PIXELS;
    input.transparent = transparent;

    uint32_t lo[3], hi[3];
    for (unsigned c = 0; c < 3; ++c) {
        int32_t low = input.ycc[c][0], high = low;
        for (unsigned i = 1; i < input.count; ++i) {
            low = input.ycc[c][i] < low ? input.ycc[c][i] : low;
            high = input.ycc[c][i] > high ? input.ycc[c][i] : high;
        }
        lo[c] = (uint32_t)low;
        hi[c] = (uint32_t)high;
    }
    // Luma counts double: the eye follows it more closely.
    uint64_t mainSpread = 2 * (uint64_t)(hi[0] - lo[0]);
    unsigned mainAxis = 0;
    if (hi[1] - lo[1] > mainSpread) {
        mainAxis = 1;
        mainSpread = hi[1] - lo[1];
    }
    if (hi[2] - lo[2] > mainSpread)
        mainAxis = 2;

    uint32_t ends[2][3];
    ends[0][mainAxis] = lo[mainAxis];
    ends[1][mainAxis] = hi[mainAxis];
    for (unsigned c = 0; c < 3; ++c) {
        if (c != mainAxis)
            DxtFitLine(input, mainAxis, c, lo[mainAxis], hi[mainAxis], &ends[0][c], &ends[1][c]);
    }
    uint32_t endpoint[2] = {DxtQuantizeDown(DxtYccToRgb(ends[0])), DxtQuantizeUp(DxtYccToRgb(ends[1]))};
    if (endpoint[0] == endpoint[1]) {
        if ((endpoint[1] & 31) != 31)
            ++endpoint[1];
        else
            --endpoint[0];
    }
    DxtSwapIfNeeded(endpoint, transparent);

    // Coordinate descent over the six fields, blue of end point 0 first; a field that
    // improved is tried again before moving on.
    static const uint32_t steps[3] = {0x0001, 0x0020, 0x0800};
    static const uint32_t masks[3] = {0x001F, 0x07E0, 0xF800};
    DxtColorEval best = {UINT64_MAX, 0, {0, 0, 0}};
    uint32_t bestEndpoint[2] = {endpoint[0], endpoint[1]};
    uint32_t candidate[2] = {endpoint[0], endpoint[1]};
    uint64_t goodError = (uint64_t)input.count << DXT_GOOD_ERROR_SHIFT;
    unsigned t = 0;
    for (;;) {
        DxtColorEval eval;
        DxtEvaluate(&eval, input, candidate[0], candidate[1]);
        if (eval.error < best.error) {
            best = eval;
            bestEndpoint[0] = candidate[0];
            bestEndpoint[1] = candidate[1];
            if (eval.error < goodError)
                break;
            if (t > 0)
                --t;
        }
        if (t == 6)
            break;
        unsigned channel = t / 2, which = t % 2;
        uint32_t e = bestEndpoint[which];
        uint32_t moved = best.residual[channel] > 0 ? e + steps[channel] : e - steps[channel];
        candidate[which] = (e & ~masks[channel]) | (moved & masks[channel]);
        candidate[1 - which] = bestEndpoint[1 - which];
        DxtSwapIfNeeded(candidate, transparent);
        ++t;
    }

    endpoint[0] = bestEndpoint[0];
    endpoint[1] = bestEndpoint[1];
    ASSERT((endpoint[0] > endpoint[1]) == (!transparent));
    words[0] = endpoint[0] | endpoint[1] << 16;
    words[1] = best.indices;
}

static void DxtEncodeExplicitAlpha(uint8_t* half, const uint32_t pixels[DXT_BLOCK_PIXELS]) {
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; i += 2) {
        uint32_t v0 = (15 * (pixels[i] >> 24) + 128) / 255;
        uint32_t v1 = (15 * (pixels[i + 1] >> 24) + 128) / 255;
        half[i / 2] = (uint8_t)(v0 | v1 << 4);
    }
}

void ImgDxtEncodeBlock(uint32_t words[2 * DXT_HALF_WORDS], unsigned* wordCount, uint32_t pixels[DXT_BLOCK_PIXELS],
                       unsigned alphaEnc, unsigned variant) {
    if (alphaEnc > DXT_ALPHA_INTERP)
        ASSERT_SWITCH(alphaEnc);
    if (variant == DXT_VARIANT_LUMINANCE) {
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            uint32_t p = pixels[i], r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            uint32_t m = r > g ? r : g;
            m = m > b ? m : b;
            pixels[i] = m << 24 | (p & 0x00FFFFFF);
        }
    }

    unsigned count = 0;
    if (alphaEnc == DXT_ALPHA_EXPLICIT || alphaEnc == DXT_ALPHA_INTERP) {
        uint8_t half[DXT_HALF_BYTES];
        if (alphaEnc == DXT_ALPHA_EXPLICIT)
            DxtEncodeExplicitAlpha(half, pixels);
        else
            ImgDxtEncodeInterpAlpha(half, pixels);
        words[0] = MemLoad32(half);
        words[1] = MemLoad32(half + 4);
        count = DXT_HALF_WORDS;

        if (variant == DXT_VARIANT_PREMULTIPLIED || variant == DXT_VARIANT_LUMINANCE) {
            // The colour is prepared against the alpha the decoder will see.
            if (alphaEnc == DXT_ALPHA_EXPLICIT)
                DxtDecodeExplicitAlpha(pixels, half);
            else
                ImgDxtDecodeInterpAlpha(pixels, half);
            for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
                uint32_t a = pixels[i] >> 24;
                if (variant == DXT_VARIANT_PREMULTIPLIED)
                    pixels[i] = DxtMultiplyByAlpha(pixels[i]);
                else
                    pixels[i] = a ? DxtDivideByAlpha(pixels[i]) : 0;
            }
        }
    } else if (alphaEnc == DXT_ALPHA_NONE && variant == DXT_VARIANT_PREMULTIPLIED) {
        // No half to round the alpha: each pixel's own alpha scales it, and the block is opaque.
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = DxtMultiplyByAlpha(pixels[i]);
    }
    if (variant == DXT_VARIANT_ALPHA_ONLY) {
        *wordCount = count;
        return;
    }
    DxtEncodeColorHalf(words + count, pixels, alphaEnc == DXT_ALPHA_1BIT ? 128 : 0);
    *wordCount = count + DXT_HALF_WORDS;
}

// The 48-bit index field in bytes 2 to 7 of a half, pixel 0 in its lowest 3 bits.
static uint64_t DxtReadIndices(const uint8_t* half) {
    uint64_t indices = 0;
    for (unsigned i = 0; i < 6; ++i)
        indices |= (uint64_t)half[2 + i] << (8 * i);
    return indices;
}

static void DxtWriteIndices(uint8_t* half, uint64_t indices) {
    for (unsigned i = 0; i < 6; ++i)
        half[2 + i] = (uint8_t)(indices >> (8 * i));
}

void ImgDxtEncodeInterpAlpha(void* block, const uint32_t pixels[DXT_BLOCK_PIXELS]) {
    uint32_t lo = 255, hi = 0, loNZ = 255, hiN = 0;
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
        uint32_t a = pixels[i] >> 24;
        if (a < lo)
            lo = a;
        if (a > hi)
            hi = a;
        if (a && a < loNZ)
            loNZ = a;
        if (a < 255 && a > hiN)
            hiN = a;
    }

    uint8_t* half = (uint8_t*)block;
    uint64_t indices = 0;
    if (hiN > loNZ && 7 * (hiN - loNZ) >= 5 * (hi - lo)) {
        // Eight values from hi down to lo.
        static const uint8_t remapTable[] = {1, 7, 6, 5, 4, 3, 2, 0};
        uint32_t r = hi - lo;
        half[0] = (uint8_t)hi;
        half[1] = (uint8_t)lo;
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            uint32_t a = pixels[i] >> 24;
            uint32_t index = 7 * (a - lo + r / 14) / r;
            ASSERT(index < arrsize(remapTable));
            indices |= (uint64_t)remapTable[index] << (3 * i);
        }
    } else {
        // Six values between the extremes besides 0 and 255, which have codes of their own.
        static const uint8_t remapTable[] = {0, 2, 3, 4, 5, 1};
        uint32_t a0 = loNZ < 254 ? loNZ : 254;
        uint32_t a1 = hiN > a0 + 1 ? hiN : a0 + 1;
        uint32_t r = a1 - a0;
        half[0] = (uint8_t)a0;
        half[1] = (uint8_t)a1;
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i) {
            uint32_t a = pixels[i] >> 24;
            uint64_t code;
            if (a == 0) {
                code = 6;
            } else if (a == 255) {
                code = 7;
            } else {
                uint32_t index = 5 * (a - a0 + r / 10) / r;
                ASSERT(index <= 5);
                code = remapTable[index];
            }
            indices |= code << (3 * i);
        }
    }
    DxtWriteIndices(half, indices);
}

void ImgDxtDecodeInterpAlpha(uint32_t pixels[DXT_BLOCK_PIXELS], const void* block) {
    const uint8_t* half = (const uint8_t*)block;
    uint32_t a0 = half[0], a1 = half[1];
    uint32_t values[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t c = 2; c < 8; ++c)
            values[c] = ((8 - c) * a0 + (c - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t c = 2; c < 6; ++c)
            values[c] = ((6 - c) * a0 + (c - 1) * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t indices = DxtReadIndices(half);
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFF) | values[(indices >> (3 * i)) & 7] << 24;
}

void ImgDxtEncodeSolidAlpha(void* block, unsigned alpha) {
    ASSERT(alpha <= 0xff);
    uint8_t* half = (uint8_t*)block;
    half[0] = half[1] = (uint8_t)alpha;
    DxtWriteIndices(half, 0);
}

void ImgDxtEncodeSolidBlock(void* block, uint32_t color, bool threeColor) {
    // Blue, green, red: shift in the 565 word, field bits, shift in the colour.
    static const unsigned fields[3][3] = {{0, 5, 0}, {5, 6, 8}, {11, 5, 16}};
    uint32_t p = 0, q = 0, sum = 0, differing = 0;
    for (const auto& field : fields) {
        uint32_t c = (color >> field[2]) & 255;
        uint32_t low, lowExpanded, highExpanded;
        if (field[1] == 5) {
            low = (c - (c >> 5)) >> 3;
            lowExpanded = Expand5(low);
            highExpanded = Expand5(low + 1);
        } else {
            low = (c - (c >> 6)) >> 2;
            lowExpanded = Expand6(low);
            highExpanded = Expand6(low + 1);
        }
        // Position between the two steps, in twelfths.
        uint32_t t = 12 * (c - lowExpanded) / (highExpanded - lowExpanded);
        uint32_t first = t <= 5 ? low : low + 1;
        uint32_t second = (t >= 2 && t <= 5) || t >= 10 ? low + 1 : low;
        p |= first << field[0];
        q |= second << field[0];
        if (first != second) {
            ++differing;
            sum += first == low ? t : 12 - t;
        }
    }
    uint32_t v = differing ? (sum + differing / 2) / differing : 0;
    bool three = threeColor && (v == 5 || v == 6 || !differing);
    if (!differing && !three) {
        if (q == 0xFFFF) {
            p = 0xFFFE;
            v = 12;
        } else {
            q = p + 1;
            v = 0;
        }
    }
    if (three ? p > q : p <= q) {
        uint32_t e = p;
        p = q;
        q = e;
        v = 12 - v;
    }
    uint32_t index = three ? 2 : v <= 1 ? 0 : v <= 5 ? 2 : v <= 9 ? 3 : 1;
    uint8_t* half = (uint8_t*)block;
    MemStore32(half, p | q << 16);
    MemStore32(half + 4, index * 0x55555555u);
}
