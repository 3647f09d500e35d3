#include "Engine/Gr/Img/ImgBltRect.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct Image {
    void** bits;
    unsigned format;
    Coord2u dims;
    unsigned levels;

    Image(unsigned f, Coord2u d, uint32_t seed) : format(f), dims(d), levels(ImgCalcLevelCount(d)) {
        bits = ImgMemAlloc(format, dims, levels, nullptr);
        for (unsigned l = 0; l < levels; ++l) {
            uint64_t bytes = ImgCalcFormatLevelSize(format, dims, l);
            for (uint64_t i = 0; i < bytes; ++i)
                ((uint8_t*)bits[l])[i] = (uint8_t)((i + l * 31) * seed >> 2);
        }
    }
    ~Image() { MemFree(bits); }
    uint32_t& At(unsigned level, unsigned x, unsigned y) {
        unsigned width = dims.x >> level ? dims.x >> level : 1;
        return ((uint32_t*)bits[level])[y * width + x];
    }
};

// The ARGB 8888 pixel that level - 1's 2 x 2 pixels at (2x, 2y) give.
uint32_t Filtered(Image& image, unsigned level, unsigned x, unsigned y) {
    uint32_t source[4] = {image.At(level - 1, 2 * x, 2 * y), image.At(level - 1, 2 * x + 1, 2 * y),
                          image.At(level - 1, 2 * x, 2 * y + 1), image.At(level - 1, 2 * x + 1, 2 * y + 1)};
    uint32_t out;
    Coord2u one = {1, 1};
    ImgMipFind(GR_FORMAT_ARGB_8888)->ShrinkXY(&out, 0, &one, source, 8);
    return out;
}

}  // namespace

TEST(ImgBltRect, AlignedLevelsAreCopiedTheRestRebuilt) {
    Image source(GR_FORMAT_ARGB_8888, {8, 8}, 5);
    Image dest(GR_FORMAT_ARGB_8888, {8, 8}, 9);
    Image before(GR_FORMAT_ARGB_8888, {8, 8}, 9);
    unsigned passes = 0;
    EXPECT_TRUE(ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB_8888, {2, 2}, dest.dims, nullptr, source.bits, nullptr,
                           GR_FORMAT_ARGB_8888, {2, 2, 4, 4}, source.dims, nullptr, 3, 0, &passes));
    EXPECT_EQ(passes, 1u);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(dest.At(0, x, y), inside ? source.At(0, x, y) : before.At(0, x, y)) << x << "," << y;
        }
    EXPECT_EQ(dest.At(1, 1, 1), source.At(1, 1, 1));
    EXPECT_EQ(dest.At(1, 0, 1), before.At(1, 0, 1));
    // Level 2 starts half a pixel in: rebuilt from the destination's level 1.
    EXPECT_EQ(dest.At(2, 0, 0), Filtered(dest, 2, 0, 0));
    EXPECT_EQ(dest.At(2, 1, 0), before.At(2, 1, 0));
}

TEST(ImgBltRect, LevelsThatNoLongerLineUpFollowTheDestination) {
    // Level 0 at x 3 from x 2: the fractions part after it, so levels 1 and 2 are rebuilt.
    Image source(GR_FORMAT_ARGB_8888, {8, 8}, 5);
    Image dest(GR_FORMAT_ARGB_8888, {8, 8}, 9);
    Image before(GR_FORMAT_ARGB_8888, {8, 8}, 9);
    EXPECT_TRUE(ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB_8888, {3, 2}, dest.dims, nullptr, source.bits, nullptr,
                           GR_FORMAT_ARGB_8888, {2, 2, 4, 4}, source.dims, nullptr, 3, 0, nullptr));
    EXPECT_EQ(dest.At(0, 3, 2), source.At(0, 2, 2));
    EXPECT_EQ(dest.At(0, 4, 3), source.At(0, 3, 3));
    for (unsigned x = 1; x < 3; ++x)
        EXPECT_EQ(dest.At(1, x, 1), Filtered(dest, 1, x, 1)) << x;
    EXPECT_EQ(dest.At(1, 0, 1), before.At(1, 0, 1));
    EXPECT_EQ(dest.At(2, 0, 0), Filtered(dest, 2, 0, 0));
    EXPECT_EQ(dest.At(2, 1, 0), Filtered(dest, 2, 1, 0));
}

