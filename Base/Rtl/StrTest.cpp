#include "Base/Rtl/Str.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrHashKey.h"

#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

TEST(Str, CopiesCutAtTheCountAndTerminate) {
    struct Case {
        unsigned count;
        const char* expected;  // null: the destination is untouched
        unsigned copied;
    };
    const Case cases[] = {
        {0, nullptr, 0}, {1, "", 0}, {4, "abc", 3}, {6, "abcde", 5}, {7, "abcdef", 6}, {100, "abcdef", 6},
    };
    for (const Case& c : cases) {
        char16_t wide[16];
        char narrow[16];
        for (unsigned i = 0; i < 16; ++i) {
            wide[i] = 'x';
            narrow[i] = 'x';
        }
        unsigned limit = c.count < 16 ? c.count : 16;
        unsigned copied = StrCopyCount(wide, u"abcdef", limit);
        StrCopyA(narrow, "abcdef", limit);
        std::string expected = c.expected ? c.expected : "x";
        EXPECT_EQ(copied, c.copied) << c.count;
        EXPECT_EQ(std::u16string(wide, expected.size()), std::u16string(expected.begin(), expected.end())) << c.count;
        EXPECT_EQ(std::string(narrow, expected.size()), expected) << c.count;
        if (c.expected) {
            EXPECT_EQ(wide[copied], 0) << c.count;
            EXPECT_EQ(narrow[copied], 0) << c.count;
        }
        // Nothing beyond the count is written.
        for (unsigned i = c.count; i < 16; ++i) {
            EXPECT_EQ(wide[i], 'x') << c.count;
            EXPECT_EQ(narrow[i], 'x') << c.count;
        }
    }

    char16_t plain[8];
    StrCopy(plain, u"abcdef", 4);
    EXPECT_EQ(std::u16string(plain), u"abc");
}

TEST(Str, CatAppendsWhatFitsAfterTheEndWithinTheCount) {
    struct Case {
        unsigned count;
        const char* expected;
    };
    const Case cases[] = {
        {0, "abc"},       // untouched
        {3, "ab"},        // the end is sought within count - 1 characters
        {4, "abc"},
        {5, "abcd"},
        {7, "abcdef"},
        {20, "abcdef"},
    };
    for (const Case& c : cases) {
        char16_t wide[20] = u"abc";
        char narrow[20] = "abc";
        StrCat(wide, u"def", c.count);
        StrCatA(narrow, "def", c.count);
        EXPECT_EQ(std::string(narrow), c.expected) << c.count;
        EXPECT_EQ(std::u16string(wide), std::u16string(c.expected, c.expected + strlen(c.expected))) << c.count;
    }
}

TEST(Str, LengthsAndHeapCopies) {
    EXPECT_EQ(StrLen(u""), 0u);
    EXPECT_EQ(StrLen(u"abc"), 3u);
    EXPECT_EQ(StrBytes(u"abc"), 8u);
    EXPECT_EQ(StrLenA("abc"), 3u);
    EXPECT_EQ(StrBytesA("abc"), 4u);

    char16_t* wide = StrDup(u"name");
    char* narrow = StrDupA("name");
    EXPECT_EQ(std::u16string(wide), u"name");
    EXPECT_EQ(std::string(narrow), "name");
    EXPECT_GE(MemSize(wide), 10u);
    MemFree(wide);
    MemFree(narrow);
    EXPECT_EQ(StrDup(nullptr), nullptr);
    EXPECT_EQ(StrDupA(nullptr), nullptr);
}

