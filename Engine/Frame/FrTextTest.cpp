#include "Engine/Frame/FrText.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextDecode.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

namespace {

// ---- Line breaking over a fixed-width measure: every character is 10 units wide.

constexpr float GLYPH_WIDTH = 10;

void MeasureFixed(uintptr_t, const char16_t*, uint32_t count, float maxWidth, uint32_t* fit, float* width) {
    const float fits = maxWidth <= 0 ? 0 : floorf(maxWidth / GLYPH_WIDTH + 1e-4f);
    const uint32_t n = fits >= (float)count ? count : (uint32_t)fits;
    *fit = n;
    *width = (float)n * GLYPH_WIDTH;
}

struct BreakCase {
    const char* name;
    const char16_t* text;
    float width;
    float indent;
    uint32_t flags;
    uint32_t drawn;     // of the first line
    uint32_t consumed;  // of the first line
    float drawnWidth;
};

const BreakCase BREAK_CASES[] = {
    {"everything fits", u"abc", 100, 0, 0, 3, 3, 30},
    {"hello world: the space is swallowed", u"hello world", 80, 0, 0, 5, 6, 50},
    {"a long word is cut at the last character that fits", u"abcdefghij", 45, 0, 0, 4, 4, 40},
    {"with an indent the long word moves to the next line", u"abcdefghij", 45, 10, 0, 0, 0, 0},
    {"with an indent a short word still breaks at its space", u"ab cdefgh", 45, 10, 0, 2, 3, 20},
    {"nothing fits: one character is taken", u"abc", 5, 0, 0, 1, 1, 10},
    {"nothing fits after a space: the space is swallowed", u" abc", 5, 0, 0, 0, 1, 0},
    {"a line feed ends the line and is swallowed", u"a\n\nb", 100, 0, 0, 1, 2, 10},
    {"a line feed at the start gives an empty line", u"\nb", 100, 0, 0, 0, 1, 0},
    {"spaces before the break are trimmed, one is swallowed", u"ab   cd", 45, 0, 0, 2, 5, 20},
    {"single line draws and consumes what fits", u"hello world", 45, 0, FRAME_TEXT_SINGLE_LINE, 4, 4, 40},
    {"single line ignores spaces", u"ab cd", 35, 0, FRAME_TEXT_SINGLE_LINE, 3, 3, 30},
    {"ideographs break anywhere", u"\u4E00\u4E8C\u4E09\u56DB", 25, 0, 0, 2, 2, 20},
    {"never before the ideographic full stop", u"\u4E00\u4E8C\u3002\u4E09", 25, 0, 0, 1, 1, 10},
    {"never before the ideographic comma", u"\u4E00\u4E8C\u3001\u4E09", 25, 0, 0, 1, 1, 10},
    {"never before a small kana", u"\u4E00\u4E8C\u3063\u4E09", 25, 0, 0, 1, 1, 10},
    {"never after the corner bracket", u"\u4E00\u300C\u4E8C\u4E09", 25, 0, 0, 1, 1, 10},
    {"never after the fullwidth parenthesis", u"\u4E00\uFF08\u4E8C\u4E09", 25, 0, 0, 1, 1, 10},
    {"a Latin word after an ideograph may move", u"\u4E00abc", 25, 0, 0, 1, 1, 10},
    {"a Latin comma after an ideograph stays", u"\u4E00\u4E8C,a", 25, 0, 0, 1, 1, 10},
    {"Hangul breaks between syllables", u"\uAC00\uAC01\uAC02", 25, 0, 0, 2, 2, 20},
    // A character outside the BMP is two units; the measure may stop between them.
    {"a cut steps back before a parted pair", u"a\U0001F600b", 25, 0, 0, 1, 1, 10},
    {"a pair wider than the line is taken whole", u"\U0001F600a", 15, 0, 0, 2, 2, 20},
    {"a pair in a line narrower than one unit is taken whole", u"\U0001F600a", 5, 0, 0, 2, 2, 20},
    {"with an indent a parted pair moves to the next line", u"\U0001F600a", 25, 10, 0, 0, 0, 0},
    {"single line cuts before a parted pair", u"a\U0001F600b", 25, 0, FRAME_TEXT_SINGLE_LINE, 1, 1, 10},
    {"single line draws nothing of a pair that does not fit", u"\U0001F600a", 15, 0, FRAME_TEXT_SINGLE_LINE, 0, 0,
     0},
    {"single line keeps a pair that fits", u"a\U0001F600b", 35, 0, FRAME_TEXT_SINGLE_LINE, 3, 3, 30},
};

}  // namespace

