#include "Engine/Gr/Img/ImgCnvBlend.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCnvDxt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgTestRef.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <random>
#include <set>
#include <string.h>
#include <tuple>
#include <vector>

namespace {

// Per-pixel reference of the blends, from the rules: the weight of an alpha is
// (15 A + 128) / 255, and a channel blends as round(v w / 15) for weights below 8 and as the
// complement of the other weight's share above.

uint32_t Share(uint32_t v, unsigned w) {
    return w < 8 ? (v * w + 8) / 15 : v - (v * (15 - w) + 8) / 15;
}

uint32_t RefBlendColor(uint32_t s, uint32_t d) {
    unsigned w = ((s >> 24) * 15 + 128) / 255;
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 24; shift += 8)
        out |= (Share((s >> shift) & 255, w) + Share((d >> shift) & 255, 15 - w)) << shift;
    return out;
}

uint32_t RefBlend(uint32_t s, uint32_t d) {
    uint32_t alpha = std::max(s >> 24, d >> 24);
    return alpha << 24 | RefBlendColor(s, d);
}

struct Palettes {
    std::vector<uint32_t> source, dest;
    std::vector<uint8_t> inverse;  // any table serves: the converters only index it
};

unsigned Bytes(unsigned format) {
    return ImgFmtGetBitCount(format) / 8;
}

