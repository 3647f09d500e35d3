#include "Net/GameLib/GmName.h"

#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

typedef bool (*CheckProc)(char16_t*, const char16_t*, unsigned, unsigned, unsigned*, unsigned*);

struct NameCase {
    CheckProc check;
    unsigned mode;
    std::u16string src;
    std::u16string dst;
    unsigned failure;
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? (char)c : '?';
    return out;
}

void RunCases(const NameCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const NameCase& c = cases[i];
        char16_t dst[40];
        unsigned failure = 0xDEAD;
        bool passed = c.check(dst, c.src.c_str(), 40, c.mode, &failure, nullptr);
        EXPECT_EQ(std::u16string(dst), c.dst) << "case " << i << " '" << Narrow(c.src) << "' mode " << c.mode;
        EXPECT_EQ(failure, c.failure) << "case " << i << " '" << Narrow(c.src) << "' mode " << c.mode;
        EXPECT_EQ(passed, !c.failure) << "case " << i;
    }
}

}  // namespace

TEST(GmName, EnglishNames) {
    const NameCase cases[] = {
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann Lee", u"Ann Lee", 0},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ab", u"Ab", 0x02 | 0x08},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann", u"Ann", 0x08},
        {GmNameCheck, NAME_MODE_ENGLISH, u"ann Lee", u"#nn Lee", 0x10},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann  Lee", u"Ann #Lee", 0x10},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann Lee ", u"Ann Lee#", 0x10},
        {GmNameCheck, NAME_MODE_ENGLISH, u" Ann Lee", u"#Ann Lee", 0x10},
        {GmNameCheck, NAME_MODE_ENGLISH, u"AnnLee", u"Ann#ee", 0x10 | 0x08},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann2 Lee", u"Ann# Lee", 0x20},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Ann L\u00e9e", u"Ann L#e", 0x10},
        {GmNameCheck, NAME_MODE_ENGLISH, u"", u"", 0x02 | 0x08},
        {GmNameCheck, NAME_MODE_ENGLISH, u"Abcdefghi Jklmnopqr", u"Abcdefghi Jklmnopqr", 0},   // 19
        {GmNameCheck, NAME_MODE_ENGLISH, u"Abcdefghij Klmnopqrs", u"Abcdefghij Klmnopqrs", 0x01},  // 20
        {GmLongNameCheck, NAME_MODE_ENGLISH, u"Abcdefghij Klmnopqrs", u"Abcdefghij Klmnopqrs", 0},
        {GmLongNameCheck, NAME_MODE_ENGLISH, u"Abcdefghijklmno Pqrstuvwxyzabcde", u"Abcdefghijklmno Pqrstuvwxyzabcde",
         0x01},  // 32
    };
    RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(GmName, KoreanAndCjkNames) {
    const NameCase cases[] = {
        {GmNameCheck, NAME_MODE_KOR, u"\uae40\ubbfc\uc218", u"\uae40\ubbfc\uc218", 0},
        {GmNameCheck, NAME_MODE_KOR, u"Kim2", u"Kim2", 0x04},  // the digit stays: no digit rule here
        {GmNameCheck, NAME_MODE_KOR, u"Kim \uae40", u"Kim \uae40", 0},
        {GmNameCheck, NAME_MODE_KOR, u"\uae40\ubbfc ", u"\uae40\ubbfc#", 0x10},
        {GmNameCheck, NAME_MODE_KOR, u"", u"", 0x02 | 0x04},
        {GmNameCheck, NAME_MODE_CHS, u"\u6c49\u5b57", u"\u6c49\u5b57", 0},               // two ideographs count 4
        {GmNameCheck, NAME_MODE_CHS, u"\u6c49", u"\u6c49", 0x02},
        {GmNameCheck, NAME_MODE_CHS, u"Ab\u6c49", u"Ab\u6c49", 0},
        {GmNameCheck, NAME_MODE_CHS, u"abcd", u"#bcd", 0x10 | 0x04},
        {GmNameCheck, NAME_MODE_CHS, u"\u6c49 \u5b57", u"\u6c49#\u5b57", 0x40},
        {GmNameCheck, NAME_MODE_CHS, u"\u6f22\u5b57", u"#\u5b57", 0x02 | 0x10},    // traditional form: not GB2312
        {GmNameCheck, NAME_MODE_CHT, u"\u6f22\u5b57", u"\u6f22\u5b57", 0},
        {GmNameCheck, NAME_MODE_CHT, u"\u6c49\u5b57", u"#\u5b57", 0x10},
        {GmNameCheck, NAME_MODE_CHS, u"\u6c49\u5b571", u"\u6c49\u5b57#", 0x20},
        {GmNameCheck, NAME_MODE_JPN, u"\u305f\u306a\u304b", u"\u305f\u306a\u304b", 0},
        {GmNameCheck, NAME_MODE_JPN, u"\u30bf\u30fc\u30ca\u30ab", u"\u30bf\u30fc\u30ca\u30ab", 0},
        {GmNameCheck, NAME_MODE_JPN, u"\u30fc\u30bf\u30ca", u"#\u30bf\u30ca", 0x10},     // prolonged mark first
        {GmNameCheck, NAME_MODE_JPN, u"\u30bf\u30ca\u30fb", u"\u30bf\u30ca#", 0x10},     // trailing middle dot
        {GmNameCheck, NAME_MODE_JPN, u"\u30bf\u30fb\u30ca", u"\u30bf\u30fb\u30ca", 0},
        {GmNameCheck, NAME_MODE_JPN, u"\u30fb\u30bf\u30ca", u"#\u30bf\u30ca", 0x10},
        {GmNameCheck, NAME_MODE_JPN, u"Taro", u"Taro", 0x04},
    };
    RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(GmName, TagsInEveryMode) {
    for (unsigned mode = 0; mode < NAME_MODES; ++mode) {
        const NameCase cases[] = {
            {GmTagCheck, mode, u"AB", u"AB", 0},
            {GmTagCheck, mode, u"ABCD", u"ABCD", 0},
            {GmTagCheck, mode, u"abC", u"abC", 0},
            {GmTagCheck, mode, u"A", u"A", 0x02},
            {GmTagCheck, mode, u"ABCDE", u"ABCDE", 0x01},
            {GmTagCheck, mode, u"A B", u"A#B", 0x40},
            {GmTagCheck, mode, u"A1", u"A#", 0x20},
        };
        RunCases(cases, sizeof(cases) / sizeof(cases[0]));
    }
    // Wide characters count once in tags.
    const NameCase wide[] = {
        {GmTagCheck, NAME_MODE_CHS, u"\u6c49\u5b57\u6c49", u"\u6c49\u5b57\u6c49", 0},
        {GmTagCheck, NAME_MODE_KOR, u"\uae40\ubbfc", u"\uae40\ubbfc", 0},
    };
    RunCases(wide, 2);
}

TEST(GmName, VacantCountAndOverlongSources) {
    char16_t dst[40];
    unsigned failure, vacant;
    GmNameCheck(dst, u"Ann Lee", 40, NAME_MODE_ENGLISH, &failure, &vacant);
    EXPECT_EQ(vacant, 12u);
    GmNameCheck(dst, u"\u6c49\u5b57", 40, NAME_MODE_CHS, &failure, &vacant);
    EXPECT_EQ(vacant, 12u);
    GmNameCheck(dst, u"Abcdefghij Klmnopqrstuvw", 40, NAME_MODE_ENGLISH, &failure, &vacant);
    EXPECT_EQ(vacant, 0u);

    // A source longer than the destination is cut, and masked past the valid length.
    GmNameCheck(dst, u"Abcdefghij Klmnopqrstuvwxyz", 24, NAME_MODE_ENGLISH, &failure, &vacant);
    EXPECT_EQ(failure, 0x01u);
    EXPECT_EQ(std::u16string(dst), u"Abcdefghij Klmnopqr####");
    GmNameCheck(dst, u"Abc", 3, NAME_MODE_ENGLISH, &failure, &vacant);
    EXPECT_EQ(failure, 0x01u);
    EXPECT_EQ(std::u16string(dst), u"Ab");
    // Wide characters count double when masking in the Chinese and Japanese modes.
    GmNameCheck(dst, u"\u6c49\u5b57\u6c49\u5b57\u6c49\u5b57\u6c49\u5b57\u6c49\u5b57", 10, NAME_MODE_CHS, &failure,
                &vacant);
    EXPECT_EQ(failure, 0x01u);
    EXPECT_EQ(std::u16string(dst), u"\u6c49\u5b57\u6c49\u5b57\u6c49\u5b57\u6c49\u5b57#");
    GmTagCheck(dst, u"ABCDEFGH", 7, NAME_MODE_ENGLISH, &failure, &vacant);
    EXPECT_EQ(std::u16string(dst), u"ABCD##");
}

TEST(GmName, RulesLimitsAndTerritories) {
    const unsigned rules[] = {0x77, 0x77, 0x3B, 0x77, 0x17};
    const unsigned limits[][4] = {{4, 16, 4, 16}, {3, 16, 3, 16}, {3, 19, 3, 31}, {4, 16, 4, 16}, {3, 19, 3, 31}};
    for (unsigned mode = 0; mode < NAME_MODES; ++mode) {
        unsigned lo, hi;
        EXPECT_EQ(GmNameGetRules(mode), rules[mode]);
        GmNameGetLimits(mode, &lo, &hi);
        EXPECT_EQ(lo, limits[mode][0]);
        EXPECT_EQ(hi, limits[mode][1]);
        GmLongNameGetLimits(mode, &lo, &hi);
        EXPECT_EQ(lo, limits[mode][2]);
        EXPECT_EQ(hi, limits[mode][3]);
        GmTagGetLimits(mode, &lo, &hi);
        EXPECT_EQ(lo, 2u);
        EXPECT_EQ(hi, 4u);
        EXPECT_EQ(GmTagGetRules(mode), 115u);
    }
    unsigned lo = 9, hi = 9;
    GmNameGetLimits(5, &lo, &hi);
    EXPECT_EQ(lo + hi + GmNameGetRules(5) + GmTagGetRules(5), 0u);

    const std::vector<std::vector<unsigned>> modes = {{2}, {4, 2}, {2}, {1, 2}, {3, 2}, {0, 2}, {0, 2}, {2}};
    const unsigned native[] = {2, 4, 2, 1, 3, 0, 0, 2};
    for (unsigned territory = 0; territory < 8; ++territory) {
        unsigned count;
        const unsigned* list = GmNameModes(territory, &count);
        EXPECT_EQ(std::vector<unsigned>(list, list + count), modes[territory]) << territory;
        list = GmNameNativeMode(territory, &count);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(list[0], native[territory]) << territory;
    }
}

TEST(GmName, CollapseSpaces) {
    struct Case {
        std::u16string in, out;
        unsigned result;
    };
    const Case cases[] = {
        {u"  aNN \t\r\n lEE  ", u"Ann Lee", 0},
        {u"ann lee", u"Ann Lee", 0},
        {u"x  y", u"X Y", 0},
        {u" a ", u"A", 27},
        {u"   ", u"", 27},
        {u"\u00e9t\u00c9", u"\u00e9t\u00c9", 0},  // only ASCII letters change case
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        EXPECT_EQ(GmNameCollapseSpaces(text.data()), c.result);
        EXPECT_EQ(std::u16string(text.c_str()), c.out);
    }
}

static void CheckModeFive() {
    char16_t dst[8];
    unsigned failure;
    GmNameCheck(dst, u"Ab", 8, 5, &failure, nullptr);
}

static void CheckTinyDestination() {
    char16_t dst[1];
    unsigned failure;
    GmNameCheck(dst, u"Ab", 1, NAME_MODE_ENGLISH, &failure, nullptr);
}

TEST(GmNameDeath, BadArgumentsStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(CheckModeFive(), "(unsigned)nameMode < NAME_MODES");
    EXPECT_ASSERT(CheckTinyDestination(), "1 < maxDstChars");
}
