#include "Engine/Gr/Img/ImgCnvDirectDxt.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <vector>

namespace {

struct Triple {
    unsigned dest, source, flags;
};

const Triple DIRECT_DXT[] = {
    {GR_FORMAT_RGB_565, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_L_8, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_A_8, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_ARGB_1555, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT2, 0},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT3, 0},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT4, 0},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT5, 0},
    {GR_FORMAT_RGB_565, GR_FORMAT_DXTL, 0},
    {GR_FORMAT_ARGB_4444, GR_FORMAT_DXTA, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT2, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT3, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT4, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT5, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTN, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTA, 0},
    {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTL, 0},
    {GR_FORMAT_BGR_888, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_BGR_888, GR_FORMAT_DXT2, 0},
    {GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0},
    {GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0},
    {GR_FORMAT_DXT3, GR_FORMAT_DXT5, 0},
    {GR_FORMAT_DXT1, GR_FORMAT_DXTL, 0},
    {GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0},
    {GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, 0},
    {GR_FORMAT_DXT3, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB},
    {GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB},
    {GR_FORMAT_DXT3, GR_FORMAT_DXT3, GR_BLT_PRESERVE_DEST_RGB},
    {GR_FORMAT_DXT5, GR_FORMAT_DXT5, GR_BLT_PRESERVE_DEST_RGB},
    {GR_FORMAT_DXT1, GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB},
};

const Coord2u SIZES[] = {{13, 7}, {1, 1}, {2, 2}, {8, 8}, {5, 12}};

bool IsBlock(unsigned format) {
    return ImgFmtClassify(format) & IMG_FMT_COMPRESSED;
}

unsigned BlockBytes(unsigned format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
}

// A rectangle of pixels or of blocks, with spare bytes after each row.
struct Surface {
    unsigned format;
    Coord2u dims;
    unsigned pitch;
    std::vector<uint8_t> bytes;

    Surface(unsigned f, Coord2u d, uint8_t fill) : format(f), dims(d) {
        unsigned rows;
        if (IsBlock(format)) {
            pitch = ((dims.x + 3) / 4 + 1) * BlockBytes(format);
            rows = (dims.y + 3) / 4;
        } else {
            pitch = dims.x * ImgFmtGetBitCount(format) / 8 + 3;
            rows = dims.y;
        }
        bytes.assign((size_t)pitch * rows, fill);
    }
    void Randomise(std::mt19937& random) {
        for (uint8_t& b : bytes)
            b = (uint8_t)random();
    }
    uint8_t* Block(unsigned i) { return bytes.data() + (size_t)i * BlockBytes(format); }
};

void RunBlt(const CImgBlt* blt, Surface& dest, const Surface& source) {
    ASSERT_NE(blt, nullptr);
    blt->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.bytes.data(), nullptr, source.pitch,
                 &source.dims);
}

void RunDirect(unsigned flags, Surface& dest, const Surface& source) {
    RunBlt(ImgBltFind(dest.format, source.format, flags), dest, source);
}

// The source decoded by the hub, without spare bytes.
std::vector<uint32_t> Decode(const Surface& source) {
    std::vector<uint32_t> argb((size_t)source.dims.x * source.dims.y);
    const CImgBlt* blt = ImgBltFind(GR_FORMAT_ARGB_8888, source.format, 0);
    blt->Convert(argb.data(), nullptr, nullptr, source.dims.x * 4, source.bytes.data(), nullptr, source.pitch,
                 &source.dims);
    return argb;
}

// Into ARGB 8888 and out of it, the route the dispatcher takes without a direct converter.
void RunTwoPass(unsigned flags, Surface& dest, const Surface& source) {
    std::vector<uint32_t> argb = Decode(source);
    const CImgBlt* blt = ImgBltFind(dest.format, GR_FORMAT_ARGB_8888, flags);
    ASSERT_NE(blt, nullptr);
    blt->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, argb.data(), nullptr, source.dims.x * 4,
                 &source.dims);
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) {
    return std::vector<uint8_t>(list);
}

