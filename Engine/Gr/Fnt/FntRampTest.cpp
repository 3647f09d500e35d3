#include "Engine/Gr/Fnt/FntRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FntRampTest : public ::testing::Test {
protected:
    void SetUp() override {
        FntRampAge(true);
        FntRampSetConverter(nullptr);
    }
    void TearDown() override {
        FntRampAge(true);
        FntRampSetConverter(nullptr);
    }
};

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST_F(FntRampTest, ProportionalAlphaWhenTransparentIsZeroAndOpaqueFull) {
    const CFontRamp* ramp = FntRampGet(0, 0x80FF8040, 0, 255, 255, 255);
    for (uint32_t k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        uint32_t alpha = k < 255 ? k * 128 / 255 : 128;
        // Opaque level = colour level: the dark colour is the colour itself.
        EXPECT_EQ(ramp->m_ramp[FONT_RAMP_NORMAL + k], alpha << 24 | 0xFF8040);
    }
}

struct RampCase {
    uint32_t coverage;
    uint32_t expected;
};

TEST_F(FntRampTest, ColourRunsFromDarkThroughColourToBright) {
    // Colour (100, 50, 200); dark = colour x 100 / 200; bright (233, 150, 255).
    const CFontRamp* ramp = FntRampGet(0, Argb(255, 100, 50, 200), 10, 100, 200, 250);
    const std::vector<RampCase> cases = {
        {0, Argb(0, 50, 25, 100)},      {10, Argb(0, 50, 25, 100)},    {55, Argb(127, 50, 25, 100)},
        {100, Argb(255, 50, 25, 100)},  {150, Argb(255, 75, 37, 150)}, {200, Argb(255, 100, 50, 200)},
        {225, Argb(255, 166, 100, 227)}, {250, Argb(255, 233, 150, 255)}, {255, Argb(255, 233, 150, 255)},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.coverage);
        EXPECT_EQ(ramp->m_ramp[FONT_RAMP_NORMAL + c.coverage], c.expected);
    }
}

TEST_F(FntRampTest, BlendedOverBlack) {
    const CFontRamp* ramp = FntRampGet(0, 0x80FF8040, 0, 255, 255, 255);
    // Black level 8: black alpha = alpha of coverage 128 = 64.
    const uint32_t* black8 = ramp->m_ramp + FONT_RAMP_BLENDED_BLACK + 256 * 8;
    EXPECT_EQ(black8[0], Argb(64, 0, 0, 0));
    // Alpha 128 over 64: 255 - 191 x 127 / 255 = 160; channels x 128 / 160.
    EXPECT_EQ(black8[255], Argb(160, 204, 102, 51));
    const uint32_t* black15 = ramp->m_ramp + FONT_RAMP_BLENDED_BLACK + 256 * 15;
    EXPECT_EQ(black15[0] >> 24, 240u * 128 / 255);
}

TEST_F(FntRampTest, BlackLevelZeroEqualsTheGlyphAlone) {
    const std::vector<const CFontRamp*> ramps = {
        FntRampGet(0, 0x80FF8040, 0, 255, 255, 255),
        FntRampGet(0, Argb(255, 100, 50, 200), 10, 100, 200, 250),
        FntRampGet(0, Argb(200, 1, 2, 3), 90, 60, 0, 0),
    };
    for (size_t r = 0; r < ramps.size(); ++r)
        for (uint32_t k = 0; k < 256; ++k)
            EXPECT_EQ(ramps[r]->m_ramp[FONT_RAMP_BLENDED_BLACK + k], ramps[r]->m_ramp[FONT_RAMP_NORMAL + k])
                << r << " " << k;
}

uint32_t To4444(int32_t format, uint32_t argb) {
    EXPECT_EQ(format, 2);
    return (argb >> 16 & 0xF000) | (argb >> 12 & 0x0F00) | (argb >> 8 & 0x00F0) | (argb >> 4 & 0x000F);
}

TEST_F(FntRampTest, ConversionPacksIntoThePageFormat) {
    FntRampSetConverter(To4444);
    const CFontRamp* ramp = FntRampGet(2, 0xFFFF8040, 0, 255, 255, 255);
    EXPECT_EQ(ramp->m_ramp[255], 0xFF84u);
    EXPECT_EQ(ramp->m_ramp[0], 0x0F84u);
}

TEST_F(FntRampTest, CacheSharesAndAgesRamps) {
    const CFontRamp* a = FntRampGet(2, 0xFFFFFFFF, 0, 255, 255, 255);
    EXPECT_EQ(FntRampGet(2, 0xFFFFFFFF, 0, 255, 255, 255), a);
    EXPECT_EQ(FntRampGetCount(), 1u);
    // Every key field counts, even where the sums of the keys agree.
    const CFontRamp* b = FntRampGet(2, 0xFFFFFFFE, 0, 255, 255, 255);
    const CFontRamp* c = FntRampGet(2, 0xFFFFFFFF, 1, 254, 255, 255);
    const CFontRamp* d = FntRampGet(3, 0xFFFFFFFE, 0, 255, 255, 255);
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(d, b);
    EXPECT_EQ(FntRampGetCount(), 4u);

    for (uint32_t i = 0; i < FONT_RAMP_MAX_AGE; ++i) {
        FntRampAge(false);
        if (i == 100)
            FntRampGet(2, 0xFFFFFFFF, 0, 255, 255, 255);  // a use restarts the age
    }
    EXPECT_EQ(FntRampGetCount(), 4u);
    FntRampAge(false);
    EXPECT_EQ(FntRampGetCount(), 1u);
    EXPECT_EQ(FntRampGet(2, 0xFFFFFFFF, 0, 255, 255, 255), a);
    FntRampAge(true);
    EXPECT_EQ(FntRampGetCount(), 0u);
}

}  // namespace
