#include "Engine/Gr/Fnt/FntConvert.h"

#include "Engine/Gr/Fnt/FntRamp.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>
#include <vector>

namespace {

// A different value for every ramp entry, in every byte, so that even a 1-byte pixel shows
// which entry was taken.
uint32_t Mix(uint32_t index) {
    uint32_t h = index * 0x9E3779B1u;
    return h ^ (h >> 15);
}

std::unique_ptr<CFontRamp> IndexRamp(bool mixed = true) {
    auto ramp = std::make_unique<CFontRamp>();
    for (uint32_t i = 0; i < FONT_RAMP_ENTRIES; ++i)
        ramp->m_ramp[i] = mixed ? Mix(i) : i;
    return ramp;
}

uint32_t Truncated(uint32_t value, uint32_t bytesPerPixel) {
    return bytesPerPixel == 4 ? value : bytesPerPixel == 2 ? value & 0xFFFF : value & 0xFF;
}

uint32_t Black(uint32_t level, uint32_t coverage) {
    return FONT_RAMP_BLENDED_BLACK + 256 * level + coverage;
}

struct Band {
    FntDims dims;
    std::vector<uint8_t> coverage;
};

// 8 x 8: (1, 1) = 160, (3, 3) = 40, and 200 in the corners (7, 0) and (0, 7), which a loop
// that wraps around a row edge would pick up.
Band Sparse() {
    Band b{{8, 8}, std::vector<uint8_t>(64, 0)};
    b.coverage[1 * 8 + 1] = 160;
    b.coverage[3 * 8 + 3] = 40;
    b.coverage[0 * 8 + 7] = 200;
    b.coverage[7 * 8 + 0] = 200;
    return b;
}

Band Full() {
    return Band{{5, 5}, std::vector<uint8_t>(25, 255)};
}

// Converts the band alone into a page of its size; the pixel at (x, y).
uint32_t Convert(const Band& band, uint32_t bytesPerPixel, uint32_t effects, uint32_t x, uint32_t y) {
    auto ramp = IndexRamp();
    std::vector<uint8_t> page(band.dims.x * band.dims.y * bytesPerPixel, 0xEE);
    uint8_t* pageLevels[1] = {page.data()};
    const uint8_t* bandLevels[1] = {band.coverage.data()};
    FontConvert(pageLevels, FntDims{0, 0}, band.dims.x, bandLevels, band.dims, 1, effects, ramp.get(), bytesPerPixel);
    const uint8_t* p = page.data() + (y * band.dims.x + x) * bytesPerPixel;
    uint32_t value = 0;
    memcpy(&value, p, bytesPerPixel);
    return value;
}

struct ConvertCase {
    const char* name;
    Band band;
    uint32_t bytesPerPixel, effects, x, y;
    uint32_t expected;  // ramp index
};

TEST(FntConvertTest, ConvertersPickTheirRampEntries) {
    const std::vector<ConvertCase> cases = {
        {"plain 1", Sparse(), 1, 0, 1, 1, 160},
        {"plain 2", Sparse(), 2, 0, 1, 1, 160},
        {"plain 4", Sparse(), 4, 0, 3, 3, 40},
        {"accelerator, strike and underline choose no converter", Sparse(), 2, 0x182, 1, 1, 160},
        {"bold takes the left neighbour", Sparse(), 2, GR_FONT_BOLD, 2, 1, 160},
        {"bold keeps the larger", Sparse(), 2, GR_FONT_BOLD, 1, 1, 160},
        {"bold at the left edge", Sparse(), 2, GR_FONT_BOLD, 0, 1, 0},
        {"bold on the last row", Sparse(), 2, GR_FONT_BOLD, 1, 7, 200},
        {"invert 1", Sparse(), 1, GR_FONT_INVERT, 1, 1, 95},
        {"invert 2", Sparse(), 2, GR_FONT_INVERT, 0, 0, 255},
        {"invert 4", Sparse(), 4, GR_FONT_INVERT, 3, 3, 215},
        {"outline next to ink", Sparse(), 2, GR_FONT_OUTLINE, 0, 0, Black(160 / 32, 0)},
        {"outline on ink", Sparse(), 2, GR_FONT_OUTLINE, 3, 3, Black(40 / 32, 40)},
        {"outline sums the neighbourhood", Sparse(), 2, GR_FONT_OUTLINE, 2, 2, Black(200 / 32, 0)},
        {"outline away from ink", Sparse(), 2, GR_FONT_OUTLINE, 4, 0, 0},
        {"outline at the band's edge", Sparse(), 2, GR_FONT_OUTLINE, 6, 0, Black(200 / 32, 0)},
        {"outline saturates", Full(), 2, GR_FONT_OUTLINE, 2, 2, Black(15, 255)},
        {"shadow below right of ink", Sparse(), 2, GR_FONT_SHADOW, 2, 2, Black(160 / 16, 0)},
        {"shadow 1", Sparse(), 1, GR_FONT_SHADOW, 4, 4, Black(40 / 16, 0)},
        {"shadow 4", Sparse(), 4, GR_FONT_SHADOW, 4, 4, Black(40 / 16, 0)},
        {"shadow with nothing up left", Sparse(), 2, GR_FONT_SHADOW, 1, 1, 160},
        {"shadow at the left edge", Sparse(), 2, GR_FONT_SHADOW, 0, 2, 0},
        {"shadow up left", Sparse(), 2, GR_FONT_SHADOW_UP_LEFT, 0, 0, Black(160 / 16, 0)},
        {"shadow up left of faint ink", Sparse(), 2, GR_FONT_SHADOW_UP_LEFT, 2, 2, Black(40 / 16, 0)},
        {"shadow up left at the right edge", Sparse(), 2, GR_FONT_SHADOW_UP_LEFT, 7, 5, 0},
        {"shadow up left on the last row", Sparse(), 2, GR_FONT_SHADOW_UP_LEFT, 3, 7, 0},
        {"soft outline", Sparse(), 2, GR_FONT_OUTLINE_SOFT, 3, 3, Black(200 / 12 / 16, 40)},
        {"soft outline, faint", Sparse(), 2, GR_FONT_OUTLINE_SOFT, 0, 0, Black(0, 0)},
        {"soft outline away from ink", Sparse(), 2, GR_FONT_OUTLINE_SOFT, 6, 6, 0},
        {"soft outline saturates", Full(), 2, GR_FONT_OUTLINE_SOFT, 2, 2, Black(15, 255)},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t value = Convert(c.band, c.bytesPerPixel, c.effects, c.x, c.y);
        EXPECT_EQ(value, Truncated(Mix(c.expected), c.bytesPerPixel));
    }
}

TEST(FntConvertTest, RegistryHoldsTheBuiltInConverters) {
    const std::vector<FntConverterKey> present = {
        {1, 0}, {2, 0}, {4, 0}, {2, 0x01}, {1, 0x04}, {2, 0x04}, {4, 0x04},
        {2, 0x08}, {1, 0x10}, {2, 0x10}, {4, 0x10}, {2, 0x20}, {2, 0x40},
    };
    for (const FntConverterKey& key : present) {
        SCOPED_TRACE(testing::Message() << key.m_bytesPerPixel << " " << key.m_effects);
        const FntConverter* conv = FntConvertFind(key.m_bytesPerPixel, key.m_effects);
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(conv->m_bytesPerPixel, key.m_bytesPerPixel);
        EXPECT_EQ(conv->m_effects, key.m_effects);
    }
    const std::vector<FntConverterKey> absent = {{1, 0x01}, {4, 0x08}, {2, 0x18}, {3, 0}, {2, 0x02}};
    for (const FntConverterKey& key : absent)
        EXPECT_EQ(FntConvertFind(key.m_bytesPerPixel, key.m_effects), nullptr)
            << key.m_bytesPerPixel << " " << key.m_effects;
}

TEST(FntConvertTest, MissingConverterWarnsAndDrawsPlainly) {
    TestLogLines log;
    log.Read();
    Band band = Sparse();
    // Outline and shadow together have no converter.
    EXPECT_EQ(Convert(band, 2, GR_FONT_OUTLINE | GR_FONT_SHADOW, 1, 1), Truncated(Mix(160), 2));
    EXPECT_EQ(Convert(band, 2, GR_FONT_OUTLINE | GR_FONT_SHADOW, 0, 0), Truncated(Mix(0), 2));
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "FontConvert(): No converter available for effects 0x18");
    // Bold has no 1-byte converter; the flags that choose none are not reported.
    EXPECT_EQ(Convert(band, 1, GR_FONT_BOLD | GR_FONT_ACCEL | GR_FONT_UNDERLINE, 2, 1), Truncated(Mix(0), 1));
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"FontConvert(): No converter available for effects 0x1"}));
}

