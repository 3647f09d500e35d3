#include "Base/Services/Color.h"

#include "Tests/Support/TestSupport.h"

TEST(Color, RgbToHslAndBack) {
    struct Case {
        float r, g, b, h, s, l;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 1},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {1, 0, 0, 0, 1, 0.5f},
        {0, 1, 0, 0.333333f, 1, 0.5f},
        {0, 0, 1, 0.666666f, 1, 0.5f},
        {1, 1, 0, 1.0f / 6, 1, 0.5f},
        {1, 0, 1, 5.0f / 6, 1, 0.5f},
        {0.75f, 0.25f, 0.25f, 0, 0.5f, 0.5f},
        {0.2f, 0.4f, 0.6f, 0.583333f, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        float h, s, l;
        ColorRgbToHsl(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_NEAR(h, c.h, 1e-5) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-5) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(l, c.l, 1e-5) << c.r << "," << c.g << "," << c.b;
        float r, g, b;
        ColorHslToRgb(h, s, l, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-4);
        EXPECT_NEAR(g, c.g, 1e-4);
        EXPECT_NEAR(b, c.b, 1e-4);
    }
}

TEST(Color, HueToChannelWrapsAndClamps) {
    EXPECT_FLOAT_EQ(ColorHueToChannel(0.2f, 0.8f, 0.1f), 0.2f + 0.6f * 0.6f);
    EXPECT_FLOAT_EQ(ColorHueToChannel(0.2f, 0.8f, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ(ColorHueToChannel(0.2f, 0.8f, 0.9f), 0.2f);
    EXPECT_FLOAT_EQ(ColorHueToChannel(0.2f, 0.8f, -0.7f), 0.8f);  // wraps to 0.3
    EXPECT_FLOAT_EQ(ColorHueToChannel(0.2f, 0.8f, 1.1f), ColorHueToChannel(0.2f, 0.8f, 0.1f));
    EXPECT_FLOAT_EQ(ColorHueToChannel(-0.5f, 1.5f, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(ColorHueToChannel(-0.5f, 1.5f, 0.9f), 0.0f);
}

TEST(Color, AverageComplementRoundsTheMeanUp) {
    const uint8_t one[] = {10, 128, 255};
    uint8_t out[3];
    ColorAverageComplement(one, 1, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 255);
    const uint8_t two[] = {0, 255, 100, 255, 255, 101};
    ColorAverageComplement(two, 2, out);
    EXPECT_EQ(out[0], 128);  // 255 - (255 + 0) / 2
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 101);  // 255 - (155 + 154) / 2
}