std::vector<uint8_t> BlockOf(Surface& s, unsigned i) {
    return std::vector<uint8_t>(s.Block(i), s.Block(i) + BlockBytes(s.format));
}

unsigned CountRegistered(unsigned dest, unsigned source, unsigned flags) {
    unsigned count = 0;
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt))
        count += blt->m_destFormat == dest && blt->m_sourceFormat == source && blt->m_flags == flags;
    return count;
}

} // namespace

TEST(ImgCnvDirectDxt, EveryConversionIsRegistered) {
    EXPECT_EQ(std::size(DIRECT_DXT), 32u);
    for (const Triple& t : DIRECT_DXT) {
        const CImgBlt* blt = ImgBltFind(t.dest, t.source, t.flags);
        ASSERT_NE(blt, nullptr) << t.dest << " from " << t.source << " flags " << t.flags;
        EXPECT_EQ(blt->m_destFormat, t.dest);
        EXPECT_EQ(blt->m_sourceFormat, t.source);
        EXPECT_EQ(blt->m_flags, t.flags);
        EXPECT_EQ(CountRegistered(t.dest, t.source, t.flags), 1u);
    }
    // DXTA into ARGB 8888 belongs to the hub too, and is there once.
    EXPECT_EQ(CountRegistered(GR_FORMAT_ARGB_8888, GR_FORMAT_DXTA, 0), 1u);
}

// Every direct converter whose result the hub's two passes define gives exactly that result,
// spare bytes untouched. Not in the table, by design: DXTN into ABGR 8888 (decoded as DXT5,
// below), the block transcodes and the alpha-only transfers, which keep what the source
// holds rather than coding it again (tests further down).
TEST(ImgCnvDirectDxt, EqualsTheTwoPassesThroughArgb8888) {
    std::mt19937 random(1);
    unsigned checked = 0;
    for (const Triple& t : DIRECT_DXT) {
        if (t.flags || (IsBlock(t.dest) && IsBlock(t.source)) || t.source == GR_FORMAT_DXTN)
            continue;
        ++checked;
        for (Coord2u dims : SIZES) {
            Surface source(t.source, dims, 0);
            source.Randomise(random);
            Surface direct(t.dest, dims, 0xCD), twoPass(t.dest, dims, 0xCD);
            RunDirect(0, direct, source);
            RunTwoPass(0, twoPass, source);
            EXPECT_EQ(direct.bytes, twoPass.bytes) << t.dest << " from " << t.source << " " << dims.x << "x" << dims.y;
        }
    }
    EXPECT_EQ(checked, 20u);
}

TEST(ImgCnvDirectDxt, DxtnIntoAbgrDecodesAsDxt5) {
    std::mt19937 random(2);
    Surface source(GR_FORMAT_DXTN, {13, 7}, 0);
    source.Randomise(random);
    Surface asDxt5 = source;
    asDxt5.format = GR_FORMAT_DXT5;
    Surface dxtn(GR_FORMAT_ABGR_8888, source.dims, 0xCD), dxt5(GR_FORMAT_ABGR_8888, source.dims, 0xCD);
    RunDirect(0, dxtn, source);
    RunDirect(0, dxt5, asDxt5);
    EXPECT_EQ(dxtn.bytes, dxt5.bytes);
}

TEST(ImgCnvDirectDxt, Dxt1Palettes) {
    struct Case {
        uint16_t c0, c1;
        uint32_t colors[4];  // ABGR 8888 of indices 0 to 3
    };
    const Case cases[] = {
        {0xF800, 0x001F, {0xFF0000FF, 0xFFFF0000, 0xFF5500AA, 0xFFAA0055}},
        {0x001F, 0xF800, {0xFFFF0000, 0xFF0000FF, 0xFF800080, 0x00800080}},
        // c0 = c1 is three-colour order.
        {0x07E0, 0x07E0, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0x0000FF00}},
    };
    for (const Case& c : cases) {
        Surface source(GR_FORMAT_DXT1, {4, 1}, 0);
        uint8_t* block = source.Block(0);
        memcpy(block, &c.c0, 2);
        memcpy(block + 2, &c.c1, 2);
        // Pixels 0 to 3 have indices 0 to 3.
        block[4] = 0xE4;
        Surface dest(GR_FORMAT_ABGR_8888, {4, 1}, 0);
        RunDirect(0, dest, source);
        for (unsigned i = 0; i < 4; ++i) {
            uint32_t got;
            memcpy(&got, &dest.bytes[4 * i], 4);
            EXPECT_EQ(got, c.colors[i]) << c.c0 << " " << c.c1 << " index " << i;
        }
    }
}