TEST(FrameTextBreak, FirstLineOfEachCase) {
    for (const BreakCase& c : BREAK_CASES) {
        SCOPED_TRACE(c.name);
        uint32_t drawn = 99;
        float width = -1;
        const uint32_t length = (uint32_t)std::char_traits<char16_t>::length(c.text);
        uint32_t consumed =
            IFrameBreakTextLine(c.text, length, c.width, c.indent, c.flags, MeasureFixed, 0, &drawn, &width);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_FLOAT_EQ(width, c.drawnWidth);
    }
}

TEST(FrameTextBreak, WholeTextsLineByLine) {
    struct Case {
        const char* name;
        const char16_t* text;
        float width;
        std::vector<std::u16string> lines;  // drawn parts
    };
    const Case cases[] = {
        {"hello and world on two lines", u"hello world", 80, {u"hello", u"world"}},
        {"two line feeds give an empty line", u"a\n\nb", 100, {u"a", u"", u"b"}},
        {"a long word is cut into pieces", u"abcdefghij", 45, {u"abcd", u"efgh", u"ij"}},
        {"a too narrow line takes one character each", u"abc", 5, {u"a", u"b", u"c"}},
        {"a Japanese sentence keeps its brackets and full stop", u"\u79C1\u306F\u300C\u732B\u300D\u3067\u3059\u3002",
         35, {u"\u79C1\u306F", u"\u300C\u732B\u300D", u"\u3067\u3059\u3002"}},
        // With no opportunity at all in the line the cut may land anywhere.
        {"a bracketed word wider than the line is cut", u"\u79C1\u306F\u300C\u732B\u300D\u3067\u3059\u3002", 25,
         {u"\u79C1\u306F", u"\u300C\u732B", u"\u300D\u3067", u"\u3059\u3002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> lines;
        const char16_t* at = c.text;
        uint32_t remaining = (uint32_t)std::char_traits<char16_t>::length(c.text);
        while (remaining && lines.size() < 20) {
            uint32_t drawn = 0;
            float width = 0;
            uint32_t consumed = IFrameBreakTextLine(at, remaining, c.width, 0, 0, MeasureFixed, 0, &drawn, &width);
            lines.push_back(std::u16string(at, drawn));
            at += consumed;
            remaining -= consumed;
        }
        EXPECT_EQ(lines, c.lines);
    }
}

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Does a line boundary before text[pos] part a surrogate pair?
bool PartsPair(const std::u16string& text, size_t pos) {
    return pos > 0 && pos < text.size() && IsHighSurrogate(text[pos - 1]) && IsLowSurrogate(text[pos]);
}

std::u16string Repeat(const std::u16string& head, const std::u16string& part, unsigned times) {
    std::u16string text = head;
    for (unsigned i = 0; i < times; ++i)
        text += part;
    return text;
}

}  // namespace

TEST(FrameTextBreak, ACutNeverPartsASurrogatePair) {
    struct Case {
        const char* name;
        std::u16string text;
        float width;
        uint32_t lines;  // how many
        std::u16string third;  // the third line's drawn part, when there is one
    };
    const std::u16string laugh = u"x\U0001F600";
    const Case cases[] = {
        // 40 units a line: the third line would end after the first half of a pair.
        {"a long run of letters and pairs", Repeat(u"y", laugh, 200), 400, 16, Repeat(u"", u"\U0001F600x", 13)},
        {"pairs in a line narrower than one", u"\U0001F600\U0001F601", 5, 2, u""},
        {"pairs and letters two units a line", u"a\U0001F600b\U0001F601cd", 25, 5, u"b"},
        {"an ideograph outside the BMP between two inside", u"\u4E00\U00020000\u4E8C", 25, 3, u"\u4E8C"},
        {"pairs between spaces", u"\U0001F600 \U0001F601\U0001F602 a", 35, 4, u"\U0001F602"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> lines;
        size_t at = 0;
        while (at < c.text.size() && lines.size() < 200) {
            uint32_t drawn = 0;
            float width = 0;
            const uint32_t consumed = IFrameBreakTextLine(c.text.data() + at, (uint32_t)(c.text.size() - at), c.width,
                                                          0, 0, MeasureFixed, 0, &drawn, &width);
            EXPECT_FALSE(PartsPair(c.text, at + drawn)) << "line " << lines.size() << " ends in a pair";
            EXPECT_FLOAT_EQ(width, (float)drawn * GLYPH_WIDTH);
            lines.push_back(c.text.substr(at, drawn));
            at += consumed;
            EXPECT_FALSE(PartsPair(c.text, at)) << "line " << lines.size() << " starts in a pair";
        }
        EXPECT_EQ(at, c.text.size());
        EXPECT_EQ(lines.size(), c.lines);
        if (lines.size() >= 3) {
            EXPECT_EQ(testing::PrintToString(lines[2]), testing::PrintToString(c.third));
        }
    }
}

TEST(FrameTextBreak, BreakOpportunities) {
    struct Case {
        const char16_t* text;  // the break is asked for before its second character
        bool can;
    };
    const Case cases[] = {
        {u"ab", false},           // Latin letters
        {u"a ", true},            // before a space
        {u"a\n", true},           // before a line feed
        {u"a(", false},           // Latin punctuation is not East Asian
        {u"\u4E00a", true},       // after an ideograph
        {u"a\u4E00", true},       // before an ideograph
        {u"\u4E00!", false},      // '!' may not begin a line
        {u"(\u4E00", false},      // '(' may not end a line
        {u"\u4E00\u3002", false},  // 。
        {u"\u300C\u4E00", false},  // 「
        {u"\u4E00\u300C", true},   // 「 may begin a line
        {u"\u3002\u4E00", true},   // 。 may end a line
        {u"\u4E00\uFFE0", false},  // the last of the no-start table
        {u"\uFFE6\u4E00", false},  // the last of the no-end table
        {u"\u4E00\u2019", false},  // ’ is in both tables
        {u"\u2019\u4E00", false},
        {u"a\u3000", true},        // the ideographic space opens the wide range
        {u"a\u9FAF", true},
        {u"a\u9FB0", false},       // just past it
        {u"a\uD7A3", true},
        {u"a\uD7A4", false},
        {u"a\uF900", true},
        {u"a\uFAFF", true},
        {u"a\uFF00", true},
        {u"a\uFFDC", true},
        {u"a\uFFDD", false},
        {u"a\u2FFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(FrameCanBreakText(c.text + 1, c.text), c.can);
    }
    // At the line start only spaces and control characters allow a break.
    EXPECT_TRUE(FrameCanBreakText(u" a", u" a"));
    EXPECT_TRUE(FrameCanBreakText(u"\ta", u"\ta"));
    EXPECT_FALSE(FrameCanBreakText(u"\u4E00", u"\u4E00"));
}

TEST(FrameTextBreak, OnlyOneHeavyEffectIsKept) {
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0, 0},
        {GR_FONT_SHADOW, GR_FONT_SHADOW},
        {0x18 | GR_FONT_OUTLINE_SOFT, GR_FONT_OUTLINE},
        {GR_FONT_BOLD | GR_FONT_SHADOW, GR_FONT_BOLD},
        {GR_FONT_OUTLINE_SOFT | GR_FONT_SHADOW, GR_FONT_OUTLINE_SOFT},
        {GR_FONT_BOLD | GR_FONT_OUTLINE | GR_FONT_OUTLINE_SOFT | GR_FONT_SHADOW, GR_FONT_BOLD},
        // Other bits travel unchanged.
        {GR_FONT_SHADOW_UP_LEFT | GR_FONT_SHADOW | GR_FONT_OUTLINE, GR_FONT_SHADOW_UP_LEFT | GR_FONT_OUTLINE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IFrameReduceTextEffects(c.in), c.out) << c.in;
}

// ---- Layout with a registered font drawn with the built-in glyphs

namespace {

constexpr uint32_t STYLE_COLOR = 0xFF102030;

class FrameTextLayout : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
        FrameFontRegister(0, 0, 0, 0, {18, 21}, 0, nullptr, nullptr, 0);
        FrameRegisterTextStyle(0, 0, 0, STYLE_COLOR, nullptr);
        m_frameId = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
        FrameGetFont(0, &m_font, &m_height, nullptr, nullptr);
        ASSERT_GT(m_height, 0);
    }
    void TearDown() override {
        HandleClose(m_font);
        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
        FrameFixture::TearDown();
    }

    float Width(const char16_t* text) const {
        float width = 0;
        GrFontMeasure(m_font, text, (uint32_t)std::char_traits<char16_t>::length(text), 1e9f, m_height, 0, nullptr,
                      &width);
        return width;
    }

    std::vector<TextLineData> Lines(const char16_t* text, const float rect[4], uint32_t flags, float* bounds = nullptr,
                                    uint32_t* chars = nullptr, float* cursor = nullptr) {
        TArray<TextLineData> data;
        TextLayoutParams params = {TEXT_LAYOUT_LINE_DATA, bounds, chars, &data, cursor};
        if (bounds)
            params.flags |= TEXT_LAYOUT_BOUNDS;
        if (chars)
            params.flags |= TEXT_LAYOUT_CHARS;
        if (cursor)
            params.flags |= TEXT_LAYOUT_CURSOR;
        FrameBuildTextModels(m_frameId, text, -1, rect, flags, FRAME_TEXT_STYLE_DEFAULT, 0, 0, &params, nullptr);
        return std::vector<TextLineData>(data.Ptr(), data.Ptr() + data.Count());
    }

    uint32_t m_frameId = 0;
    HGrFont m_font = nullptr;
    float m_height = 0;
};

}  // namespace

