#include "Engine/Gr/Img/ImgDxt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stddef.h>

template <class T, size_t N>
static constexpr size_t arrsize(const T (&)[N]) {
    return N;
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
