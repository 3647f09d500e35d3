#include "Engine/Gr/Fnt/FntGlyph.h"

#include "Engine/Gr/Fnt/FntHash.h"
#include "Tests/Support/TestFontRecord.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> FromNibbles(std::initializer_list<uint32_t> nibbles) {
    TestFontNibbles out;
    for (uint32_t n : nibbles)
        out.Put(n);
    return out.Bytes();
}

struct Decoded {
    bool ok = false;
    FntGlyphHeader header = {};
    std::vector<uint8_t> pixels;
    size_t length = 0;
};

Decoded Decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    const uint8_t* end = nullptr;
    d.ok = FntGlyphCheck(bytes.data(), bytes.data() + bytes.size(), &d.header, &end);
    if (!d.ok)
        return d;
    d.length = (size_t)(end - bytes.data());
    FntRle rle;
    EXPECT_TRUE(rle.Open(bytes.data(), bytes.data() + bytes.size()));
    for (uint32_t i = 0; i < d.header.m_width * d.header.m_height; ++i)
        d.pixels.push_back(rle.NextPixel());
    EXPECT_EQ(rle.Remaining(), 0u);
    EXPECT_EQ(rle.End(), end);
    return d;
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    FntGlyphHeader header;
    std::vector<uint8_t> pixels;
    size_t length;
};

TEST(FntGlyphTest, DecodesRecords) {
    const std::vector<DecodeCase> cases = {
        // top 0, 3 x 2, type 15, one run of 6.
        {"full coverage in one run", FromNibbles({0, 2, 1, 15, 5}), {0, 3, 2, 15}, std::vector<uint8_t>(6, 255), 3},
        {"empty glyph in one run", FromNibbles({1, 2, 1, 0, 5}), {1, 3, 2, 0}, std::vector<uint8_t>(6, 0), 3},
        // Top 9, 15, 2, 1 = 1 | 2 << 3 | 1 << 7; the second nibble 15 is dropped.
        {"four-nibble variable number", FromNibbles({9, 15, 2, 1, 0, 0, 15, 0}), {145, 1, 1, 15}, {255}, 4},
        {"two-nibble variable number", FromNibbles({0, 10, 2, 0, 15, 15, 3}), {0, 19, 1, 15},
         std::vector<uint8_t>(19, 255), 4},
        // 1 x 34: run nibbles 15, 15, 3 give 16 + 15 + 3.
        {"long run", FromNibbles({0, 0, 9, 4, 15, 15, 15, 3}), {0, 1, 34, 15}, std::vector<uint8_t>(34, 255), 4},
        {"two-level runs alternate", FromNibbles({0, 5, 0, 0, 1, 2, 0}), {0, 6, 1, 0}, {0, 0, 255, 255, 255, 0}, 4},
        {"type 15 starts full", FromNibbles({0, 3, 0, 15, 0, 1, 0}), {0, 4, 1, 15}, {255, 0, 0, 255}, 4},
        // Graded: level 5 alone, level 0 for 3, level 15 for 2, level 1 alone.
        {"graded spans", FromNibbles({0, 6, 0, 1, 5, 0, 2, 15, 1, 1}), {0, 7, 1, 1}, {165, 0, 0, 0, 255, 255, 102}, 5},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = Decode(c.bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.header.m_top, c.header.m_top);
        EXPECT_EQ(d.header.m_width, c.header.m_width);
        EXPECT_EQ(d.header.m_height, c.header.m_height);
        EXPECT_EQ(d.header.m_rleType, c.header.m_rleType);
        EXPECT_EQ(d.pixels, c.pixels);
        EXPECT_EQ(d.length, c.length);
    }
}

TEST(FntGlyphTest, RecordsFollowEachOtherOnByteBoundaries) {
    // 5 nibbles: the high nibble of the third byte is padding.
    std::vector<uint8_t> data = FromNibbles({0, 0, 0, 15, 0});
    data.back() |= 0xA0;
    std::vector<uint8_t> second = FromNibbles({0, 1, 0, 0, 0, 0});
    data.insert(data.end(), second.begin(), second.end());
    FntGlyphHeader header;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(FntGlyphCheck(data.data(), data.data() + data.size(), &header, &end));
    EXPECT_EQ(end, data.data() + 3);
    ASSERT_TRUE(FntGlyphCheck(end, data.data() + data.size(), &header, &end));
    EXPECT_EQ(header.m_width, 2u);
    EXPECT_EQ(end, data.data() + data.size());
}