// Every pair of end point values of each channel, in both colour orders, with every index in
// every row: the palette tables give what the hub's decoding and packing give.
TEST(ImgCnvDirectDxt, Dxt1IntoRgb565ForEveryChannelPair) {
    std::vector<std::pair<uint16_t, uint16_t>> ends;
    for (unsigned a = 0; a < 64; ++a) {
        for (unsigned b = 0; b < 64; ++b) {
            // Green and blue: red 1 against 0 sets the order, either way.
            for (unsigned order = 0; order < 2; ++order) {
                uint16_t red0 = (uint16_t)((order ? 1 : 0) << 11), red1 = (uint16_t)((order ? 0 : 1) << 11);
                ends.push_back({(uint16_t)(red0 | a << 5), (uint16_t)(red1 | b << 5)});
                if (a < 32 && b < 32)
                    ends.push_back({(uint16_t)(red0 | a), (uint16_t)(red1 | b)});
            }
            // Red, the order its own; equal reds ordered by green.
            if (a < 32 && b < 32) {
                ends.push_back({(uint16_t)(a << 11), (uint16_t)(b << 11)});
                if (a == b)
                    ends.push_back({(uint16_t)(a << 11 | 1 << 5), (uint16_t)(b << 11)});
            }
        }
    }
    Surface source(GR_FORMAT_DXT1, {(unsigned)ends.size() * 4, 4}, 0);
    source.pitch = (unsigned)ends.size() * 8;
    source.bytes.assign(source.pitch, 0);
    for (size_t i = 0; i < ends.size(); ++i) {
        uint8_t* block = source.Block((unsigned)i);
        memcpy(block, &ends[i].first, 2);
        memcpy(block + 2, &ends[i].second, 2);
        memset(block + 4, 0xE4, 4);
    }
    Surface direct(GR_FORMAT_RGB_565, source.dims, 0xCD), twoPass(GR_FORMAT_RGB_565, source.dims, 0xCD);
    RunDirect(0, direct, source);
    RunTwoPass(0, twoPass, source);
    ASSERT_EQ(direct.bytes.size(), twoPass.bytes.size());
    for (size_t i = 0; i < direct.bytes.size(); ++i)
        ASSERT_EQ(direct.bytes[i], twoPass.bytes[i]) << "byte " << i << " of block " << (i % direct.pitch) / 8;
}

TEST(ImgCnvDirectDxt, Dxt1OfATransparentBlock) {
    // Three-colour order, every index 3: the midpoint, transparent.
    Surface source(GR_FORMAT_DXT1, {4, 4}, 0xFF);
    const uint8_t block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    memcpy(source.Block(0), block, 8);
    Surface rgb(GR_FORMAT_RGB_565, {4, 4}, 0), alpha(GR_FORMAT_A_8, {4, 4}, 0xCD);
    RunDirect(0, rgb, source);
    RunDirect(0, alpha, source);
    for (unsigned i = 0; i < 16; ++i) {
        uint16_t got;
        memcpy(&got, &rgb.bytes[(i / 4) * rgb.pitch + (i % 4) * 2], 2);
        EXPECT_EQ(got, 0x8010);
        EXPECT_EQ(alpha.bytes[(i / 4) * alpha.pitch + i % 4], 0);
    }
}

