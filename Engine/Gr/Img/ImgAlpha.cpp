#include "Engine/Gr/Img/ImgAlpha.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static constexpr std::array<std::array<uint32_t, 256>, IMG_ALPHA_WEIGHTS> AlphaBuildBlend() {
    std::array<std::array<uint32_t, 256>, IMG_ALPHA_WEIGHTS> table{};
    // The upper rows complement the lower ones so that the two weights of a blend add up.
    for (uint32_t alpha = 0; alpha < IMG_ALPHA_WEIGHTS / 2; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            table[alpha][value] = (value * alpha + 0x8) / 0xf;
            table[0xf - alpha][value] = value - table[alpha][value];
        }
    }
    return table;
}

static constexpr std::array<uint32_t, IMG_ALPHA_WEIGHTS> AlphaBuildExpand() {
    std::array<uint32_t, IMG_ALPHA_WEIGHTS> table{};
    for (uint32_t alpha = 0; alpha < IMG_ALPHA_WEIGHTS; ++alpha)
        table[alpha] = 0x11000000 * alpha;
    return table;
}

constexpr std::array<std::array<uint32_t, 256>, IMG_ALPHA_WEIGHTS> g_alphaBlendTable = AlphaBuildBlend();
constexpr std::array<uint32_t, IMG_ALPHA_WEIGHTS> g_alphaExpandTable = AlphaBuildExpand();

void ImgAlphaValidate() {
    for (uint32_t alpha = 0; alpha < IMG_ALPHA_WEIGHTS / 2; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            ASSERT(g_alphaBlendTable[alpha][value] == (value * alpha + 0x8) / 0xf);
            ASSERT(g_alphaBlendTable[0xf - alpha][value] == value - g_alphaBlendTable[alpha][value]);
        }
    }
    for (uint32_t alpha = 0; alpha < IMG_ALPHA_WEIGHTS; ++alpha)
        ASSERT(g_alphaExpandTable[alpha] == 0x11000000 * alpha);
}

uint32_t ImgUnpremultiply(uint32_t value) {
    uint32_t alpha = value >> 24;
    if (!alpha)
        return value;
    uint32_t result = value & 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        uint32_t channel = ((value >> shift) & 0xFF) * 255 / alpha;
        result |= (channel < 255 ? channel : 255) << shift;
    }
    return result;
}
