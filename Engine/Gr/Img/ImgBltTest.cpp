#include "Engine/Gr/Img/ImgBlt.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <thread>
#include <vector>

namespace {

// An image in its own memory block, level bytes random.
struct Image {
    void** bits = nullptr;
    uint32_t* palette = nullptr;
    unsigned format;
    Coord2u dims;
    unsigned levels;

    Image(unsigned format_, Coord2u dims_, unsigned seed) : format(format_), dims(dims_) {
        bits = ImgMemAlloc(format, dims, 0, &palette);
        levels = ImgCalcLevelCount(dims);
        std::mt19937 random(seed);
        for (unsigned l = 0; l < levels; ++l) {
            uint8_t* p = (uint8_t*)bits[l];
            for (uint64_t i = 0; i < ImgCalcFormatLevelSize(format, dims, l); ++i)
                p[i] = (uint8_t)random();
        }
        if (palette) {
            for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i)
                palette[i] = (uint32_t)random() | 0x80000000;
        }
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { MemFree(bits); }

    size_t LevelBytes(unsigned l) const { return (size_t)ImgCalcFormatLevelSize(format, dims, l); }
    std::vector<uint8_t> Level(unsigned l) const {
        const uint8_t* p = (const uint8_t*)bits[l];
        return std::vector<uint8_t>(p, p + LevelBytes(l));
    }
};

unsigned Passes(unsigned dest, unsigned source, unsigned flags, bool samePalette) {
    const CImgBlt* one = nullptr;
    const CImgBlt* two = nullptr;
    ImgBltFindPasses(dest, source, flags, samePalette, &one, &two);
    EXPECT_NE(one, nullptr);
    return two ? 2 : 1;
}

// Converts one level pixel by pixel through the registered single conversions.
std::vector<uint8_t> ConvertByPixels(const CImgBlt* blt, const uint32_t* destPalette, const uint8_t* inverse,
                                     unsigned destFormat, const void* source, const uint32_t* sourcePalette,
                                     unsigned sourceFormat, Coord2u dims) {
    unsigned db = ImgFmtGetBitCount(destFormat) / 8, sb = ImgFmtGetBitCount(sourceFormat) / 8;
    std::vector<uint8_t> dest((size_t)dims.x * dims.y * db);
    Coord2u one = {1, 1};
    for (size_t i = 0; i < (size_t)dims.x * dims.y; ++i)
        blt->Convert(&dest[i * db], destPalette, inverse, db, (const uint8_t*)source + i * sb, sourcePalette, sb, &one);
    return dest;
}

} // namespace

TEST(ImgBlt, PassesThroughArgb8888WhenNoConverterHasThePair) {
    struct Case {
        unsigned dest, source, flags;
        bool samePalette;
        unsigned passes;
    };
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0, true, 1},
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, 0, true, 1},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, 0, true, 1},
        {GR_FORMAT_RGB_565, GR_FORMAT_AL_8, 0, true, 2},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_R_32F, 0, true, 2},
        {GR_FORMAT_P_8, GR_FORMAT_P_8, 0, false, 2},
        {GR_FORMAT_P_8, GR_FORMAT_RGB_888, 0, false, 2},
        // Same format and a different palette: never the copy.
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Passes(c.dest, c.source, c.flags, c.samePalette), c.passes) << c.dest << " from " << c.source;
}

TEST(ImgBlt, PitchesOfEachLevel) {
    unsigned pitches[9] = {};
    ImgBltCalcPitches(GR_FORMAT_DXT1, 256, 9, pitches);
    const unsigned dxt1[] = {512, 256, 128, 64, 32, 16, 8, 8, 8};
    for (unsigned l = 0; l < 9; ++l)
        EXPECT_EQ(pitches[l], dxt1[l]) << l;
    ImgBltCalcPitches(GR_FORMAT_RGB_888, 5, 4, pitches);
    const unsigned rgb[] = {15, 6, 3, 3};
    for (unsigned l = 0; l < 4; ++l)
        EXPECT_EQ(pitches[l], rgb[l]) << l;
    ImgBltCalcPitches(GR_FORMAT_DXT5, 6, 3, pitches);
    EXPECT_EQ(pitches[0], 32u);
    EXPECT_EQ(pitches[1], 16u);
    EXPECT_EQ(pitches[2], 16u);
}

