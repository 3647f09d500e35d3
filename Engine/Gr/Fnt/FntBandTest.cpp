#include "Engine/Gr/Fnt/FntBand.h"

#include "Engine/Gr/Fnt/FntGeo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float NO_CLIP[4] = {-1e6f, -1e6f, 1e6f, 1e6f};

FntBand MakeBand(float height, float px, float py, const float clip[4], uint32_t w, uint32_t c) {
    FntBand band;
    const float pos[2] = {px, py};
    FntBandSetup(&band, height, pos, clip, FntDims{w, c});
    return band;
}

struct BandExpect {
    int32_t left, right;
    uint32_t width;
    uint32_t page, row;
};

void ExpectBands(const FntBand& band, const std::vector<BandExpect>& expected) {
    for (uint32_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        FntDims dims;
        FntWindow window;
        int32_t threshold;
        ASSERT_TRUE(FntBandGet(&band, i, &dims, &window, &threshold));
        EXPECT_EQ(window.m_left, expected[i].left);
        EXPECT_EQ(window.m_right, expected[i].right);
        EXPECT_EQ(window.m_top, band.m_window.m_top);
        EXPECT_EQ(window.m_bottom, band.m_window.m_bottom);
        EXPECT_EQ(dims.x, expected[i].width);
        EXPECT_EQ(dims.y, band.m_bandDims.y);
        EXPECT_EQ(threshold, window.m_right - 1);
        uint32_t page;
        FntDims at;
        FntBandPlace(&band, i, &page, &at);
        EXPECT_EQ(page, expected[i].page);
        EXPECT_EQ(at.x, 0u);
        EXPECT_EQ(at.y, expected[i].row);
    }
    EXPECT_FALSE(FntBandGet(&band, (uint32_t)expected.size(), nullptr, nullptr, nullptr));
}

TEST(FntBandTest, SixHundredPixelsMakeThreeBandsOnOnePage) {
    FntBand band = MakeBand(21, 0, 0, NO_CLIP, 600, 21);
    EXPECT_EQ(band.m_window.m_left, 0);
    EXPECT_EQ(band.m_window.m_right, 600);
    EXPECT_EQ(band.m_bandDims.x, 256u);
    EXPECT_EQ(band.m_bandDims.y, 32u);
    EXPECT_EQ(band.m_coverage.Count(), 256u * 32u);
    // a = 0, 255, 510; the fourth would start at 765 >= 601.
    ExpectBands(band, {{-1, 255, 256, 0, 0}, {254, 510, 256, 0, 32}, {509, 601, 128, 0, 64}});
    uint32_t pages;
    FntDims full, last;
    FntBandPageLayout(&band, &pages, &full, &last);
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(last.x, 256u);
    EXPECT_EQ(last.y, 128u);
    EXPECT_EQ(full.x, 256u);
    EXPECT_EQ(full.y, 128u);
}

TEST(FntBandTest, SeventeenthBandStartsASecondPage) {
    // Cell height 15: bands 16 high, 16 to a page. 4100 pixels: 17 bands.
    FntBand band = MakeBand(15, 0, 0, NO_CLIP, 4100, 15);
    EXPECT_EQ(band.m_bandDims.y, 16u);
    std::vector<BandExpect> expected;
    for (uint32_t i = 0; i < 16; ++i)
        expected.push_back({(int32_t)(255 * i) - 1, (int32_t)(255 * i) + 255, 256, 0, 16 * i});
    // The last: a = 4080, window up to 4101, 22 wide.
    expected.push_back({4079, 4101, 32, 1, 0});
    ExpectBands(band, expected);
    uint32_t pages;
    FntDims full, last;
    FntBandPageLayout(&band, &pages, &full, &last);
    EXPECT_EQ(pages, 2u);
    EXPECT_EQ(full.x, 256u);
    EXPECT_EQ(full.y, 256u);
    EXPECT_EQ(last.x, 32u);
    EXPECT_EQ(last.y, 16u);
}

struct PageCase {
    const char* name;
    uint32_t width, cell;
    uint32_t pages;
    FntDims full, last;
};