TEST(FntGlyphTest, RefusesMalformedRecords) {
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"nothing at all", {}},
        {"unknown type", FromNibbles({0, 0, 0, 7, 0, 0})},
        {"header cut short", FromNibbles({0, 0})},
        {"four-nibble number cut short", FromNibbles({9, 15, 2})},
        {"no spans", FromNibbles({0, 1, 0, 15})},
        {"spans short of the pixels", FromNibbles({0, 3, 0, 15, 1})},
        {"run past the pixels", FromNibbles({0, 2, 1, 0, 6, 0})},
        {"second run past the pixels", FromNibbles({0, 2, 1, 0, 3, 2})},
        {"long run cut short", FromNibbles({0, 0, 9, 4, 15, 15})},
        {"graded run past the pixels", FromNibbles({0, 1, 0, 1, 15, 2})},
        {"graded level nibble missing", FromNibbles({0, 1, 0, 1, 3})},
        // Well formed but wider than a band, or reaching below a page.
        {"too wide", TestFontRecordEncode(0, 257, 1, std::vector<uint8_t>(257, 0))},
        {"too low", TestFontRecordEncode(255, 1, 2, {0, 0})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        FntGlyphHeader header;
        const uint8_t* end = nullptr;
        EXPECT_FALSE(FntGlyphCheck(bytes.data(), bytes.data() + bytes.size(), &header, &end));
    }
}

TEST(FntGlyphTest, LargestGlyphABandHoldsIsAccepted) {
    // 256 x 1 at top 255.
    std::vector<uint8_t> bytes = TestFontRecordEncode(255, 256, 1, std::vector<uint8_t>(256, 15));
    Decoded d = Decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.header.m_top, 255u);
    EXPECT_EQ(d.header.m_width, 256u);
}

TEST(FntGlyphTest, ReaderOfABadRecordReadsEmptyAndStaysInside) {
    std::vector<uint8_t> bytes = FromNibbles({0, 3, 0, 0, 0, 6});
    FntRle rle;
    ASSERT_TRUE(rle.Open(bytes.data(), bytes.data() + bytes.size()));
    EXPECT_EQ(rle.NextPixel(), 0);
    EXPECT_EQ(rle.NextPixel(), 0);  // the second span (7 pixels) overruns the record
    EXPECT_TRUE(rle.Failed());
    EXPECT_EQ(rle.NextPixel(), 0);
    EXPECT_LE(rle.End(), bytes.data() + bytes.size());
}