uint32_t ReadPixel(const uint8_t* p, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void WritePixel(uint8_t* p, unsigned bytes, uint32_t v) {
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t RefDecode(unsigned format, uint32_t v, const std::vector<uint32_t>& palette) {
    switch (format) {
        case GR_FORMAT_ARGB_8888:
        case GR_FORMAT_XRGB_8888:
            return v;
        case GR_FORMAT_ARGB_4444:
            return ImgRefArgb((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        case GR_FORMAT_ARGB_1555:
            return ImgRefArgb(v & 0x8000 ? 255 : 0, ImgRefUp((v >> 10) & 31, 5), ImgRefUp((v >> 5) & 31, 5), ImgRefUp(v & 31, 5));
        case GR_FORMAT_RGB_888:
            return 0xFF000000 | v;
        case GR_FORMAT_RGB_565:
            return ImgRefArgb(255, ImgRefUp(v >> 11, 5), ImgRefUp((v >> 5) & 63, 6), ImgRefUp(v & 31, 5));
        case GR_FORMAT_RGB_555:
            return ImgRefArgb(255, ImgRefUp((v >> 10) & 31, 5), ImgRefUp((v >> 5) & 31, 5), ImgRefUp(v & 31, 5));
        case GR_FORMAT_AL_88:
            return ImgRefArgb(v >> 8, v & 255, v & 255, v & 255);
        case GR_FORMAT_AL_44:
            return ImgRefArgb((v >> 4) * 17, (v & 15) * 17, (v & 15) * 17, (v & 15) * 17);
        case GR_FORMAT_AL_8:
            return ImgRefArgb(v, v, v, v);
        case GR_FORMAT_L_8:
            return ImgRefArgb(255, v, v, v);
        case GR_FORMAT_A_8:
            return ImgRefArgb(v, 255, 255, 255);
        case GR_FORMAT_P_8:
            return palette[v];
    }
    ADD_FAILURE() << "no decoding for " << format;
    return 0;
}

uint32_t RefEncode(unsigned format, uint32_t c, const std::vector<uint8_t>& inverse) {
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
        case GR_FORMAT_ARGB_8888:
        case GR_FORMAT_XRGB_8888:
            return c;
        case GR_FORMAT_ARGB_4444:
            return ImgRefDn(a, 4) << 12 | ImgRefDn(r, 4) << 8 | ImgRefDn(g, 4) << 4 | ImgRefDn(b, 4);
        case GR_FORMAT_ARGB_1555:
            return (a >= 128) << 15 | ImgRefDn(r, 5) << 10 | ImgRefDn(g, 5) << 5 | ImgRefDn(b, 5);
        case GR_FORMAT_RGB_888:
            return c & 0xFFFFFF;
        case GR_FORMAT_RGB_565:
            return ImgRefDn(r, 5) << 11 | ImgRefDn(g, 6) << 5 | ImgRefDn(b, 5);
        case GR_FORMAT_RGB_555:
            return ImgRefDn(r, 5) << 10 | ImgRefDn(g, 5) << 5 | ImgRefDn(b, 5);
        case GR_FORMAT_AL_88:
            return a << 8 | ImgRefLum(c);
        case GR_FORMAT_AL_44:
            return ImgRefDn(a, 4) << 4 | ImgRefDn(ImgRefLum(c), 4);
        case GR_FORMAT_AL_8:
        case GR_FORMAT_L_8:
            return ImgRefLum(c);
        case GR_FORMAT_A_8:
            return a;
        case GR_FORMAT_P_8:
            return inverse[a >= 128 ? ImgRefDn(r, 5) << 11 | ImgRefDn(g, 6) << 5 | ImgRefDn(b, 5) : 65536];
    }
    ADD_FAILURE() << "no encoding for " << format;
    return 0;
}

// One pixel of a same-format or hub blend.
uint32_t RefPixel(unsigned dest, unsigned source, uint32_t s, uint32_t d, const Palettes& palettes) {
    if (dest == GR_FORMAT_P_8 && source == GR_FORMAT_P_8) {
        uint32_t entry = palettes.source[s] >> 31 ? palettes.source[s] : palettes.dest[d];
        return RefEncode(GR_FORMAT_P_8, entry, palettes.inverse);
    }
    uint32_t blended = RefBlend(RefDecode(source, s, palettes.source), RefDecode(dest, d, palettes.dest));
    return RefEncode(dest, blended, palettes.inverse);
}

const unsigned HUB_DESTS[] = {GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_1555, GR_FORMAT_RGB_888,
                              GR_FORMAT_RGB_565,   GR_FORMAT_RGB_555,   GR_FORMAT_AL_88,     GR_FORMAT_AL_44,
                              GR_FORMAT_AL_8,      GR_FORMAT_L_8,       GR_FORMAT_A_8,       GR_FORMAT_P_8};
const unsigned SAME_FORMATS[] = {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_4444,
                                 GR_FORMAT_ARGB_1555, GR_FORMAT_AL_88,     GR_FORMAT_AL_44,
                                 GR_FORMAT_AL_8,      GR_FORMAT_A_8,       GR_FORMAT_P_8};
const unsigned DXT_DESTS[] = {GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4,
                              GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL};

struct Pair {
    unsigned dest, source;
};

std::vector<Pair> UnblockedPairs() {
    std::vector<Pair> pairs;
    for (unsigned dest : HUB_DESTS)
        pairs.push_back({dest, GR_FORMAT_ARGB_8888});
    for (unsigned format : SAME_FORMATS)
        pairs.push_back({format, format});
    return pairs;
}

// Alphas at the edges of the weights as often as anywhere else.
uint32_t RandomSourcePixel(std::mt19937& random, unsigned format) {
    uint32_t v = (uint32_t)random();
    if (format == GR_FORMAT_ARGB_8888 || format == GR_FORMAT_XRGB_8888) {
        const uint32_t alphas[] = {0, 8, 9, 25, 26, 127, 128, 246, 247, 255};
        if (random() % 2)
            v = (v & 0xFFFFFF) | alphas[random() % 10] << 24;
    }
    return v;
}

Palettes RandomPalettes(std::mt19937& random) {
    Palettes palettes;
    palettes.source.resize(256);
    palettes.dest.resize(256);
    palettes.inverse.resize(IMG_PAL_INVERSE_BYTES);
    for (uint32_t& c : palettes.source)
        c = (uint32_t)random();
    for (uint32_t& c : palettes.dest)
        c = (uint32_t)random();
    for (uint8_t& b : palettes.inverse)
        b = (uint8_t)random();
    return palettes;
}

const CImgBlt* Find(unsigned dest, unsigned source, unsigned flags) {
    const CImgBlt* blt = ImgBltFind(dest, source, flags);
    EXPECT_NE(blt, nullptr) << dest << " from " << source << " flags " << flags;
    return blt;
}

// One pixel through the converter.
uint32_t BlendOne(unsigned dest, unsigned source, uint32_t s, uint32_t d, const Palettes* palettes = nullptr) {
    uint8_t sourceBytes[4], destBytes[4];
    WritePixel(sourceBytes, Bytes(source), s);
    WritePixel(destBytes, Bytes(dest), d);
    Coord2u dims = {1, 1};
    const CImgBlt* blt = Find(dest, source, GR_BLT_BLEND);
    if (!blt)
        return 0;
    blt->Convert(destBytes, palettes ? palettes->dest.data() : nullptr, palettes ? palettes->inverse.data() : nullptr,
                 4, sourceBytes, palettes ? palettes->source.data() : nullptr, 4, &dims);
    return ReadPixel(destBytes, Bytes(dest));
}

} // namespace

TEST(ImgCnvBlend, TheRegistryHoldsTheHubAndSameFormatBlends) {
    std::vector<std::tuple<unsigned, unsigned, unsigned>> expected;
    for (Pair pair : UnblockedPairs())
        expected.push_back({pair.dest, pair.source, GR_BLT_BLEND});
    for (unsigned format : DXT_DESTS) {
        expected.push_back({format, GR_FORMAT_ARGB_8888, GR_BLT_BLEND});
        expected.push_back({format, GR_FORMAT_ARGB_8888, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA});
    }
    EXPECT_EQ(expected.size(), 35u);
    for (auto [dest, source, flags] : expected) {
        unsigned seen = 0;
        for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt))
            seen += blt->m_destFormat == dest && blt->m_sourceFormat == source && blt->m_flags == flags;
        EXPECT_EQ(seen, 1u) << dest << " from " << source << " flags " << flags;
        EXPECT_NE(ImgBltFind(dest, source, flags), nullptr);
    }
}

