#include "Client/Const/Programmer/ConstItemColor.h"

#include "Tests/Support/TestSupport.h"

static void ExpectAdjust(const ColorAdjust& got, const ColorAdjust& want, const char* what) {
    EXPECT_NEAR(got.brightness, want.brightness, 1e-6f) << what;
    EXPECT_NEAR(got.contrast, want.contrast, 1e-6f) << what;
    EXPECT_NEAR(got.hue, want.hue, 1e-6f) << what;
    EXPECT_NEAR(got.saturation, want.saturation, 1e-6f) << what;
    EXPECT_NEAR(got.lightness, want.lightness, 1e-6f) << what;
}

static const ColorAdjust UNCHANGED = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f};

TEST(ConstItemColor, QuantisedFormDecodesEachComponent) {
    ColorAdjust a;
    ASSERT_TRUE(ConstItemColorUnpack(0xe038, 0, 0, &a));
    ExpectAdjust(a, {0.0f, 1.0f, 0.0f, 14 * 2.214f / 31, 1.0f}, "0xe038");
    // Every field at its largest step reaches the maximum; the bits above 16 are ignored.
    ASSERT_TRUE(ConstItemColorUnpack(0xffffffff, 0, 0, &a));
    ExpectAdjust(a, {0.0f, 1.25f, 6.2831855f, 2.214f, 1.3f}, "all ones");
    ASSERT_TRUE(ConstItemColorUnpack(0xffff0000, 0, 0, &a));
    ExpectAdjust(a, {-0.25f, 0.5f, 0.0f, 0.0f, 1.0f}, "all zero");
}

TEST(ConstItemColor, DyeFormTakesTheMaterialColour) {
    ColorAdjust a;
    ASSERT_TRUE(ConstItemColorUnpack(0x1, ITEM_COLOR_FLAG_DYE_FORM, 0, &a));
    ExpectAdjust(a, UNCHANGED, "dye 1");
    ColorAdjust want;
    ConstColorRecordToAdjust(*ConstItemGetMaterialColor(13, 0), &want);
    ASSERT_TRUE(ConstItemColorUnpackMaterial(13, 0, &a));
    ExpectAdjust(a, want, "dye 13");
    ColorAdjust asOne;
    ConstItemColorUnpackMaterial(0x35, 1, &asOne);
    ConstItemColorUnpackMaterial(0x35, 77, &a);
    ExpectAdjust(a, asOne, "material 77 is material 1");
}

TEST(ConstItemColor, DyeGroupsMix) {
    ColorAdjust a;
    ASSERT_TRUE(ConstItemColorUnpackMaterial(0x21, 0, &a));
    // Brightness and contrast are the means of the dyes' records, the contrast raised by 10.
    EXPECT_NEAR(a.brightness, 0.0f, 1e-6f);
    EXPECT_NEAR(a.contrast, (10 + 0x40) / 64.0f, 1e-6f);
    struct Case {
        uint32_t a, b;
        const char* what;
    } same[] = {
        {0x21, 0x12, "the order of the groups does not count"},
        {0x10, 0xef1, "groups 0, 14 and 15 are skipped"},
        {0x2d, 0xd02, "empty groups are skipped"},
        {0x2233, 0x3232, "four groups"},
    };
    for (const Case& c : same) {
        ColorAdjust x, y;
        ASSERT_TRUE(ConstItemColorUnpackMaterial(c.a, 0, &x)) << c.what;
        ASSERT_TRUE(ConstItemColorUnpackMaterial(c.b, 0, &y)) << c.what;
        ExpectAdjust(x, y, c.what);
    }
    // One dye alone, mixed: its own brightness and contrast + 10, and the hue of its RGB.
    ASSERT_TRUE(ConstItemColorUnpackMaterial(0xd0, 0, &a));
    EXPECT_NEAR(a.brightness, (0xd2 - 128) / 255.0f, 1e-6f);
    EXPECT_NEAR(a.contrast, (10 + 0x5f) / 64.0f, 1e-6f);
}

TEST(ConstItemColor, ValuesThatNameNoColourAreRefused) {
    const uint32_t refused[] = {0, 14, 15, 0x11111, 0x2345f1, 0xfe, 0xf0e0};
    for (uint32_t packed : refused) {
        ColorAdjust a = {9, 9, 9, 9, 9};
        EXPECT_FALSE(ConstItemColorUnpackMaterial(packed, 0, &a)) << packed;
        ExpectAdjust(a, UNCHANGED, "refused");
        EXPECT_FALSE(ConstItemColorUnpack(packed, ITEM_COLOR_FLAG_DYE_FORM, 0, &a)) << packed;
    }
    EXPECT_ASSERT(ConstItemColorUnpackMaterial(1, 0, nullptr), "result");
}

TEST(ConstItemColor, DefaultAndDyeIndex) {
    struct Case {
        uint32_t packed, flags;
        bool isDefault;
    } cases[] = {
        {0xe038, 0, true}, {0, 0, false}, {0xe039, 0, false},
        {0, ITEM_COLOR_FLAG_DYE_FORM, true}, {0xe038, ITEM_COLOR_FLAG_DYE_FORM, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstItemColorIsDefault(c.packed, c.flags), c.isDefault) << c.packed << " " << c.flags;
    const unsigned map[] = {9, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(ConstItemColorGetDyeIndex(i), map[i]) << i;
    EXPECT_EQ(ConstItemColorGetDyeIndex(0xffffffff), 0u);
}
