#include "Engine/Frame/FrFont.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <iterator>
#include <string>
#include <vector>

// Cell sizes of group 0 by size level and font number.
static const Coord2u GROUP0_CELLS[5][8] = {
    {{14, 12}, {13, 12}, {13, 12}, {16, 14}, {18, 16}, {18, 16}, {25, 24}, {53, 52}},
    {{16, 14}, {15, 14}, {15, 14}, {18, 16}, {20, 18}, {20, 18}, {28, 28}, {60, 60}},
    {{18, 16}, {17, 16}, {17, 16}, {20, 18}, {22, 21}, {22, 21}, {33, 33}, {64, 70}},
    {{22, 22}, {22, 23}, {22, 23}, {24, 24}, {76, 27}, {76, 27}, {41, 42}, {126, 83}},
    {{26, 26}, {26, 25}, {26, 25}, {76, 29}, {76, 34}, {76, 34}, {49, 50}, {147, 97}},
};
// Font 0 of group 1 by size level.
static const uint32_t GROUP1_FONT0[5] = {12, 14, 16, 22, 25};

class FrameFonts : public ::testing::Test {
protected:
    void SetUp() override {
        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
    }

    void TearDown() override {
        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
    }

    // Definitions without files (each draws with the built-in glyphs at its own cell):
    // group 0 with fonts 0-7 at levels 0-4, line offset -1 at level 3; group 1 with fonts 0
    // and 2 only, font 2 bold.
    static void RegisterFonts() {
        for (uint32_t level = 0; level < 5; ++level) {
            for (uint32_t font = 0; font < 8; ++font)
                FrameFontRegister(0, level, font, 0, GROUP0_CELLS[level][font], 0, nullptr, nullptr,
                                  level == 3 ? -1 : 0);
            FrameFontRegister(1, level, 0, 0, {GROUP1_FONT0[level], GROUP1_FONT0[level]}, 0, nullptr, nullptr, 0);
            FrameFontRegister(1, level, 2, 1, GROUP0_CELLS[level][2], 0, nullptr, nullptr, 0);
        }
    }

    static void Select(int32_t group, int32_t sizeClass, int32_t sizeOffset) {
        FrameFontSetGroup(group);
        FrameFontSetSizeClass(sizeClass);
        FrameFontSetSizeOffset(sizeOffset);
    }

    // The object behind a font number's handle; the handle is closed again.
    static CGrFont* ObjectOf(uint32_t fontNumber) {
        HGrFont font = nullptr;
        FrameGetFont(fontNumber, &font, nullptr, nullptr, nullptr);
        CGrFont* object = IGrFontGet(font);
        HandleClose(font);
        return object;
    }

    static float HeightOf(uint32_t fontNumber) {
        float height = 0;
        FrameGetFont(fontNumber, nullptr, &height, nullptr, nullptr);
        return height;
    }
};

TEST_F(FrameFonts, FontNumbersResolveWithTheirFallbacks) {
    struct Case {
        const char* name;
        int32_t group, sizeClass, sizeOffset;
        uint32_t font;
        float unitsPerPixel;
        float height;  // frame units
        int32_t flags;
        float lineOffset;
    };
    const Case cases[] = {
        {"font 0 at level 0", 0, 0, 0, 0, 1, 12, 0, 0},
        {"level 6 is level 4 scaled by 1.3", 0, 2, 4, 0, 1, 33, 0, 0},
        {"level 5 is level 4 scaled by 1.15", 0, 2, 3, 7, 1, 111, 0, 0},
        {"font 9 answers font 7", 0, 0, 0, 9, 1, 52, 0, 0},
        {"an unregistered group answers group 0", 3, 1, 0, 6, 1, 28, 0, 0},
        {"a negative group answers group 0", -1, 0, 0, 3, 1, 14, 0, 0},
        {"a level below 0 is level 0", 0, -1, 0, 4, 1, 16, 0, 0},
        {"a font's own flags", 1, 0, 0, 2, 1, 12, 1, 0},
        {"a missing font answers the nearest lower without its flags", 1, 0, 0, 3, 1, 12, 0, 0},
        {"a hole answers font 0", 1, 1, 0, 1, 1, 14, 0, 0},
        {"group 1 at level 6", 1, 2, 4, 0, 1, 32, 0, 0},
        {"the line offset of level 3", 0, 1, 2, 0, 1, 22, 0, -1},
        {"heights in frame units", 0, 1, 2, 0, 0.5f, 11, 0, -1},
        {"the offset snapped to whole pixels", 0, 1, 2, 0, 0.3f, 22 * 0.3f, 0, -3 * 0.3f},
        {"half a pixel rounds away from zero", 0, 1, 2, 0, 2, 44, 0, -2},
    };
    RegisterFonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.group, c.sizeClass, c.sizeOffset);
        IFrameSetUnitsPerPixel(c.unitsPerPixel);
        HGrFont font = nullptr;
        float height = -1, lineOffset = -100;
        int32_t flags = -1;
        FrameGetFont(c.font, &font, &height, &flags, &lineOffset);
        EXPECT_NE(IGrFontGet(font), nullptr);
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_EQ(flags, c.flags);
        EXPECT_FLOAT_EQ(lineOffset, c.lineOffset);
        HandleClose(font);
    }
}