// With the blends in, the registry is complete: 171 converters under 143 keys, no triple twice.
TEST(ImgCnvBlend, TheWholeRegistryHoldsEveryTripleOnce) {
    std::set<std::tuple<unsigned, unsigned, unsigned>> triples;
    std::set<unsigned> keys;
    unsigned count = 0;
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt), ++count) {
        triples.insert({blt->m_destFormat, blt->m_sourceFormat, blt->m_flags});
        keys.insert(blt->GetHash());
    }
    EXPECT_EQ(count, 171u);
    EXPECT_EQ(triples.size(), 171u);
    EXPECT_EQ(keys.size(), 143u);
}

TEST(ImgCnvBlend, UnblockedBlendsAgreeWithThePerPixelReference) {
    std::mt19937 random(7);
    // 130 crosses the pieces in which a same-format source is widened.
    const Coord2u sizes[] = {{13, 7}, {1, 1}, {130, 3}, {64, 2}};
    for (Pair pair : UnblockedPairs()) {
        const CImgBlt* blt = Find(pair.dest, pair.source, GR_BLT_BLEND);
        ASSERT_NE(blt, nullptr);
        unsigned db = Bytes(pair.dest), sb = Bytes(pair.source);
        for (Coord2u dims : sizes) {
            Palettes palettes = RandomPalettes(random);
            // A spare byte or three after each row must stay as it was.
            unsigned destPitch = dims.x * db + 3, sourcePitch = dims.x * sb + 1;
            std::vector<uint8_t> source((size_t)sourcePitch * dims.y), dest((size_t)destPitch * dims.y);
            for (uint8_t& b : dest)
                b = (uint8_t)random();
            for (unsigned y = 0; y < dims.y; ++y) {
                for (unsigned x = 0; x < dims.x; ++x)
                    WritePixel(&source[y * sourcePitch + x * sb], sb, RandomSourcePixel(random, pair.source));
            }
            std::vector<uint8_t> before = dest;
            blt->Convert(dest.data(), palettes.dest.data(), palettes.inverse.data(), destPitch, source.data(),
                         palettes.source.data(), sourcePitch, &dims);
            for (unsigned y = 0; y < dims.y; ++y) {
                for (unsigned x = 0; x < dims.x; ++x) {
                    uint32_t s = ReadPixel(&source[y * sourcePitch + x * sb], sb);
                    uint32_t d = ReadPixel(&before[y * destPitch + x * db], db);
                    uint32_t expected = RefPixel(pair.dest, pair.source, s, d, palettes);
                    ASSERT_EQ(ReadPixel(&dest[y * destPitch + x * db], db), expected)
                        << pair.dest << " from " << pair.source << " at " << x << "," << y << " s " << std::hex << s
                        << " d " << d;
                }
                for (unsigned i = dims.x * db; i < destPitch; ++i)
                    ASSERT_EQ(dest[y * destPitch + i], before[y * destPitch + i]) << "written past the row";
            }
        }
    }
}

