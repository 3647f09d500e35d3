#include "Engine/Gr/Img/ImgAlpha.h"

#include "Tests/Support/TestSupport.h"

TEST(ImgAlpha, UpperRowsComplementTheLowerOnes) {
    struct Case {
        unsigned alpha, value, expected;
    };
    const Case cases[] = {
        {8, 1, 0}, {8, 14, 7}, {8, 16, 8}, {14, 7, 6}, {7, 1, 1}, {7, 255, 119}, {1, 255, 17}, {0, 200, 0}, {15, 200, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_alphaBlendTable[c.alpha][c.value], c.expected) << c.alpha << " " << c.value;
    for (unsigned alpha = 0; alpha < IMG_ALPHA_WEIGHTS; ++alpha) {
        for (unsigned value = 0; value < 256; ++value)
            ASSERT_EQ(g_alphaBlendTable[alpha][value] + g_alphaBlendTable[15 - alpha][value], value);
    }
    for (unsigned value = 0; value < 256; ++value) {
        EXPECT_EQ(g_alphaBlendTable[15][value], value);
        EXPECT_EQ(g_alphaBlendTable[0][value], 0u);
    }
    EXPECT_EQ(g_alphaExpandTable[0], 0u);
    EXPECT_EQ(g_alphaExpandTable[1], 0x11000000u);
    EXPECT_EQ(g_alphaExpandTable[15], 0xFF000000u);
    ImgAlphaValidate();
}

TEST(ImgAlpha, UnpremultiplyDividesTheColourByTheAlpha) {
    struct Case {
        uint32_t value, expected;
    };
    const Case cases[] = {
        {0x80402010, 0x807F3F1F},
        {0x00FFFFFF, 0x00FFFFFF},
        {0x01010101, 0x01FFFFFF},
        {0xFF123456, 0xFF123456},
        {0x10FF0000, 0x10FF0000},  // clamped at 255
        {0x02010000, 0x027F0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImgUnpremultiply(c.value), c.expected) << std::hex << c.value;
}
