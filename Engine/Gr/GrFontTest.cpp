#include "Engine/Gr/GrFont.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/Fnt/FntDefaultSet.h"
#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Tests/Support/TestFontRecord.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// 2024-01-01 00:00 UTC.
constexpr uint64_t FILE_TIME_2024 = (1704067200ull + 11644473600ull) * 10000000ull;
constexpr float NO_CLIP[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
constexpr float ORIGIN[3] = {0, 0, 0};
constexpr uint32_t WHITE = 0xFFFFFFFF;

using Bytes = std::vector<uint8_t>;

// A glyph drawn as rows of level nibbles: '.' 0, '#' 15, '1'-'9' and 'a'-'e' the others.
Bytes Glyph(uint32_t top, const std::vector<std::string>& rows, int type = TEST_FONT_TYPE_AUTO) {
    std::vector<uint8_t> levels;
    for (const std::string& row : rows)
        for (char c : row)
            levels.push_back(c == '.' ? 0 : c == '#' ? 15 : c <= '9' ? c - '0' : c - 'a' + 10);
    return TestFontRecordEncode(top, (uint32_t)rows[0].size(), (uint32_t)rows.size(), levels, type);
}

// A solid box.
Bytes Box(uint32_t top, uint32_t width, uint32_t height) {
    return Glyph(top, std::vector<std::string>(height, std::string(width, '#')));
}

Bytes Join(const std::vector<Bytes>& records) {
    Bytes all;
    for (const Bytes& r : records)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Fonts on a context clock the test advances; frame ends come from the test.
class GrFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(FILE_TIME_2024, 1000);
        IGrFontSetWarnProc(nullptr);
        // Earlier tests leave a frame time and a streak behind: idle frames far apart clear both.
        for (int i = 0; i < 40; ++i) {
            TimeAdvance(1000);
            GrFontEndFrame();
        }
        m_folder = TestMakeTempFolder("GrFontTest");
        m_log.Read();
    }
    void TearDown() override {
        for (HGrModel model : m_models)
            HandleClose(model);
        for (HGrFont font : m_fonts)
            HandleClose(font);
        IGrFontSetWarnProc(nullptr);
        IGrModelShutdown();
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrIdShutdown();
        std::filesystem::remove_all(m_folder);
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    HGrFont Font(uint32_t cellX, uint32_t cellY, uint32_t analyse = 0) {
        m_fonts.push_back(GrFontCreate(analyse, Coord2u{cellX, cellY}));
        return m_fonts.back();
    }
    HGrFont MemoryFont(uint32_t cellX, uint32_t cellY, uint16_t first, const std::vector<Bytes>& records,
                       uint32_t analyse = 0) {
        HGrFont font = Font(cellX, cellY, analyse);
        Bytes data = Join(records);
        GrFontAddMemoryRange(font, first, data.data(), (uint32_t)data.size());
        return font;
    }
    std::u16string Write(const std::string& name, const Bytes& bytes) {
        TestWriteFile(m_folder / name, std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }
    std::u16string Path(const std::string& name) const { return GrTestWide((m_folder / name).string()); }

    // Pixels of the text at the font's own cell height.
    uint32_t Width(HGrFont font, const std::u16string& text, uint32_t effects = 0, uint32_t* chars = nullptr) {
        float width = 0;
        uint32_t taken = 0;
        float cell = (float)GrFontGetCellSize(font).y;
        GrFontMeasure(font, text.c_str(), (uint32_t)text.size(), 1e6f, cell, effects, &taken, &width);
        if (chars)
            *chars = taken;
        return (uint32_t)width;
    }
    GrFontText Rasterise(HGrFont font, const std::u16string& text, uint32_t effects = 0,
                         const float clip[4] = NO_CLIP, uint32_t color = WHITE) {
        GrFontText out;
        float cell = (float)GrFontGetCellSize(font).y;
        IGrFontRasterise(IGrFontGet(font), text.c_str(), (uint32_t)text.size(), cell, ORIGIN, clip, color, effects,
                         &out);
        return out;
    }
    HGrModel Build(HGrFont font, const std::u16string& text, float height, uint32_t effects = 0) {
        uint32_t color = WHITE;
        m_models.push_back(GrFontBuildModel(font, text.c_str(), (uint32_t)text.size(), height, ORIGIN, NO_CLIP,
                                            &color, effects));
        return m_models.back();
    }
    static const FontRange& Range(HGrFont font, unsigned index) { return IGrFontGet(font)->m_ranges[index]; }
    void Frame(uint32_t ms) {
        TimeAdvance(ms);
        GrFontEndFrame();
    }

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    TestLogLines m_log;
    std::vector<HGrFont> m_fonts;
    std::vector<HGrModel> m_models;
};

// The alpha nibble of a page pixel.
uint32_t Alpha(const GrFontPage& page, uint32_t x, uint32_t y) {
    return page.m_pixels[y * page.m_dims.x + x] >> 12;
}

// Page columns of row y that are not transparent, as a string of '#' and '.'.
std::string Row(const GrFontPage& page, uint32_t y, uint32_t columns) {
    std::string row;
    for (uint32_t x = 0; x < columns; ++x)
        row.push_back(Alpha(page, x, y) ? '#' : '.');
    return row;
}

}  // namespace

// Creation and levels.

TEST_F(GrFontTest, CreationKeepsCellSizeAndFixedLevels) {
    HGrFont font = Font(11, 21);
    Coord2u cell = GrFontGetCellSize(font);
    EXPECT_EQ(cell.x, 11u);
    EXPECT_EQ(cell.y, 21u);
    CGrFont* ptr = IGrFontGet(font);
    EXPECT_EQ(ptr->m_autoFlags, (uint32_t)(GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE));
    EXPECT_TRUE(ptr->m_dirty);
    Width(font, u" ");
    EXPECT_FALSE(ptr->m_dirty);
    EXPECT_EQ(ptr->m_transparentLevel, 0);
    EXPECT_EQ(ptr->m_opaqueLevel, 255);
    EXPECT_EQ(ptr->m_colorLevel, 255);
    EXPECT_EQ(ptr->m_highlightLevel, 255);
    EXPECT_EQ(ptr->m_kernThreshold, 127);
    // (21 + 23) / 24 and (21 + 3) / 4.
    EXPECT_EQ(ptr->m_letterSpacing, 1);
    EXPECT_EQ(ptr->m_spaceWidth, 6);

    HGrFont second = Font(11, 21);
    EXPECT_EQ(IGrFontGet(second)->m_serial, ptr->m_serial + 1);
}

TEST_F(GrFontTest, AnalysedLevelsComeFromTheCoverageOfEveryRange) {
    // Coverage counts: 0 x 10, 165 (5) x 6, 206 (9) x 10, 231 (c) x 3, 255 (15) x 5.
    Bytes first = Glyph(0, {"..........", "555555999#", "999999ccc#", "###......."});
    // A second range with a lower most frequent level (175, level 6) and a darker body.
    Bytes second = Glyph(0, {"66666666", "66663333", "########"});
    struct Case {
        const char* name;
        std::vector<Bytes> ranges;
        uint8_t transparent, opaque, color, highlight, threshold;
    };
    const Case cases[] = {
        // Median of 1..254 is 206 and so is the mode above it; 90th percentile below 206 is
        // 165, 95th above it 255; the threshold halves transparent + opaque.
        {"one range", {first}, 0, 165, 206, 255, 82},
        // Colour: the smaller of 206 and 175; opaque: the larger of the percentiles below each
        // range's colour (165 and 141); highlight: the larger above it.
        {"two ranges", {first, second}, 0, 165, 175, 255, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGrFont font = Font(10, 4, 1);
        for (const Bytes& range : c.ranges)
            GrFontAddMemoryRange(font, 65, range.data(), (uint32_t)range.size());
        Width(font, u"A");
        CGrFont* ptr = IGrFontGet(font);
        EXPECT_EQ(ptr->m_autoFlags, GR_FONT_AUTO_ALL);
        EXPECT_EQ(ptr->m_transparentLevel, c.transparent);
        EXPECT_EQ(ptr->m_opaqueLevel, c.opaque);
        EXPECT_EQ(ptr->m_colorLevel, c.color);
        EXPECT_EQ(ptr->m_highlightLevel, c.highlight);
        EXPECT_EQ(ptr->m_kernThreshold, c.threshold);
    }
}

TEST_F(GrFontTest, DefaultFontHasAGlyphForEveryPrintableCode) {
    HGrFont font = GrFontCreateDefault();
    m_fonts.push_back(font);
    Coord2u cell = GrFontGetCellSize(font);
    EXPECT_EQ(cell.x, 18u);
    EXPECT_EQ(cell.y, 21u);
    const FontRange& range = Range(font, 0);
    EXPECT_EQ(range.m_state, FONT_RANGE_MEMORY);
    EXPECT_EQ(range.m_firstChar, 33);
    EXPECT_EQ(range.m_termChar, FNT_DEFAULT_SET_TERM_CHAR);
    for (char16_t c = 33; c < 127; ++c) {
        SCOPED_TRACE((int)c);
        EXPECT_NE(FntHashFind(&range.m_hash, c), nullptr);
        EXPECT_NE(Width(font, std::u16string(1, c)), 0u);
    }
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// Layout.

TEST_F(GrFontTest, LayoutSpacesKernsAndEmboldens) {
    // Cell 20: zones are rows 0-4, 5-9, 10-14 and 15-19; spacing 1, space width 5.
    // 'T' (84): a bar over a stem; 'a' (97) ink only in the lower half, 9 wide.
    std::vector<Bytes> records(100 - 48);
    for (Bytes& r : records)
        r = Box(0, 5, 20);
    records[84 - 48] = Glyph(0, {"#########", "#########", "#########", "#########", "#########",
                                 "...###...", "...###...", "...###...", "...###...", "...###...",
                                 "...###...", "...###...", "...###...", "...###...", "...###...",
                                 "...###...", "...###...", "...###...", "...###...", "...###..."});
    records[97 - 48] = Box(10, 9, 10);
    HGrFont font = MemoryFont(9, 20, 48, records);
    struct Case {
        const char16_t* text;
        uint32_t effects;
        uint32_t width;
    };
    const Case cases[] = {
        {u"A", 0, 6},          // kernable: its advance includes the spacing
        {u"AA", 0, 12},        // 5 + 1 + 5 + 1
        {u"00", 0, 10},        // digits are not kernable: no spacing
        {u"A0", 0, 11},        // the spacing comes from the letter
        {u"0A", 0, 12},        // a letter after a non-letter starts one spacing on
        {u"T", 0, 10},
        {u"Ta", 0, 17},        // 'a' tucks 3 (a third of its ink) under the bar
        {u"aT", 0, 17},        // the bar reaches over the 'a' as well
        {u" ", 0, 5},
        {u"  ", 0, 10},
        {u"A A", 0, 17},       // 6 + 5 + 6
        {u"A\x4000" u"A", 0, 17},  // a missing character is laid out as a space
        {u"AA", GR_FONT_BOLD, 14},  // spacing 2
        {u"00", GR_FONT_BOLD, 12},  // non-letters advance one more each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(Width(font, c.text, c.effects), c.width);
    }
    // A 0 character ends the text.
    uint32_t chars = 0;
    EXPECT_EQ(Width(font, std::u16string(u"AA\0A", 4), 0, &chars), 12u);
    EXPECT_EQ(chars, 2u);
}

TEST_F(GrFontTest, FaintPixelsAreNotInkForKerning) {
    // 'A' full ink 3 wide; 'B' with a third column of coverage 102, below the threshold 127.
    std::vector<std::string> faint(20, "##1");
    HGrFont font = MemoryFont(3, 20, 65, {Box(0, 3, 20), Glyph(0, faint)});
    EXPECT_EQ(Width(font, u"AA"), 8u);
    EXPECT_EQ(Width(font, u"BB"), 6u);
}

TEST_F(GrFontTest, AcceleratorUnderscoresMarkTheNextCharacter) {
    // '_' (95, not kernable), then 'a' and 'b' as boxes over rows 2-9 of a cell of 12.
    HGrFont font = MemoryFont(6, 12, 95, {Box(10, 6, 1), Box(2, 4, 8), Box(2, 4, 8), Box(2, 4, 8)});
    struct Case {
        const char16_t* text;
        uint32_t chars;
        const char16_t* sameWidthAs;
        const char* underlineRow;  // page row 11 (the cell's last), first 16 columns
    };
    const Case cases[] = {
        {u"a_b", 3, u"ab", "......####......"},
        {u"a__b", 4, u"a_b", "................"},  // one visible underscore, nothing underlined
        {u"_ab", 3, u"ab", ".####..........."},
        {u"a_", 2, u"a", "................"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        uint32_t chars = 0;
        uint32_t width = Width(font, c.text, GR_FONT_ACCEL, &chars);
        EXPECT_EQ(chars, c.chars);
        EXPECT_EQ(width, Width(font, c.sameWidthAs));
        GrFontText text = Rasterise(font, c.text, GR_FONT_ACCEL);
        ASSERT_EQ(text.m_pages.Count(), 1u);
        EXPECT_EQ(Row(text.m_pages[0], 11, 16), c.underlineRow);
    }
    // Without the flag an underscore is an ordinary glyph.
    uint32_t chars = 0;
    Width(font, u"a_b", 0, &chars);
    EXPECT_EQ(chars, 3u);
    EXPECT_EQ(Width(font, u"a_b"), Width(font, u"a__b", GR_FONT_ACCEL));
}

TEST_F(GrFontTest, UnderlineAndStrikeFillWholeRows) {
    HGrFont font = MemoryFont(4, 8, 65, {Box(1, 4, 6)});
    GrFontText under = Rasterise(font, u"A", GR_FONT_UNDERLINE);
    GrFontText strike = Rasterise(font, u"A", GR_FONT_STRIKE);
    // Band column 0 is text column -1; the rows run over the band's window, 6 columns.
    EXPECT_EQ(Row(under.m_pages[0], 7, 8), "######..");
    EXPECT_EQ(Row(under.m_pages[0], 0, 8), "........");
    EXPECT_EQ(Row(strike.m_pages[0], 4, 8), "######..");
    EXPECT_EQ(Row(strike.m_pages[0], 0, 8), "........");
    EXPECT_EQ(Row(strike.m_pages[0], 7, 8), "........");
}

TEST_F(GrFontTest, MeasureRoundsTheLimitAndScalesTheWidth) {
    // Boxes 4 wide, spacing 1: 5, 10, 15 ... pixels at cell height 20.
    HGrFont font = MemoryFont(4, 20, 65, {Box(0, 4, 20)});
    struct Case {
        float maxWidth, height;
        uint32_t chars;
        float width;
    };
    const Case cases[] = {
        {1000, 20, 4, 20},
        {15, 20, 3, 15},
        {14.9f, 20, 3, 15},  // 14.9 rounds to 15
        {14.4f, 20, 2, 10},
        {7.4f, 10, 3, 7.5f},  // half size: 15.3 pixels of the font
        {7.2f, 10, 2, 5},    // 14.4 rounds down
        {3, 20, 0, 0},       // narrower than the first character
        {-5, 20, 0, 0},
        {1e12f, 20, 4, 20},  // above 2^32 pixels: no limit
        {40, 40, 4, 40},     // double size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxWidth << " at " << c.height);
        uint32_t chars = 99;
        float width = -1;
        GrFontMeasure(font, u"AAAA", 4, c.maxWidth, c.height, 0, &chars, &width);
        EXPECT_EQ(chars, c.chars);
        EXPECT_FLOAT_EQ(width, c.width);
    }
    // Either output alone.
    uint32_t chars = 0;
    GrFontMeasure(font, u"AAAA", 4, 10, 20, 0, &chars, nullptr);
    EXPECT_EQ(chars, 2u);
    float width = 0;
    GrFontMeasure(font, u"AAAA", 4, 10, 20, 0, nullptr, &width);
    EXPECT_FLOAT_EQ(width, 10);
}

TEST_F(GrFontTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    HGrFont font = MemoryFont(4, 20, 65, {Box(0, 4, 20)});
    uint32_t chars;
    float width;
    uint32_t color = WHITE;
    EXPECT_DEATH(GrFontMeasure(font, nullptr, 1, 10, 20, 0, &chars, &width), TestAssertPattern("text"));
    EXPECT_DEATH(GrFontMeasure(font, u"A", 1, 10, 20, 0, nullptr, nullptr), TestAssertPattern("chars || width"));
    EXPECT_DEATH(GrFontMeasure(font, u"A", 1, 10, 0, 0, &chars, &width), TestAssertPattern("height > 0"));
    EXPECT_DEATH(GrFontGetCellSize(nullptr), TestAssertPattern("fontPtr"));
    EXPECT_DEATH(GrFontBuildModel(font, nullptr, 1, 20, ORIGIN, NO_CLIP, &color, 0), TestAssertPattern("text"));
    EXPECT_DEATH(GrFontBuildModel(font, u"A", 1, -1, ORIGIN, NO_CLIP, &color, 0), TestAssertPattern("height > 0"));
}

// Ranges from files.

TEST_F(GrFontTest, FileRangeIsReadOnFirstUse) {
    // 'A'..'C' as boxes 3, 4 and 5 wide.
    std::u16string path = Write("abc.fnt", Join({Box(0, 3, 8), Box(0, 4, 8), Box(0, 5, 8)}));
    HGrFont font = Font(5, 8);
    GrFontAddRange(font, 65, 68, path.c_str());
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_UNLOADED);
    EXPECT_EQ(Range(font, 0).m_hash.m_slotMask, 3u);  // 68 - 65 + 1 rounded up to 4
    EXPECT_EQ(Width(font, u" "), 2u);                  // a space reads nothing
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_UNLOADED);
    // The first layout that reads the range already measures with its glyphs' zones.
    EXPECT_EQ(Width(font, u"ABC"), 15u);
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_LOADED);
    EXPECT_EQ(Width(font, u"ABC"), 15u);
    EXPECT_EQ(Width(font, u"D"), 2u);  // past termChar: no range
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

TEST_F(GrFontTest, CommittedLatinFilesLoadAsRanges) {
    struct Case {
        uint32_t cellX, cellY;
    };
    const Case cases[] = {{16, 14}, {22, 21}, {33, 33}};
    const uint16_t ranges[][2] = {{0x21, 0x7F}, {0xA1, 0x100}, {0x100, 0x180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellY);
        HGrFont font = Font(c.cellX, c.cellY);
        for (const auto& range : ranges) {
            char name[64];
            snprintf(name, sizeof(name), "/Latin%ux%u_%04X.fnt", c.cellX, c.cellY, range[0]);
            GrFontAddRange(font, range[0], range[1], GrTestWide(std::string(MG_FNT_TEST_DATA) + name).c_str());
        }
        // One character of each range; each is wider than a space.
        uint32_t space = Width(font, u" ");
        for (const char16_t* text : {u"T", u"\u00C5", u"\u0141"})
            EXPECT_GT(Width(font, text), space) << Narrow(text);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(Range(font, i).m_state, FONT_RANGE_LOADED) << i;
        EXPECT_GT(Width(font, u"Tarnwold \u00C5sa \u0141\u00F3d\u017A"), Width(font, u"Tarnwold"));
        EXPECT_TRUE(m_log.ReadErrors().empty());
    }
}

TEST_F(GrFontTest, RangesAreSearchedPastTheRecentOnes) {
    std::u16string low = Write("low.fnt", Join({Box(0, 3, 8), Box(0, 4, 8)}));
    std::u16string high = Write("high.fnt", Join({Box(0, 6, 8), Box(0, 7, 8)}));
    HGrFont font = Font(7, 8);
    GrFontAddRange(font, 65, 67, low.c_str());
    GrFontAddRange(font, 97, 99, high.c_str());
    GrFontAddMemoryRange(font, 48, Box(0, 2, 8).data(), (uint32_t)Box(0, 2, 8).size());
    // Each alternation hits the current, the previous or a scanned range.
    // A letter after the digit starts one spacing on.
    EXPECT_EQ(Width(font, u"AaB0bA"), 4u + 7u + 5u + 2u + 9u + 4u);
    EXPECT_EQ(Width(font, u"0bAaB"), 2u + 9u + 4u + 7u + 5u);
}

TEST_F(GrFontTest, MissingFileFailsOnceAndIsNeverRetried) {
    HGrFont font = Font(5, 8);
    std::u16string path = Path("later.fnt");
    GrFontAddRange(font, 0x41, 0x5B, path.c_str());
    EXPECT_EQ(Width(font, u"A"), 2u);  // laid out as a space
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_FAILED);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Failed to load font range 0x41 - 0x5b"});
    // The file turning up later changes nothing.
    Write("later.fnt", Box(0, 3, 8));
    EXPECT_EQ(Width(font, u"AB"), 4u);
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_FAILED);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

TEST_F(GrFontTest, MalformedRecordsFailTheRange) {
    Bytes good = Box(0, 3, 8);
    // Header 0, 2, 7 (3 x 8) of an unknown type 7.
    TestFontNibbles badType;
    for (uint32_t n : {0u, 2u, 7u, 7u, 0u})
        badType.Put(n);
    // A two-level record whose spans cover 30 of its 24 pixels.
    TestFontNibbles overrun;
    for (uint32_t n : {0u, 2u, 7u, 0u})
        overrun.Put(n);
    overrun.PutRun(30);
    Bytes truncated(good.begin(), good.end() - 1);
    // Wider than a band can hold: 300 pixels.
    Bytes huge = Box(0, 300, 1);
    struct Case {
        const char* name;
        Bytes file;
        int32_t state;
    };
    const Case cases[] = {
        {"unknown type", Join({good, badType.Bytes()}), FONT_RANGE_FAILED},
        {"spans past the glyph", Join({good, overrun.Bytes()}), FONT_RANGE_FAILED},
        {"record past the file's end", Join({good, truncated}), FONT_RANGE_FAILED},
        {"glyph wider than a band", Join({good, huge}), FONT_RANGE_FAILED},
        {"empty file", {}, FONT_RANGE_FAILED},
        // Records past termChar are never looked at.
        {"bytes past the range", Join({good, good, badType.Bytes(), Bytes(5, 0xFF)}), FONT_RANGE_LOADED},
        {"fewer records than codes", good, FONT_RANGE_LOADED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string path = Write("bad.fnt", c.file);
        HGrFont font = Font(5, 8);
        GrFontAddRange(font, 65, 67, path.c_str());
        uint32_t width = Width(font, u"AB");
        EXPECT_EQ(Range(font, 0).m_state, c.state);
        if (c.state == FONT_RANGE_FAILED) {
            EXPECT_EQ(width, 4u);
            EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Failed to load font range 0x41 - 0x43"});
            EXPECT_EQ(Range(font, 0).m_glyphData.Count(), 0u);
        } else {
            EXPECT_EQ(Width(font, u"A"), 4u);
            EXPECT_TRUE(m_log.ReadErrors().empty());
        }
    }
}

TEST_F(GrFontTest, MemoryRangeEndsAfterItsLastRecord) {
    Bytes good = Box(0, 3, 8);
    TestFontNibbles badType;
    for (uint32_t n : {0u, 2u, 7u, 7u, 0u})
        badType.Put(n);
    HGrFont font = MemoryFont(5, 8, 65, {good, good, good});
    EXPECT_EQ(Range(font, 0).m_termChar, 68);
    EXPECT_EQ(Range(font, 0).m_hash.m_slotMask, 3u);
    EXPECT_EQ(Width(font, u"ABCD"), 4u + 4u + 4u + 2u);

    HGrFont bad = MemoryFont(5, 8, 65, {good, badType.Bytes()});
    EXPECT_EQ(Range(bad, 0).m_state, FONT_RANGE_FAILED);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Failed to load font range 0x41 - 0x42"});
    EXPECT_EQ(Width(bad, u"A"), 2u);

    HGrFont empty = MemoryFont(5, 8, 65, {});
    EXPECT_EQ(Range(empty, 0).m_state, FONT_RANGE_MEMORY);
    EXPECT_EQ(Range(empty, 0).m_termChar, 65);
}

TEST_F(GrFontTest, IdleRangesAreDroppedAndReadAgain) {
    std::u16string path = Write("idle.fnt", Join({Box(0, 3, 8), Box(0, 4, 8)}));
    struct Case {
        uint32_t idleMs;
        int32_t state;
    };
    const Case cases[] = {{299000, FONT_RANGE_LOADED}, {300000, FONT_RANGE_LOADED}, {300001, FONT_RANGE_EVICTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idleMs);
        HGrFont font = MemoryFont(5, 8, 48, {Box(0, 2, 8)});
        GrFontAddRange(font, 65, 67, path.c_str());
        Frame(10);
        EXPECT_EQ(Width(font, u"AB0"), 4u + 5u + 2u);
        EXPECT_EQ(Range(font, 1).m_state, FONT_RANGE_LOADED);
        Frame(c.idleMs);
        GrFontReleaseIdleRanges();
        EXPECT_EQ(Range(font, 1).m_state, c.state);
        EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_MEMORY);  // never dropped
        EXPECT_EQ(Range(font, 1).m_glyphData.Count() == 0, c.state == FONT_RANGE_EVICTED);
        CGrFont* ptr = IGrFontGet(font);
        EXPECT_FALSE(ptr->m_dirty);
        // Read again on the next use, with levels and zones recomputed.
        EXPECT_EQ(Width(font, u"AB0"), 4u + 5u + 2u);
        EXPECT_EQ(Range(font, 1).m_state, FONT_RANGE_LOADED);
        EXPECT_FALSE(ptr->m_dirty);
    }
    // A use inside the five minutes keeps the range.
    HGrFont font = Font(5, 8);
    GrFontAddRange(font, 65, 67, path.c_str());
    Width(font, u"A");
    Frame(200000);
    Width(font, u"B");
    Frame(200000);
    GrFontReleaseIdleRanges();
    EXPECT_EQ(Range(font, 0).m_state, FONT_RANGE_LOADED);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// Text models.

TEST_F(GrFontTest, WideTextIsCutIntoBandsAndPages) {
    // Boxes 4 wide, advance 5 at cell 21 (band height 32) and 15 (band height 16).
    struct Case {
        uint32_t cellY;
        uint32_t chars;
        uint32_t bands, pages;
        FntDims lastPage;
    };
    const Case cases[] = {
        {21, 120, 3, 1, {256, 128}},   // 600 pixels
        {15, 815, 16, 1, {256, 256}},  // 4075 pixels: 16 bands of 16 rows fill a page
        {15, 820, 17, 2, {32, 16}},    // a 17th band starts a second page
        {21, 10, 1, 1, {64, 32}},      // 50 pixels: one band, 52 wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        HGrFont font = MemoryFont(4, c.cellY, 65, {Box(0, 4, c.cellY)});
        GrFontText text = Rasterise(font, std::u16string(c.chars, u'A'));
        EXPECT_EQ(text.m_textExtents.x, c.chars * 5);
        EXPECT_EQ(text.m_bandCount, c.bands);
        ASSERT_EQ(text.m_pages.Count(), c.pages);
        EXPECT_EQ(text.m_pages[c.pages - 1].m_dims.x, c.lastPage.x);
        EXPECT_EQ(text.m_pages[c.pages - 1].m_dims.y, c.lastPage.y);
        EXPECT_EQ(text.m_vertices.Count(), c.bands * 4);
        EXPECT_EQ(text.m_pageVertexEnds[c.pages], c.bands * 4);
    }
}

TEST_F(GrFontTest, BandsJoinWithoutGaps) {
    // A glyph straddling the first band's edge is drawn into both bands.
    HGrFont font = MemoryFont(4, 8, 65, {Box(0, 4, 8)});
    GrFontText text = Rasterise(font, std::u16string(60, u'A'));  // 300 pixels
    ASSERT_EQ(text.m_bandCount, 2u);
    const GrFontPage& page = text.m_pages[0];
    // Text column x is column x + 1 of band 0 and column x - 254 of band 1 (rows 16 on).
    for (uint32_t x = 0; x < 300; ++x) {
        SCOPED_TRACE(x);
        bool ink = x % 5 != 4;
        if (x < 255) {
            EXPECT_EQ(Alpha(page, x + 1, 3) != 0, ink);
        }
        if (x >= 254) {
            EXPECT_EQ(Alpha(page, x - 254, 16 + 3) != 0, ink);
        }
    }
}

TEST_F(GrFontTest, SingleBandUploadsOnlyItsRows) {
    HGrFont font = MemoryFont(4, 21, 65, {Box(0, 4, 21)});
    struct Case {
        float clip[4];
        uint32_t bands;
        FntDims upload;
    };
    const Case cases[] = {
        {{-1e6f, -1e6f, 1e6f, 1e6f}, 1, {64, 24}},  // rows 0-20: 21 / 4 * 4 + 4
        {{-1e6f, 11, 1e6f, 1e6f}, 1, {64, 12}},      // rows 0-9 visible
        {{100, 100, 200, 200}, 1, {4, 4}},           // wholly clipped: still one band and page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip[1]);
        GrFontText text = Rasterise(font, u"AAAAAAAAAA", 0, c.clip);
        EXPECT_EQ(text.m_bandCount, c.bands);
        ASSERT_EQ(text.m_pages.Count(), 1u);
        EXPECT_EQ(text.m_pages[0].m_uploadDims.x, c.upload.x);
        EXPECT_EQ(text.m_pages[0].m_uploadDims.y, c.upload.y);
    }
}

TEST_F(GrFontTest, SpacesBuildTransparentQuads) {
    HGrFont font = MemoryFont(4, 8, 65, {Box(0, 4, 8)});
    GrFontText text = Rasterise(font, u"    ");
    ASSERT_EQ(text.m_pages.Count(), 1u);
    EXPECT_EQ(text.m_bandCount, 1u);
    const GrFontPage& page = text.m_pages[0];
    for (unsigned i = 0; i < page.m_pixels.Count(); ++i)
        EXPECT_EQ(page.m_pixels[i] >> 12, 0u) << i;
}

TEST_F(GrFontTest, ModelHasOneSubmodelPerPageInTheGlyphCache) {
    HGrFont font = MemoryFont(4, 15, 65, {Box(0, 4, 15)});
    unsigned sheetsBefore = IGrFontGetSheetCount();
    HGrModel model = Build(font, std::u16string(820, u'A'), 30);
    ASSERT_NE(model, nullptr);
    CGrModel* ptr = IGrModelGet(model);
    EXPECT_EQ(ptr->m_category, 6u);
    ASSERT_EQ(ptr->m_submodel.Count(), 2u);
    EXPECT_EQ(IGrGeosetGetVertexCount(ptr->m_submodel[0].m_geoset), 64u);
    EXPECT_EQ(IGrGeosetGetVertexCount(ptr->m_submodel[1].m_geoset), 4u);
    EXPECT_EQ(IGrGeosetGetIndexCount(ptr->m_submodel[1].m_geoset), 6u);
    // A full page takes a sheet of its own.
    EXPECT_GE(IGrFontGetSheetCount(), sheetsBefore + 1);
    // Texture coordinates lie in the sheet, half a texel in from the quad's edges.
    const void* data = nullptr;
    uint32_t format = 0, count = 0;
    IGrGeosetGetVertexData(ptr->m_submodel[1].m_geoset->m_id, &count, &data, &format);
    const FntVertex* vertices = (const FntVertex*)data;
    ASSERT_EQ(format, 0x101u);
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_GE(vertices[i].u, 0.f);
        EXPECT_LE(vertices[i].u, 1.f);
        EXPECT_GE(vertices[i].v, 0.f);
        EXPECT_LE(vertices[i].v, 1.f);
    }
    EXPECT_NEAR(vertices[1].u - vertices[0].u, (21.f + 1) / 256 - 1.f / 256, 1e-6);
    // Positions in the caller's units: twice the pixels.
    EXPECT_FLOAT_EQ(vertices[0].y, 30);
    EXPECT_FLOAT_EQ(vertices[2].y, 0);

    // Regions go back to their sheets with the models; sheets stay.
    HandleClose(model);
    m_models.pop_back();
    unsigned sheets = IGrFontGetSheetCount();
    for (int i = 0; i < 20; ++i) {
        HandleClose(Build(font, std::u16string(820, u'A'), 30));
        m_models.pop_back();
    }
    EXPECT_EQ(IGrFontGetSheetCount(), sheets);
}

TEST_F(GrFontTest, BuildPressureWarnsOnTheSeventeenthBusyFrame) {
    static std::vector<unsigned> s_warnings;
    s_warnings.clear();
    IGrFontSetWarnProc([](const char*, int, const char* format, unsigned sheets) {
        EXPECT_STREQ(format, "GrFontBuildModel(): Extremely frequent calls. %u pages allocated.");
        s_warnings.push_back(sheets);
    });
    HGrFont font = MemoryFont(4, 8, 65, {Box(0, 4, 8)});
    struct Case {
        const char* name;
        uint32_t builds;
        uint32_t frames;
        uint32_t gapFrame;  // 1-based frame that comes 150 ms after the previous one, 0 none
        uint32_t warnFrame;  // 0: none
    };
    const Case cases[] = {
        {"51 builds a frame", 51, 17, 0, 17},
        {"one frame short", 51, 16, 0, 0},
        {"40 builds: every one counts, less leaks away", 40, 21, 0, 21},
        {"a long frame resets the pressure", 51, 20, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 40; ++i)
            Frame(1000);
        s_warnings.clear();
        uint32_t warnedAt = 0;
        for (uint32_t f = 1; f <= c.frames; ++f) {
            for (uint32_t b = 0; b < c.builds; ++b) {
                HGrModel model = Build(font, u"A", 8);
                HandleClose(model);
                m_models.pop_back();
            }
            Frame(f == c.gapFrame ? 150 : 16);
            if (!s_warnings.empty() && !warnedAt)
                warnedAt = f;
        }
        EXPECT_EQ(warnedAt, c.warnFrame);
        EXPECT_LE(s_warnings.size(), 1u);
        if (!s_warnings.empty()) {
            EXPECT_EQ(s_warnings[0], IGrFontGetSheetCount());
        }
    }
}
