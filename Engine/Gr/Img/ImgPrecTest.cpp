#include "Engine/Gr/Img/ImgPrec.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

TEST(ImgPrec, SubTablesStartWithTheirSampleValues) {
    struct Case {
        unsigned first;
        std::vector<uint32_t> samples;
        uint32_t last;
        unsigned entries;
    };
    const Case cases[] = {
        {IMG_PREC_4_TO_5, {0, 2, 4, 6, 8, 10}, 31, 16},   {IMG_PREC_4_TO_6, {0, 4, 8, 12, 17, 21}, 63, 16},
        {IMG_PREC_4_TO_8, {0, 17, 34}, 255, 16},           {IMG_PREC_5_TO_4, {0, 1, 1, 2, 2, 3}, 15, 32},
        {IMG_PREC_5_TO_6, {0, 2, 4, 6, 8, 10}, 63, 32},   {IMG_PREC_5_TO_8, {0, 8, 16, 24, 33, 41}, 255, 32},
        {IMG_PREC_6_TO_4, {0, 0, 1, 1, 1, 1}, 15, 64},     {IMG_PREC_6_TO_5, {0, 1, 1, 2, 2, 3}, 31, 64},
        {IMG_PREC_6_TO_8, {0, 4, 8, 12, 16, 20}, 255, 64}, {IMG_PREC_8_TO_4, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 15, 256},
        {IMG_PREC_8_TO_5, {0, 0, 0, 0, 1, 1}, 31, 256},    {IMG_PREC_8_TO_6, {0, 0, 1, 1, 1, 1}, 63, 256},
    };
    for (const Case& c : cases) {
        for (unsigned i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(g_imgPrecTable[c.first + i], c.samples[i]) << c.first << " " << i;
        EXPECT_EQ(g_imgPrecTable[c.first + c.entries - 1], c.last) << c.first;
    }
}

TEST(ImgPrec, ReductionFromEightBitsIsTheRoundedScale) {
    const unsigned offsets[] = {IMG_PREC_8_TO_4, IMG_PREC_8_TO_5, IMG_PREC_8_TO_6};
    for (unsigned n = 4; n <= 6; ++n) {
        for (uint32_t a = 0; a < 256; ++a)
            EXPECT_EQ(g_imgPrecTable[offsets[n - 4] + a], ((a + 1) * ((1u << n) - 1) + 128) >> 8) << n << " " << a;
    }
    const uint32_t steps[] = {8, 25, 42, 59, 76, 93, 110, 127, 145, 162, 179, 196, 213, 230, 247};
    for (uint32_t level = 0; level < 15; ++level) {
        EXPECT_EQ(g_imgPrecTable[IMG_PREC_8_TO_4 + steps[level] - 1], level);
        EXPECT_EQ(g_imgPrecTable[IMG_PREC_8_TO_4 + steps[level]], level + 1);
    }
}

TEST(ImgPrec, NarrowingAWidenedValueGivesItBack) {
    const unsigned up[] = {IMG_PREC_4_TO_8, IMG_PREC_5_TO_8, IMG_PREC_6_TO_8};
    const unsigned down[] = {IMG_PREC_8_TO_4, IMG_PREC_8_TO_5, IMG_PREC_8_TO_6};
    for (unsigned w = 4; w <= 6; ++w) {
        for (uint32_t a = 0; a < (1u << w); ++a)
            EXPECT_EQ(g_imgPrecTable[down[w - 4] + g_imgPrecTable[up[w - 4] + a]], a) << w << " " << a;
    }
    ImgPrecValidate();
}