TEST_F(FrameTextLayout, AlignmentPlacesEachLine) {
    const float rect[4] = {10, 20, 210, 220};  // left, bottom, right, top
    const float h = m_height;
    const float wa = Width(u"ab"), wb = Width(u"abcd");
    const float leftX = 10, topY = 220 - h;
    // Two lines: the block's middle and bottom placement reckon a pitch of h + 2.
    const float middleY = ((h + 2) * 2 - 2) / 2 + 120 - h;
    const float bottomY = 20 + (h + 2);
    struct Case {
        const char* name;
        uint32_t flags;
        float x0, x1;  // of the two lines
        float y0;      // of the first line
    };
    const Case cases[] = {
        {"left and top", 0, leftX, leftX, topY},
        {"centred", FRAME_TEXT_CENTER, roundf(110 - wa / 2), roundf(110 - wb / 2), topY},
        {"right", FRAME_TEXT_RIGHT, 210 - wa, 210 - wb, topY},
        {"right wins over centre", FRAME_TEXT_RIGHT | FRAME_TEXT_CENTER, 210 - wa, 210 - wb, topY},
        {"middle", FRAME_TEXT_MIDDLE, leftX, leftX, roundf(middleY)},
        {"bottom", FRAME_TEXT_BOTTOM, leftX, leftX, bottomY},
        {"bottom wins over middle", FRAME_TEXT_BOTTOM | FRAME_TEXT_MIDDLE, leftX, leftX, bottomY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextLineData> lines = Lines(u"ab\nabcd", rect, c.flags);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].drawn, 2u);
        EXPECT_EQ(lines[0].consumed, 3u);
        EXPECT_EQ(lines[1].drawn, 4u);
        EXPECT_FLOAT_EQ(lines[0].rect[0], c.x0);
        EXPECT_FLOAT_EQ(lines[0].rect[2], c.x0 + wa);
        EXPECT_FLOAT_EQ(lines[1].rect[0], c.x1);
        EXPECT_FLOAT_EQ(lines[0].rect[1], c.y0);
        EXPECT_FLOAT_EQ(lines[0].rect[3], c.y0 + h);
        // The lines are h + 2 pixels apart.
        EXPECT_FLOAT_EQ(lines[1].rect[1], c.y0 - (h + 2));
    }
}

