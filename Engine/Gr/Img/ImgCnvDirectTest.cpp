#include "Engine/Gr/Img/ImgCnvDirect.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

struct Pair {
    unsigned dest, source;
};

const Pair DIRECT_PAIRS[] = {
    {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888}, {GR_FORMAT_ARGB_8888, GR_FORMAT_ABGR_8888},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_8888}, {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_4444},
    {GR_FORMAT_BGR_888, GR_FORMAT_ARGB_8888},   {GR_FORMAT_BGR_888, GR_FORMAT_RGB_888},
    {GR_FORMAT_UV_88, GR_FORMAT_VU_88},         {GR_FORMAT_ARGB_4444, GR_FORMAT_A_8},
    {GR_FORMAT_RGB_565, GR_FORMAT_L_8},         {GR_FORMAT_RGB_888, GR_FORMAT_P_8},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_P_8},
};

unsigned Bytes(unsigned format) {
    return ImgFmtGetBitCount(format) / 8;
}

// Rows of random pixels with spare bytes after each row.
struct Rows {
    unsigned pitch;
    std::vector<uint8_t> bytes;
};

Rows MakeRows(std::mt19937& random, unsigned format, Coord2u dims, uint8_t fill, bool randomFill) {
    Rows rows;
    rows.pitch = dims.x * Bytes(format) + 3;
    rows.bytes.assign((size_t)rows.pitch * dims.y, fill);
    if (randomFill) {
        for (uint8_t& b : rows.bytes)
            b = (uint8_t)random();
    }
    return rows;
}

void Convert(const CImgBlt* blt, Rows& dest, const Rows& source, const uint32_t* palette, Coord2u dims) {
    blt->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.bytes.data(), palette, source.pitch, &dims);
}

// The route without the direct converter: into ARGB 8888 and out of it.
Rows ConvertTwoPass(const Pair& pair, const Rows& source, const uint32_t* palette, Coord2u dims) {
    const CImgBlt* in = ImgBltFind(GR_FORMAT_ARGB_8888, pair.source, 0);
    const CImgBlt* out = ImgBltFind(pair.dest, GR_FORMAT_ARGB_8888, 0);
    EXPECT_NE(in, nullptr);
    EXPECT_NE(out, nullptr);
    std::vector<uint32_t> argb((size_t)dims.x * dims.y);
    in->Convert(argb.data(), nullptr, nullptr, dims.x * 4, source.bytes.data(), palette, source.pitch, &dims);
    Rows dest;
    dest.pitch = dims.x * Bytes(pair.dest) + 3;
    dest.bytes.assign((size_t)dest.pitch * dims.y, 0xCD);
    out->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, argb.data(), nullptr, dims.x * 4, &dims);
    return dest;
}

uint32_t SwapRedBlue(uint32_t v) {
    return (v & 0xFF00FF00) | (v >> 16 & 255) | (v & 255) << 16;
}

unsigned CountRegistered(unsigned dest, unsigned source, unsigned flags) {
    unsigned count = 0;
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt))
        count += blt->m_destFormat == dest && blt->m_sourceFormat == source && blt->m_flags == flags;
    return count;
}

} // namespace

TEST(ImgCnvDirect, EveryConversionIsRegistered) {
    EXPECT_EQ(std::size(DIRECT_PAIRS), 11u);
    for (const Pair& pair : DIRECT_PAIRS) {
        const CImgBlt* blt = ImgBltFind(pair.dest, pair.source, 0);
        ASSERT_NE(blt, nullptr) << pair.dest << " from " << pair.source;
        EXPECT_EQ(blt->m_destFormat, pair.dest);
        EXPECT_EQ(blt->m_sourceFormat, pair.source);
        EXPECT_EQ(CountRegistered(pair.dest, pair.source, 0), 1u);
    }
}

