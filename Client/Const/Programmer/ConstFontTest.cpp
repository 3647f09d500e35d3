#include "Client/Const/Programmer/ConstFont.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstFont, RowsFollowLanguageFaceAndStyle) {
    const uint32_t languages[] = {0, 1, 6, 7, 8};
    for (unsigned index = 0; index < CONST_FONTS; ++index) {
        const ConstFontData* font = ConstFontGet(index);
        EXPECT_EQ(font->language, languages[index / 40]);
        EXPECT_EQ(font->face, index / 8 % 5);
        EXPECT_EQ(font->style, index % 8);
        EXPECT_EQ(font->flag, font->language == 1 && font->style == 2 ? 1u : 0u) << index;
        EXPECT_EQ(font->extra, font->language == 0 && font->face == 3 ? -1 : 0) << index;
        for (const char16_t* file : font->files)
            EXPECT_TRUE(!file || ConstPathIsPlaceholder(file));
    }
    EXPECT_EQ(ConstFontGet(0)->height, 14u);
    EXPECT_EQ(ConstFontGet(0)->size, 12u);
    EXPECT_EQ(ConstFontGet(199)->height, 147u);
    EXPECT_EQ(ConstFontGet(199)->size, 116u);
    EXPECT_ASSERT(ConstFontGet(200), "index < arrsize(s_font)");
}

TEST(ConstFont, CharacterRangesAreTheThirteenGiven) {
    const ConstCharRange expected[CONST_FONT_RANGES] = {
        {0x21, 0x7f}, {0xa1, 0xff}, {0x100, 0x180}, {0x391, 0x460}, {0x2010, 0x266b},
        {0x3000, 0x3020}, {0x3041, 0x3100}, {0x3105, 0x312a}, {0x3131, 0x318f}, {0xac00, 0xd7a4},
        {0x4e00, 0x9fa6}, {0xf900, 0xfa6b}, {0xff01, 0xffe7},
    };
    const ConstCharRange* ranges = ConstFontGetCharRanges();
    for (unsigned k = 0; k < CONST_FONT_RANGES; ++k) {
        EXPECT_EQ(ranges[k].first, expected[k].first) << k;
        EXPECT_EQ(ranges[k].end, expected[k].end) << k;
    }
}
