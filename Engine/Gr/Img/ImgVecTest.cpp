#include "Engine/Gr/Img/ImgVec.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

// Every path of this processor against the portable one, through the converters' and the
// filters' own entries: same bytes for every input, and the bytes past each row untouched.

class LevelGuard {
public:
    explicit LevelGuard(unsigned level) { ImgVecSetLevel(level); }
    ~LevelGuard() { ImgVecSetLevel(IMG_VEC_LEVELS - 1); }
};

std::vector<unsigned> VectorLevels() {
    std::vector<unsigned> levels;
    for (unsigned level = IMG_VEC_SSE2; level <= ImgVecGetSupported(); ++level)
        levels.push_back(level);
    return levels;
}

unsigned PixelBytes(unsigned format) {
    return ImgFmtGetBitCount(format) / 8;
}

struct Level {
    Coord2u dims;
    unsigned pitch;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> palette;

    Level(unsigned format, Coord2u d, unsigned spare, uint8_t fill)
        : dims(d), pitch(d.x * PixelBytes(format) + spare), bytes((size_t)pitch * d.y, fill), palette(256) {}
};

void Randomise(Level* level, std::mt19937& random) {
    for (uint8_t& b : level->bytes)
        b = (uint8_t)random();
    for (uint32_t& p : level->palette)
        p = (uint32_t)random();
}

std::vector<uint8_t> Blt(unsigned level, unsigned destFormat, const Level& source, unsigned sourceFormat,
                         const std::vector<uint32_t>& destPalette, unsigned spare) {
    LevelGuard guard(level);
    Level dest(destFormat, source.dims, spare, 0xCD);
    void* destBits[] = {dest.bytes.data()};
    const void* sourceBits[] = {source.bytes.data()};
    unsigned passes = 0;
    EXPECT_TRUE(ImgBltLevels(destBits, destPalette.data(), destFormat, &dest.pitch, sourceBits, source.palette.data(),
                             sourceFormat, &source.pitch, source.dims, 1, 0, &passes));
    EXPECT_EQ(passes, 1u);
    return dest.bytes;
}

struct Pair {
    unsigned dest, source;
};

const Pair HUB_PAIRS[] = {
    {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565},  {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444}, {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_888},  {GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888},
    {GR_FORMAT_ARGB_8888, GR_FORMAT_L_8},      {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888},
    {GR_FORMAT_AL_8, GR_FORMAT_ARGB_8888},     {GR_FORMAT_ARGB_8888, GR_FORMAT_P_8},
    {GR_FORMAT_P_8, GR_FORMAT_ARGB_8888},
};

// Widths about each vector step (8, 16, 32 pixels) and its tails.
const Coord2u SIZES[] = {{1, 1}, {7, 3}, {8, 2}, {15, 2}, {16, 3}, {17, 2}, {31, 2}, {33, 3}, {100, 5}, {257, 2}};

TEST(ImgVec, HubRowsEqualThePortableOnes) {
    std::mt19937 random(5);
    for (const Pair& p : HUB_PAIRS) {
        for (Coord2u dims : SIZES) {
            for (unsigned spare : {0u, 3u}) {
                Level source(p.source, dims, spare, 0);
                Randomise(&source, random);
                std::vector<uint32_t> destPalette(256);
                for (uint32_t& e : destPalette)
                    e = (uint32_t)random();
                std::vector<uint8_t> portable = Blt(IMG_VEC_PORTABLE, p.dest, source, p.source, destPalette, spare);
                for (unsigned level : VectorLevels()) {
                    EXPECT_EQ(Blt(level, p.dest, source, p.source, destPalette, spare), portable)
                        << "level " << level << ": " << p.dest << " from " << p.source << " " << dims.x << "x"
                        << dims.y;
                }
            }
        }
    }
}

