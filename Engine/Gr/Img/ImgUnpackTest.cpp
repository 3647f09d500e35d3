#include "Engine/Gr/Img/ImgUnpack.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

unsigned RefUnpack(unsigned alpha, unsigned flag) {
    if (flag)
        return alpha >= 128 ? 255 : 2 * alpha;
    return alpha >= 128 ? 2 * (alpha - 128) : 0;
}

} // namespace

TEST(ImgUnpack, Argb8888StretchesOneHalfOfTheAlpha) {
    struct Case {
        uint32_t alpha;
        unsigned flag;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x7F, 1, 0xFE}, {0x7F, 0, 0}, {0x80, 1, 0xFF}, {0x80, 0, 0}, {0xFF, 1, 0xFF}, {0xFF, 0, 0xFE},
        {0x00, 1, 0x00}, {0x00, 0, 0}, {0xC0, 0, 0x80}, {0x40, 1, 0x80},
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.alpha << 24 | 0x123456;
        void* bits[1] = {&pixel};
        ImgUnpackLevels(bits, GR_FORMAT_ARGB_8888, {1, 1}, 1, c.flag);
        EXPECT_EQ(pixel, c.expected << 24 | 0x123456) << c.alpha << " flag " << c.flag;
    }
}

TEST(ImgUnpack, EveryLevelOfAChain) {
    const Coord2u dims = {8, 2};
    void** block = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, 0, nullptr);
    unsigned levels = ImgCalcLevelCount(dims);
    std::mt19937 random(5);
    std::vector<std::vector<uint32_t>> before(levels);
    for (unsigned l = 0; l < levels; ++l) {
        size_t count = (size_t)ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, dims, l) / 4;
        before[l].resize(count);
        for (uint32_t& pixel : before[l])
            pixel = (uint32_t)random();
        memcpy(block[l], before[l].data(), count * 4);
    }
    ImgUnpackLevels(block, GR_FORMAT_ARGB_8888, dims, levels, 1);
    for (unsigned l = 0; l < levels; ++l) {
        const uint32_t* pixels = (const uint32_t*)block[l];
        for (size_t i = 0; i < before[l].size(); ++i)
            EXPECT_EQ(pixels[i], RefUnpack(before[l][i] >> 24, 1) << 24 | (before[l][i] & 0xFFFFFF)) << l << " " << i;
    }
    // No levels: nothing changes.
    uint32_t first = *(uint32_t*)block[0];
    ImgUnpackLevels(block, GR_FORMAT_ARGB_8888, dims, 0, 0);
    EXPECT_EQ(*(uint32_t*)block[0], first);
    MemFree(block);
}

TEST(ImgUnpack, Dxt5RecodesTheAlphaHalfOfBlocksThatStartAboveZero) {
    // 5 x 5 texels: 2 x 2 blocks of 16 bytes.
    std::mt19937 random(9);
    for (unsigned flag = 0; flag < 2; ++flag) {
        uint8_t bits[4 * 16];
        for (uint8_t& b : bits)
            b = (uint8_t)random();
        bits[0] = 0;  // block 0 starts at zero and stays
        bits[16] = 200;
        bits[17] = 30;
        uint8_t before[sizeof(bits)];
        memcpy(before, bits, sizeof(bits));
        void* levels[1] = {bits};
        ImgUnpackLevels(levels, GR_FORMAT_DXT5, {5, 5}, 1, flag);
        EXPECT_EQ(memcmp(bits, before, 16), 0);
        for (unsigned b = 1; b < 4; ++b) {
            const uint8_t* old = before + 16 * b;
            // Colour half untouched.
            EXPECT_EQ(memcmp(bits + 16 * b + 8, old + 8, 8), 0) << b;
            uint32_t pixels[DXT_BLOCK_PIXELS] = {};
            ImgDxtDecodeInterpAlpha(pixels, old);
            for (uint32_t& pixel : pixels)
                pixel = RefUnpack(pixel >> 24, flag) << 24;
            uint8_t expected[8];
            ImgDxtEncodeInterpAlpha(expected, pixels);
            EXPECT_EQ(memcmp(bits + 16 * b, expected, 8), 0) << b << " flag " << flag;
        }
    }
}

TEST(ImgUnpackDeathTest, OnlyArgb8888AndDxt5WithFlagsZeroAndOne) {
    uint32_t pixel = 0;
    void* bits[1] = {&pixel};
    EXPECT_ASSERT(ImgUnpackLevels(bits, GR_FORMAT_RGB_565, {1, 1}, 1, 1), "unpack");
    EXPECT_ASSERT(ImgUnpackLevels(bits, GR_FORMAT_DXT3, {1, 1}, 1, 0), "unpack");
    EXPECT_ASSERT(ImgUnpackLevels(bits, GR_FORMAT_ARGB_8888, {1, 1}, 1, 2), "unpack");
}