TEST(FntBandTest, PageLayouts) {
    const std::vector<PageCase> cases = {
        {"short text", 10, 21, 1, {32, 32}, {32, 32}},
        {"band width beats band height", 100, 7, 1, {128, 16}, {128, 16}},
        // 256 x 4 is too flat: the height doubles up to 32.
        {"flat page", 200, 3, 1, {256, 32}, {256, 32}},
        {"two bands", 300, 21, 1, {256, 64}, {256, 64}},
        {"exactly one band's worth", 254, 21, 1, {256, 32}, {256, 32}},
        {"one more column", 255, 21, 1, {256, 64}, {256, 64}},
        // 9 bands of 32 rows: a full page of 8 and one band on the second.
        {"nine bands", 2100, 21, 2, {256, 256}, {64, 32}},
        {"sixteen bands on two pages", 255 * 16 - 10, 21, 2, {256, 256}, {256, 256}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        FntBand band = MakeBand((float)c.cell, 0, 0, NO_CLIP, c.width, c.cell);
        uint32_t pages;
        FntDims full, last;
        FntBandPageLayout(&band, &pages, &full, &last);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(full.x, c.full.x);
        EXPECT_EQ(full.y, c.full.y);
        EXPECT_EQ(last.x, c.last.x);
        EXPECT_EQ(last.y, c.last.y);
        // The bands the layout counts are the bands there are.
        uint32_t bands = 0;
        while (FntBandGet(&band, bands, nullptr, nullptr, nullptr))
            ++bands;
        EXPECT_EQ(bands, (c.width + 255) / 255);
    }
}

struct ClipCase {
    const char* name;
    float height, px, py;
    float clip[4];
    FntWindow window;
    FntDims dims;
};

TEST(FntBandTest, ClipCutsTheWindow) {
    // 100 x 20 pixels drawn 40 units high: 2 units per pixel, 200 units wide.
    const std::vector<ClipCase> cases = {
        {"inside", 40, 10, 10, {0, 0, 1000, 1000}, {0, 0, 100, 20}, {128, 32}},
        {"left", 40, 10, 10, {51, 0, 1000, 1000}, {20, 0, 100, 20}, {128, 32}},
        {"right", 40, 10, 10, {0, 0, 111, 1000}, {0, 0, 51, 20}, {64, 32}},
        {"bottom", 40, 10, 10, {0, 21, 1000, 1000}, {0, 0, 100, 15}, {128, 16}},
        {"top", 40, 10, 10, {0, 0, 1000, 41}, {0, 4, 100, 20}, {128, 32}},
        {"all sides", 40, 10, 10, {51, 21, 111, 41}, {20, 4, 51, 15}, {64, 16}},
        {"wholly left of the clip", 40, 10, 10, {300, 0, 1000, 1000}, {0, 0, 0, 0}, {4, 4}},
        {"wholly above the clip", 40, 10, 10, {0, -100, 1000, 0}, {0, 0, 0, 0}, {4, 4}},
        {"far away", 40, -3e9f, 10, {0, 0, 1000, 1000}, {0, 0, 0, 0}, {4, 4}},
        {"no height", 0, 10, 10, {51, 21, 111, 41}, {0, 0, 100, 20}, {128, 32}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        FntBand band = MakeBand(c.height, c.px, c.py, c.clip, 100, 20);
        EXPECT_EQ(band.m_window.m_left, c.window.m_left);
        EXPECT_EQ(band.m_window.m_top, c.window.m_top);
        EXPECT_EQ(band.m_window.m_right, c.window.m_right);
        EXPECT_EQ(band.m_window.m_bottom, c.window.m_bottom);
        EXPECT_EQ(band.m_bandDims.x, c.dims.x);
        EXPECT_EQ(band.m_bandDims.y, c.dims.y);
    }
}

TEST(FntBandTest, EmptyWindowStillHasOneBandOnOnePage) {
    const float clip[4] = {500, 500, 600, 600};
    FntBand band = MakeBand(21, 0, 0, clip, 50, 21);
    ExpectBands(band, {{-1, 1, 4, 0, 0}});
    uint32_t pages;
    FntDims full, last;
    FntBandPageLayout(&band, &pages, &full, &last);
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(last.x, 4u);
    EXPECT_EQ(last.y, 4u);
}

TEST(FntBandTest, TextWithoutWidthHasOneBand) {
    FntBand band = MakeBand(21, 0, 0, NO_CLIP, 0, 21);
    EXPECT_EQ(band.m_window.m_right, 0);
    EXPECT_EQ(band.m_window.m_bottom, 21);
    ExpectBands(band, {{-1, 1, 4, 0, 0}});
}

TEST(FntBandTest, HugeExtentsStayInRange) {
    const float clip[4] = {0, 0, 100, 100};
    FntBand band = MakeBand(21, 0, 0, clip, 0xFFFFFFFF, 21);
    EXPECT_EQ(band.m_window.m_left, 0);
    EXPECT_GT(band.m_window.m_right, 0);
    EXPECT_LE(band.m_window.m_right, 101);
    EXPECT_EQ(band.m_bandDims.x, 128u);
}

TEST(FntGeoTest, ClippedTextStartsAtTheClip) {
    // 100 x 20 pixels drawn 20 units high (1 unit per pixel); the clip cuts 30 columns on
    // the left and 5 rows at the bottom.
    const float pos[3] = {0, 0, 0};
    const float clip[4] = {30, 5, 1000, 1000};
    FntBand band;
    FntBandSetup(&band, 20, pos, clip, FntDims{100, 20});
    EXPECT_EQ(band.m_window.m_left, 30);
    EXPECT_EQ(band.m_window.m_bottom, 15);
    std::vector<FntVertex> v(4);
    std::vector<uint16_t> idx(6);
    std::vector<uint32_t> ends(2);
    FntGeoBuild(20, pos, clip, FntDims{100, 20}, &band, 1, v.data(), idx.data(), ends.data());
    // Window {29, 0, 101, 15}: 71 units wide, 15 high, from (30, 5).
    EXPECT_FLOAT_EQ(v[2].x, 30);
    EXPECT_FLOAT_EQ(v[2].y, 5);
    EXPECT_FLOAT_EQ(v[1].x, 101);
    EXPECT_FLOAT_EQ(v[1].y, 20);
    EXPECT_FLOAT_EQ(v[3].u, 72 / 128.f);
    EXPECT_FLOAT_EQ(v[3].v, 15 / 16.f);
}

TEST(FntGeoTest, QuadsOfThreeBandsOnOnePage) {
    // 600 x 21 pixels drawn 42 units high: 2 units per pixel.
    const float pos[3] = {10, 20, 0.5f};
    const float posXy[2] = {10, 20};
    FntBand band;
    FntBandSetup(&band, 42, posXy, NO_CLIP, FntDims{600, 21});
    std::vector<FntVertex> v(12);
    std::vector<uint16_t> idx(18);
    std::vector<uint32_t> ends(2, 99);
    FntGeoBuild(42, pos, NO_CLIP, FntDims{600, 21}, &band, 3, v.data(), idx.data(), ends.data());
    const std::vector<FntVertex> expected = {
        {10, 62, 0.5f, 0, 0},        {520, 62, 0.5f, 1, 0},        {10, 20, 0.5f, 0, 21 / 128.f},
        {520, 20, 0.5f, 1, 21 / 128.f},
        {520, 62, 0.5f, 0, 32 / 128.f},   {1030, 62, 0.5f, 1, 32 / 128.f},
        {520, 20, 0.5f, 0, 53 / 128.f},   {1030, 20, 0.5f, 1, 53 / 128.f},
        {1030, 62, 0.5f, 0, 64 / 128.f},  {1212, 62, 0.5f, 92 / 256.f, 64 / 128.f},
        {1030, 20, 0.5f, 0, 85 / 128.f},  {1212, 20, 0.5f, 92 / 256.f, 85 / 128.f},
    };
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(v[i].z, expected[i].z);
        EXPECT_FLOAT_EQ(v[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(v[i].v, expected[i].v);
    }
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
    EXPECT_EQ(ends, (std::vector<uint32_t>{0, 12}));
}

TEST(FntGeoTest, IndicesRestartOnEachPage) {
    const float pos[3] = {0, 0, 0};
    FntBand band;
    FntBandSetup(&band, 15, pos, NO_CLIP, FntDims{4100, 15});
    std::vector<FntVertex> v(17 * 4);
    std::vector<uint16_t> idx(17 * 6);
    std::vector<uint32_t> ends(3);
    FntGeoBuild(15, pos, NO_CLIP, FntDims{4100, 15}, &band, 17, v.data(), idx.data(), ends.data());
    EXPECT_EQ(ends, (std::vector<uint32_t>{0, 64, 68}));
    EXPECT_EQ(idx[15 * 6 + 5], 63);
    EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 16 * 6, idx.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // The last band lies at the top of the second page, 32 x 16.
    EXPECT_FLOAT_EQ(v[16 * 4 + 1].u, 22 / 32.f);
    EXPECT_FLOAT_EQ(v[16 * 4 + 2].v, 15 / 16.f);
    EXPECT_FLOAT_EQ(v[16 * 4].x, 16 * 255.f);
}

}  // namespace