TEST(Str, ComparesWideUnsignedAndNarrowSigned) {
    struct Case {
        const char* a;
        const char* b;
        unsigned count;
        int cmp, cmpI;
    };
    const Case cases[] = {
        {"Zebra", "zebrA", STR_NO_LIMIT, -1, 0},
        {"abc", "abc", STR_NO_LIMIT, 0, 0},
        {"abc", "abcd", STR_NO_LIMIT, -1, -1},
        {"abd", "abc", STR_NO_LIMIT, 1, 1},
        {"abcX", "abcY", 3, 0, 0},
        {"abcX", "abcY", 4, -1, -1},
        {"a", "b", 0, 0, 0},
        {"_", "A", STR_NO_LIMIT, 1, -1},  // folded to lower case, 'a' sorts after '_'
        {"[", "{", STR_NO_LIMIT, -1, -1}, // only A-Z fold
        {"ABC", "abc", 2, -1, 0},
    };
    for (const Case& c : cases) {
        std::u16string a(c.a, c.a + strlen(c.a)), b(c.b, c.b + strlen(c.b));
        EXPECT_EQ(StrCmpA(c.a, c.b, c.count), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(StrCmp(a.c_str(), b.c_str(), c.count), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(StrCmpIA(c.a, c.b, c.count), c.cmpI) << c.a << " " << c.b;
        EXPECT_EQ(StrCmpI(a.c_str(), b.c_str(), c.count), c.cmpI) << c.a << " " << c.b;
    }

    EXPECT_EQ(StrCmpA("\x80", "A"), -1);
    EXPECT_EQ(StrCmp(u"\x80", u"A"), 1);
    EXPECT_EQ(StrCmpIA("\x80", "a"), -1);
    EXPECT_EQ(StrCmp(u"\xFFFF", u"a"), 1);
    EXPECT_NE(StrCmpI(u"\x00C9", u"\x00E9"), 0);  // accented letters do not fold
}

TEST(Str, LowerCase) {
    struct Case {
        char16_t in, out;
    };
    const Case cases[] = {
        {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6},
        {0xD7, 0xD7}, {0xD8, 0xD8}, {0xD9, 0xF9}, {0xDD, 0xFD}, {0xDE, 0xDE}, {0x100, 0x100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToLowerChar(c.in), c.out) << (unsigned)c.in;

    char16_t text[] = u"ABC\x00C9 DEF";
    StrToLower(text, 5);
    EXPECT_EQ(std::u16string(text), u"abc\x00C9 DEF");
    char16_t copy[6];
    StrCopyLower(copy, u"HeLLo World", 6);
    EXPECT_EQ(std::u16string(copy), u"hello");
}

TEST(Str, Search) {
    const char16_t* s = u"a/b/c";
    EXPECT_EQ(StrChr(s, u'/'), s + 1);
    EXPECT_EQ(StrChr(s, u'/', 1), nullptr);
    EXPECT_EQ(StrChr(s, u'\0'), s + 5);  // the terminator can be found
    EXPECT_EQ(StrChr(s, u'x'), nullptr);
    EXPECT_EQ(StrRChr(s, u'/'), s + 3);
    EXPECT_EQ(StrRChr(u"", u'/'), nullptr);
    EXPECT_EQ(StrStr(s, u"b/"), s + 2);
    EXPECT_EQ(StrStr(s, u""), s);
    EXPECT_EQ(StrStr(s, u"c/"), nullptr);
    const char16_t* hello = u"Hello World";
    EXPECT_EQ(StrStrI(hello, u"wORLD"), hello + 6);
    EXPECT_EQ(StrStr(hello, u"world"), nullptr);

    const char* n = "x.y.z";
    EXPECT_EQ(StrChrA(n, '.'), n + 1);
    EXPECT_EQ(StrRChrA(n, '.'), n + 3);
    EXPECT_EQ(StrStrA(n, "y.z"), n + 2);
    EXPECT_EQ(StrStrIA("<BODY>text", "<body>"), StrStrA("<BODY>text", "<BODY>"));

    char16_t buffer[] = u"key=value";
    char16_t* eq = StrChr(buffer, u'=');
    *eq = 0;
    EXPECT_EQ(std::u16string(buffer), u"key");
}

TEST(Str, HashValues) {
    EXPECT_EQ(StrHash(u""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA(""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA("a"), 0x5B02395Fu);
    EXPECT_EQ(StrHash(u"Tarnwold"), 0xBFD40126u);
    EXPECT_EQ(StrHashA("Tarnwold"), StrHash(u"Tarnwold"));
    EXPECT_EQ(StrHashI(u"abc"), StrHash(u"ABC"));
    EXPECT_EQ(StrHashI(u"tArNwOlD"), 0xBE2A1546u);  // the hash of TARNWOLD
    EXPECT_EQ(StrHash(u"Tarnwold-and-more", 8), 0xBFD40126u);
    // Narrow bytes are sign-extended, wide units are not.
    EXPECT_EQ(StrHashA("\x80"), 0xB3D7E209u);
    EXPECT_EQ(StrHash(u"\x0080"), 0x9FFDDB09u);
    EXPECT_EQ(StrHashI(u"\x00E9\x20AC"), 0xE7DD21AAu);
}

TEST(Str, NumbersFollowTheCLibraryWith32BitLong) {
    struct Case {
        const char* text;
        int base;
        int64_t asInt;
        uint32_t asUnsigned;
        int64_t asInt64;
        unsigned used;
    };
    const Case cases[] = {
        {" 42", 10, 42, 42, 42, 3},
        {"-17x", 10, -17, (uint32_t)-17, -17, 3},
        {"+8", 0, 8, 8, 8, 2},
        {"0x1F", 0, 31, 31, 31, 4},
        {"0X1f", 16, 31, 31, 31, 4},
        {"1f", 16, 31, 31, 31, 2},
        {"017", 0, 15, 15, 15, 3},
        {"08", 0, 0, 0, 0, 1},
        {"0xg", 0, 0, 0, 0, 1},  // the 0 is the number, the x ends it
        {"zz", 36, 1295, 1295, 1295, 2},
        {"", 10, 0, 0, 0, 0},
        {"  -", 10, 0, 0, 0, 0},
        {"12", 1, 0, 0, 0, 0},   // no such base
        {"12", 37, 0, 0, 0, 0},
        {"2147483647", 10, INT32_MAX, 2147483647u, 2147483647, 10},
        {"2147483648", 10, INT32_MAX, 2147483648u, 2147483648, 10},
        {"-2147483648", 10, INT32_MIN, 2147483648u, -2147483648LL, 11},
        {"-2147483649", 10, INT32_MIN, 2147483647u, -2147483649LL, 11},
        {"4294967296", 10, INT32_MAX, UINT32_MAX, 4294967296LL, 10},
        {"-4294967296", 10, INT32_MIN, UINT32_MAX, -4294967296LL, 11},
        {"9223372036854775808", 10, INT32_MAX, UINT32_MAX, INT64_MAX, 19},
        {"-9223372036854775808", 10, INT32_MIN, UINT32_MAX, INT64_MIN, 20},
        {"99999999999999999999999", 10, INT32_MAX, UINT32_MAX, INT64_MAX, 23},
    };
    for (const Case& c : cases) {
        std::u16string wide(c.text, c.text + strlen(c.text));
        const char* end = nullptr;
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(StrToIntA(c.text, &end, c.base), c.asInt) << c.text;
        EXPECT_EQ((unsigned)(end - c.text), c.used) << c.text;
        EXPECT_EQ(StrToInt(wide.c_str(), &wideEnd, c.base), c.asInt) << c.text;
        EXPECT_EQ((unsigned)(wideEnd - wide.c_str()), c.used) << c.text;
        EXPECT_EQ(StrToUnsignedA(c.text, &end, c.base), c.asUnsigned) << c.text;
        EXPECT_EQ(StrToUnsigned(wide.c_str(), &wideEnd, c.base), c.asUnsigned) << c.text;
        EXPECT_EQ((unsigned)(wideEnd - wide.c_str()), c.used) << c.text;
        EXPECT_EQ(StrToInt64A(c.text, &end, c.base), c.asInt64) << c.text;
        EXPECT_EQ((unsigned)(end - c.text), c.used) << c.text;
    }
    EXPECT_EQ(StrToUnsigned(u"6112", nullptr, 10), 6112u);
}

TEST(Str, FloatsRoundToSinglePrecision) {
    struct Case {
        const char16_t* text;
        float value;
        unsigned used;
    };
    const Case cases[] = {
        {u"1.5e3", 1500.0f, 5},
        {u" 0.1", 0.1f, 4},
        {u"-2.5\x20AC", -2.5f, 4},
        {u"7 8", 7.0f, 1},
        {u"abc", 0.0f, 0},
        {u"", 0.0f, 0},
        {u"16777217", 16777216.0f, 8},  // not representable in a float
    };
    for (const Case& c : cases) {
        const char16_t* end = nullptr;
        EXPECT_EQ(StrToFloat(c.text, &end), c.value);
        EXPECT_EQ((unsigned)(end - c.text), c.used);
    }
    EXPECT_TRUE(isinf(StrToFloat(u"3.5e38", nullptr)));

    // A long run of digits is read whole.
    std::u16string longNumber = u"1." + std::u16string(300, u'0') + u"1";
    const char16_t* end = nullptr;
    EXPECT_EQ(StrToFloat(longNumber.c_str(), &end), 1.0f);
    EXPECT_EQ(end, longNumber.c_str() + longNumber.size());
}

TEST(Str, HexAndDecimalDigits) {
    EXPECT_EQ(StrHexDigit(0), '0');
    EXPECT_EQ(StrHexDigit(10), 'A');
    EXPECT_EQ(StrHexDigit(0x1F), 'F');

    struct Case {
        uint64_t value;
        unsigned count;
        const char* expected;
    };
    const Case cases[] = {
        {UINT64_MAX, 21, "18446744073709551615"},
        {UINT64_MAX, 100, "18446744073709551615"},
        {12345, 4, "123"},  // the most significant digits
        {0, 2, "0"},
        {7, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[100];
        EXPECT_EQ(StrU64ToDecA(buffer, c.count, c.value), strlen(c.expected));
        EXPECT_EQ(std::string(buffer), c.expected);
    }
    char untouched[2] = "x";
    EXPECT_EQ(StrU64ToDecA(untouched, 0, 5), 0u);
    EXPECT_EQ(untouched[0], 'x');
}

static const char16_t CMD_DELIMS[] = u" \"\t\r\n\x1A";

static std::vector<std::u16string> Tokens(const char16_t* text, unsigned chars) {
    std::vector<std::u16string> tokens;
    char16_t buffer[64];
    while (StrGetToken(&text, CMD_DELIMS, buffer, chars))
        tokens.push_back(buffer);
    EXPECT_EQ(*text, 0);
    return tokens;
}

TEST(Str, TokensWithQuotes) {
    struct Case {
        const char16_t* text;
        unsigned chars;
        std::vector<std::u16string> tokens;
    };
    const Case cases[] = {
        {u"\"two words\" third", 64, {u"two words", u"third"}},
        {u"  -port 6112\r\n", 64, {u"-port", u"6112"}},
        {u"abcdef ghi", 4, {u"abc", u"ghi"}},  // a cut token is still consumed whole
        {u"\"a b", 64, {u"a b"}},             // no closing quote
        {u"x \"", 64, {u"x", u""}},            // a quoted empty token counts
        {u"\"a\"\"b c\"", 64, {u"a", u"b c"}},
        {u"", 64, {}},
        {u" \t ", 64, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text, c.chars), c.tokens) << std::string(c.text, c.text + StrLen(c.text));

    // Without the quote among the delimiters quotes are ordinary characters.
    const char16_t* text = u"\"a b\"";
    char16_t buffer[16];
    EXPECT_TRUE(StrGetToken(&text, u" ", buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"\"a");

    // The position stops at the delimiter after the token.
    text = u"one two";
    EXPECT_TRUE(StrGetToken(&text, u" ", buffer, 16));
    EXPECT_EQ(std::u16string(text), u" two");
}

TEST(Str, TokenIntoGrowableBuffer) {
    const char16_t* text = u"\"a long quoted token\" next";
    TArray<char16_t> token(STR_BUFFER_GROWTH_STEP);
    EXPECT_TRUE(StrGetTokenArray(&text, &token, CMD_DELIMS));
    EXPECT_EQ(std::u16string(token.Ptr()), u"a long quoted token");
    EXPECT_EQ(token.Count(), 20u);

    token.Clear();
    EXPECT_TRUE(StrGetTokenArray(&text, &token, CMD_DELIMS));
    EXPECT_EQ(std::u16string(token.Ptr()), u"next");
    token.Clear();
    EXPECT_FALSE(StrGetTokenArray(&text, &token, CMD_DELIMS));
    EXPECT_EQ(token.Count(), 1u);
    EXPECT_EQ(token[0], 0);
}

TEST(StrDeathTest, TokenNeedsRoomAndAnEmptyBuffer) {
    const char16_t* text = u"x";
    char16_t buffer[1];
    EXPECT_ASSERT(StrGetToken(&text, CMD_DELIMS, buffer, 0), "offset < chars");
    TArray<char16_t> token;
    token.Add(u'x');
    EXPECT_ASSERT(StrGetTokenArray(&text, &token, CMD_DELIMS), "!destArray->Count()");
}

namespace {

struct NameRec : THashKeyStrI {
    THashLink m_link;
};

struct PathRec : THashKeyStr {
    THashLink m_link;
};

struct TagRec : THashKeyStrA {
    THashLink m_link;
};

}  // namespace

TEST(Str, HashKeys) {
    NameRec names[3];
    const char16_t* texts[] = {u"Alpha", u"beta", u"Gamma"};
    THash<NameRec, THashKeyStrI> byName(&NameRec::m_link);
    for (unsigned i = 0; i < 3; ++i) {
        names[i].m_str = texts[i];
        byName.Add(&names[i]);
    }
    EXPECT_EQ(byName.Find(THashKeyStrI(u"ALPHA")), &names[0]);
    EXPECT_EQ(byName.Find(THashKeyStrI(u"Beta")), &names[1]);
    EXPECT_EQ(byName.Find(THashKeyStrI(u"delta")), nullptr);

    PathRec path;
    path.m_str = u"Sky.tex";
    THash<PathRec, THashKeyStr> byPath(&PathRec::m_link);
    byPath.Add(&path);
    EXPECT_EQ(byPath.Find(THashKeyStr(u"Sky.tex")), &path);
    EXPECT_EQ(byPath.Find(THashKeyStr(u"sky.tex")), nullptr);

    TagRec tag;
    tag.m_str = "tag";
    THash<TagRec, THashKeyStrA> byTag(&TagRec::m_link);
    byTag.Add(&tag);
    EXPECT_EQ(byTag.Find(THashKeyStrA("tag")), &tag);
    EXPECT_EQ(byTag.Find(THashKeyStrA("Tag")), nullptr);

    for (auto& rec : names)
        byName.Unlink(&rec);
    byPath.Unlink(&path);
    byTag.Unlink(&tag);
}
