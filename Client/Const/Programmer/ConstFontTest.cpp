#include "Client/Const/Programmer/ConstFont.h"

#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstTxtStyle.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <ostream>
#include <string>
#include <vector>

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
    EXPECT_ASSERT(ConstFontGet(200), "index < arrsize(s_font)");
}

struct FontCell {
    uint32_t width;   // the row's height column
    uint32_t height;  // its size column
};

bool operator==(const FontCell& a, const FontCell& b) {
    return a.width == b.width && a.height == b.height;
}

void PrintTo(const FontCell& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

FontCell CellOf(unsigned index) {
    const ConstFontData* font = ConstFontGet(index);
    return {font->height, font->size};
}

TEST(ConstFont, CellsAreTheKnownOnesAndTheRestBorrowLanguage0s) {
    // Language 0 by face (rows) and style (columns).
    const FontCell language0[5][8] = {
        {{14, 12}, {13, 12}, {13, 12}, {16, 14}, {18, 16}, {18, 16}, {25, 24}, {53, 52}},
        {{16, 14}, {15, 14}, {15, 14}, {18, 16}, {20, 18}, {20, 18}, {28, 28}, {60, 60}},
        {{18, 16}, {17, 16}, {17, 16}, {20, 18}, {22, 21}, {22, 21}, {33, 33}, {64, 70}},
        {{22, 22}, {22, 23}, {22, 23}, {24, 24}, {76, 27}, {76, 27}, {41, 42}, {126, 83}},
        {{26, 26}, {26, 25}, {26, 25}, {76, 29}, {76, 34}, {76, 34}, {49, 50}, {147, 97}},
    };
    // Style 0 of the other languages, by face.
    const FontCell style0[5] = {{12, 12}, {14, 14}, {16, 16}, {22, 22}, {25, 25}};
    for (unsigned index = 0; index < CONST_FONTS; ++index) {
        SCOPED_TRACE(index);
        unsigned slot = index / 40, face = index / 8 % 5, style = index % 8;
        if (index == 199)
            EXPECT_EQ(CellOf(index), (FontCell{147, 116}));
        else if (slot && style == 0)
            EXPECT_EQ(CellOf(index), style0[face]);
        else
            EXPECT_EQ(CellOf(index), language0[face][style]);
    }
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

// What the interface start-up does with the tables.
static void RegisterWithTheFrameFramework() {
    FrameFontRange ranges[CONST_FONT_RANGES];
    for (unsigned k = 0; k < CONST_FONT_RANGES; ++k)
        ranges[k] = {ConstFontGetCharRanges()[k].first, ConstFontGetCharRanges()[k].end};
    for (unsigned index = 0; index < CONST_FONTS; ++index) {
        const ConstFontData* font = ConstFontGet(index);
        FrameFontRegister(font->language, font->face, font->style, (int32_t)font->flag, {font->height, font->size},
                          CONST_FONT_RANGES, font->files, ranges, font->extra);
    }
    for (unsigned id = 0; id < CONST_TEXT_STYLES; ++id) {
        const ConstTextStyle* style = ConstTxtStyleGet(id);
        FrameRegisterTextStyle(style->id, style->fontStyle, style->flags, ConstTxtStyleGetColor(*style), style->name);
    }
}

class ConstFontRegistered : public ::testing::Test {
protected:
    void SetUp() override {
        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
        RegisterWithTheFrameFramework();
    }

    void TearDown() override { IFrameFontReset(); }

    // Selects the row's group and size level.
    static void Select(const ConstFontData* font) {
        FrameFontSetGroup((int32_t)font->language);
        FrameFontSetSizeClass(0);
        FrameFontSetSizeOffset((int32_t)font->face);
    }
};

TEST_F(ConstFontRegistered, EveryRowIsTheDefinitionOfItsGroupLevelAndFontNumber) {
    for (unsigned index = 0; index < CONST_FONTS; ++index) {
        SCOPED_TRACE(index);
        const ConstFontData* row = ConstFontGet(index);
        float scale = 0;
        const TArray<FrameFontData>* fonts = FrameFontDataGet((int32_t)row->language, (int32_t)row->face, &scale);
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(scale, 1.0f);
        ASSERT_EQ(fonts->Count(), 8u);
        const FrameFontData& data = (*fonts)[row->style];
        EXPECT_EQ(data.flags, (int32_t)row->flag);
        EXPECT_EQ(data.extents.x, row->height);
        EXPECT_EQ(data.extents.y, row->size);
        EXPECT_EQ(data.fileCount, CONST_FONT_RANGES);
        EXPECT_EQ(data.rangeIndex, index * CONST_FONT_RANGES);
        EXPECT_EQ(data.lineOffset, row->extra);

        // Its font reads the row's files, each for its range, and none for a null one.
        Select(row);
        HGrFont font = nullptr;
        int32_t flags = -1;
        float height = 0;
        FrameGetFont(row->style, &font, &height, &flags, nullptr);
        EXPECT_EQ(flags, (int32_t)row->flag);
        EXPECT_EQ(height, (float)row->size);
        const CGrFont* object = IGrFontGet(font);
        EXPECT_EQ(object->m_cellSize.x, row->height);
        EXPECT_EQ(object->m_cellSize.y, row->size);
        unsigned next = 0;
        for (unsigned k = 0; k < CONST_FONT_RANGES; ++k) {
            if (!row->files[k])
                continue;
            ASSERT_LT(next, object->m_ranges.Count());
            const FontRange& range = object->m_ranges[next++];
            EXPECT_EQ(std::u16string(range.m_fileName.Ptr()), row->files[k]) << k;
            EXPECT_EQ(range.m_firstChar, ConstFontGetCharRanges()[k].first) << k;
            EXPECT_EQ(range.m_termChar, ConstFontGetCharRanges()[k].end) << k;
        }
        EXPECT_EQ(next, object->m_ranges.Count());
        HandleClose(font);
        FrameFontCacheFlush();
    }
    // Groups the table does not hold answer group 0.
    for (int32_t group : {2, 3, 9})
        EXPECT_EQ(FrameFontDataGet(group, 2, nullptr), FrameFontDataGet(0, 2, nullptr)) << group;
}

TEST_F(ConstFontRegistered, EveryStyleIsRegisteredOpaqueWithItsTag) {
    for (unsigned id = 0; id < CONST_TEXT_STYLES; ++id) {
        SCOPED_TRACE(id);
        const ConstTextStyle* row = ConstTxtStyleGet(id);
        TextStyleData data = FrameGetTextStyleData((int32_t)id);
        EXPECT_EQ(data.fontNumber, row->fontStyle);
        EXPECT_EQ(data.effects, row->flags);
        EXPECT_EQ(data.color, ConstTxtStyleGetColor(*row));
        EXPECT_EQ(data.color >> 24, 0xFFu);
        if (*row->name) {
            ASSERT_NE(data.tag, nullptr);
            EXPECT_EQ(std::u16string(data.tag), row->name);
            EXPECT_EQ(FrameGetTextStyleByTag(row->name), (int32_t)id);
        } else {
            EXPECT_EQ(data.tag, nullptr);
        }
    }
    EXPECT_EQ(FrameGetTextStyleByTag(u"header1"), 7);
}

TEST_F(ConstFontRegistered, TheTablesFallBackAsTheFrameFrameworkSays) {
    struct Case {
        const char* name;
        int32_t group, sizeClass, sizeOffset;
        uint32_t font;
        float height;
        int32_t flags;
    };
    const Case cases[] = {
        {"level 6 of a 26-pixel font", 0, 2, 4, 0, 33, 0},
        {"font 9 answers font 7", 0, 0, 0, 9, 52, 0},
        {"group 1's bold font", 1, 0, 0, 2, 12, 1},
        {"group 3 answers group 0", 3, 1, 0, 6, 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFontSetGroup(c.group);
        FrameFontSetSizeClass(c.sizeClass);
        FrameFontSetSizeOffset(c.sizeOffset);
        float height = 0;
        int32_t flags = -1;
        FrameGetFont(c.font, nullptr, &height, &flags, nullptr);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(flags, c.flags);
    }
    FrameFontSetGroup(0);
    FrameFontSetSizeClass(-1);
    EXPECT_FLOAT_EQ(FrameGetTextScale(), 0.9f);
    FrameFontSetSizeClass(1);
    EXPECT_FLOAT_EQ(FrameGetTextScale(), 14.0f / 12);
    FrameFontSetSizeClass(0);
    FrameFontSetSizeOffset(0);
    // Style 7 is font 3: 16 x 14 at level 0.
    EXPECT_EQ(FrameGetTextStyleHeight(7), 14.0f);
}

TEST_F(ConstFontRegistered, UntilTheDataHoldsTheFontFilesTextDrawsAsSpaces) {
    TestLogLines log;
    HGrFont font = nullptr;
    FrameGetFont(0, &font, nullptr, nullptr, nullptr);
    uint32_t chars = 0, spaces = 0;
    float width = 0, spaceWidth = 0;
    GrFontMeasure(font, u"Tarn", 4, 1000, 12, 0, &chars, &width);
    GrFontMeasure(font, u"    ", 4, 1000, 12, 0, &spaces, &spaceWidth);
    EXPECT_EQ(chars, 4u);
    EXPECT_EQ(spaces, 4u);
    EXPECT_EQ(width, spaceWidth);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to load font range 0x21 - 0x7f"), std::string::npos) << errors[0];
    HandleClose(font);
}
