#include "Base/Services/StrChar.h"

#include "Tests/Support/TestSupport.h"

TEST(StrChar, RangeIndexBoundaries) {
    struct Case {
        char16_t unit;
        int index;
    };
    const Case cases[] = {
        {0x0000, 0},  {0x001F, 0},  {0x0020, 1},  {0x007E, 1},  {0x007F, -1}, {0x00A0, -1}, {0x00A1, 2},
        {0x017F, 2},  {0x0180, -1}, {0x0391, 3},  {0x045F, 3},  {0x2010, 4},  {0x20B5, 4},  {0x2100, 5},
        {0x266A, 5},  {0x266B, -1}, {0x3000, 6},  {0x301F, 6},  {0x3041, 7},  {0x3094, 7},  {0x30A1, 8},
        {0x30FE, 8},  {0x3105, 9},  {0x3129, 9},  {0x3131, 10}, {0x318E, 10}, {0x4E00, 11}, {0x9FA5, 11},
        {0x9FA6, -1}, {0xAC00, 12}, {0xD7A3, 12}, {0xF900, 13}, {0xFA6A, 13}, {0xFF01, 14}, {0xFF64, 14},
        {0xFF65, 15}, {0xFF9F, 15}, {0xFFE0, 16}, {0xFFE6, 16}, {0xFFE7, -1}, {0xFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCharRangeIndex(c.unit), c.index) << std::hex << (unsigned)c.unit;
}

TEST(StrChar, NameLetters) {
    const char16_t letters[] = {u'A', u'z', 0x00C0, 0x017F, 0x0391, 0x3041, 0x30FE, 0x3105, 0x318E,
                                0x4E00, 0x9FA5, 0xAC00, 0xD7A3, 0xF900, 0xFA6A, 0xFF21, 0xFF5A};
    const char16_t others[] = {u'0', u' ', u'_', 0x00BF, 0x0180, 0x3040, 0x30FF, 0x9FA6, 0xFF20, 0xFF3B, 0xFF5B};
    for (char16_t c : letters)
        EXPECT_TRUE(StrIsNameLetter(c)) << std::hex << (unsigned)c;
    for (char16_t c : others)
        EXPECT_FALSE(StrIsNameLetter(c)) << std::hex << (unsigned)c;
}

TEST(StrChar, AsciiCaseOnly) {
    EXPECT_EQ(StrCharToLowerAscii(u'A'), u'a');
    EXPECT_EQ(StrCharToLowerAscii(u'Z'), u'z');
    EXPECT_EQ(StrCharToLowerAscii(u'a'), u'a');
    EXPECT_EQ(StrCharToLowerAscii(0x00C0), 0x00C0);
    EXPECT_EQ(StrCharToUpperAscii(u'z'), u'Z');
    EXPECT_EQ(StrCharToUpperAscii(u'['), u'[');
    EXPECT_EQ(StrCharToUpperAscii(0x00E0), 0x00E0);
}

TEST(StrChar, IdeographMasks) {
    // The first ideographs: common to every language, or simplified-Chinese chat only.
    const uint8_t first[] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(StrCjkCharMask((char16_t)(0x4E00 + i)), first[i]) << i;
    EXPECT_EQ(StrCjkCharMask(0x4DFF), 0);
    EXPECT_EQ(StrCjkCharMask(0x9FA6), 0);
    EXPECT_EQ(StrCjkCharMask(u'A'), 0);
    EXPECT_EQ(StrCjkCharMask(0x8AAA) & STR_CJK_CHT, STR_CJK_CHT);  // 說
    // Every ideograph is allowed in simplified-Chinese chat, names or not.
    for (unsigned c = STR_CJK_FIRST; c <= STR_CJK_LAST; ++c)
        ASSERT_NE(StrCjkCharMask((char16_t)c) & (STR_CJK_CHS | STR_CJK_CHS_CHAT), 0) << std::hex << c;
    EXPECT_EQ(StrCjkCharMask(0x6C49) & STR_CJK_CHS, STR_CJK_CHS);  // 汉
    EXPECT_EQ(StrCjkCharMask(0x6F22) & (STR_CJK_CHT | STR_CJK_JPN | STR_CJK_KOR), STR_CJK_CHT | STR_CJK_JPN | STR_CJK_KOR);  // 漢
}