TEST(ImgCnvBlend, PixelCases) {
    Palettes palettes;
    palettes.source.assign(256, 0x7F000000);
    palettes.dest.assign(256, 0x10000000);
    palettes.source[1] = 0x80FF0000;
    palettes.inverse.assign(IMG_PAL_INVERSE_BYTES, 0);
    palettes.inverse[0xF800] = 9;
    palettes.inverse[65536] = 42;
    struct Case {
        const char* what;
        unsigned dest, source;
        uint32_t s, d, expected;
    } cases[] = {
        {"weight 0 keeps the colour, the alpha rises", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0x08FFFFFF,
         0x00102030, 0x08102030},
        {"alpha 0 leaves the pixel", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0x00FFFFFF, 0x40102030, 0x40102030},
        {"weight 15 replaces the colour", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0xF7112233, 0x80998877,
         0xF7112233},
        {"opaque replaces", GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, 0xFF112233, 0x00998877, 0xFF112233},
        {"row 8 of the table", GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888, 0x80336699, 0xFF000000, 0xFF1B3652},
        {"1555 keeps its set bit", GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, 0x00FFFFFF, 0x8000, 0x8000},
        {"1555 source with a clear bit", GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_1555, 0x7FFF, 0x0421, 0x0421},
        {"1555 source with a set bit", GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_1555, 0xFC00, 0x03FF, 0xFC00},
        {"A 8 takes the larger alpha", GR_FORMAT_A_8, GR_FORMAT_ARGB_8888, 0x30000000, 0x20, 0x30},
        {"A 8 keeps its larger alpha", GR_FORMAT_A_8, GR_FORMAT_A_8, 0x10, 0x20, 0x20},
        {"L 8 under opaque white", GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, 0xFFFFFFFF, 0x00, 0xFF},
        {"AL 8 blends the byte over itself", GR_FORMAT_AL_8, GR_FORMAT_AL_8, 0x80, 0x00, 0x44},
        {"P 8 stays transparent", GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, 0x7FFF0000, 0x00, 42},
        {"P 8 becomes opaque red", GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, 0xFFFF0000, 0x00, 9},
        {"P 8 onto P 8: opaque source entry", GR_FORMAT_P_8, GR_FORMAT_P_8, 1, 0, 9},
        {"P 8 onto P 8: no entry opaque", GR_FORMAT_P_8, GR_FORMAT_P_8, 0, 0, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendOne(c.dest, c.source, c.s, c.d, &palettes), c.expected) << c.what;
}

namespace {

struct Blocks {
    unsigned pitch;
    std::vector<uint8_t> bytes;
};

unsigned BlockBytes(unsigned format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
}

} // namespace

TEST(ImgCnvBlend, BlockDestinationsAgreeWithThePerPixelReference) {
    std::mt19937 random(11);
    const Coord2u sizes[] = {{13, 7}, {2, 2}, {1, 1}, {8, 8}};
    for (unsigned format : DXT_DESTS) {
        unsigned alphaEnc, variant;
        ImgCnvDxtGetCoding(format, &alphaEnc, &variant);
        for (unsigned flags : {(unsigned)GR_BLT_BLEND, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA}) {
            const CImgBlt* blt = Find(format, GR_FORMAT_ARGB_8888, flags);
            ASSERT_NE(blt, nullptr);
            for (Coord2u dims : sizes) {
                unsigned bx = (dims.x + 3) / 4, by = (dims.y + 3) / 4, bytes = BlockBytes(format);
                Blocks dest = {(bx + 1) * bytes, {}};
                dest.bytes.resize((size_t)dest.pitch * by);
                for (uint8_t& b : dest.bytes)
                    b = (uint8_t)random();
                unsigned sourcePitch = (dims.x + 1) * 4;
                std::vector<uint32_t> source((size_t)(dims.x + 1) * dims.y);
                for (uint32_t& p : source)
                    p = RandomSourcePixel(random, GR_FORMAT_ARGB_8888);
                Blocks before = dest;
                blt->Convert(dest.bytes.data(), nullptr, nullptr, dest.pitch, source.data(), nullptr, sourcePitch,
                             &dims);
                for (unsigned y = 0; y < by; ++y) {
                    for (unsigned x = 0; x <= bx; ++x) {
                        size_t offset = (size_t)y * dest.pitch + x * bytes;
                        if (x == bx) {
                            ASSERT_EQ(memcmp(&dest.bytes[offset], &before.bytes[offset], bytes), 0);
                            continue;
                        }
                        uint32_t pixels[16];
                        ImgDxtDecodeBlock(pixels, &before.bytes[offset], alphaEnc, variant);
                        for (unsigned i = 0; i < 16; ++i) {
                            unsigned px = 4 * x + i % 4, py = 4 * y + i / 4;
                            if (px >= dims.x || py >= dims.y)
                                continue;
                            uint32_t s = source[(size_t)py * (dims.x + 1) + px];
                            uint32_t blended = RefBlend(s, pixels[i]);
                            if (flags & GR_BLT_PRESERVE_DEST_ALPHA)
                                blended = (pixels[i] & 0xFF000000) | (blended & 0xFFFFFF);
                            pixels[i] = blended;
                        }
                        uint32_t words[4];
                        unsigned count;
                        ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, variant);
                        ASSERT_EQ(count * 4, bytes);
                        ASSERT_EQ(memcmp(&dest.bytes[offset], words, bytes), 0)
                            << format << " flags " << flags << " block " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(ImgCnvBlend, KeepingTheAlphaOfABlockDestination) {
    uint32_t pixels[16];
    std::fill(pixels, pixels + 16, 0x40102030);
    uint32_t block[4];
    unsigned count;
    ImgDxtEncodeBlock(block, &count, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    uint32_t source[16];
    std::fill(source, source + 16, 0xFFFFFFFF);
    Coord2u dims = {4, 4};
    struct Case {
        unsigned flags;
        uint32_t alpha;
    } cases[] = {{GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA, 0x40}, {GR_BLT_BLEND, 0xFF}};
    for (const Case& c : cases) {
        uint32_t dest[4];
        memcpy(dest, block, sizeof(dest));
        Find(GR_FORMAT_DXT5, GR_FORMAT_ARGB_8888, c.flags)->Convert(dest, nullptr, nullptr, 16, source, nullptr, 16,
                                                                    &dims);
        ImgDxtDecodeBlock(pixels, dest, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
        for (uint32_t p : pixels)
            EXPECT_EQ(p, c.alpha << 24 | 0xFFFFFF) << "flags " << c.flags;
    }
}

TEST(ImgCnvBlend, BlitsOfOtherSourcesBlendThroughTheHub) {
    // RGB 565 has no blend of its own into ARGB 4444: it is widened first, then blended.
    uint16_t source = 0xF800;  // opaque red
    uint16_t dest = 0x0F0F;
    void* destBits[1] = {&dest};
    const void* sourceBits[1] = {&source};
    unsigned passes = 0;
    ASSERT_TRUE(ImgBltLevels(destBits, nullptr, GR_FORMAT_ARGB_4444, nullptr, sourceBits, nullptr, GR_FORMAT_RGB_565,
                             nullptr, {1, 1}, 1, GR_BLT_BLEND, &passes));
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(dest, 0xFF00);

    // P 8 onto P 8 with a blend is one pass whatever the palettes.
    uint32_t sourcePalette[256] = {0xFF00FF00}, destPalette[256] = {0xFF00FF00};
    uint8_t index = 0, destIndex = 3;
    void* paletted[1] = {&destIndex};
    const void* sourcePaletted[1] = {&index};
    ASSERT_TRUE(ImgBltLevels(paletted, destPalette, GR_FORMAT_P_8, nullptr, sourcePaletted, sourcePalette,
                             GR_FORMAT_P_8, nullptr, {1, 1}, 1, GR_BLT_BLEND, &passes));
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(destIndex, 0);
}
