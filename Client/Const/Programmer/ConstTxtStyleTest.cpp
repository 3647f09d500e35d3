#include "Client/Const/Programmer/ConstTxtStyle.h"

#include "Tests/Support/TestSupport.h"

#include <string>

TEST(ConstTxtStyle, StylesHaveTheirFontStyleFlagsColourAndName) {
    struct Case {
        unsigned fontStyle;
        uint32_t flags;
        uint32_t color;
        const char16_t* name;
    };
    const Case cases[CONST_TEXT_STYLES] = {
        {0, 0, 0xFFF0F0F0, u"Body"},      {1, 0, 0xFFFFFFFF, u"Emphasis"}, {0, 0, 0xFFB4B4B4, u"Deemphasis"},
        {0, 0x42, 0xFFFFEAB8, u""},       {0, 0x42, 0xFFA0A0A0, u""},      {0, 0x42, 0xFFFFF5DF, u""},
        {2, 0x40, 0xFFFFF1D7, u""},       {3, 0x40, 0xFFFFF5DF, u"Header1"}, {4, 0x40, 0xFFFFEAB8, u"Header2"},
        {6, 0x10, 0xFFEBD7A0, u"BannerSub"}, {7, 0x10, 0xFFFFEBB4, u""},   {5, 0x40, 0xFFF0F0F0, u""},
        {0, 0, 0xFF0F0F0F, u""},          {3, 0, 0xFF000A20, u""},         {4, 0, 0xFF001547, u""},
    };
    for (unsigned id = 0; id < CONST_TEXT_STYLES; ++id) {
        const ConstTextStyle* style = ConstTxtStyleGet(id);
        EXPECT_EQ(style->id, id);
        EXPECT_EQ(style->fontStyle, cases[id].fontStyle) << id;
        EXPECT_EQ(style->flags, cases[id].flags) << id;
        EXPECT_EQ(ConstTxtStyleGetColor(*style), cases[id].color) << id;
        EXPECT_EQ(std::u16string(style->name), cases[id].name) << id;
    }
    EXPECT_ASSERT(ConstTxtStyleGet(15), "index < arrsize(s_textStyle)");
}