TEST_F(FrameTextLayout, LinesSnapToWholePixels) {
    struct Case {
        float unitsPerPixel;
        float left, top;
    };
    const Case cases[] = {{1, 10.3f, 100.4f}, {1, 10.6f, 100.7f}, {2, 11.2f, 101.0f}, {0.5f, 10.3f, 100.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitsPerPixel);
        IFrameSetUnitsPerPixel(c.unitsPerPixel);
        float h = 0;
        FrameGetFont(0, nullptr, &h, nullptr, nullptr);
        const float rect[4] = {c.left, 0, c.left + 500, c.top};
        std::vector<TextLineData> lines = Lines(u"ab\ncd", rect, 0);
        ASSERT_EQ(lines.size(), 2u);
        const float u = c.unitsPerPixel;
        EXPECT_FLOAT_EQ(lines[0].rect[0], roundf(c.left / u) * u);
        EXPECT_FLOAT_EQ(lines[0].rect[1], roundf((c.top - h) / u) * u);
        EXPECT_FLOAT_EQ(lines[0].rect[3] - lines[0].rect[1], h);
        EXPECT_FLOAT_EQ(lines[1].rect[1], roundf((c.top - h - (h + 2 * u)) / u) * u);
    }
}

TEST_F(FrameTextLayout, TheCursorIndentsTheFirstLineAndFollowsTheLast) {
    const float rect[4] = {10, 0, 1000, 200};
    const float h = m_height;
    {
        float cursor[2] = {15, -5};
        float bounds[4];
        std::vector<TextLineData> lines = Lines(u"ab cd", rect, 0, bounds, nullptr, cursor);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0].rect[0], 25);
        EXPECT_FLOAT_EQ(lines[0].rect[1], 195 - h);  // the top moved down by the offset
        EXPECT_FLOAT_EQ(cursor[0], 15 + Width(u"ab cd"));
        EXPECT_FLOAT_EQ(cursor[1], -5);
        // The bounds start at the rectangle's left, before the indent.
        EXPECT_FLOAT_EQ(bounds[0], 10);
        EXPECT_FLOAT_EQ(bounds[2], 25 + Width(u"ab cd"));
    }
    {
        float cursor[2] = {15, 0};
        std::vector<TextLineData> lines = Lines(u"ab\nabc", rect, 0, nullptr, nullptr, cursor);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FLOAT_EQ(lines[1].rect[0], 10);
        EXPECT_FLOAT_EQ(cursor[0], Width(u"abc"));
        EXPECT_FLOAT_EQ(cursor[1], -(h + 2));
    }
    {
        // Centred: half the indent.
        float cursor[2] = {20, 0};
        std::vector<TextLineData> lines = Lines(u"ab", rect, FRAME_TEXT_CENTER, nullptr, nullptr, cursor);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0].rect[0], roundf(505 - Width(u"ab") / 2 + 10));
    }
    {
        // An indent that leaves no room for the first word moves it to the second line.
        const float narrow[4] = {0, 0, Width(u"abcdef") + 1, 200};
        float cursor[2] = {Width(u"abc"), 0};
        std::vector<TextLineData> lines = Lines(u"abcdef", narrow, 0, nullptr, nullptr, cursor);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].drawn, 0u);
        EXPECT_EQ(lines[0].consumed, 0u);
        EXPECT_EQ(lines[1].drawn, 6u);
    }
}