TEST(ImgCnvDirectDxt, Dxt1IntoLuminance) {
    const struct {
        uint16_t color;
        uint8_t l;
    } cases[] = {{0xFFFF, 255}, {0xF800, 56}, {0x07E0, 181}, {0x001F, 18}};
    for (const auto& c : cases) {
        Surface source(GR_FORMAT_DXT1, {1, 1}, 0);
        memcpy(source.Block(0), &c.color, 2);
        Surface dest(GR_FORMAT_L_8, {1, 1}, 0xCD);
        RunDirect(0, dest, source);
        EXPECT_EQ(dest.bytes[0], c.l) << c.color;
    }
}

// The premultiplied formats divide the stored colour by the alpha, limited to 255.
TEST(ImgCnvDirectDxt, PremultipliedColourIsDividedByTheAlpha) {
    // Green only: c0 = 20, c1 = 16 (four-colour order), so index 3 is (20 + 2 x 16 + 1) / 3 = 17.
    // Pixels 0 to 2 have alpha 17 and indices 3, 1, 0; pixel 3 has alpha 0 and index 0.
    const uint8_t block[16] = {0x11, 0x01, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x80, 0x00, 0x07, 0, 0, 0};
    const uint32_t expected[4] = {0x1100FF00, 0x1100F000, 0x1100FF00, 0x00001400};
    for (unsigned format : {GR_FORMAT_DXT2, GR_FORMAT_DXT4}) {
        Surface source(format, {4, 1}, 0);
        memcpy(source.Block(0), block, 16);
        if (format == GR_FORMAT_DXT4) {
            // a0 = 17, a1 = 0: index 0 is 17, index 1 is 0.
            const uint8_t interp[8] = {17, 0, 0, 0x02, 0, 0, 0, 0};
            memcpy(source.Block(0), interp, 8);
        }
        Surface dest(GR_FORMAT_ABGR_8888, {4, 1}, 0xCD);
        RunDirect(0, dest, source);
        for (unsigned i = 0; i < 4; ++i) {
            uint32_t got;
            memcpy(&got, &dest.bytes[4 * i], 4);
            EXPECT_EQ(got, expected[i]) << format << " pixel " << i;
        }
    }
}

// The transcodes that add an alpha half to DXT1 lose nothing.
TEST(ImgCnvDirectDxt, Dxt1GainsAnAlphaHalfLosslessly) {
    std::mt19937 random(3);
    for (unsigned destFormat : {GR_FORMAT_DXT3, GR_FORMAT_DXT5}) {
        for (Coord2u dims : SIZES) {
            Surface source(GR_FORMAT_DXT1, dims, 0);
            source.Randomise(random);
            Surface dest(destFormat, dims, 0xCD);
            RunDirect(0, dest, source);
            EXPECT_EQ(Decode(dest), Decode(source)) << destFormat;
        }
    }
}

TEST(ImgCnvDirectDxt, Dxt1ThroughDxt3AndBack) {
    std::mt19937 random(4);
    Surface source(GR_FORMAT_DXT1, {16, 8}, 0);
    source.Randomise(random);
    for (unsigned i : {4u, 9u})
        memset(source.Block(i), 0, 8);
    for (unsigned i = 0; i < 8; ++i) {
        // Four-colour order.
        uint8_t* block = source.Block(i + i / 4);
        block[1] |= 0x80;
        block[3] &= 0x7F;
    }
    Surface dxt3(GR_FORMAT_DXT3, source.dims, 0);
    Surface back(GR_FORMAT_DXT1, source.dims, 0);
    RunDirect(0, dxt3, source);
    RunDirect(0, back, dxt3);
    EXPECT_EQ(back.bytes, source.bytes);
}