TEST_F(FrameFonts, WithNothingRegisteredTheBuiltInFontIs14PixelsHigh) {
    IFrameSetUnitsPerPixel(0.5f);
    unsigned liveBefore = HandleGetLiveCount();
    for (uint32_t font : {0u, 1u, 7u, 1000u}) {
        SCOPED_TRACE(font);
        HGrFont handle = nullptr;
        float height = 0, lineOffset = -1;
        int32_t flags = -1;
        FrameGetFont(font, &handle, &height, &flags, &lineOffset);
        EXPECT_EQ(height, 7.0f);
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(lineOffset, 0.0f);
        Coord2u cell = GrFontGetCellSize(handle);
        EXPECT_EQ(cell.x, 18u);
        EXPECT_EQ(cell.y, 21u);
        HandleClose(handle);
    }
    EXPECT_EQ(ObjectOf(1000), ObjectOf(0));
    float scale = 0;
    EXPECT_EQ(FrameFontDataGet(0, 0, &scale), nullptr);
    EXPECT_EQ(scale, 1.0f);
    // One built-in font served them all, and the flush closes it.
    FrameFontCacheFlush();
    EXPECT_EQ(HandleGetLiveCount(), liveBefore);
}

TEST_F(FrameFonts, FontsAreCachedUntilTheLanguageOrTheSizeChanges) {
    RegisterFonts();
    unsigned liveBefore = HandleGetLiveCount();
    HGrFont held = nullptr;
    FrameGetFont(7, &held, nullptr, nullptr, nullptr);
    CGrFont* font7 = IGrFontGet(held);
    EXPECT_EQ(ObjectOf(7), font7);
    // Numbers past the last answer font 7's own font.
    EXPECT_EQ(ObjectOf(9), font7);
    EXPECT_EQ(ObjectOf(100000), font7);
    EXPECT_EQ(ObjectOf(0xFFFFFFFFu), font7);
    EXPECT_NE(ObjectOf(6), font7);

    struct Change {
        const char* name;
        void (*apply)();
        bool flushes;
    };
    const Change changes[] = {
        {"the same size offset", [] { FrameFontSetSizeOffset(0); }, false},
        {"the same scale level", [] { FrameFontSetScale(1.0f); }, false},
        {"the language group", [] { FrameFontSetGroup(0); }, true},
        {"the size class", [] { FrameFontSetSizeClass(0); }, true},
        {"another size offset", [] { FrameFontSetSizeOffset(1); }, true},
        {"another scale level", [] { FrameFontSetScale(1.2f); }, true},
        {"a flush", [] { FrameFontCacheFlush(); }, true},
        {"the shutdown", [] { FrameFontShutdown(); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // Held, so that a new font cannot take the old one's place in memory.
        HGrFont before = nullptr;
        FrameGetFont(7, &before, nullptr, nullptr, nullptr);
        c.apply();
        CGrFont* after = ObjectOf(7);
        if (c.flushes)
            EXPECT_NE(after, IGrFontGet(before));
        else
            EXPECT_EQ(after, IGrFontGet(before));
        HandleClose(before);
    }
    // The caller's handle outlives every flush.
    EXPECT_EQ(IGrFontGet(held), font7);
    EXPECT_EQ(GrFontGetCellSize(held).x, 18u);
    HandleClose(held);
    FrameFontCacheFlush();
    EXPECT_EQ(HandleGetLiveCount(), liveBefore);
}

TEST_F(FrameFonts, TheScalePicksTheNearestSizeLevel) {
    // Font 0's heights 12, 14, 16, 22, 26 are the ratios 1, 1.17, 1.33, 1.83, 2.17.
    struct Case {
        float scale;
        float font0Height;
    };
    const Case cases[] = {
        {1.0f, 12}, {1.05f, 12}, {1.1f, 14}, {1.3f, 16}, {1.5f, 16}, {1.6f, 22}, {1.95f, 22}, {2.1f, 26}, {4.0f, 26},
    };
    RegisterFonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        FrameFontSetScale(c.scale);
        EXPECT_EQ(HeightOf(0), c.font0Height);
    }
    // The scale level adds to the size class and the size offset.
    FrameFontSetScale(1.3f);
    FrameFontSetSizeClass(1);
    FrameFontSetSizeOffset(1);
    EXPECT_EQ(HeightOf(0), 26);
}

TEST_F(FrameFonts, WithNoFontsTheScaleLevelStaysZero) {
    FrameFontSetScale(3.0f);
    FrameFontSetSizeClass(-1);
    EXPECT_FLOAT_EQ(FrameGetTextScale(), 0.9f);
}

TEST_F(FrameFonts, TheTextScaleFollowsTheSizeClassAndTheScaleLevel) {
    struct Case {
        const char* name;
        int32_t group, sizeClass, sizeOffset;
        float scale;  // for FrameFontSetScale
        float textScale;
    };
    const Case cases[] = {
        {"size class -1", 0, -1, 0, 1, 0.9f},
        {"level 0 is 1", 0, 0, 0, 1, 1},
        {"level 1 is 14 / 12", 0, 1, 0, 1, 14.0f / 12},
        {"the size offset does not count", 0, 1, 3, 1, 14.0f / 12},
        {"the scale level counts", 0, 0, 0, 1.3f, 16.0f / 12},
        {"size class -1 with scale level 2", 0, -1, 0, 1.3f, 14.0f / 12},
        {"beyond the last level: the integer part of 1.3 x 26", 0, 2, 0, 2.1f, 33.0f / 12},
        {"another group's font 0", 1, 2, 0, 1, 16.0f / 12},
        {"another group at level 0", 1, 0, 0, 1, 1},
        {"an unregistered group", 5, 1, 0, 1, 14.0f / 12},
    };
    RegisterFonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.group, c.sizeClass, c.sizeOffset);
        FrameFontSetScale(c.scale);
        EXPECT_FLOAT_EQ(FrameGetTextScale(), c.textScale);
    }
}