// Where the hub has the two halves, the direct converter gives what they give. The hub has
// no decoder of XRGB 8888, ABGR 8888 or VU 88 into ARGB 8888 and no encoder into UV 88:
// those four conversions are checked per pixel below.
TEST(ImgCnvDirect, EqualsTheTwoPassesThroughArgb8888) {
    const Pair pairs[] = {
        {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_8888}, {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_4444},
        {GR_FORMAT_BGR_888, GR_FORMAT_ARGB_8888},   {GR_FORMAT_BGR_888, GR_FORMAT_RGB_888},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_A_8},       {GR_FORMAT_RGB_565, GR_FORMAT_L_8},
        {GR_FORMAT_RGB_888, GR_FORMAT_P_8},         {GR_FORMAT_ABGR_8888, GR_FORMAT_P_8},
    };
    std::mt19937 random(1);
    const Coord2u sizes[] = {{13, 7}, {1, 1}, {256, 2}};
    for (const Pair& pair : pairs) {
        for (Coord2u dims : sizes) {
            Rows source = MakeRows(random, pair.source, dims, 0, true);
            uint32_t palette[256];
            for (uint32_t& c : palette)
                c = (uint32_t)random();
            Rows dest = MakeRows(random, pair.dest, dims, 0xCD, false);
            Convert(ImgBltFind(pair.dest, pair.source, 0), dest, source, palette, dims);
            EXPECT_EQ(dest.bytes, ConvertTwoPass(pair, source, palette, dims).bytes)
                << pair.dest << " from " << pair.source << " " << dims.x << "x" << dims.y;
        }
    }
}

TEST(ImgCnvDirect, ReordersPerPixel) {
    struct Case {
        Pair pair;
        uint64_t (*ref)(uint64_t source);
    };
    const Case cases[] = {
        {{GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888}, [](uint64_t s) -> uint64_t { return s | 0xFF000000; }},
        {{GR_FORMAT_ARGB_8888, GR_FORMAT_ABGR_8888}, [](uint64_t s) -> uint64_t { return SwapRedBlue((uint32_t)s); }},
        {{GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_8888}, [](uint64_t s) -> uint64_t { return SwapRedBlue((uint32_t)s); }},
        {{GR_FORMAT_UV_88, GR_FORMAT_VU_88}, [](uint64_t s) -> uint64_t { return (s >> 8 & 255) | (s & 255) << 8; }},
    };
    std::mt19937 random(2);
    const Coord2u dims = {9, 3};
    for (const Case& c : cases) {
        Rows source = MakeRows(random, c.pair.source, dims, 0, true);
        Rows dest = MakeRows(random, c.pair.dest, dims, 0xCD, false);
        Convert(ImgBltFind(c.pair.dest, c.pair.source, 0), dest, source, nullptr, dims);
        unsigned sb = Bytes(c.pair.source), db = Bytes(c.pair.dest);
        for (unsigned y = 0; y < dims.y; ++y) {
            for (unsigned x = 0; x < dims.x; ++x) {
                uint64_t s = 0, d = 0;
                memcpy(&s, &source.bytes[y * source.pitch + x * sb], sb);
                memcpy(&d, &dest.bytes[y * dest.pitch + x * db], db);
                EXPECT_EQ(d, c.ref(s)) << c.pair.dest << " from " << c.pair.source;
            }
            EXPECT_EQ(dest.bytes[y * dest.pitch + dims.x * db], 0xCD);
        }
    }
}

TEST(ImgCnvDirect, KnownPixels) {
    struct Case {
        Pair pair;
        std::vector<uint8_t> source, dest;
    };
    const Case cases[] = {
        {{GR_FORMAT_BGR_888, GR_FORMAT_RGB_888}, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10}},
        // Alpha 80, red 10, green 20, blue 30.
        {{GR_FORMAT_BGR_888, GR_FORMAT_ARGB_8888}, {0x30, 0x20, 0x10, 0x80}, {0x10, 0x20, 0x30}},
        {{GR_FORMAT_ARGB_4444, GR_FORMAT_A_8}, {0x80}, {0xFF, 0x8F}},
        {{GR_FORMAT_RGB_565, GR_FORMAT_L_8}, {0xFF}, {0xFF, 0xFF}},
        {{GR_FORMAT_RGB_565, GR_FORMAT_L_8}, {0x00}, {0x00, 0x00}},
        {{GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_4444}, {0x4C, 0x8F}, {0xFF, 0x44, 0xCC, 0x88}},
    };
    const Coord2u one = {1, 1};
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(c.dest.size() + 1, 0xCD);
        ImgBltFind(c.pair.dest, c.pair.source, 0)
            ->Convert(dest.data(), nullptr, nullptr, 16, c.source.data(), nullptr, 16, &one);
        EXPECT_EQ(std::vector<uint8_t>(dest.begin(), dest.end() - 1), c.dest)
            << c.pair.dest << " from " << c.pair.source;
        EXPECT_EQ(dest.back(), 0xCD);
    }
}
