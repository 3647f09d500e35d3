#include "Engine/Gr/Img/ImgCalc.h"

#include "Tests/Support/TestSupport.h"

TEST(ImgCalc, LevelCount) {
    struct Case {
        Coord2u dims;
        unsigned expected;
    };
    const Case cases[] = {
        {{1, 1}, 1},     {{2, 1}, 2},     {{3, 1}, 3},    {{4, 4}, 3},       {{5, 5}, 3},        {{6, 1}, 4},
        {{256, 1}, 9},   {{1, 256}, 9},   {{320, 320}, 9}, {{384, 256}, 10}, {{1024, 512}, 11}, {{4096, 4096}, 13},
        {{65535, 1}, 17}, {{65536, 65536}, 17}, {{0xFFFFFFFF, 1}, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgCalcLevelCount(c.dims), c.expected) << c.dims.x << " x " << c.dims.y;
}

TEST(ImgCalc, LevelSizeCountsWholeBlocks) {
    struct Case {
        unsigned format;
        Coord2u dims;
        unsigned level;
        uint64_t expected;
    };
    const Case cases[] = {
        {GR_FORMAT_DXT1, {256, 256}, 0, 32768}, {GR_FORMAT_DXT1, {256, 256}, 6, 8},
        {GR_FORMAT_DXT1, {256, 256}, 7, 8},     {GR_FORMAT_DXT1, {256, 256}, 8, 8},
        {GR_FORMAT_DXT5, {1, 1}, 0, 16},        {GR_FORMAT_ARGB_8888, {1, 1}, 0, 4},
        {GR_FORMAT_ARGB_8888, {3, 5}, 0, 60},   {GR_FORMAT_ARGB_8888, {3, 5}, 1, 8},
        {GR_FORMAT_RGB_888, {5, 3}, 0, 45},     {GR_FORMAT_ARGB_8888, {8, 8}, 40, 4},
        // Sizes past 32 bits are not cut.
        {GR_FORMAT_ARGB_8888, {65536, 65536}, 0, 0x400000000ull},
        {GR_FORMAT_DXT1, {0xFFFFFFFF, 4}, 0, 0x200000000ull},
        {GR_FORMAT_ARGB_8888, {0xFFFFFFFF, 0xFFFFFFFF}, 0, UINT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgCalcFormatLevelSize(c.format, c.dims, c.level), c.expected) << c.format << " level " << c.level;
    EXPECT_EQ(ImgCalcLevelSize(4, {4, 4}, {256, 256}, 0), 32768u);
}

TEST(ImgCalcDeathTest, BadDimensionsAndBlocksStop) {
    EXPECT_ASSERT(ImgCalcLevelCount({0, 4}), "dims.x");
    EXPECT_ASSERT(ImgCalcLevelCount({4, 0}), "dims.y");
    EXPECT_ASSERT(ImgCalcLevelSize(32, {0, 1}, {4, 4}, 0), "multiple");
    EXPECT_ASSERT(ImgCalcLevelSize(32, {1, 3}, {4, 4}, 0), "MathIsPow2(multiple)");
}
