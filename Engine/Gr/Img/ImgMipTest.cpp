#include "Engine/Gr/Img/ImgMip.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgAlpha.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

enum Op { XY, X, Y };

struct PixelCase {
    unsigned format;
    Op op;
    std::vector<uint32_t> pixels;  // XY: top left, top right, bottom left, bottom right
    uint32_t expected;
};

uint32_t Shrink(unsigned format, Op op, const std::vector<uint32_t>& pixels) {
    unsigned bytes = ImgFmtGetBitCount(format) / 8;
    uint8_t source[16] = {};
    for (size_t i = 0; i < pixels.size(); ++i)
        memcpy(source + i * bytes, &pixels[i], bytes);
    uint32_t dest = 0;
    Coord2u dims = {1, 1};
    const CImgMip* mip = ImgMipFind(format);
    if (op == XY)
        mip->ShrinkXY(&dest, 0, &dims, source, 2 * bytes);
    else if (op == X)
        mip->ShrinkX(&dest, 0, &dims, source, 2 * bytes);
    else
        mip->ShrinkY(&dest, 0, &dims, source, bytes);
    return dest;
}

}  // namespace

TEST(ImgMip, PixelRulesOfEachFamily) {
    const PixelCase cases[] = {
        // Weighted: equal alphas average; unequal ones weight the colours.
        {GR_FORMAT_ARGB_8888, XY, {0x80FF0000, 0x80FF0000, 0x8000FF00, 0x8000FF00}, 0x80808000},
        {GR_FORMAT_ARGB_8888, XY, {0xFFFF0000, 0, 0, 0}, 0x3FFF0000},
        {GR_FORMAT_ARGB_8888, X, {0xFFFFFFFF, 0}, 0x7FFFFFFF},
        {GR_FORMAT_ARGB_8888, Y, {0x01030303, 0x01040404}, 0x01040404},
        {GR_FORMAT_ABGR_8888, XY, {0xFFFF0000, 0, 0, 0}, 0x3FFF0000},
        {GR_FORMAT_XRGB_8888, X, {0xFF0000FF, 0x00FF0000}, 0x7F0000FF},
        {GR_FORMAT_ARGB_4444, XY, {0xF00F, 0x000F, 0x000F, 0x000F}, 0x300F},
        {GR_FORMAT_AL_88, X, {0xFF40, 0x0080}, 0x7F40},
        {GR_FORMAT_AL_44, X, {0xF4, 0x08}, 0x74},
        // One-bit: the opaque pixels alone give the colour.
        {GR_FORMAT_ARGB_1555, X, {0xFC00, 0x001F}, 0xFC00},
        {GR_FORMAT_ARGB_1555, X, {0x001F, 0xFC00}, 0xFC00},
        {GR_FORMAT_ARGB_1555, XY, {0xFC00, 0x001F, 0x001F, 0x001F}, 0x7C00},
        {GR_FORMAT_ARGB_1555, XY, {0xFC00, 0x8400, 0x001F, 0x001F}, 0xC000},
        {GR_FORMAT_ARGB_1555, XY, {0x8001, 0x8002, 0x8002, 0x8002}, 0x8002},
        // Plain: rounded half up, alpha-like bytes as values.
        {GR_FORMAT_RGB_565, XY, {0xFFFF, 0, 0, 0}, 0x4208},
        {GR_FORMAT_RGB_565, X, {0xFFFF, 0}, 0x8410},
        {GR_FORMAT_RGB_555, X, {0xFFFF, 0xFFFF}, 0x7FFF},
        {GR_FORMAT_RGB_888, XY, {0x0000FF, 0x000001, 0x010000, 0xFF0000}, 0x400040},
        {GR_FORMAT_L_8, XY, {1, 2, 2, 2}, 2},
        {GR_FORMAT_A_8, X, {0, 255}, 128},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(Shrink(c.format, c.op, c.pixels), c.expected) << ImgFmtGetBitCount(c.format) << " " << std::hex
                                                                 << c.pixels[0];
}

TEST(ImgMip, FiltersExistForTheFilterableFormatsOnly) {
    const unsigned none[] = {GR_FORMAT_R_32F, GR_FORMAT_P_8,  GR_FORMAT_VU_88,
                             GR_FORMAT_DXTN,  GR_FORMAT_INTZ, GR_FORMAT_UV_88};
    unsigned found = 0;
    for (unsigned format = 0; format < GR_FORMATS; ++format)
        found += ImgMipFind(format) != nullptr;
    EXPECT_EQ(found, 21u);
    for (unsigned format : none)
        EXPECT_EQ(ImgMipFind(format), nullptr) << format;
}

namespace {

// An L 8 image whose pixels are their index, with a full chain of slots.
struct Chain {
    void** bits;
    Coord2u dims;
    unsigned levels;

    Chain(unsigned format, Coord2u d) : dims(d), levels(ImgCalcLevelCount(d)) {
        bits = ImgMemAlloc(format, dims, levels, nullptr);
        uint64_t bytes = ImgCalcFormatLevelSize(format, dims, 0);
        for (uint64_t i = 0; i < bytes; ++i)
            ((uint8_t*)bits[0])[i] = (uint8_t)(i * 7 + 3);
    }
    ~Chain() { MemFree(bits); }
};

}  // namespace

TEST(ImgMip, ChainsOfEveryShape) {
    struct ShapeCase {
        Coord2u dims;
        std::vector<uint8_t> last;  // the smallest level's pixels
    };
    // 256 x 1 halves across only; 1 x 4 down only; odd sides drop their last row or column.
    Chain wide(GR_FORMAT_L_8, {256, 1});
    for (unsigned i = 0; i < 256; ++i)
        ((uint8_t*)wide.bits[0])[i] = (uint8_t)i;
    ImgMipGenerate(wide.bits, GR_FORMAT_L_8, &wide.dims, nullptr, 1, wide.levels);
    EXPECT_EQ(wide.levels, 9u);
    EXPECT_EQ(((uint8_t*)wide.bits[1])[0], 1);    // (0 + 1 + 1) / 2
    EXPECT_EQ(((uint8_t*)wide.bits[1])[127], 255);  // (254 + 255 + 1) / 2
    EXPECT_EQ(((uint8_t*)wide.bits[8])[0], 128);

    Chain tall(GR_FORMAT_L_8, {1, 4});
    const uint8_t column[] = {10, 20, 30, 41};
    memcpy(tall.bits[0], column, 4);
    ImgMipGenerate(tall.bits, GR_FORMAT_L_8, &tall.dims, nullptr, 1, tall.levels);
    EXPECT_EQ(((uint8_t*)tall.bits[1])[0], 15);
    EXPECT_EQ(((uint8_t*)tall.bits[1])[1], 36);
    EXPECT_EQ(((uint8_t*)tall.bits[2])[0], 26);

    // 12 x 12: 6 x 6, 3 x 3, 1 x 1 from the top left 2 x 2 of the 3 x 3, then a second 1 x 1.
    Chain odd(GR_FORMAT_L_8, {12, 12});
    EXPECT_EQ(odd.levels, 5u);
    ImgMipGenerate(odd.bits, GR_FORMAT_L_8, &odd.dims, nullptr, 1, odd.levels);
    const uint8_t* three = (const uint8_t*)odd.bits[2];
    unsigned sum = three[0] + three[1] + three[3] + three[4] + 2;
    EXPECT_EQ(((uint8_t*)odd.bits[3])[0], sum / 4);
    EXPECT_EQ(((uint8_t*)odd.bits[4])[0], ((uint8_t*)odd.bits[3])[0]);

    // 5 x 3 rows are 5 bytes: level 1 (2 x 1) must read the second row at 5, not 4.
    Chain five(GR_FORMAT_L_8, {5, 3});
    const uint8_t rows[] = {0, 0, 8, 8, 99, 4, 4, 12, 12, 99, 99, 99, 99, 99, 99};
    memcpy(five.bits[0], rows, sizeof(rows));
    ImgMipGenerate(five.bits, GR_FORMAT_L_8, &five.dims, nullptr, 1, 2);
    EXPECT_EQ(((uint8_t*)five.bits[1])[0], 2);
    EXPECT_EQ(((uint8_t*)five.bits[1])[1], 10);
}

TEST(ImgMip, ProvidedLevelsAndPitches) {
    // levelsProvided == levelsRequested writes nothing; explicit pitches leave the gaps.
    Coord2u dims = {4, 4};
    uint32_t level0[4 * 6];
    uint32_t level1[2 * 3];
    for (unsigned i = 0; i < 24; ++i)
        level0[i] = 0xFF000000 | i;
    for (uint32_t& v : level1)
        v = 0xDEADBEEF;
    void* bits[2] = {level0, level1};
    ImgMipGenerate(bits, GR_FORMAT_ARGB_8888, &dims, nullptr, 2, 2);
    EXPECT_EQ(level1[0], 0xDEADBEEF);
    const unsigned pitches[2] = {6 * 4, 3 * 4};
    ImgMipGenerate(bits, GR_FORMAT_ARGB_8888, &dims, pitches, 1, 2);
    EXPECT_EQ(level1[0], 0xFF000000u | (0 + 1 + 6 + 7 + 2) / 4);
    EXPECT_EQ(level1[1], 0xFF000000u | (2 + 3 + 8 + 9 + 2) / 4);
    EXPECT_EQ(level1[2], 0xDEADBEEF);
    EXPECT_EQ(level1[3], 0xFF000000u | (12 + 13 + 18 + 19 + 2) / 4);
}

namespace {

void EncodeInto(uint8_t* block, uint32_t pixels[16], unsigned alphaEnc, unsigned variant) {
    uint32_t words[4];
    unsigned count = 0;
    ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, variant);
    memcpy(block, words, count * 4);
}

}  // namespace