// The arithmetic that stands for the precision table, on every input: every 16-bit pixel,
// and every colour with alphas about the 128 threshold and at random.
TEST(ImgVec, EveryInputGivesThePortableBytes) {
    if (VectorLevels().empty())
        GTEST_SKIP() << "no vector paths on this processor";
    Level sixteen(GR_FORMAT_RGB_565, {256, 256}, 0, 0);
    for (uint32_t v = 0; v < 65536; ++v)
        memcpy(&sixteen.bytes[2 * v], &v, 2);
    std::mt19937 random(6);
    Level colours(GR_FORMAT_ARGB_8888, {4096, 4096}, 0, 0);
    const uint32_t alphas[] = {0, 127, 128, 255};
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        uint32_t alpha = v & 1 ? alphas[(v >> 1) & 3] : (uint32_t)random() & 255;
        uint32_t pixel = alpha << 24 | v;
        memcpy(&colours.bytes[4 * (size_t)v], &pixel, 4);
    }
    for (uint32_t& e : colours.palette)
        e = (uint32_t)random();
    sixteen.palette = colours.palette;
    const Pair pairs[] = {
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565}, {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444},
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888}, {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888},     {GR_FORMAT_P_8, GR_FORMAT_ARGB_8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_P_8},
    };
    // A P 8 source reads the first 256 bytes of each row of the 16-bit level: every index.
    for (const Pair& p : pairs) {
        const Level& source = p.source == GR_FORMAT_ARGB_8888 ? colours : sixteen;
        std::vector<uint8_t> portable = Blt(IMG_VEC_PORTABLE, p.dest, source, p.source, colours.palette, 0);
        for (unsigned level : VectorLevels())
            EXPECT_TRUE(Blt(level, p.dest, source, p.source, colours.palette, 0) == portable)
                << "level " << level << ": " << p.dest << " from " << p.source;
    }
}

// The weighted filter divides in single precision: for every divisor a sum of four alphas can
// be and every sum of colour x alpha under it, the truncated quotient is the integer one.
TEST(ImgVec, FloatQuotientsOfTheWeightedFilterAreExact) {
    unsigned wrong = 0;
    for (uint32_t d = 1; d <= 4 * 255; ++d) {
        float divisor = (float)d;
        for (uint32_t w = 0; w <= 255 * d; ++w)
            wrong += (uint32_t)((float)w / divisor) != w / d;
    }
    EXPECT_EQ(wrong, 0u);
}

std::vector<uint8_t> Chain(unsigned level, const std::vector<uint32_t>& top, Coord2u dims) {
    LevelGuard guard(level);
    unsigned levels = ImgCalcLevelCount(dims);
    std::vector<std::vector<uint8_t>> storage(levels);
    std::vector<void*> bits(levels);
    for (unsigned l = 0; l < levels; ++l) {
        // Two spare bytes after each level, to show they are left alone.
        storage[l].assign((size_t)ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, dims, l) + 2, 0xCD);
        bits[l] = storage[l].data();
    }
    memcpy(bits[0], top.data(), top.size() * 4);
    ImgMipGenerate(bits.data(), GR_FORMAT_ARGB_8888, &dims, nullptr, 1, levels);
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& s : storage)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

enum AlphaKind { OPAQUE, RANDOM, FEW };

TEST(ImgVec, MipChainsEqualThePortableOnes) {
    std::mt19937 random(7);
    const Coord2u sizes[] = {{2, 2}, {8, 8}, {16, 2}, {34, 18}, {64, 64}, {37, 21}, {130, 3}, {256, 128}};
    for (Coord2u dims : sizes) {
        // Opaque; random alphas; a few alphas, often equal within a group, including zero.
        for (AlphaKind kind : {OPAQUE, RANDOM, FEW}) {
            std::vector<uint32_t> top((size_t)dims.x * dims.y);
            const uint32_t few[] = {0, 1, 128, 255};
            for (uint32_t& p : top) {
                uint32_t alpha = kind == OPAQUE ? 255 : kind == RANDOM ? random() & 255 : few[random() % 4];
                p = alpha << 24 | ((uint32_t)random() & 0xFFFFFF);
            }
            std::vector<uint8_t> portable = Chain(IMG_VEC_PORTABLE, top, dims);
            for (unsigned level : VectorLevels())
                EXPECT_EQ(Chain(level, top, dims), portable)
                    << "level " << level << " " << dims.x << "x" << dims.y << " alphas " << kind;
        }
    }
}

TEST(ImgVec, LevelIsCappedToTheProcessor) {
    {
        LevelGuard guard(IMG_VEC_PORTABLE);
        EXPECT_EQ(ImgVecGetLevel(), (unsigned)IMG_VEC_PORTABLE);
        EXPECT_EQ(ImgVecFindRow(IMG_VEC_ARGB8888_TO_RGB565), nullptr);
        EXPECT_EQ(ImgVecFindMipXY8888(), nullptr);
    }
    EXPECT_EQ(ImgVecGetLevel(), ImgVecGetSupported());
}

}  // namespace