TEST(ImgBltRect, FullChainsOfLargeImages) {
    // 4096 wide: 13 levels, more than the old limit of the blits. Levels under a block high
    // are rebuilt from the level above.
    Image source(GR_FORMAT_ARGB_8888, {4096, 16}, 3);
    Image dest(GR_FORMAT_DXT5, {4096, 16}, 7);
    Image expected(GR_FORMAT_DXT5, {4096, 16}, 7);
    ASSERT_EQ(source.levels, 13u);
    unsigned passes = 0;
    EXPECT_TRUE(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT5, {0, 0}, dest.dims, nullptr, source.bits, nullptr,
                           GR_FORMAT_ARGB_8888, {0, 0, 4096, 16}, source.dims, nullptr, 13, 0, &passes));
    EXPECT_EQ(passes, 1u);
    EXPECT_TRUE(ImgBltLevels(expected.bits, nullptr, GR_FORMAT_DXT5, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, nullptr, source.dims, 3, 0, nullptr));
    ImgMipGenerate(expected.bits, GR_FORMAT_DXT5, &expected.dims, nullptr, 3, 13);
    for (unsigned l = 0; l < 13; ++l)
        EXPECT_EQ(memcmp(dest.bits[l], expected.bits[l], (size_t)ImgCalcFormatLevelSize(GR_FORMAT_DXT5, dest.dims, l)),
                  0)
            << l;
}

TEST(ImgBltRect, ClipsToTheDestinationAndRebuildsPartlyCoveredBlocks) {
    // Into DXT1 at (4, 0): the 16-wide source is cut to 4; at level 1 the 2 x 2 pixels
    // fill part of a block, which is rebuilt from level 0.
    Image source(GR_FORMAT_ARGB_8888, {16, 16}, 3);
    Image dest(GR_FORMAT_DXT1, {8, 8}, 11);
    EXPECT_TRUE(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {4, 0}, dest.dims, nullptr, source.bits, nullptr,
                           GR_FORMAT_ARGB_8888, {0, 0, 16, 4}, source.dims, nullptr, 2, 0, nullptr));
    Image level0(GR_FORMAT_DXT1, {8, 8}, 11);
    memcpy(level0.bits[0], dest.bits[0], 32);
    ImgMipGenerate(level0.bits, GR_FORMAT_DXT1, &level0.dims, nullptr, 1, 2);
    EXPECT_EQ(memcmp(dest.bits[1], level0.bits[1], 8), 0);
    Image direct(GR_FORMAT_DXT1, {8, 8}, 11);
    const unsigned sourcePitch = 16 * 4;
    ImgBltLevels(direct.bits, nullptr, GR_FORMAT_DXT1, nullptr, source.bits, nullptr, GR_FORMAT_ARGB_8888, &sourcePitch,
                 {4, 4}, 1, 0, nullptr);
    EXPECT_EQ(memcmp((uint8_t*)dest.bits[0] + 8, direct.bits[0], 8), 0);
    EXPECT_EQ(memcmp(dest.bits[0], level0.bits[0], 32), 0);
}

TEST(ImgBltRect, ProgrammingErrorsStop) {
    TestSupportUseSafeDeathTests();
    Image source(GR_FORMAT_ARGB_8888, {8, 8}, 3);
    Image dest(GR_FORMAT_DXT1, {8, 8}, 11);
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {2, 0}, dest.dims, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                  "!(destRect.x0 & destBlockMaskX)");
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {0, 0}, dest.dims, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, {0, 0, 4, 4}, source.dims, nullptr, MAX_LEVEL_COUNT, 0, nullptr),
                  "levels < MAX_LEVEL_COUNT");
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {0, 0}, {8, 6}, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                  "MathIsPow2(destDims.y)");
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {0, 0}, dest.dims, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, {4, 4, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                  "level");
    // A paletted format must come with its palette, on either side.
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_P_8, {0, 0}, dest.dims, nullptr, source.bits, nullptr,
                             GR_FORMAT_ARGB_8888, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                  "destPalette");
    EXPECT_ASSERT(ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, {0, 0}, dest.dims, nullptr, source.bits, nullptr,
                             GR_FORMAT_P_8, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                  "sourcePalette");
}
