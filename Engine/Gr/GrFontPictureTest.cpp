// Text models drawn through the device front end by the OpenGL ES driver on Mesa's llvmpipe
// (pinned before EGL loads) into a fixed-size pbuffer: a glyph drawn one texel a pixel
// against its decoded record, and every effect against committed pictures
// (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Gr/GrFont.h"

#include "Engine/Gr/Fnt/FntDefaultSet.h"
#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Engine/Gr/GrFrustum.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 256;
constexpr float DEPTH = 200;
constexpr float MIDDLE = 100;
constexpr uint32_t BACKGROUND = 0xFF203040;
// One level of a 4-bit channel, plus the rasteriser's own rounding.
constexpr int LEVEL_TOLERANCE = 17 + 3;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 24;

std::string Reference(const std::string& name) {
    return std::string(MG_FONT_TEST_DATA) + "/" + name + ".png";
}

class GrFontPictureTest : public TestGrSceneFixture {
protected:
    GrFontPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        LoadPixelView(DEPTH);
        m_font = GrFontCreateDefault();
    }
    void TearDown() override {
        for (HGrModel model : m_models)
            HandleClose(model);
        if (m_font)
            HandleClose(m_font);
        TestGrSceneFixture::TearDown();
    }
    // A line of text with its lower-left corner at (x, y), at the font's own cell height.
    void Text(const std::u16string& text, float x, float y, uint32_t color, uint32_t effects) {
        const float pos[3] = {x, y, MIDDLE};
        const float clip[4] = {0, 0, (float)WIDTH, (float)HEIGHT};
        HGrModel model = GrFontBuildModel(m_font, text.c_str(), (uint32_t)text.size(), (float)FNT_DEFAULT_SET_CELL_Y,
                                          pos, clip, &color, effects);
        ASSERT_NE(model, nullptr);
        GrModelSetFrustum(model);
        m_models.push_back(model);
    }
    std::vector<uint32_t> Draw(uint32_t background = BACKGROUND) {
        DrawModels(m_models, background);
        return ReadBack();
    }

    HGrFont m_font = nullptr;
    std::vector<HGrModel> m_models;
};

// Coverage of the glyph's pixels in its cell, row by row (cell width x cell height).
std::vector<uint8_t> DecodeCell(char16_t ch, uint32_t* glyphWidth) {
    const uint8_t* record = FNT_DEFAULT_SET;
    const uint8_t* term = FNT_DEFAULT_SET + FNT_DEFAULT_SET_BYTES;
    FntGlyphHeader header;
    const uint8_t* end = nullptr;
    for (char16_t c = FNT_DEFAULT_SET_FIRST_CHAR; c < ch; ++c) {
        EXPECT_TRUE(FntGlyphCheck(record, term, &header, &end));
        record = end;
    }
    FntRle rle;
    EXPECT_TRUE(rle.Open(record, term));
    *glyphWidth = rle.Width();
    std::vector<uint8_t> cell((size_t)rle.Width() * FNT_DEFAULT_SET_CELL_Y, 0);
    for (uint32_t r = 0; r < rle.Height(); ++r)
        for (uint32_t c = 0; c < rle.Width(); ++c) {
            uint8_t coverage = rle.NextPixel();
            if (rle.Top() + r < FNT_DEFAULT_SET_CELL_Y)
                cell[(rle.Top() + r) * rle.Width() + c] = coverage;
        }
    return cell;
}

}  // namespace

// White text at fixed levels: each pixel's alpha is its coverage, so the picture is the
// decoded record blended over the background, within one level of the 4-bit page.
TEST_F(GrFontPictureTest, GlyphDrawnOneToOneMatchesItsRecord) {
    const float x = 40, y = 100;
    for (char16_t ch : {u'g', u'@', u'W'}) {
        SCOPED_TRACE((char)ch);
        for (HGrModel model : m_models)
            HandleClose(model);
        m_models.clear();
        Text(std::u16string(1, ch), x, y, 0xFFFFFFFF, 0);
        std::vector<uint32_t> shot = Draw();
        uint32_t width = 0;
        std::vector<uint8_t> cell = DecodeCell(ch, &width);
        // Text column c is drawn at x + c + 1 (the band starts one column to the left); cell
        // row r at the r-th row below the top of the text.
        size_t far = 0;
        for (uint32_t r = 0; r < FNT_DEFAULT_SET_CELL_Y; ++r)
            for (uint32_t c = 0; c < width; ++c) {
                uint32_t px = (uint32_t)x + c + 1;
                uint32_t py = HEIGHT - (uint32_t)y - FNT_DEFAULT_SET_CELL_Y + r;
                uint32_t got = shot[py * WIDTH + px];
                uint32_t want = TestGrOver(0xFFFFFFFF, cell[r * width + c], BACKGROUND);
                for (unsigned shift : {0u, 8u, 16u}) {
                    int d = (int)(got >> shift & 255) - (int)(want >> shift & 255);
                    if (d > LEVEL_TOLERANCE || d < -LEVEL_TOLERANCE) {
                        ++far;
                        ADD_FAILURE() << "row " << r << " column " << c << std::hex << ": got 0x" << got
                                      << ", want 0x" << want;
                        break;
                    }
                }
                if (far > 8)
                    return;
            }
        // Nothing drawn left or right of the glyph's columns.
        for (uint32_t r = 0; r < FNT_DEFAULT_SET_CELL_Y; ++r) {
            uint32_t py = HEIGHT - (uint32_t)y - FNT_DEFAULT_SET_CELL_Y + r;
            EXPECT_EQ(shot[py * WIDTH + (uint32_t)x - 2], BACKGROUND);
            EXPECT_EQ(shot[py * WIDTH + (uint32_t)x + width + 4], BACKGROUND);
        }
    }
    GrDeviceEndFrame(m_device);
}

// One line per effect, and a line wider than a band (several quads on one page).
TEST_F(GrFontPictureTest, EveryEffectMatchesItsPicture) {
    struct Line {
        const char16_t* text;
        uint32_t effects;
    };
    const Line lines[] = {
        {u"Plain Tag 0123", 0},
        {u"Bold Tag 0123", GR_FONT_BOLD},
        {u"_Accel __x", GR_FONT_ACCEL},
        {u"Invert Tag", GR_FONT_INVERT},
        {u"Outline Tag", GR_FONT_OUTLINE},
        {u"Shadow Tag", GR_FONT_SHADOW},
        {u"Shadow Up-left", GR_FONT_SHADOW_UP_LEFT},
        {u"Soft outline", GR_FONT_OUTLINE_SOFT},
        {u"Strike Tag", GR_FONT_STRIKE},
        {u"Underline Tag", GR_FONT_UNDERLINE},
        {u"Two 0x18", GR_FONT_OUTLINE | GR_FONT_SHADOW},  // no converter: drawn plainly
    };
    float y = HEIGHT - 22;
    for (const Line& line : lines) {
        Text(line.text, 4, y, 0xFFF0D060, line.effects);
        y -= 21;
    }
    Text(u"A line wider than one band of glyph pixels, so cut in two", 2, 2, 0xFF80E0FF, 0);
    // Light enough for the black outlines and shadows to show.
    std::vector<uint32_t> shot = Draw(0xFF90A0B0);
    TestExpectPicture(Reference("Effects"), shot.data(), WIDTH, HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
    GrDeviceEndFrame(m_device);
}