TEST(FntConvertTest, LevelsLandAtTheirPositionInThePage) {
    // A 4 x 4 band and its 2 x 2 level into a 16 x 8 page at (8, 4).
    std::vector<uint8_t> level0(16), level1(4);
    for (uint32_t i = 0; i < 16; ++i)
        level0[i] = (uint8_t)(1 + i);
    for (uint32_t i = 0; i < 4; ++i)
        level1[i] = (uint8_t)(100 + i);
    std::vector<uint16_t> page0(16 * 8, 0), page1(8 * 4, 0);
    uint8_t* pageLevels[2] = {(uint8_t*)page0.data(), (uint8_t*)page1.data()};
    const uint8_t* bandLevels[2] = {level0.data(), level1.data()};
    auto ramp = IndexRamp(false);
    FontConvert(pageLevels, FntDims{8, 4}, 16, bandLevels, FntDims{4, 4}, 2, 0, ramp.get(), 2);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            bool inside = x >= 8 && x < 12 && y >= 4;
            EXPECT_EQ(page0[y * 16 + x], inside ? 1 + (y - 4) * 4 + (x - 8) : 0) << x << "," << y;
        }
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            bool inside = x >= 4 && x < 6 && y >= 2;
            EXPECT_EQ(page1[y * 8 + x], inside ? 100 + (y - 2) * 2 + (x - 4) : 0) << x << "," << y;
        }
}

TEST(FntConvertDeathTest, PageNarrowerThanTheBandIsRefused) {
    Band band = Sparse();
    auto ramp = IndexRamp();
    std::vector<uint16_t> page(64);
    uint8_t* pageLevels[1] = {(uint8_t*)page.data()};
    const uint8_t* bandLevels[1] = {band.coverage.data()};
    EXPECT_DEATH(FontConvert(pageLevels, FntDims{0, 0}, 4, bandLevels, band.dims, 1, 0, ramp.get(), 2),
                 "destWidth >= bandDims.x");
}

}  // namespace