TEST(ImgBlt, LevelsInOneAndTwoPasses) {
    struct Case {
        unsigned dest, source;
        unsigned passes;
    };
    const Case cases[] = {
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, 1},  {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_44, 1},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_565, 2},  {GR_FORMAT_AL_88, GR_FORMAT_P_8, 2},
        {GR_FORMAT_P_8, GR_FORMAT_ARGB_4444, 2},     {GR_FORMAT_RGB_888, GR_FORMAT_R_32F, 2},
        {GR_FORMAT_VU_88, GR_FORMAT_VU_88, 1},       {GR_FORMAT_A_8, GR_FORMAT_L_8, 2},
        {GR_FORMAT_XRGB_8888, GR_FORMAT_XRGB_8888, 1},
    };
    const Coord2u dims = {16, 4};
    for (const Case& c : cases) {
        Image source(c.source, dims, 1);
        Image dest(c.dest, dims, 2);
        unsigned passes = 0;
        ASSERT_TRUE(ImgBltLevels(dest.bits, dest.palette, c.dest, nullptr, source.bits, source.palette, c.source,
                                 nullptr, dims, source.levels, 0, &passes));
        EXPECT_EQ(passes, c.passes) << c.dest << " from " << c.source;

        uint8_t* inverse = c.dest == GR_FORMAT_P_8 ? ImgPalCreateInverse(dest.palette) : nullptr;
        Coord2u level = dims;
        for (unsigned l = 0; l < source.levels; ++l) {
            std::vector<uint8_t> expected;
            if (c.passes == 1) {
                expected = ConvertByPixels(ImgBltFind(c.dest, c.source, 0), dest.palette, inverse, c.dest,
                                           source.bits[l], source.palette, c.source, level);
            } else {
                std::vector<uint8_t> argb =
                    ConvertByPixels(ImgBltFind(GR_FORMAT_ARGB_8888, c.source, 0), nullptr, nullptr,
                                    GR_FORMAT_ARGB_8888, source.bits[l], source.palette, c.source, level);
                expected = ConvertByPixels(ImgBltFind(c.dest, GR_FORMAT_ARGB_8888, 0), dest.palette, inverse,
                                           c.dest, argb.data(), nullptr, GR_FORMAT_ARGB_8888, level);
            }
            EXPECT_EQ(dest.Level(l), expected) << c.dest << " from " << c.source << " level " << l;
            level = {level.x > 1 ? level.x / 2 : 1, level.y > 1 ? level.y / 2 : 1};
        }
        if (inverse)
            ImgPalFreeInverse(inverse);
    }
}

TEST(ImgBlt, PalettedToPalettedThroughArgb8888) {
    const Coord2u dims = {8, 8};
    Image source(GR_FORMAT_P_8, dims, 3);
    Image dest(GR_FORMAT_P_8, dims, 4);
    // The destination palette holds the source's colours in reverse order.
    for (unsigned i = 0; i < 256; ++i)
        dest.palette[i] = source.palette[255 - i] | 0xFF000000;
    for (unsigned i = 0; i < 256; ++i)
        source.palette[i] |= 0xFF000000;
    unsigned passes = 0;
    ASSERT_TRUE(ImgBltLevels(dest.bits, dest.palette, GR_FORMAT_P_8, nullptr, source.bits, source.palette, GR_FORMAT_P_8,
                             nullptr, dims, 1, 0, &passes));
    EXPECT_EQ(passes, 2u);
    // Each index through its colour, reduced to 5-6-5, into the destination's inverse palette.
    uint8_t* inverse = ImgPalCreateInverse(dest.palette);
    const uint8_t* s = (const uint8_t*)source.bits[0];
    const uint8_t* d = (const uint8_t*)dest.bits[0];
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t c = source.palette[s[i]];
        uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        uint32_t key = (((r + 1) * 31 + 128) >> 8) << 11 | (((g + 1) * 63 + 128) >> 8) << 5 | (((b + 1) * 31 + 128) >> 8);
        EXPECT_EQ(d[i], inverse[key]) << i;
        // The colour's own entry is among the candidates, so the match is close.
        uint32_t got = dest.palette[d[i]];
        for (unsigned shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs((int)((got >> shift) & 255) - (int)((c >> shift) & 255)), 12) << i;
    }
    ImgPalFreeInverse(inverse);
}

