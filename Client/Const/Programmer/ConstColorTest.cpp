#include "Client/Const/Programmer/ConstColor.h"

#include "Tests/Support/TestSupport.h"

#include <math.h>

TEST(ConstColor, RecordsConvertToAdjustments) {
    struct Case {
        ConstColorRecord record;
        ColorAdjust want;
    } cases[] = {
        {{0x80, 0x40, 0x00, 0x40, 0x80}, {0.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
        {{0x00, 0x00, 0x80, 0x00, 0x00}, {-128 / 255.0f, 0.0f, 3.1415927f, 0.0f, 0.0f}},
        {{0xff, 0xff, 0xff, 0xff, 0xff}, {127 / 255.0f, 1020 / 256.0f, 510 * 3.1415927f / 256, 255 / 64.0f, 255 / 128.0f}},
    };
    for (const Case& c : cases) {
        ColorAdjust a;
        ConstColorRecordToAdjust(c.record, &a);
        EXPECT_FLOAT_EQ(a.brightness, c.want.brightness);
        EXPECT_FLOAT_EQ(a.contrast, c.want.contrast);
        EXPECT_FLOAT_EQ(a.hue, c.want.hue);
        EXPECT_FLOAT_EQ(a.saturation, c.want.saturation);
        EXPECT_FLOAT_EQ(a.lightness, c.want.lightness);
    }
}

TEST(ConstColor, RecordsConvertToRgb) {
    struct Case {
        ConstColorRecord record;
        uint8_t bgr[3];
    } cases[] = {
        // Hue 0, half saturation, lightness 0.75.
        {{0, 0, 0, 32, 0xff}, {159, 159, 223}},
        // No saturation: grey at 0.25.
        {{0, 0, 0, 0, 0}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        uint8_t bgr[3];
        ConstColorRecordToRgb(c.record, bgr);
        EXPECT_EQ(bgr[0], c.bgr[0]);
        EXPECT_EQ(bgr[1], c.bgr[1]);
        EXPECT_EQ(bgr[2], c.bgr[2]);
    }
    // Saturation above 1 is held at 1.
    uint8_t full[3], above[3];
    ConstColorRecordToRgb({0, 0, 40, 0x40, 0x90}, full);
    ConstColorRecordToRgb({0, 0, 40, 0xff, 0x90}, above);
    EXPECT_EQ(memcmp(full, above, 3), 0);
}

TEST(ConstColor, ShiftsConvertToFactors) {
    struct Case {
        int8_t hue, saturation, lightness;
        float steps;  // hue angle in hundredths of the circle
    } cases[] = {{0, 0, 0, 0}, {50, 10, -10, 50}, {-1, -100, 100, 99}, {-100, 0, 0, 0}, {-128, 0, 0, -28}};
    for (const Case& c : cases) {
        float r[3];
        ConstColorShiftToAdjust(c.hue, c.saturation, c.lightness, r);
        EXPECT_FLOAT_EQ(r[0], c.steps * 0.06283185631036758f) << (int)c.hue;
        EXPECT_FLOAT_EQ(r[1], 1.0f + c.saturation * 0.01f);
        EXPECT_FLOAT_EQ(r[2], 1.0f + c.lightness * 0.01f);
    }
}

TEST(ConstColor, GuildColoursPackAndGiveAdjustments) {
    EXPECT_EQ(ConstColorGuildPack({3, 15}), 0x3f);
    ConstColorGuild g = ConstColorGuildUnpack(0x3f);
    EXPECT_EQ(g.colorId, 3u);
    EXPECT_EQ(g.brightness, 15u);
    for (unsigned packed = 0; packed < 256; ++packed) {
        ConstColorGuild u = ConstColorGuildUnpack(packed);
        EXPECT_EQ(ConstColorGuildPack(u), packed);
    }
    struct Case {
        unsigned packed;
        ColorAdjust want;
    } cases[] = {
        {0x00, {-0.4f, 1.0f, 0.0f, 1.0f, 1.0f}},
        {0x0f, {0.4f, 1.0f, 0.0f, 1.0f, 1.0f}},
        {0x2f, {0.3f, 1.0f, 0.73f, 0.8f, 0.7f}},
        {0x45, {-1.0f + 1.1f * (5 / 15.0f), 1.0f, 1.41f, 1.0f, 0.2f}},
        {0xfa, {-0.2f + 0.8f * (10 / 15.0f), 1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        ColorAdjust a, b;
        ConstColorGuildGetAdjustPacked(c.packed, &a);
        ConstColorGuildGetAdjust({c.packed >> 4, c.packed & 15}, &b);
        EXPECT_NEAR(a.brightness, c.want.brightness, 1e-6f) << c.packed;
        EXPECT_FLOAT_EQ(a.contrast, c.want.contrast);
        EXPECT_FLOAT_EQ(a.hue, c.want.hue);
        EXPECT_FLOAT_EQ(a.saturation, c.want.saturation);
        EXPECT_FLOAT_EQ(a.lightness, c.want.lightness);
        EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
    }
    ColorAdjust a;
    EXPECT_ASSERT(ConstColorGuildPack({16, 0}), "colorGuild.colorId < COLOR_COUNT_GUILD");
    EXPECT_ASSERT(ConstColorGuildPack({0, 16}), "colorGuild.brightness < COLOR_COUNT_GUILD_BRIGHTNESS");
    EXPECT_ASSERT(ConstColorGuildUnpack(256), "packed < 256");
    EXPECT_ASSERT(ConstColorGuildGetAdjust({0, 16}, &a), "color.brightness < COLOR_COUNT_GUILD_BRIGHTNESS");
    EXPECT_ASSERT(ConstColorGuildGetAdjust({16, 0}, &a), "color.colorId < COLOR_COUNT_GUILD");
    EXPECT_ASSERT(ConstColorGuildGetAdjust({0, 0}, nullptr), "result");
    EXPECT_ASSERT(ConstColorGuildGetAdjustPacked(256, &a), "packed < 256");
}

TEST(ConstColor, NumberedColours) {
    struct Case {
        unsigned id;
        uint32_t argb, light, text;
        float hue;
    } cases[] = {
        {1, 0xff0000ff, 0xff99ccff, 2174, 3.89f}, {2, 0xffff0000, 0xffff9999, 2175, 0.0f},
        {5, 0xffff00ff, 0xffff99ff, 2178, 4.68f}, {7, 0xff606060, 0xffcccccc, 2180, 0.0f},
        {9, 0xff606060, 0xffcccccc, 2180, 0.0f}, {0xffffffff, 0xff606060, 0xffcccccc, 2180, 0.0f},
    };
    for (const Case& c : cases) {
        uint32_t argb = 0, light = 0;
        ConstColorGetArgb(&argb, c.id);
        ConstColorGetArgbLight(&light, c.id);
        EXPECT_EQ(argb, c.argb) << c.id;
        EXPECT_EQ(light, c.light) << c.id;
        EXPECT_EQ(ConstColorGetTextId(c.id), c.text) << c.id;
        EXPECT_FLOAT_EQ(ConstColorGetInfo(c.id)->hue, c.hue) << c.id;
    }
    EXPECT_FLOAT_EQ(ConstColorGetInfo(3)->lightness, 1.08f);
    uint32_t argb;
    EXPECT_ASSERT(ConstColorGetArgb(&argb, 0), "colorId");
    EXPECT_ASSERT(ConstColorGetArgbLight(&argb, 0), "colorId");
    EXPECT_ASSERT(ConstColorGetTextId(0), "colorId");
    EXPECT_ASSERT(ConstColorGetInfo(0), "colorId");
}
