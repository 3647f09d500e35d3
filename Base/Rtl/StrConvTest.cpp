#include "Base/Rtl/StrConv.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <string>

static std::string Utf8(const char16_t* src, unsigned bytes = 64) {
    char buffer[64];
    unsigned written = StrUtf16ToUtf8(buffer, bytes, src);
    EXPECT_EQ(written, strlen(buffer));
    return std::string(buffer, written);
}

static std::u16string Utf16(const char* src, unsigned count = 64) {
    char16_t buffer[64];
    unsigned written = StrUtf8ToUtf16(buffer, count, src);
    EXPECT_EQ(buffer[written], 0);
    return std::u16string(buffer, written);
}

TEST(StrConv, Utf16ToUtf8WritesFourBytesForPairs) {
    struct Case {
        const char16_t* src;
        const char* utf8;
    };
    const Case cases[] = {
        {u"A", "A"},
        {u"\x00E9", "\xC3\xA9"},
        {u"\x07FF", "\xDF\xBF"},
        {u"\x0800", "\xE0\xA0\x80"},
        {u"\x20AC", "\xE2\x82\xAC"},
        {u"\xFFFF", "\xEF\xBF\xBF"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // U+1F600
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {u"\xD800" u"A", "\xEF\xBF\xBD" "A"},    // lone high surrogate
        {u"x\xDC00", "x\xEF\xBF\xBD"},          // lone low surrogate
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(c.src), c.utf8);
        EXPECT_EQ(StrUtf8Bytes(c.src, (unsigned)-1), strlen(c.utf8) + 1);
    }
    EXPECT_EQ(StrUtf8Bytes(u"a\x00E9\x20AC", 2), 4u);
    EXPECT_EQ(StrUtf8Bytes(u"\xD83D\xDE00", 1), 4u);  // a pair cut by the count reads as a lone unit
}

TEST(StrConv, Utf16ToUtf8NeverSplitsACharacter) {
    struct Case {
        const char16_t* src;
        unsigned bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {u"a\x00E9", 1, ""},
        {u"a\x00E9", 2, "a"},
        {u"a\x00E9", 3, "a"},
        {u"a\x00E9", 4, "a\xC3\xA9"},
        {u"a\xD83D\xDE00", 5, "a"},
        {u"a\xD83D\xDE00", 6, "a\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.src, c.bytes), c.utf8) << c.bytes;

    char untouched[2] = "x";
    EXPECT_EQ(StrUtf16ToUtf8(untouched, 0, u"abc"), 0u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(StrConv, Utf8ToUtf16ReplacesIllFormedInput) {
    struct Case {
        const char* src;
        const char16_t* utf16;
    };
    const Case cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", u"A\x00E9\x20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"\x80" "a", u"\xFFFD" u"a"},                       // stray continuation byte
        {"\xC3" "A", u"\xFFFD" u"A"},                       // missing continuation
        {"\xC3", u"\xFFFD"},                                // cut by the terminator
        {"\xE2\x82", u"\xFFFD"},
        {"\xF0\x9F\x98" "A", u"\xFFFD" u"A"},
        {"\xC0\x80", u"\xFFFD\xFFFD"},                      // overlong
        {"\xE0\x80\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // an encoded surrogate
        {"\xED\x9F\xBF", u"\xD7FF"},
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
        {"\xF5" "a", u"\xFFFD" u"a"},
        {"\xFF\xFE", u"\xFFFD\xFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16(c.src), std::u16string(c.utf16)) << c.src;
}

TEST(StrConv, Utf8ToUtf16StopsWhereUnitsAndTerminatorNoLongerFit) {
    struct Case {
        unsigned count;
        const char16_t* utf16;
    };
    const Case cases[] = {
        {1, u""},
        {2, u"a"},
        {3, u"a"},  // the pair needs two units and the terminator
        {4, u"a\xD83D\xDE00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16("a\xF0\x9F\x98\x80", c.count), std::u16string(c.utf16)) << c.count;

    char16_t untouched[2] = u"x";
    EXPECT_EQ(StrUtf8ToUtf16(untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(StrConv, CountedUtf8IsNotReadPastItsBytes) {
    // Neither source is terminated: the sanitizer build catches any read beyond them.
    const char plain[3] = {'a', 'b', 'c'};
    const char cut[2] = {'a', (char)0xC3};
    char16_t buffer[8];
    EXPECT_EQ(StrUtf8ToUtf16N(buffer, 8, plain, 2), 2u);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_EQ(StrUtf8ToUtf16N(buffer, 8, cut, 2), 2u);
    EXPECT_EQ(std::u16string(buffer), u"a\xFFFD");
    EXPECT_EQ(StrUtf8ToUtf16N(buffer, 8, "abc", 0), 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST(StrConv, RoundTripThroughUtf8) {
    const char16_t* text = u"Tarnwold \x00E9t\x00E9 \x20AC 5 \xD83D\xDE00 \x4E2D\x6587 \xDBFF\xDFFF";
    char utf8[128];
    char16_t back[64];
    unsigned bytes = StrUtf16ToUtf8(utf8, sizeof(utf8), text);
    EXPECT_EQ(bytes + 1, StrUtf8Bytes(text, (unsigned)-1));
    EXPECT_EQ(StrUtf8ToUtf16(back, 64, utf8), std::u16string(text).size());
    EXPECT_EQ(std::u16string(back), std::u16string(text));
}

TEST(StrConv, SingleCharacters) {
    size_t used;
    EXPECT_EQ(StrUtf8NextChar("\xF0\x9F\x98\x80", 4, &used), (char32_t)0x1F600);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(StrUtf8NextChar("\xF0\x9F\x98\x80", 2, &used), STR_REPLACEMENT_CHAR);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(StrUtf16NextChar(u"\xD83D\xDE00", 1, &used), STR_REPLACEMENT_CHAR);
    EXPECT_EQ(used, 1u);

    char bytes[4];
    char16_t units[2];
    EXPECT_EQ(StrUtf8EncodeChar(0xD800, bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(StrUtf16EncodeChar(0x110000, units), 1u);
    EXPECT_EQ(units[0], 0xFFFD);
    EXPECT_EQ(StrUtf16EncodeChar(0x10000, units), 2u);
    EXPECT_EQ(units[0], 0xD800);
    EXPECT_EQ(units[1], 0xDC00);
}
