#include "Base/Rtl/StrFormat.h"

#include "Base/Rtl/Array.h"

#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <string>

template <typename... Args>
static std::string FormatA(const char* format, Args... args) {
    char buffer[256];
    unsigned n = StrPrintfA(buffer, sizeof(buffer), format, args...);
    EXPECT_EQ(n, strlen(buffer)) << format;
    return std::string(buffer, n);
}

template <typename... Args>
static std::u16string FormatW(const char16_t* format, Args... args) {
    char16_t buffer[256];
    unsigned n = StrPrintf(buffer, 256, format, args...);
    EXPECT_EQ(buffer[n], 0);
    return std::u16string(buffer, n);
}

TEST(StrFormat, Integers) {
    EXPECT_EQ(FormatA("%d|%i|%u", 42, -7, 3u), "42|-7|3");
    EXPECT_EQ(FormatA("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
    EXPECT_EQ(FormatA("%+d|% d|%+d", 5, 5, -5), "+5| 5|-5");
    EXPECT_EQ(FormatA("%.3d|%.0d|%5.3d|%-05d", 7, 0, -7, 3), "007|| -007|3    ");
    EXPECT_EQ(FormatA("%08.3d", 7), "     007");  // a precision turns the 0 flag off
    EXPECT_EQ(FormatA("%x|%X|%#x|%#X|%#x", 255, 255, 255, 255, 0), "ff|FF|0xff|0XFF|0");
    EXPECT_EQ(FormatA("%#08x|%08X|%o|%#o|%#o", 171, 0xDEADBEEF, 8, 8, 0), "0x0000ab|DEADBEEF|10|010|0");
    EXPECT_EQ(FormatA("%u|%d", -1, INT32_MIN), "4294967295|-2147483648");
    EXPECT_EQ(FormatA("%hhu|%hd|%hu|%hhd", 257, 65535, 65537, 255), "1|-1|1|-1");
    EXPECT_EQ(FormatA("%lu|%08lx|%ld", 0xFFFFFFFFu, 0x1234u, -5), "4294967295|00001234|-5");
    EXPECT_EQ(FormatA("%I64u|%I64d|%llx", UINT64_MAX, INT64_MIN, 0x123456789ABCDEFULL),
              "18446744073709551615|-9223372036854775808|123456789abcdef");
    EXPECT_EQ(FormatA("%zu|%Iu|%I32d|%jd", (size_t)1 << 40, (size_t)5, -3, (intmax_t)-9), "1099511627776|5|-3|-9");
    EXPECT_EQ(FormatA("%*d|%-*d|%.*d|%*d", 5, 42, 4, 7, 3, 9, -4, 1), "   42|7   |009|1   ");
    EXPECT_EQ(FormatA("%p", (void*)0xABCDEF), "0000000000ABCDEF");
}

TEST(StrFormat, Floats) {
    EXPECT_EQ(FormatA("%f|%.2f|%.0f|%0.6f", 1.5, 3.14159, 2.5, 0.1), "1.500000|3.14|2|0.100000");
    EXPECT_EQ(FormatA("%08.3f|%-8.2f|%+.1f|% .1f", -3.14159, 2.0, 2.0, 2.0), "-003.142|2.00    |+2.0| 2.0");
    EXPECT_EQ(FormatA("%e|%E|%g|%G|%g", 12345.678, 0.5, 0.0001, 1e-10, 100000.0),
              "1.234568e+04|5.000000E-01|0.0001|1E-10|100000");
    EXPECT_EQ(FormatA("%#.0f|%#g", 3.0, 1.0), "3.|1.00000");
    EXPECT_EQ(FormatA("%05f|%-5f|%5f", INFINITY, -INFINITY, NAN), "  inf|-inf |  nan");
    EXPECT_EQ(FormatA("%a|%010.1a", 1.0, 1.0), "0x1p+0|0x001.0p+0");
    EXPECT_EQ(FormatA("%.1f|%Lf", 0.25f, (long double)1.25), "0.2|1.250000");
    EXPECT_EQ(FormatA("%.*f", 3, 1.0), "1.000");

    // A number longer than any fixed buffer is written whole.
    std::string big = FormatA("%.0f", 1e200);
    EXPECT_EQ(big.size(), 200u);
    EXPECT_EQ(big.substr(0, 3), "999");
}

TEST(StrFormat, OtherConversionsAndUnknownOnes) {
    EXPECT_EQ(FormatA("%c%c|%3c|%-3c|%c", 'o', 'k', 'x', 'y', '\xE9'), "ok|  x|y  |\xE9");
    EXPECT_EQ(FormatW(u"%c|%c", u'\xD800', u'\x00E9'), u"\xD800|\x00E9");
    EXPECT_EQ(FormatA("100%%|%5%"), "100%|%");
    EXPECT_EQ(FormatA("%y|%n|%-5q", 1), "%y|%n|%-5q");
    EXPECT_EQ(FormatA("abc%"), "abc%");
    EXPECT_EQ(FormatA("abc%-08"), "abc%-08");
    EXPECT_EQ(FormatA("%5s|%-5s|%.2s|%.*s", "ab", "ab", "abcdef", 3, "abcdef"), "   ab|ab   |ab|abc");
    EXPECT_EQ(FormatA("%s", (const char*)nullptr), "(null)");
    EXPECT_EQ(FormatW(u"%s|%S", (const char16_t*)nullptr, (const char*)nullptr), u"(null)|(null)");
}

TEST(StrFormat, NarrowFormatTakesWideTextWithCapitalS) {
    const char16_t* wide = u"h\x00E9llo \xD83D\xDE00";
    EXPECT_EQ(FormatA("%s: %S\n", "Error", wide), "Error: h\xC3\xA9llo \xF0\x9F\x98\x80\n");
    EXPECT_EQ(FormatA("%ls|%hs|%ws", u"w", "n", u"w"), "w|n|w");
    EXPECT_EQ(FormatA("%hS|%lS", "n", u"w"), "n|w");
    EXPECT_EQ(FormatA("%C|%lc|%hc|%C", u'\x00E9', u'\x20AC', 'n', u'\xD800'), "\xC3\xA9|\xE2\x82\xAC|n|\xEF\xBF\xBD");
    EXPECT_EQ(FormatA("%S", u"\xDC00x"), "\xEF\xBF\xBDx");  // a lone surrogate is replaced
    // Narrow text of the format's own width passes unchanged, even when it is not UTF-8.
    EXPECT_EQ(FormatA("%s", "\xFF\xFE"), "\xFF\xFE");
    // Width counts the bytes written.
    EXPECT_EQ(FormatA("[%4S]|[%-4S]", u"\x00E9", u"\x00E9"), "[  \xC3\xA9]|[\xC3\xA9  ]");
}

TEST(StrFormat, WideFormatTakesNarrowTextWithCapitalS) {
    EXPECT_EQ(FormatW(u"%s=%u", u"key", 7u), u"key=7");
    EXPECT_EQ(FormatW(u"%S", "h\xC3\xA9 \xF0\x9F\x98\x80"), u"h\x00E9 \xD83D\xDE00");
    EXPECT_EQ(FormatW(u"%S", "a\xC3" "b\x80"), u"a\xFFFD" u"b\xFFFD");
    EXPECT_EQ(FormatW(u"%hs|%ls|%ws", "n", u"w", u"w"), u"n|w|w");
    EXPECT_EQ(FormatW(u"%c|%C|%C|%hc|%lc", u'\x20AC', 'A', 0xE9, 'n', u'\x00E9'), u"\x20AC|A|\xFFFD|n|\x00E9");
    EXPECT_EQ(FormatW(u"%s", u"\xD800x"), u"\xD800x");  // same width: copied as it stands
    EXPECT_EQ(FormatW(u"%i|%u/%u|%08X|%.2f|%%", -3, 1u, 2u, 0xBEEFu, 0.125), u"-3|1/2|0000BEEF|0.12|%");
    EXPECT_EQ(FormatW(u"[%-4S]", "\xC3\xA9"), u"[\x00E9   ]");
    EXPECT_EQ(FormatW(u"%5.1s|%-3s|", u"xyz", u"a"), u"    x|a  |");
}

TEST(StrFormat, PrecisionBoundsTheSourceRead) {
    // None of these sources is terminated: the sanitizer build catches any read beyond them.
    const char16_t wide[3] = {'a', 'b', 'c'};
    const char narrow[3] = {'x', 'y', 'z'};
    const char utf8[3] = {'x', (char)0xC3, (char)0xA9};
    EXPECT_EQ(FormatA("%.*S|%.*s", 3, wide, 3, narrow), "abc|xyz");
    EXPECT_EQ(FormatW(u"%.*s|%.*S|%.*S", 3, wide, 3, narrow, 3, utf8), u"abc|xyz|x\x00E9");
    EXPECT_EQ(FormatW(u"%.2S", utf8), u"x\xFFFD");  // the precision cuts the sequence
    EXPECT_EQ(FormatA("%.1S|%.2S", u"\xD83D\xDE00", u"\xD83D\xDE00"), "\xEF\xBF\xBD|\xF0\x9F\x98\x80");
}

TEST(StrFormat, ResultsAreCutAndTerminated) {
    struct Case {
        unsigned count;
        const char* text;
        unsigned result;
    };
    const Case cases[] = {
        {5, "1234", 4},
        {6, "12345", 5},
        {7, "123456", 6},
        {8, "123456", 6},
        {2, "1", 1},
        {1, "", 0},
    };
    for (const Case& c : cases) {
        char narrow[16];
        char16_t wide[16];
        memset(narrow, 'x', sizeof(narrow));
        EXPECT_EQ(StrPrintfA(narrow, c.count, "%d", 123456), c.result) << c.count;
        EXPECT_EQ(std::string(narrow), c.text) << c.count;
        EXPECT_EQ(narrow[c.count], 'x') << c.count;
        EXPECT_EQ(StrPrintf(wide, c.count, u"%d", 123456), c.result) << c.count;
        EXPECT_EQ(std::u16string(wide), std::u16string(c.text, c.text + strlen(c.text))) << c.count;
    }

    char untouched[2] = "x";
    EXPECT_EQ(StrPrintfA(untouched, 0, "%d", 5), 0u);
    EXPECT_EQ(untouched[0], 'x');

    // The cut never leaves half a character behind.
    char narrow[8];
    char16_t wide[8];
    EXPECT_EQ(StrPrintfA(narrow, 3, "a%S", u"\x00E9"), 1u);
    EXPECT_EQ(std::string(narrow), "a");
    EXPECT_EQ(StrPrintfA(narrow, 5, "a%s", "\xF0\x9F\x98\x80"), 1u);
    EXPECT_EQ(std::string(narrow), "a");
    EXPECT_EQ(StrPrintfA(narrow, 4, "\xC3\xA9\xC3\xA9"), 2u);
    EXPECT_EQ(std::string(narrow), "\xC3\xA9");
    EXPECT_EQ(StrPrintf(wide, 3, u"a%S", "\xF0\x9F\x98\x80"), 1u);
    EXPECT_EQ(std::u16string(wide), u"a");
    EXPECT_EQ(StrPrintf(wide, 4, u"a%S", "\xF0\x9F\x98\x80"), 3u);
    EXPECT_EQ(std::u16string(wide), u"a\xD83D\xDE00");

    // A huge width is counted, not written past the end.
    EXPECT_EQ(StrPrintfA(narrow, 8, "%*d", 1 << 20, 1), 7u);
    EXPECT_EQ(std::string(narrow), "       ");
}

static unsigned LogLine(char* dst, unsigned count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    unsigned n = StrVPrintfA(dst, count, format, args);
    va_end(args);
    return n;
}

static unsigned LogLineW(char16_t* dst, unsigned count, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    unsigned n = StrVPrintf(dst, count, format, args);
    va_end(args);
    return n;
}

TEST(StrFormat, ArgumentListForms) {
    char narrow[64];
    char16_t wide[64];
    EXPECT_EQ(LogLine(narrow, 64, "%s: %S", "Debug", u"ready"), 12u);
    EXPECT_EQ(std::string(narrow), "Debug: ready");
    EXPECT_EQ(LogLineW(wide, 6, u"%s%d", u"abc", 1234), 5u);
    EXPECT_EQ(std::u16string(wide), u"abc12");
}

TEST(StrFormat, AppendGrowsTheBuffer) {
    TArray<char> text(STR_BUFFER_GROWTH_STEP);
    StrAppendPrintfA(&text, "%s=%d", "a", 1);
    EXPECT_EQ(std::string(text.Ptr()), "a=1");
    EXPECT_EQ(text.Count(), 4u);

    std::string long1(300, 'x');
    StrAppendPrintfA(&text, ";%s;%S", long1.c_str(), u"\x00E9");
    EXPECT_EQ(std::string(text.Ptr()), "a=1;" + long1 + ";\xC3\xA9");
    EXPECT_EQ(text.Count(), 308u);
    EXPECT_EQ(text.Top(), 0);

    TArray<char16_t> wide(STR_BUFFER_GROWTH_STEP);
    for (int i = 0; i < 100; ++i)
        StrAppendPrintf(&wide, u"%d,", i % 10);
    EXPECT_EQ(wide.Count(), 201u);
    EXPECT_EQ(std::u16string(wide.Ptr()).substr(0, 6), u"0,1,2,");
    EXPECT_EQ(std::u16string(wide.Ptr()).size(), 200u);
}

static void AppendLine(TArray<char>* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    StrAppendVPrintfA(buffer, format, args);
    va_end(args);
}

TEST(StrFormat, AppendArgumentListSurvivesRetries) {
    // Text beyond the first 128 characters makes the formatter run twice on one list.
    TArray<char> text(STR_BUFFER_GROWTH_STEP);
    std::string long1(500, 'y');
    AppendLine(&text, "%s|%d|%s", long1.c_str(), 42, "end");
    EXPECT_EQ(std::string(text.Ptr()), long1 + "|42|end");
}