TEST_F(FrameTextLayout, TheRectangleLimitsTheLines) {
    const float h = m_height;
    struct Case {
        const char* name;
        float height;  // of the rectangle
        uint32_t flags;
        uint32_t lines;
        uint32_t chars;
    };
    const Case cases[] = {
        // A line consumes its line feed.
        {"one pitch", h, 0, 1, 3},
        {"two pitches", 2 * h + 2, 0, 2, 6},
        {"an empty rectangle still has one line", 0, 0, 1, 3},
        {"an unbounded rectangle takes everything", 5e6f, 0, 3, 8},
        // Without breaking the line feeds are characters like any other.
        {"single line", 5e6f, FRAME_TEXT_SINGLE_LINE, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float rect[4] = {0, 0, 500, c.height};
        uint32_t chars = 0;
        std::vector<TextLineData> lines = Lines(u"ab\ncd\nef", rect, c.flags, nullptr, &chars);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(chars, c.chars);
    }
}

TEST_F(FrameTextLayout, ANarrowRectangleStillAdvances) {
    // Narrower than any character: without taking one per line the layout would make empty
    // lines up to its limit and consume nothing.
    const float rect[4] = {0, 0, 1, 1e7f};
    uint32_t chars = 0;
    std::vector<TextLineData> lines = Lines(u"abc", rect, 0, nullptr, &chars);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(chars, 3u);
    for (const TextLineData& line : lines)
        EXPECT_EQ(line.drawn, 1u);
}

TEST_F(FrameTextLayout, LinesKeepSurrogatePairsWhole) {
    struct Case {
        const char* name;
        std::u16string text;
        float width;  // of the rectangle
        uint32_t flags;
    };
    const std::u16string laugh = u"x\U0001F600";
    const Case cases[] = {
        {"a long run of letters and pairs", Repeat(u"y", laugh, 200), 400, 0},
        {"the same shifted by one", Repeat(u"", laugh, 200), 400, 0},
        {"a letter and a run of pairs", Repeat(u"y", u"\U0001F600", 200), 400, 0},
        {"a pair at the start of a too narrow rectangle", u"\U0001F600a\U0001F601", 1, 0},
        {"letters, ideographs and pairs", Repeat(u"", u"a\u4E00\U0001F600\U00020000b", 60), 300, 0},
        {"a single line cut", Repeat(u"y", laugh, 200), 400, FRAME_TEXT_SINGLE_LINE},
        {"a single line cut shifted by one", Repeat(u"", laugh, 200), 400, FRAME_TEXT_SINGLE_LINE},
        {"a single line cut in a run of pairs", Repeat(u"y", u"\U0001F600", 200), 400, FRAME_TEXT_SINGLE_LINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float rect[4] = {0, 0, c.width, 1e7f};
        uint32_t chars = 0;
        std::vector<TextLineData> lines = Lines(c.text.c_str(), rect, c.flags, nullptr, &chars);
        ASSERT_FALSE(lines.empty());
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t start = (size_t)(lines[i].text - c.text.c_str());
            EXPECT_FALSE(PartsPair(c.text, start)) << "line " << i << " starts in a pair";
            EXPECT_FALSE(PartsPair(c.text, start + lines[i].drawn)) << "line " << i << " ends in a pair";
            EXPECT_GT(lines[i].drawn, 0u) << "line " << i;
        }
        EXPECT_FALSE(PartsPair(c.text, chars));
        if (!(c.flags & FRAME_TEXT_SINGLE_LINE)) {
            EXPECT_EQ(chars, c.text.size());
        }
    }
}

TEST_F(FrameTextLayout, MeasuringGivesTheBoundsSize) {
    const float rect[4] = {0, 0, 500, 500};
    float size[2] = {-1, -1};
    FrameMeasureText(size, m_frameId, u"", -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);

    FrameMeasureText(size, m_frameId, u"abc\nab", -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    EXPECT_FLOAT_EQ(size[0], Width(u"abc"));
    EXPECT_FLOAT_EQ(size[1], 2 * m_height + 2);

    // A count cuts the text; the caller's other outputs are still filled.
    uint32_t chars = 0;
    TextLayoutParams params = {TEXT_LAYOUT_CHARS, nullptr, &chars, nullptr, nullptr};
    FrameMeasureText(size, m_frameId, u"abc\nab", 2, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, &params);
    EXPECT_FLOAT_EQ(size[0], Width(u"ab"));
    EXPECT_EQ(chars, 2u);
}

TEST_F(FrameTextLayout, EachLineIsOneModel) {
    const float rect[4] = {0, 0, 500, 500};
    TArray<HGrModel> models;
    FrameBuildTextModels(m_frameId, u"hello\nworld", -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, 0, nullptr, &models);
    EXPECT_EQ(models.Count(), 2u);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
}

// ---- Decoding

namespace {

class FrameTextDecode : public FrameFixture, protected TestFrameTexts {
protected:
    void SetUp() override {
        OpenContext();
        FrameFixture::SetUp();
        LoadTexts();

        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_TEXT_DECODED) {
                const FrameTextDecoded* decoded = (const FrameTextDecoded*)wparam;
                m_received.push_back(std::to_string(hdr.frameId) + ":" + std::to_string(decoded->index) + ":" +
                                     testing::PrintToString(std::u16string(decoded->text)));
            }
            return false;
        };
    }
    void TearDown() override {
        FrameFixture::TearDown();
        EXPECT_EQ(IFrameTextPendingCount(), 0u);
        FrameTextDecodeShutdown();
        CloseContext();
    }

    std::string Received(uint32_t frameId, int32_t index, const std::u16string& text) {
        return std::to_string(frameId) + ":" + std::to_string(index) + ":" + testing::PrintToString(text);
    }

    std::vector<std::string> m_received;
};

}  // namespace