TEST(ImgCnvDirectDxt, Dxt3IntoDxt1) {
    std::mt19937 random(5);
    Surface source(GR_FORMAT_DXT3, {12, 4}, 0);
    source.Randomise(random);
    // Block 0 opaque with a three-colour colour half, block 1 transparent, block 2 mixed.
    memset(source.Block(0), 0xFF, 8);
    const uint8_t threeColor[8] = {0x00, 0x10, 0x00, 0x80, 0xE4, 0xE4, 0xFF, 0xFF};
    memcpy(source.Block(0) + 8, threeColor, 8);
    memset(source.Block(1), 0, 8);
    Surface dest(GR_FORMAT_DXT1, source.dims, 0xCD);
    RunDirect(0, dest, source);

    // The opaque block keeps its colours, none of them turned transparent.
    Surface one(GR_FORMAT_DXT3, {4, 4}, 0), oneOut(GR_FORMAT_DXT1, {4, 4}, 0);
    memcpy(one.Block(0), source.Block(0), 16);
    memcpy(oneOut.Block(0), dest.Block(0), 8);
    EXPECT_EQ(Decode(oneOut), Decode(one));
    EXPECT_EQ(BlockOf(dest, 0), Bytes({0x00, 0x10, 0x00, 0x80, 0xA4, 0xA4, 0xAA, 0xAA}));

    uint8_t c0[2] = {source.Block(1)[8], source.Block(1)[9]};
    EXPECT_EQ(BlockOf(dest, 1), Bytes({c0[0], c0[1], c0[0], c0[1], 0xFF, 0xFF, 0xFF, 0xFF}));

    uint32_t pixels[16], words[4];
    unsigned count;
    ImgDxtDecodeBlock(pixels, source.Block(2), DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN);
    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(memcmp(dest.Block(2), words, 8), 0);
}