// The text styles the interface registers.
struct StyleRow {
    uint32_t font;
    uint32_t effects;
    uint32_t color;
    const char16_t* tag;
};
static const StyleRow STYLES[15] = {
    {0, 0, 0xFFF0F0F0, u"Body"},      {1, 0, 0xFFFFFFFF, u"Emphasis"},    {0, 0, 0xFFB4B4B4, u"Deemphasis"},
    {0, 0x42, 0xFFFFEAB8, nullptr},   {0, 0x42, 0xFFA0A0A0, nullptr},     {0, 0x42, 0xFFFFF5DF, u""},
    {2, 0x40, 0xFFFFF1D7, nullptr},   {3, 0x40, 0xFFFFF5DF, u"Header1"},  {4, 0x40, 0xFFFFEAB8, u"Header2"},
    {6, 0x10, 0xFFEBD7A0, u"BannerSub"}, {7, 0x10, 0xFFFFEBB4, nullptr},  {5, 0x40, 0xFFF0F0F0, nullptr},
    {0, 0, 0xFF0F0F0F, nullptr},      {3, 0, 0xFF000A20, nullptr},        {4, 0, 0xFF001547, nullptr},
};

static void RegisterStyles() {
    for (uint32_t i = 0; i < 15; ++i)
        FrameRegisterTextStyle(i, STYLES[i].font, STYLES[i].effects, STYLES[i].color, STYLES[i].tag);
}

