#include "Base/Os/Linux/Exe/OsStr.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <string>

TEST(OsStr, WideToAnsiWritesUtf8AndCutsAtWholeCharacters) {
    struct Case {
        const char16_t* source;
        unsigned bytes;
        const char* text;
    };
    const Case cases[] = {
        {u"0123456789", 4, "012"},
        {u"0123456789", 11, "0123456789"},
        {u"a\u00E9", 3, "a"},  // the two bytes of é and the terminator do not fit
        {u"a\u00E9", 4, "a\xC3\xA9"},
        {u"\U0001F600!", 5, "\xF0\x9F\x98\x80"},
        {u"\U0001F600!", 4, ""},
        {u"x", 1, ""},
    };
    for (const Case& c : cases) {
        char dest[16];
        memset(dest, 'z', sizeof(dest));
        unsigned written = OsStrWideToAnsi(dest, c.source, c.bytes);
        EXPECT_STREQ(dest, c.text) << c.bytes;
        EXPECT_EQ(written, strlen(c.text)) << c.bytes;
    }
    char untouched = 'z';
    EXPECT_EQ(OsStrWideToAnsi(&untouched, u"abc", 0), 0u);
    EXPECT_EQ(untouched, 'z');
}

TEST(OsStr, AnsiToWideReadsUtf8) {
    char16_t dest[8];
    EXPECT_EQ(OsStrAnsiToWide(dest, "caf\xC3\xA9 \xF0\x9F\x98\x80", 8), 7u);
    EXPECT_EQ(std::u16string(dest), u"caf\u00E9 \U0001F600");
    // A surrogate pair is never split.
    EXPECT_EQ(OsStrAnsiToWide(dest, "ab\xF0\x9F\x98\x80", 4), 2u);
    EXPECT_EQ(std::u16string(dest), u"ab");
    EXPECT_EQ(OsStrAnsiToWide(dest, "abc", 0), 0u);
}

TEST(OsStr, MisuseStops) {
    char narrow[4];
    char16_t wide[4];
    EXPECT_ASSERT(OsStrWideToAnsi(narrow, u"x", (unsigned)-1), "destChars != (unsigned)-1");
    EXPECT_ASSERT(OsStrAnsiToWide(wide, "x", (unsigned)-1), "destChars != (unsigned)-1");
    EXPECT_ASSERT(OsStrWideToAnsi(nullptr, u"x", 4), "dest != NULL");
    EXPECT_ASSERT(OsStrAnsiToWide(nullptr, "x", 4), "dest != NULL");
}