TEST(ImgCnvDirectDxt, Dxt5IntoDxt3) {
    Surface source(GR_FORMAT_DXT5, {4, 4}, 0);
    // a0 = 8, a1 = 9: index 0 is 8, index 1 is 9, index 7 is 255, index 6 is 0. Pixels 0 to 3
    // have indices 0, 1, 7 and 6, the others 0.
    const uint8_t block[16] = {8, 9, 0xC8, 0x0D, 0x00, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(source.Block(0), block, 16);
    Surface dest(GR_FORMAT_DXT3, {4, 4}, 0xCD);
    RunDirect(0, dest, source);
    // Nibbles 0, 1, 15, 0, then 0: an alpha of 8 is nibble 0, not the 1 of rounding to 4 bits.
    EXPECT_EQ(BlockOf(dest, 0), Bytes({0x10, 0x0F, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ImgCnvDirectDxt, DxtlIntoDxt1) {
    enum Kind { BRIGHT, DARK, MIXED };
    struct Case {
        uint8_t half[8];  // the brightness half
        Kind kind;
    };
    const Case cases[] = {
        {{255, 0, 0, 0, 0, 0, 0, 0}, BRIGHT},
        {{10, 200, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, BRIGHT},  // a0 <= a1, every index 7
        {{0, 7, 0, 0, 0, 0, 0, 0}, DARK},
        {{200, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24}, DARK},  // a1 = 0, every index 1
        // 255 everywhere, but not by the two forms the opaque test knows.
        {{255, 255, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24}, MIXED},
        {{90, 30, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, MIXED},
    };
    // Three-colour order; pixels 0 to 3 have indices 3, 3, 3, 3, the others 0.
    const uint8_t colorHalf[8] = {0x00, 0x10, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00};
    for (const Case& c : cases) {
        Surface source(GR_FORMAT_DXTL, {4, 4}, 0);
        memcpy(source.Block(0), c.half, 8);
        memcpy(source.Block(0) + 8, colorHalf, 8);
        Surface dest(GR_FORMAT_DXT1, source.dims, 0xCD);
        RunDirect(0, dest, source);
        if (c.kind == BRIGHT) {
            // Index 3 has the colour of index 2 and becomes it, so that nothing turns transparent.
            EXPECT_EQ(BlockOf(dest, 0), Bytes({0x00, 0x10, 0x00, 0x80, 0xAA, 0x00, 0x00, 0x00}));
            EXPECT_EQ(Decode(dest), Decode(source));
        } else if (c.kind == DARK) {
            EXPECT_EQ(BlockOf(dest, 0), Bytes({0x01, 0x00, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55}));
        } else {
            uint32_t pixels[16], words[4];
            unsigned count;
            ImgDxtDecodeBlock(pixels, source.Block(0), DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
            ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
            EXPECT_EQ(memcmp(dest.Block(0), words, 8), 0) << (int)c.half[0] << " " << (int)c.half[1];
        }
    }

    // Mixed brightness (end values 1 to 254) over random colour halves: the colour as DXTL decodes it.
    std::mt19937 random(9);
    for (unsigned n = 0; n < 200; ++n) {
        Surface source(GR_FORMAT_DXTL, {4, 4}, 0);
        source.Randomise(random);
        source.Block(0)[0] = (uint8_t)(1 + random() % 254);
        source.Block(0)[1] = (uint8_t)(1 + random() % 254);
        Surface dest(GR_FORMAT_DXT1, source.dims, 0xCD);
        RunDirect(0, dest, source);
        uint32_t pixels[16], words[4];
        unsigned count;
        ImgDxtDecodeBlock(pixels, source.Block(0), DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE);
        ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
        ASSERT_EQ(memcmp(dest.Block(0), words, 8), 0) << n;
    }
}

TEST(ImgCnvDirectDxt, DxtaIntoDxt5IsWhiteUnderTheSameHalf) {
    std::mt19937 random(7);
    Surface source(GR_FORMAT_DXTA, {13, 7}, 0);
    source.Randomise(random);
    Surface dest(GR_FORMAT_DXT5, source.dims, 0xCD);
    RunDirect(0, dest, source);
    EXPECT_EQ(Decode(dest), Decode(source));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(memcmp(dest.Block(i), source.Block(i), 8), 0);
        EXPECT_EQ(std::vector<uint8_t>(dest.Block(i) + 8, dest.Block(i) + 16),
                  Bytes({0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0}));
    }
}

TEST(ImgCnvDirectDxt, AlphaTransfersKeepTheColourHalf) {
    std::mt19937 random(8);
    struct Case {
        unsigned dest, source;
    };
    const Case cases[] = {
        {GR_FORMAT_DXT3, GR_FORMAT_DXTA},
        {GR_FORMAT_DXT5, GR_FORMAT_DXTA},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT3},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5},
    };
    for (const Case& c : cases) {
        Surface source(c.source, {13, 7}, 0), dest(c.dest, {13, 7}, 0);
        source.Randomise(random);
        dest.Randomise(random);
        Surface before = dest;
        RunDirect(GR_BLT_PRESERVE_DEST_RGB, dest, source);
        for (unsigned y = 0; y < 2; ++y) {
            for (unsigned x = 0; x < 5; ++x) {
                size_t at = (size_t)y * dest.pitch + x * 16, from = (size_t)y * source.pitch + x * BlockBytes(c.source);
                // The spare block after each row stays too.
                if (x == 4) {
                    EXPECT_EQ(memcmp(&dest.bytes[at], &before.bytes[at], 16), 0);
                    continue;
                }
                EXPECT_EQ(memcmp(&dest.bytes[at + 8], &before.bytes[at + 8], 8), 0) << c.dest << " from " << c.source;
                if (c.dest == GR_FORMAT_DXT3 && c.source == GR_FORMAT_DXTA) {
                    uint8_t expected[8];
                    uint32_t pixels[16] = {};
                    ImgDxtDecodeInterpAlpha(pixels, &source.bytes[from]);
                    for (unsigned i = 0; i < 16; i += 2)
                        expected[i / 2] = (uint8_t)(((pixels[i] >> 24) * 15 + 128) / 255 |
                                                    ((pixels[i + 1] >> 24) * 15 + 128) / 255 << 4);
                    EXPECT_EQ(memcmp(&dest.bytes[at], expected, 8), 0);
                } else {
                    EXPECT_EQ(memcmp(&dest.bytes[at], &source.bytes[from], 8), 0) << c.dest << " from " << c.source;
                }
            }
        }
    }
}

// A DXT1 destination keeps its colours, as closely as a re-coding allows, and takes the
// source's transparency; blocks that are both opaque or both transparent stay as they are.
TEST(ImgCnvDirectDxt, AlphaIntoDxt1) {
    std::mt19937 random(9);
    // Whole blocks: the hub codes the places outside a partial block from the pixels inside.
    for (Coord2u dims : {Coord2u{8, 8}, Coord2u{16, 4}}) {
        Surface source(GR_FORMAT_DXT1, dims, 0), dest(GR_FORMAT_DXT1, dims, 0);
        source.Randomise(random);
        dest.Randomise(random);
        // A few blocks fully transparent on both sides.
        for (size_t i = 0; i < source.bytes.size(); i += 24) {
            const uint8_t clear[8] = {1, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
            memcpy(&source.bytes[i], clear, 8);
            memcpy(&dest.bytes[i], clear, 8);
        }
        Surface direct = dest, twoPass = dest;
        RunDirect(GR_BLT_PRESERVE_DEST_RGB, direct, source);
        RunTwoPass(GR_BLT_PRESERVE_DEST_RGB, twoPass, source);
        for (size_t i = 0; i < dest.bytes.size(); i += 8) {
            const uint8_t* s = &source.bytes[i];
            const uint8_t* d = &dest.bytes[i];
            bool sourceFour = s[0] + 256 * s[1] > s[2] + 256 * s[3], destFour = d[0] + 256 * d[1] > d[2] + 256 * d[3];
            uint32_t sourceIndices, destIndices;
            memcpy(&sourceIndices, s + 4, 4);
            memcpy(&destIndices, d + 4, 4);
            bool spare = i % dest.pitch == dest.pitch - 8;
            if (spare || (sourceFour && destFour) ||
                (!sourceFour && !destFour && sourceIndices == 0xFFFFFFFF && destIndices == 0xFFFFFFFF))
                EXPECT_EQ(memcmp(&direct.bytes[i], d, 8), 0) << i;
            else
                EXPECT_EQ(memcmp(&direct.bytes[i], &twoPass.bytes[i], 8), 0) << i;
        }
    }

    // A four-colour source over a three-colour destination: the destination's colours stay
    // and become opaque. Red, blue and their midpoint take four-colour order, whose entries
    // between red and blue lie a sixth of the way from the midpoint (43 of 255).
    Surface source(GR_FORMAT_DXT1, {4, 4}, 0), dest(GR_FORMAT_DXT1, {4, 4}, 0);
    const uint8_t opaque[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    const uint8_t threeColor[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    memcpy(source.Block(0), opaque, 8);
    memcpy(dest.Block(0), threeColor, 8);
    std::vector<uint32_t> before = Decode(dest);
    RunDirect(GR_BLT_PRESERVE_DEST_RGB, dest, source);
    std::vector<uint32_t> after = Decode(dest);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i] >> 24, 255u) << i;
        for (unsigned shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs((int)(after[i] >> shift & 255) - (int)(before[i] >> shift & 255)), 43) << i;
    }
}

TEST(ImgCnvDirectDxt, Argb4444IntoDxt5RepeatsTheLastPixelOutside) {
    // A 1 x 1 level is coded as a block of 16 copies of its pixel.
    Surface one(GR_FORMAT_ARGB_4444, {1, 1}, 0);
    one.bytes[0] = 0x5A;
    one.bytes[1] = 0xC3;
    Surface full(GR_FORMAT_ARGB_4444, {4, 4}, 0);
    for (unsigned y = 0; y < 4; ++y) {
        for (unsigned x = 0; x < 4; ++x) {
            full.bytes[y * full.pitch + 2 * x] = 0x5A;
            full.bytes[y * full.pitch + 2 * x + 1] = 0xC3;
        }
    }
    Surface fromOne(GR_FORMAT_DXT5, {1, 1}, 0xCD), fromFull(GR_FORMAT_DXT5, {4, 4}, 0xCD);
    RunDirect(0, fromOne, one);
    RunDirect(0, fromFull, full);
    EXPECT_EQ(BlockOf(fromOne, 0), BlockOf(fromFull, 0));
}