TEST(FntGlyphTest, SpansAndSkips) {
    // 1 x 10: 4 empty, 3 full, 3 empty.
    std::vector<uint8_t> bytes = FromNibbles({0, 0, 9, 1, 0, 3, 2, 2});
    FntRle rle;
    ASSERT_TRUE(rle.Open(bytes.data(), bytes.data() + bytes.size()));
    rle.Skip(2);
    uint32_t count = 0;
    EXPECT_EQ(rle.NextSpan(&count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(rle.NextSpan(&count), 255);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(rle.Remaining(), 3u);
    rle.Skip(FNT_RLE_SKIP_ALL);
    EXPECT_EQ(rle.Remaining(), 0u);
    EXPECT_EQ(rle.NextSpan(&count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(rle.Failed());
    EXPECT_EQ(rle.End(), bytes.data() + bytes.size());
}

TEST(FntGlyphTest, EncoderRoundTrips) {
    const uint32_t width = 7, height = 5;
    const std::vector<std::vector<uint8_t>> glyphs = {
        std::vector<uint8_t>(width * height, 0),
        std::vector<uint8_t>(width * height, 15),
        [] {
            std::vector<uint8_t> v(width * height);
            for (uint32_t i = 0; i < v.size(); ++i)
                v[i] = (uint8_t)((i * 7 + i / 3) % 16);
            return v;
        }(),
        [] {
            std::vector<uint8_t> v(width * height, 0);
            for (uint32_t i = 0; i < v.size(); i += 3)
                v[i] = 15;
            return v;
        }(),
    };
    for (size_t g = 0; g < glyphs.size(); ++g) {
        SCOPED_TRACE(g);
        Decoded d = Decode(TestFontRecordEncode(3, width, height, glyphs[g]));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.header.m_top, 3u);
        for (size_t i = 0; i < d.pixels.size(); ++i)
            EXPECT_EQ(d.pixels[i], FNT_LEVELS[glyphs[g][i]]) << i;
    }
    EXPECT_EQ(TestFontLevelOf(0), 0);
    EXPECT_EQ(TestFontLevelOf(50), 0);
    EXPECT_EQ(TestFontLevelOf(52), 1);
    EXPECT_EQ(TestFontLevelOf(250), 14);
    EXPECT_EQ(TestFontLevelOf(255), 15);
}

struct BlitCase {
    const char* name;
    FntGlyphWindow window;
    std::vector<std::string> expected;  // band rows, '#' full, '.' empty, '+' the old pixel
};

TEST(FntGlyphTest, BlitClipsAndMerges) {
    // 4 x 3 at top 1:
    //   #..#
    //   .##.
    //   ####
    std::vector<uint8_t> levels = {15, 0, 0, 15, 0, 15, 15, 0, 15, 15, 15, 15};
    std::vector<uint8_t> data = TestFontRecordEncode(1, 4, 3, levels);
    FntGlyphEntry entry = {};
    const std::vector<BlitCase> cases = {
        {"whole glyph", {0, 0, 4, 5}, {"+....", "#..#.", ".##..", "####.", "....."}},
        {"left cut", {2, 0, 4, 5}, {"+....", ".#...", "#....", "##...", "....."}},
        {"right limit", {0, 0, 2, 5}, {"+....", "#....", ".#...", "##...", "....."}},
        {"band below the top", {0, 2, 4, 5}, {"+##..", "####.", ".....", ".....", "....."}},
        {"visible bottom", {0, 0, 4, 3}, {"+....", "#..#.", ".##..", ".....", "....."}},
        {"nothing visible", {3, 0, 3, 5}, {"+....", ".....", ".....", ".....", "....."}},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t pitch = 5;
        std::vector<uint8_t> band(pitch * 5, 0);
        band[0] = 77;
        FntBlitGlyph(&entry, data.data(), (uint32_t)data.size(), band.data(), pitch, c.window);
        std::vector<std::string> rows;
        for (uint32_t y = 0; y < 5; ++y) {
            std::string row;
            for (uint32_t x = 0; x < pitch; ++x) {
                uint8_t v = band[y * pitch + x];
                row.push_back(v == 255 ? '#' : v == 0 ? '.' : v == 77 ? '+' : '?');
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.expected);
    }
}

TEST(FntGlyphTest, BlitKeepsTheLargerCoverage) {
    std::vector<uint8_t> data = TestFontRecordEncode(0, 3, 1, {5, 0, 15});
    FntGlyphEntry entry = {};
    std::vector<uint8_t> band = {200, 200, 100};
    FntBlitGlyph(&entry, data.data(), (uint32_t)data.size(), band.data(), 3, {0, 0, 3, 1});
    EXPECT_EQ(band, (std::vector<uint8_t>{200, 200, 255}));
}

TEST(FntGlyphTest, BlitOfABadOffsetDrawsNothing) {
    std::vector<uint8_t> data = TestFontRecordEncode(0, 2, 1, {15, 15});
    FntGlyphEntry entry = {};
    entry.m_dataOffset = (uint32_t)data.size();
    std::vector<uint8_t> band(2, 0);
    FntBlitGlyph(&entry, data.data(), (uint32_t)data.size(), band.data(), 2, {0, 0, 2, 1});
    EXPECT_EQ(band, (std::vector<uint8_t>{0, 0}));
}

}  // namespace