TEST_F(FrameTextDecode, TheResultArrivesAsAMessageWithTheIndex) {
    uint32_t frame = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameDecodeText(frame, TextBuildCoded(1), 7);
    FrameDecodeText(frame, TextBuildCoded(2), 8);
    EXPECT_TRUE(m_received.empty());
    EXPECT_EQ(IFrameTextPendingCount(), 2u);
    Arrive();
    EXPECT_EQ(m_received, (std::vector<std::string>{Received(frame, 7, u"text B"), Received(frame, 8, u"text C")}));
    EXPECT_EQ(IFrameTextPendingCount(), 0u);
}

TEST_F(FrameTextDecode, ASecondDecodeForTheSameIndexReplacesTheFirst) {
    uint32_t frame = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    uint32_t other = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameDecodeText(frame, TextBuildCoded(1), 0);
    FrameDecodeText(other, TextBuildCoded(3), 0);
    FrameDecodeText(frame, TextBuildCoded(2), 0);
    EXPECT_EQ(IFrameTextPendingCount(), 2u);
    Arrive();
    // The answers come in no fixed order of frames: both sides sorted.
    std::vector<std::string> expected = {Received(frame, 0, u"text C"), Received(other, 0, u"text D")};
    std::sort(m_received.begin(), m_received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m_received, expected);
}