static std::u16string TagOf(const TextStyleData& data) {
    return data.tag ? data.tag : u"(none)";
}

TEST_F(FrameFonts, StyleLookupsClampToTheLastStyle) {
    RegisterStyles();
    struct Case {
        int32_t style;
        unsigned answer;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {14, 14}, {15, 14}, {1000, 14}, {FRAME_TEXT_STYLE_DEFAULT, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TextStyleData data = FrameGetTextStyleData(c.style);
        EXPECT_EQ(data.fontNumber, STYLES[c.answer].font);
        EXPECT_EQ(data.effects, STYLES[c.answer].effects);
        EXPECT_EQ(data.color, STYLES[c.answer].color);
    }
    // Unnamed styles, empty tags among them, have no tag.
    for (unsigned style : {3u, 5u, 14u})
        EXPECT_EQ(FrameGetTextStyleData((int32_t)style).tag, nullptr) << style;
}

TEST_F(FrameFonts, StylesAreFoundByTagIgnoringCase) {
    RegisterStyles();
    struct Case {
        const char16_t* tag;
        int32_t style;
    };
    const Case cases[] = {
        {u"header1", 7}, {u"BODY", 0}, {u"BannerSub", 9}, {u"Header", -1}, {u"Header3", -1}, {u"", -1},
    };
    for (unsigned i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FrameGetTextStyleByTag(cases[i].tag), cases[i].style) << i;
}

TEST_F(FrameFonts, StylesMissingBelowARegisteredOneArePlainWhite) {
    EXPECT_EQ(TagOf(FrameGetTextStyleData(0)), u"(none)");
    EXPECT_EQ(FrameGetTextStyleData(FRAME_TEXT_STYLE_DEFAULT).color, 0xFFFFFFFFu);
    FrameRegisterTextStyle(5, 3, 0x40, 0xFF102030, u"Five");
    for (int32_t style : {0, 4}) {
        TextStyleData data = FrameGetTextStyleData(style);
        EXPECT_EQ(data.fontNumber, 0u);
        EXPECT_EQ(data.effects, 0u);
        EXPECT_EQ(data.color, 0xFFFFFFFFu);
        EXPECT_EQ(data.tag, nullptr);
    }
    EXPECT_EQ(TagOf(FrameGetTextStyleData(9)), u"Five");
    EXPECT_EQ(FrameGetTextStyleByTag(u"five"), 5);
}

TEST_F(FrameFonts, AStyleHeightIsItsFontsHeight) {
    // Before any style or font: the built-in font.
    IFrameSetUnitsPerPixel(0.5f);
    EXPECT_EQ(FrameGetTextStyleHeight(0), 7.0f);
    IFrameFontReset();
    RegisterFonts();
    RegisterStyles();
    struct Case {
        int32_t style;
        float height;
    };
    const Case cases[] = {{0, 6}, {7, 7}, {9, 12}, {10, 26}, {99, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameGetTextStyleHeight(c.style), c.height) << c.style;
}

TEST_F(FrameFonts, AFileRangeThatCannotBeReadDrawsAsSpaces) {
    const char16_t* names[3] = {u"Fonts\\Absent-Latin.fnt", nullptr, u"Fonts\\Absent-Extended.fnt"};
    const FrameFontRange ranges[3] = {{0x21, 0x7F}, {0xA1, 0xFF}, {0x100, 0x180}};
    const char16_t* otherNames[1] = {u"Fonts\\Other.fnt"};
    FrameFontRegister(0, 0, 0, 0, {14, 12}, 3, names, ranges, 0);
    FrameFontRegister(0, 0, 1, 0, {13, 12}, 1, otherNames, ranges + 2, 0);

    // Each definition's files, in order, without the empty one.
    struct Expected {
        uint32_t font;
        std::vector<std::u16string> names;
        std::vector<FrameFontRange> ranges;
    };
    const Expected expected[] = {
        {0, {names[0], names[2]}, {ranges[0], ranges[2]}},
        {1, {otherNames[0]}, {ranges[2]}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.font);
        CGrFont* object = ObjectOf(e.font);
        ASSERT_EQ(object->m_ranges.Count(), e.names.size());
        for (unsigned i = 0; i < e.names.size(); ++i) {
            const FontRange& range = object->m_ranges[i];
            EXPECT_EQ(std::u16string(range.m_fileName.Ptr()), e.names[i]);
            EXPECT_EQ(range.m_firstChar, e.ranges[i].first);
            EXPECT_EQ(range.m_termChar, e.ranges[i].termChar);
        }
        EXPECT_EQ(object->m_cellSize.y, 12u);
    }

    TestLogLines log;
    HGrFont font = nullptr;
    FrameGetFont(0, &font, nullptr, nullptr, nullptr);
    uint32_t chars = 0, spaceChars = 0;
    float width = 0, spaceWidth = 0;
    GrFontMeasure(font, u"AB", 2, 1000, 12, 0, &chars, &width);
    GrFontMeasure(font, u"  ", 2, 1000, 12, 0, &spaceChars, &spaceWidth);
    EXPECT_EQ(chars, 2u);
    EXPECT_EQ(spaceChars, 2u);
    EXPECT_GT(width, 0.0f);
    EXPECT_EQ(width, spaceWidth);
    EXPECT_EQ(IGrFontGet(font)->m_ranges[0].m_state, FONT_RANGE_FAILED);
    // Logged once: the second character does not try the file again.
    unsigned failures = 0;
    for (const std::string& line : log.ReadErrors())
        failures += line.find("Failed to load font range 0x21 - 0x7f") != std::string::npos;
    EXPECT_EQ(failures, 1u);
    HandleClose(font);
}

TEST_F(FrameFonts, MisuseStops) {
    const char16_t* names[1] = {u"Fonts\\A.fnt"};
    const FrameFontRange ranges[1] = {{0x21, 0x7F}};
    EXPECT_ASSERT(FrameFontRegister(0, 0, 0, 0, {14, 0}, 0, nullptr, nullptr, 0), "extents.y");
    EXPECT_ASSERT(FrameFontRegister(0, 0, 0, 0, {14, 12}, 1, nullptr, ranges, 0), "!fileCount || filenames");
    EXPECT_ASSERT(FrameFontRegister(0, 0, 0, 0, {14, 12}, 1, names, nullptr, 0), "!fileCount || charRange");
    EXPECT_ASSERT(
        {
            FrameFontRegister(0, 0, 0, 0, {14, 12}, 1, names, ranges, 0);
            FrameFontRegister(0, 0, 0, 0, {14, 12}, 1, names, ranges, 0);
        },
        "data->fileCount == 0");
    // Also a definition without files.
    EXPECT_ASSERT(
        {
            FrameFontRegister(0, 0, 0, 0, {14, 12}, 0, nullptr, nullptr, 0);
            FrameFontRegister(0, 0, 0, 0, {14, 12}, 0, nullptr, nullptr, 0);
        },
        "data->fileCount == 0");
    // A level whose fonts below the number asked for are all absent.
    EXPECT_ASSERT(
        {
            FrameFontRegister(0, 0, 3, 0, {14, 12}, 0, nullptr, nullptr, 0);
            FrameGetFont(2, nullptr, nullptr, nullptr, nullptr);
        },
        "(*fontDataArray)[fontDataIndex].height != 0");
    EXPECT_ASSERT(FrameRegisterTextStyle(0, 0, 0, 0x00FFFFFF, nullptr), "color.a != 0");
    EXPECT_ASSERT(FrameGetTextStyleByTag(nullptr), "textMlFontTag");
    EXPECT_ASSERT(FrameGetTextStyleHeight(FRAME_TEXT_STYLE_DEFAULT), "style != FRAME_TEXT_STYLE_DEFAULT");
    EXPECT_ASSERT(
        {
            FrameFontSetSizeClass(-10);
            FrameGetTextScale();
        },
        "scale > -10");
}