TEST(ImgMip, DxtPartsOutsideTheLevelRepeatTheLastDecodedPart) {
    // 4 x 4 DXT1 to 2 x 2: one block read, its 2 x 2 result in every quarter.
    uint32_t texels[16];
    for (unsigned i = 0; i < 16; ++i)
        texels[i] = 0xFF000000 | (i < 8 ? 0xF80000 : 0x0000F8);
    uint8_t source[8];
    EncodeInto(source, texels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, source, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    uint8_t dest[8];
    Coord2u small = {2, 2};
    ImgMipFind(GR_FORMAT_DXT1)->ShrinkXY(dest, 0, &small, source, 0);
    uint32_t expected[16];
    for (unsigned i = 0; i < 16; ++i)
        expected[i] = decoded[(i / 4 % 2) * 8];
    uint8_t block[8];
    EncodeInto(block, expected, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    EXPECT_EQ(memcmp(dest, block, 8), 0);

    // 8 x 4 DXT5 to 4 x 2: the bottom half repeats the top-right quarter.
    uint8_t pair[32];
    uint32_t left[16], right[16];
    for (unsigned i = 0; i < 16; ++i) {
        left[i] = 0x80102030;
        right[i] = 0xFF405060;
    }
    EncodeInto(pair, left, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EncodeInto(pair + 16, right, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(left, pair, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(right, pair + 16, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    for (unsigned i = 0; i < 16; ++i)
        expected[i] = (i % 4 < 2 && i < 8) ? left[0] : right[0];
    uint8_t out[16];
    Coord2u half = {4, 2};
    ImgMipFind(GR_FORMAT_DXT5)->ShrinkXY(out, 0, &half, pair, 0);
    uint8_t want[16];
    EncodeInto(want, expected, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EXPECT_EQ(memcmp(out, want, 16), 0);
}

TEST(ImgMip, DxtRowsFollowThePitches) {
    // 4 x 16 DXT5 to 2 x 8: output row 1 comes from source rows 2 and 3 (bytes 32 and 48).
    uint8_t source[64];
    uint32_t pixels[16];
    const uint32_t rowColours[4] = {0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF0000FF};
    for (unsigned row = 0; row < 4; ++row) {
        for (uint32_t& p : pixels)
            p = rowColours[row];
        EncodeInto(source + 16 * row, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    }
    uint8_t dest[48];
    memset(dest, 0xAB, sizeof(dest));
    Coord2u dims = {2, 8};
    ImgMipFind(GR_FORMAT_DXT5)->ShrinkY(dest, 32, &dims, source, 0);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, dest + 32, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    EXPECT_EQ(decoded[0], 0xFFFF0000);
    EXPECT_EQ(decoded[15], 0xFF0000FF);
    EXPECT_EQ(dest[16], 0xAB);  // between the rows
}

TEST(ImgMip, Dxt2FiltersUnpremultipliedColours) {
    // Opaque everywhere but the alpha 0 half: the colour comes from the opaque half alone.
    uint32_t pixels[16];
    for (unsigned i = 0; i < 16; ++i)
        pixels[i] = i % 2 ? 0x00000000 : 0xFF808080;
    uint8_t source[16];
    EncodeInto(source, pixels, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PREMULTIPLIED);
    uint8_t dest[16];
    Coord2u dims = {2, 4};
    ImgMipFind(GR_FORMAT_DXT2)->ShrinkX(dest, 0, &dims, source, 0);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, dest, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN);
    // Premultiplied by alpha 0x77 of the 0x7F average, re-divided.
    uint32_t colour = decoded[0] & 0xFF;
    unsigned alpha = decoded[0] >> 24;
    EXPECT_EQ(alpha, 0x77u);
    EXPECT_NEAR((double)colour * 255 / alpha, 128.0, 8.0);
}

TEST(ImgMip, ProgrammingErrorsStop) {
    TestSupportUseSafeDeathTests();
    uint8_t level[64] = {};
    void* bits[2] = {level, level + 32};
    Coord2u dims = {4, 4};
    EXPECT_ASSERT(ImgMipGenerate(bits, GR_FORMAT_P_8, &dims, nullptr, 1, 2),
                  "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(ImgMipGenerate(bits, GR_FORMAT_L_8, &dims, nullptr, 0, 2), "levelsProvided");
    EXPECT_ASSERT(ImgMipGenerate(bits, GR_FORMAT_L_8, &dims, nullptr, 2, 1), "levelsProvided <= levelsRequested");
    EXPECT_ASSERT(ImgMipGenerate(bits, GR_FORMAT_R_32F, &dims, nullptr, 1, 2), "shrink");
}

namespace {

// The filter rules written out pixel by pixel, channel by channel, as a yardstick for the
// filters' packed and specialised loops.
enum RefRule { REF_PLAIN, REF_WEIGHTED, REF_ONE_BIT };

struct RefChannel {
    unsigned shift;
    unsigned bits;
};

struct RefLayout {
    RefRule rule;
    unsigned colors;
    bool alpha;  // the last channel
    RefChannel channels[4];
};

struct RefFormat {
    unsigned format;
    unsigned bytes;  // of a pixel; 0 for the block formats
    RefLayout layout;
    // Block formats: decoding, division by alpha, encoding and block size.
    unsigned decodeAlphaEnc = 0, decodeVariant = 0;
    bool unpremultiply = false;
    unsigned encodeAlphaEnc = 0, encodeVariant = 0, blockBytes = 0;
};

constexpr RefLayout REF_8888 = {REF_WEIGHTED, 3, true, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}};

const RefFormat REF_FORMATS[] = {
    {GR_FORMAT_ARGB_8888, 4, REF_8888},
    {GR_FORMAT_ABGR_8888, 4, REF_8888},
    {GR_FORMAT_XRGB_8888, 4, REF_8888},
    {GR_FORMAT_ARGB_4444, 2, {REF_WEIGHTED, 3, true, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}}},
    {GR_FORMAT_ARGB_1555, 2, {REF_ONE_BIT, 3, true, {{0, 5}, {5, 5}, {10, 5}, {15, 1}}}},
    {GR_FORMAT_RGB_888, 3, {REF_PLAIN, 3, false, {{0, 8}, {8, 8}, {16, 8}}}},
    {GR_FORMAT_BGR_888, 3, {REF_PLAIN, 3, false, {{0, 8}, {8, 8}, {16, 8}}}},
    {GR_FORMAT_RGB_565, 2, {REF_PLAIN, 3, false, {{0, 5}, {5, 6}, {11, 5}}}},
    {GR_FORMAT_RGB_555, 2, {REF_PLAIN, 3, false, {{0, 5}, {5, 5}, {10, 5}}}},
    {GR_FORMAT_AL_88, 2, {REF_WEIGHTED, 1, true, {{0, 8}, {8, 8}}}},
    {GR_FORMAT_AL_44, 1, {REF_WEIGHTED, 1, true, {{0, 4}, {4, 4}}}},
    {GR_FORMAT_AL_8, 1, {REF_PLAIN, 1, false, {{0, 8}}}},
    {GR_FORMAT_L_8, 1, {REF_PLAIN, 1, false, {{0, 8}}}},
    {GR_FORMAT_A_8, 1, {REF_PLAIN, 1, false, {{0, 8}}}},
    {GR_FORMAT_DXT1, 0, {REF_ONE_BIT, 3, true, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}}, DXT_ALPHA_1BIT,
     DXT_VARIANT_PLAIN, false, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN, 8},
    {GR_FORMAT_DXT2, 0, REF_8888, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN, true, DXT_ALPHA_EXPLICIT,
     DXT_VARIANT_PREMULTIPLIED, 16},
    {GR_FORMAT_DXT3, 0, REF_8888, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN, false, DXT_ALPHA_EXPLICIT,
     DXT_VARIANT_PLAIN, 16},
    {GR_FORMAT_DXT4, 0, REF_8888, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, true, DXT_ALPHA_INTERP,
     DXT_VARIANT_PREMULTIPLIED, 16},
    {GR_FORMAT_DXT5, 0, REF_8888, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, false, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN,
     16},
    {GR_FORMAT_DXTA, 0, {REF_PLAIN, 4, false, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}}, DXT_ALPHA_INTERP,
     DXT_VARIANT_ALPHA_ONLY, false, DXT_ALPHA_INTERP, DXT_VARIANT_ALPHA_ONLY, 8},
    {GR_FORMAT_DXTL, 0, {REF_PLAIN, 4, false, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}}, DXT_ALPHA_INTERP,
     DXT_VARIANT_PLAIN, false, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, 16},
};

uint32_t RefGet(uint32_t pixel, RefChannel c) {
    return (pixel >> c.shift) & ((1u << c.bits) - 1);
}

uint32_t RefCombine(const RefLayout& layout, const uint32_t* v, unsigned n) {
    unsigned channels = layout.colors + (layout.alpha ? 1 : 0);
    bool equal = true;
    if (layout.alpha) {
        for (unsigned k = 1; k < n; ++k)
            equal = equal && RefGet(v[k], layout.channels[layout.colors]) == RefGet(v[0], layout.channels[layout.colors]);
    }
    uint32_t out = 0;
    if (layout.rule == REF_PLAIN || equal) {
        for (unsigned c = 0; c < channels; ++c) {
            uint32_t sum = 0;
            for (unsigned k = 0; k < n; ++k)
                sum += RefGet(v[k], layout.channels[c]);
            out |= (sum + n / 2) / n << layout.channels[c].shift;
        }
        return out;
    }
    RefChannel alpha = layout.channels[layout.colors];
    if (layout.rule == REF_WEIGHTED) {
        uint32_t total = 0;
        for (unsigned k = 0; k < n; ++k)
            total += RefGet(v[k], alpha);
        for (unsigned c = 0; c < layout.colors; ++c) {
            uint32_t sum = 0;
            for (unsigned k = 0; k < n; ++k)
                sum += RefGet(v[k], layout.channels[c]) * RefGet(v[k], alpha);
            out |= sum / total << layout.channels[c].shift;
        }
        return out | total / n << alpha.shift;
    }
    uint32_t full = (1u << alpha.bits) - 1;
    unsigned opaque = 0;
    for (unsigned k = 0; k < n; ++k)
        opaque += RefGet(v[k], alpha) == full;
    if (n == 2)
        return RefGet(v[0], alpha) == full ? v[0] : v[1];
    for (unsigned c = 0; c < layout.colors; ++c) {
        uint32_t sum = 0;
        for (unsigned k = 0; k < n; ++k)
            sum += RefGet(v[k], alpha) == full ? RefGet(v[k], layout.channels[c]) : 0;
        out |= sum / opaque << layout.channels[c].shift;
    }
    return out | (opaque >= 2 ? full << alpha.shift : 0);
}

// The n pixels of output pixel (x, y) from a level of pixels read through get(x, y).
template <class Get>
uint32_t RefPixel(const RefLayout& layout, Coord2u prev, Coord2u next, unsigned x, unsigned y, Get get) {
    bool halveX = next.x < prev.x, halveY = next.y < prev.y;
    uint32_t v[4];
    unsigned n = 0;
    unsigned sx = halveX ? 2 * x : x, sy = halveY ? 2 * y : y;
    v[n++] = get(sx, sy);
    if (halveX)
        v[n++] = get(sx + 1, sy);
    if (halveY) {
        v[n++] = get(sx, sy + 1);
        if (halveX)
            v[n++] = get(sx + 1, sy + 1);
    }
    return RefCombine(layout, v, n);
}

void RefShrinkPixels(const RefFormat& f, uint8_t* dest, unsigned destPitch, Coord2u next, const uint8_t* source,
                     unsigned sourcePitch, Coord2u prev) {
    auto get = [&](unsigned x, unsigned y) {
        uint32_t v = 0;
        memcpy(&v, source + (size_t)y * sourcePitch + x * f.bytes, f.bytes);
        return v;
    };
    for (unsigned y = 0; y < next.y; ++y) {
        for (unsigned x = 0; x < next.x; ++x) {
            uint32_t v = RefPixel(f.layout, prev, next, x, y, get);
            memcpy(dest + (size_t)y * destPitch + x * f.bytes, &v, f.bytes);
        }
    }
}

void RefShrinkBlocks(const RefFormat& f, uint8_t* dest, unsigned destPitch, Coord2u next, const uint8_t* source,
                     unsigned sourcePitch, Coord2u prev) {
    bool halveX = next.x < prev.x, halveY = next.y < prev.y;
    unsigned partCx = halveX ? 2 : 4, partCy = halveY ? 2 : 4;
    unsigned parts = (halveX ? 2 : 1) * (halveY ? 2 : 1);
    for (unsigned by = 0; by < (next.y + 3) / 4; ++by) {
        for (unsigned bx = 0; bx < (next.x + 3) / 4; ++bx) {
            uint32_t out[16], part[16] = {};
            for (unsigned p = 0; p < parts; ++p) {
                unsigned px = halveX ? p % 2 : 0;
                unsigned py = halveX ? (halveY ? p / 2 : 0) : p;
                if (!p || (4 * bx + px * partCx < next.x && 4 * by + py * partCy < next.y)) {
                    unsigned sx = halveX ? 2 * bx + px : bx, sy = halveY ? 2 * by + py : by;
                    uint32_t texels[16];
                    ImgDxtDecodeBlock(texels, source + (size_t)sy * sourcePitch + sx * f.blockBytes, f.decodeAlphaEnc,
                                      f.decodeVariant);
                    if (f.unpremultiply) {
                        for (uint32_t& t : texels)
                            t = ImgUnpremultiply(t);
                    }
                    // Texel groups inside one block, as pixel groups inside a level.
                    Coord2u blockPrev = {4, 4};
                    Coord2u blockNext = {halveX ? 2u : 4u, halveY ? 2u : 4u};
                    for (unsigned j = 0; j < partCy; ++j) {
                        for (unsigned i = 0; i < partCx; ++i)
                            part[j * partCx + i] = RefPixel(f.layout, blockPrev, blockNext, i, j,
                                                            [&](unsigned x, unsigned y) { return texels[y * 4 + x]; });
                    }
                }
                for (unsigned j = 0; j < partCy; ++j) {
                    for (unsigned i = 0; i < partCx; ++i)
                        out[(py * partCy + j) * 4 + px * partCx + i] = part[j * partCx + i];
                }
            }
            EncodeInto(dest + (size_t)by * destPitch + bx * f.blockBytes, out, f.encodeAlphaEnc, f.encodeVariant);
        }
    }
}

// Random pixels whose alphas are mostly full or zero, so that groups of equal and of mixed
// alphas both occur often.
void RefFill(const RefFormat& f, uint8_t* p, size_t bytes, std::mt19937& random) {
    for (size_t i = 0; i < bytes; ++i)
        p[i] = (uint8_t)random();
    if (!f.bytes || !f.layout.alpha)
        return;
    RefChannel alpha = f.layout.channels[f.layout.colors];
    uint32_t mask = ((1u << alpha.bits) - 1) << alpha.shift;
    for (size_t i = 0; i + f.bytes <= bytes; i += f.bytes) {
        uint32_t v = 0;
        memcpy(&v, p + i, f.bytes);
        unsigned pick = random() % 8;
        if (pick < 5)
            v |= mask;
        else if (pick < 6)
            v &= ~mask;
        memcpy(p + i, &v, f.bytes);
    }
}

}  // namespace

TEST(ImgMip, ChainsMatchThePixelByPixelRules) {
    const Coord2u sizes[] = {{1, 1}, {1, 9}, {13, 1}, {2, 2}, {3, 5}, {8, 8}, {17, 9}, {40, 3}, {6, 36}, {33, 32}};
    std::mt19937 random(7);
    for (const RefFormat& f : REF_FORMATS) {
        for (Coord2u dims : sizes) {
            // Packed rows, then rows with a gap that must stay as it is.
            for (unsigned gap : {0u, 8u}) {
                unsigned levels = ImgCalcLevelCount(dims);
                std::vector<std::vector<uint8_t>> ours(levels), ref(levels);
                std::vector<void*> bits(levels);
                std::vector<unsigned> pitches(levels);
                std::vector<Coord2u> level(levels);
                for (unsigned l = 0; l < levels; ++l) {
                    level[l] = {dims.x >> l ? dims.x >> l : 1, dims.y >> l ? dims.y >> l : 1};
                    Coord2u blocks = f.bytes ? level[l] : Coord2u{(level[l].x + 3) / 4, (level[l].y + 3) / 4};
                    pitches[l] = blocks.x * (f.bytes ? f.bytes : f.blockBytes) + gap;
                    ours[l].assign((size_t)pitches[l] * blocks.y, 0xAB);
                    bits[l] = ours[l].data();
                }
                RefFill(f, ours[0].data(), ours[0].size(), random);
                ref = ours;
                ImgMipGenerate(bits.data(), f.format, &dims, gap ? pitches.data() : nullptr, 1, levels);
                for (unsigned l = 1; l < levels; ++l) {
                    if (level[l].x == level[l - 1].x && level[l].y == level[l - 1].y) {
                        ref[l] = ref[l - 1];
                        continue;
                    }
                    if (f.bytes)
                        RefShrinkPixels(f, ref[l].data(), pitches[l], level[l], ref[l - 1].data(), pitches[l - 1],
                                        level[l - 1]);
                    else
                        RefShrinkBlocks(f, ref[l].data(), pitches[l], level[l], ref[l - 1].data(), pitches[l - 1],
                                        level[l - 1]);
                    ASSERT_EQ(ours[l], ref[l]) << "format " << f.format << " " << dims.x << " x " << dims.y
                                               << " gap " << gap << " level " << l;
                }
            }
        }
    }
}