TEST_F(FrameTextDecode, ADestroyedFrameReceivesNone) {
    uint32_t frame = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    uint32_t other = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameDecodeText(frame, TextBuildCoded(1), 0);
    FrameDecodeText(frame, TextBuildCoded(2), 1);
    FrameDecodeText(other, TextBuildCoded(3), 0);
    FrameDestroy(frame);
    EXPECT_EQ(IFrameTextPendingCount(), 1u);
    Arrive();
    EXPECT_EQ(m_received, (std::vector<std::string>{Received(other, 0, u"text D")}));
}

TEST_F(FrameTextDecode, AnInvalidCodedTextIsLoggedAndShownEmpty) {
    uint32_t frame = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameDecodeText(frame, TextBuildCoded(1), 4);
    LogLines();
    // Plain characters where a reference must begin, a reference with a bad argument slot,
    // and the empty text.
    const std::u16string badSlot = {0x0105, 0x0111, 0x0000};
    for (const std::u16string& bad : {std::u16string(u"plain"), badSlot, std::u16string()}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        m_received.clear();
        FrameDecodeText(frame, bad.c_str(), 4);
        EXPECT_EQ(m_received, (std::vector<std::string>{Received(frame, 4, u"")}));
        std::vector<std::u16string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(u"not valid"), std::u16string::npos);
    }
    // The pending request for the index was dropped with it.
    EXPECT_EQ(IFrameTextPendingCount(), 0u);
    m_received.clear();
    Arrive();
    EXPECT_TRUE(m_received.empty());
}