TEST(ImgBlt, ExplicitPitchesAndNoLevels) {
    // A 4 x 2 ARGB 8888 image in rows of 6 words, into RGB 565 rows of 5 half-words.
    std::vector<uint32_t> source(6 * 2);
    for (unsigned i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000 | i * 0x0A0B0C;
    std::vector<uint16_t> dest(5 * 2, 0xCDCD);
    void* destBits[1] = {dest.data()};
    const void* sourceBits[1] = {source.data()};
    const unsigned destPitches[1] = {10}, sourcePitches[1] = {24};
    unsigned passes = 0;
    ASSERT_TRUE(ImgBltLevels(destBits, nullptr, GR_FORMAT_RGB_565, destPitches, sourceBits, nullptr,
                             GR_FORMAT_ARGB_8888, sourcePitches, {4, 2}, 1, 0, &passes));
    EXPECT_EQ(passes, 1u);
    for (unsigned y = 0; y < 2; ++y) {
        EXPECT_EQ(dest[y * 5 + 4], 0xCDCD);
        uint32_t s = source[y * 6 + 1];
        uint32_t r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
        uint32_t expected = (((r + 1) * 31 + 128) >> 8) << 11 | (((g + 1) * 63 + 128) >> 8) << 5 | (((b + 1) * 31 + 128) >> 8);
        EXPECT_EQ(dest[y * 5 + 1], expected);
    }

    std::vector<uint16_t> untouched = dest;
    passes = 0;
    ASSERT_TRUE(ImgBltLevels(destBits, nullptr, GR_FORMAT_RGB_565, destPitches, sourceBits, nullptr,
                             GR_FORMAT_AL_8, sourcePitches, {4, 2}, 0, 0, &passes));
    EXPECT_EQ(dest, untouched);
    EXPECT_EQ(passes, 2u);
    // passes may be null; palettes of unpaletted formats are ignored.
    uint32_t palette[256] = {};
    EXPECT_TRUE(ImgBltLevels(destBits, palette, GR_FORMAT_RGB_565, destPitches, sourceBits, palette,
                             GR_FORMAT_ARGB_8888, sourcePitches, {4, 2}, 1, 0, nullptr));
}

TEST(ImgBlt, TheLongestChainsFit) {
    // The longest chain an image block can hold, and the first that it cannot.
    const Coord2u longest = {0x30000000, 1}, tooLong = {0x60000000, 1};
    EXPECT_EQ(ImgCalcLevelCount(longest), MAX_LEVEL_COUNT - 1);
    ImgMemLayout layout;
    ImgMemCalcLayout(&layout, 8, {1, 1}, longest, MAX_LEVEL_COUNT - 1, MAX_LEVEL_COUNT + 4, false);
    EXPECT_LT(layout.slotBytes + layout.bitsBytes, MAX_ALLOC);
    EXPECT_EQ(ImgCalcLevelCount(tooLong), MAX_LEVEL_COUNT);
    EXPECT_EQ(ImgMemAlloc(GR_FORMAT_L_8, tooLong, 0, nullptr), nullptr);
    EXPECT_EQ(ImgMemAlloc(GR_FORMAT_DXT1, tooLong, 0, nullptr), nullptr);

    // A texture file's longest chain.
    const Coord2u dims = {65535, 1};
    Image source(GR_FORMAT_L_8, dims, 5);
    Image dest(GR_FORMAT_ARGB_8888, dims, 6);
    ASSERT_EQ(source.levels, 17u);
    ASSERT_TRUE(ImgBltLevels(dest.bits, nullptr, dest.format, nullptr, source.bits, nullptr, source.format, nullptr,
                             dims, source.levels, 0, nullptr));
    const uint8_t* s = (const uint8_t*)source.bits[16];
    const uint32_t* d = (const uint32_t*)dest.bits[16];
    EXPECT_EQ(d[0], 0xFF000000 | s[0] * 0x010101u);
}

TEST(ImgBlt, TwoPassTemporaryOfMaxAllocBytesIsRefused) {
    // 2^31 pixels: the ARGB 8888 temporary would take 8 GB. Nothing is read or written.
    uint8_t byte = 0x5A;
    void* destBits[1] = {&byte};
    const void* sourceBits[1] = {&byte};
    unsigned passes = 7;
    EXPECT_FALSE(ImgBltLevels(destBits, nullptr, GR_FORMAT_L_8, nullptr, sourceBits, nullptr, GR_FORMAT_RGB_565,
                              nullptr, {65536, 32768}, 1, 0, &passes));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(passes, 7u);
}

TEST(ImgBlt, FirstUseFromManyThreadsAtOnce) {
    constexpr unsigned threads = 8;
    std::vector<std::thread> workers;
    std::vector<uint16_t> results(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([t, &results] {
            uint32_t pixel = 0xFFFF0000 | t;
            uint16_t out = 0;
            void* destBits[1] = {&out};
            const void* sourceBits[1] = {&pixel};
            ImgBltLevels(destBits, nullptr, GR_FORMAT_RGB_565, nullptr, sourceBits, nullptr, GR_FORMAT_ARGB_8888,
                         nullptr, {1, 1}, 1, 0, nullptr);
            results[t] = out;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (unsigned t = 0; t < threads; ++t)
        EXPECT_EQ(results[t], 0xF800 | (((t + 1) * 31 + 128) >> 8)) << t;
}

TEST(ImgBltDeathTest, UnsupportedPairsAndBadArgumentsStop) {
    const CImgBlt* one;
    const CImgBlt* two;
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, GR_BLT_PRESERVE_DEST_ALPHA, true, &one, &two),
                  "*passTwo");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_ARGB_8888, GR_FORMAT_INTZ, 0, true, &one, &two), "*passOne");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_INTZ, GR_FORMAT_ARGB_8888, 0, true, &one, &two), "*passTwo");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_R_32F, GR_FORMAT_RGB_565, 0, true, &one, &two), "*passTwo");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_UV_88, GR_FORMAT_ARGB_8888, 0, true, &one, &two), "*passTwo");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_ARGB_8888, GR_FORMAT_UV_88, 0, true, &one, &two), "*passOne");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_ARGB_8888, GR_FORMAT_BGR_888, 0, true, &one, &two), "*passOne");
    // Block formats keep the destination's colour only where a converter of theirs can.
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_DXT2, GR_FORMAT_ARGB_8888, GR_BLT_PRESERVE_DEST_RGB, true, &one, &two),
                  "*passTwo");
    EXPECT_ASSERT(ImgBltFindPasses(GR_FORMAT_DXTN, GR_FORMAT_ARGB_8888, GR_BLT_BLEND, true, &one, &two), "*passTwo");

    uint32_t pixel = 0;
    void* bits[1] = {&pixel};
    const void* constBits[1] = {&pixel};
    void* noBits[1] = {nullptr};
    const void* noConstBits[1] = {nullptr};
    EXPECT_ASSERT(ImgBltLevels(bits, nullptr, GR_FORMAT_P_8, nullptr, constBits, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                               {1, 1}, 1, 0, nullptr),
                  "destPalette");
    EXPECT_ASSERT(ImgBltLevels(bits, nullptr, GR_FORMAT_ARGB_8888, nullptr, constBits, nullptr, GR_FORMAT_P_8, nullptr,
                               {1, 1}, 1, 0, nullptr),
                  "sourcePalette");
    EXPECT_ASSERT(ImgBltLevels(bits, nullptr, GR_FORMAT_ARGB_8888, nullptr, constBits, nullptr, GR_FORMAT_ARGB_8888,
                               nullptr, {1, 1}, MAX_LEVEL_COUNT, 0, nullptr),
                  "levels < MAX_LEVEL_COUNT");
    EXPECT_ASSERT(ImgBltLevels(noBits, nullptr, GR_FORMAT_ARGB_8888, nullptr, constBits, nullptr, GR_FORMAT_ARGB_8888,
                               nullptr, {1, 1}, 1, 0, nullptr),
                  "destBits[level]");
    EXPECT_ASSERT(ImgBltLevels(bits, nullptr, GR_FORMAT_ARGB_8888, nullptr, noConstBits, nullptr, GR_FORMAT_ARGB_8888,
                               nullptr, {1, 1}, 1, 0, nullptr),
                  "sourceBits[level]");
    EXPECT_ASSERT(ImgBltLevels(bits, nullptr, GR_FORMATS, nullptr, constBits, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                               {1, 1}, 1, 0, nullptr),
                  "format < GR_FORMATS");
}
