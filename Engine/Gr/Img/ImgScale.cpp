#include "Engine/Gr/Img/ImgScale.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"

// The weights of the taps i - 1 to i + 2 for a sample the fraction t past source pixel i.

static float B0(float t, float sharpness) {
    return -sharpness * t * (1 - t) * (1 - t);
}

static float B1(float t, float sharpness) {
    return 1 - (3 - sharpness) * t * t + (2 - sharpness) * t * t * t;
}

static float B2(float t, float sharpness) {
    return sharpness * t + (3 - 2 * sharpness) * t * t - (2 - sharpness) * t * t * t;
}

static float B3(float t, float sharpness) {
    return -sharpness * t * t * (1 - t);
}

static void ScaleWeights(float weights[4], float t, float sharpness) {
    weights[0] = B0(t, sharpness);
    weights[1] = B1(t, sharpness);
    weights[2] = B2(t, sharpness);
    weights[3] = B3(t, sharpness);
}

static unsigned ScaleWrap(int index, unsigned size) {
    int wrapped = index % (int)size;
    return (unsigned)(wrapped < 0 ? wrapped + (int)size : wrapped);
}

static float ScaleClamp(float value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Rounding of a clamped value: never negative, so adding one half and truncating rounds
// halves away from zero.
static uint32_t ScaleRound(float value) {
    return (uint32_t)(value + 0.5f);
}

// One pixel from its 4 x 4 source pixels: rows[m][column[k]] with weight rowWeight[m] x
// columnWeight[k].
static uint32_t ScalePixel(const uint32_t* const rows[4], const unsigned columns[4], const float rowWeights[4],
                           const float columnWeights[4]) {
    float alpha = 0;
    float plain[3] = {};
    float weighted[3] = {};
    for (unsigned m = 0; m < 4; ++m) {
        const uint32_t* row = rows[m];
        for (unsigned k = 0; k < 4; ++k) {
            uint32_t pixel = row[columns[k]];
            float w = rowWeights[m] * columnWeights[k];
            float a = (float)(pixel >> 24);
            float wa = w * a;
            alpha += wa;
            for (unsigned c = 0; c < 3; ++c) {
                float value = (float)((pixel >> (8 * c)) & 0xFF);
                plain[c] += w * value;
                weighted[c] += wa * value;
            }
        }
    }
    alpha = ScaleClamp(alpha);
    uint32_t a = ScaleRound(alpha);
    uint32_t out = a << 24;
    for (unsigned c = 0; c < 3; ++c) {
        float value = a == 0 || a == 255 ? plain[c] : weighted[c] / alpha;
        out |= ScaleRound(ScaleClamp(value)) << (8 * c);
    }
    return out;
}

static void ScaleHalve(uint32_t* destBits, const Coord2u& destDims, const uint32_t* sourceBits,
                       const Coord2u& sourceDims, float sharpness) {
    // 1/2 + s/8 and -s/8, taken from the kernel itself: written out, the first differs from
    // it in the last bit for about one sharpness in sixteen.
    const float b12 = B2(0.5f, sharpness);
    const float b03 = B3(0.5f, sharpness);
    ASSERT(b12 == B2(0.5f, sharpness));
    ASSERT(b03 == B3(0.5f, sharpness));
    const float weights[4] = {b03, b12, b12, b03};
    unsigned maskX = sourceDims.x - 1;
    unsigned maskY = sourceDims.y - 1;
    for (unsigned y = 0; y < destDims.y; ++y) {
        const uint32_t* rows[4];
        for (unsigned m = 0; m < 4; ++m)
            rows[m] = sourceBits + (size_t)((2 * y + m - 1) & maskY) * sourceDims.x;
        uint32_t* dest = destBits + (size_t)y * destDims.x;
        for (unsigned x = 0; x < destDims.x; ++x) {
            unsigned columns[4];
            for (unsigned k = 0; k < 4; ++k)
                columns[k] = (2 * x + k - 1) & maskX;
            dest[x] = ScalePixel(rows, columns, weights, weights);
        }
    }
}

void ImgScaleBicubic(uint32_t* destBits, const Coord2u& destDims, const uint32_t* sourceBits,
                     const Coord2u& sourceDims, float sharpness) {
    if (MathIsPow2(destDims.x) && MathIsPow2(destDims.y) && sourceDims.x == 2 * destDims.x &&
        sourceDims.y == 2 * destDims.y) {
        ScaleHalve(destBits, destDims, sourceBits, sourceDims, sharpness);
        return;
    }

    // Column taps and weights, the same for every row.
    unsigned* columns = (unsigned*)MEM_ALLOC((size_t)destDims.x * 4 * sizeof(unsigned), 0);
    float* columnWeights = (float*)MEM_ALLOC((size_t)destDims.x * 4 * sizeof(float), 0);
    float scaleX = 1.0f / (float)destDims.x;
    for (unsigned x = 0; x < destDims.x; ++x) {
        float u = (float)sourceDims.x * ((float)x + 0.5f) * scaleX - 0.5f;
        int i = MathFloorToInt(u);
        ScaleWeights(columnWeights + 4 * x, u - (float)i, sharpness);
        for (unsigned k = 0; k < 4; ++k)
            columns[4 * x + k] = ScaleWrap(i - 1 + (int)k, sourceDims.x);
    }

    float scaleY = 1.0f / (float)destDims.y;
    for (unsigned y = 0; y < destDims.y; ++y) {
        float v = ((float)y + 0.5f) * (float)sourceDims.y * scaleY - 0.5f;
        int j = MathFloorToInt(v);
        float rowWeights[4];
        ScaleWeights(rowWeights, v - (float)j, sharpness);
        const uint32_t* rows[4];
        for (unsigned m = 0; m < 4; ++m)
            rows[m] = sourceBits + (size_t)ScaleWrap(j - 1 + (int)m, sourceDims.y) * sourceDims.x;
        uint32_t* dest = destBits + (size_t)y * destDims.x;
        for (unsigned x = 0; x < destDims.x; ++x)
            dest[x] = ScalePixel(rows, columns + 4 * x, rowWeights, columnWeights + 4 * x);
    }
    MemFree(columns);
    MemFree(columnWeights);
}
