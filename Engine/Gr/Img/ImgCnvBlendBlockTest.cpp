#include "Engine/Gr/Img/ImgCnvBlendBlock.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <random>
#include <string.h>
#include <vector>

namespace {

const unsigned BLEND = GR_BLT_BLEND;
const unsigned KEEP_ALPHA = GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA;
const unsigned KEEP_RGB = GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_RGB;

struct Registration {
    unsigned dest, source, flags;
};

const Registration BLOCK_BLENDS[] = {
    {GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND}, {GR_FORMAT_DXT1, GR_FORMAT_DXT1, KEEP_ALPHA},
    {GR_FORMAT_DXT2, GR_FORMAT_DXT2, BLEND}, {GR_FORMAT_DXT2, GR_FORMAT_DXT2, KEEP_ALPHA},
    {GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND}, {GR_FORMAT_DXT3, GR_FORMAT_DXT3, KEEP_ALPHA},
    {GR_FORMAT_DXT4, GR_FORMAT_DXT4, BLEND}, {GR_FORMAT_DXT4, GR_FORMAT_DXT4, KEEP_ALPHA},
    {GR_FORMAT_DXT5, GR_FORMAT_DXT5, BLEND}, {GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_ALPHA},
    {GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_RGB}, {GR_FORMAT_DXT3, GR_FORMAT_DXT2, BLEND},
    {GR_FORMAT_DXT3, GR_FORMAT_DXT2, KEEP_ALPHA}, {GR_FORMAT_DXT1, GR_FORMAT_DXT2, BLEND},
    {GR_FORMAT_DXT1, GR_FORMAT_DXT3, BLEND}, {GR_FORMAT_DXT1, GR_FORMAT_DXT5, KEEP_ALPHA},
};

// The per-block reference, written from the rules: which source blocks are opaque or
// transparent, what their shortcut writes, and per pixel the weight (15 A + 128) / 255 with
// each share rounded, the sum limited to 255.

enum Kind { MIXED, OPAQUE, TRANSPARENT };

unsigned Bytes(unsigned format) {
    return format == GR_FORMAT_DXT1 ? 8 : 16;
}

unsigned AlphaEnc(unsigned format) {
    if (format == GR_FORMAT_DXT1)
        return DXT_ALPHA_1BIT;
    return format <= GR_FORMAT_DXT3 ? DXT_ALPHA_EXPLICIT : DXT_ALPHA_INTERP;
}

bool Premultiplied(unsigned format) {
    return format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT4;
}

unsigned Index3(const uint8_t* half, unsigned i) {
    uint64_t bits = 0;
    for (unsigned b = 0; b < 6; ++b)
        bits |= (uint64_t)half[2 + b] << (8 * b);
    return (bits >> (3 * i)) & 7;
}

bool FourColor(const uint8_t* colorHalf) {
    return (colorHalf[0] | colorHalf[1] << 8) > (colorHalf[2] | colorHalf[3] << 8);
}

Kind RefKind(const uint8_t* block, unsigned format) {
    if (format == GR_FORMAT_DXT1) {
        if (FourColor(block))
            return OPAQUE;
        bool allThree = block[4] == 0xFF && block[5] == 0xFF && block[6] == 0xFF && block[7] == 0xFF;
        return allThree ? TRANSPARENT : MIXED;
    }
    if (AlphaEnc(format) == DXT_ALPHA_EXPLICIT) {
        if (std::all_of(block, block + 8, [](uint8_t b) { return b == 0xFF; }))
            return OPAQUE;
        return std::all_of(block, block + 8, [](uint8_t b) { return b == 0; }) ? TRANSPARENT : MIXED;
    }
    auto all = [&](unsigned index) {
        for (unsigned i = 0; i < 16; ++i) {
            if (Index3(block, i) != index)
                return false;
        }
        return true;
    };
    if ((block[0] == 255 && all(0)) || (block[0] <= block[1] && all(7)))
        return OPAQUE;
    if ((block[1] == 0 && all(1)) || (block[0] == 0 && all(0)))
        return TRANSPARENT;
    return MIXED;
}

uint32_t Share(uint32_t v, unsigned w) {
    return w < 8 ? (v * w + 8) / 15 : v - (v * (15 - w) + 8) / 15;
}

uint32_t RefPixel(uint32_t s, uint32_t d, unsigned sourceFormat, unsigned flags) {
    uint32_t sa = s >> 24, da = d >> 24;
    if (flags == KEEP_RGB)
        return std::max(sa, da) << 24 | (d & 0xFFFFFF);
    if (sourceFormat == GR_FORMAT_DXT1) {
        if (!sa)
            return d;
        return flags == KEEP_ALPHA ? (d & 0xFF000000) | (s & 0xFFFFFF) : s;
    }
    unsigned w = (sa * 15 + 128) / 255;
    uint32_t color = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        uint32_t sum = (Premultiplied(sourceFormat) ? sc : Share(sc, w)) + Share(dc, 15 - w);
        color |= std::min(sum, 255u) << shift;
    }
    return (flags == KEEP_ALPHA ? da : std::max(sa, da)) << 24 | color;
}

void RefBlendBlock(uint8_t* dest, const uint8_t* source, const Registration& reg) {
    Kind kind = RefKind(source, reg.source);
    if (kind == TRANSPARENT)
        return;
    const uint8_t* sourceColor = source + Bytes(reg.source) - 8;
    if (kind == OPAQUE) {
        if (reg.flags == KEEP_RGB) {
            memcpy(dest, source, 8);
            return;
        }
        if (reg.dest == GR_FORMAT_DXT1 && reg.source == GR_FORMAT_DXT1) {
            if (reg.flags == BLEND) {
                memcpy(dest, source, 8);
                return;
            }
        } else if (reg.dest == GR_FORMAT_DXT1) {
            if (reg.flags == BLEND || FourColor(dest)) {
                memcpy(dest, sourceColor, 8);
                // Index 3 of three-colour order is opaque in the source: it becomes index 2.
                for (unsigned i = 0; i < 16; ++i) {
                    if (!FourColor(sourceColor) && (dest[4 + i / 4] >> (2 * (i % 4)) & 3) == 3)
                        dest[4 + i / 4] ^= (uint8_t)(1 << (2 * (i % 4)));
                }
                return;
            }
        } else if (reg.flags == KEEP_ALPHA) {
            if (!Premultiplied(reg.dest) || RefKind(dest, reg.dest) == OPAQUE) {
                memcpy(dest + 8, sourceColor, 8);
                return;
            }
        } else {
            memcpy(dest, source, 16);
            return;
        }
    }
    uint32_t s[16], d[16];
    unsigned destVariant = Premultiplied(reg.dest) ? DXT_VARIANT_PREMULTIPLIED : DXT_VARIANT_PLAIN;
    ImgDxtDecodeBlock(s, source, AlphaEnc(reg.source), DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(d, dest, AlphaEnc(reg.dest), destVariant);
    for (unsigned i = 0; i < 16; ++i)
        d[i] = RefPixel(s[i], d[i], reg.source, reg.flags);
    uint32_t words[4];
    unsigned count;
    ImgDxtEncodeBlock(words, &count, d, AlphaEnc(reg.dest), destVariant);
    memcpy(dest, words, count * 4);
}

void MakeBlock(std::mt19937& random, uint8_t* block, unsigned format, Kind kind) {
    for (unsigned i = 0; i < Bytes(format); ++i)
        block[i] = (uint8_t)random();
    if (format == GR_FORMAT_DXT1) {
        uint16_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
        if (c0 == c1)
            c0 ^= 1;
        bool four = kind == OPAQUE || (kind == MIXED && random() % 2);
        if (four != (c0 > c1))
            std::swap(c0, c1);
        block[0] = (uint8_t)c0, block[1] = (uint8_t)(c0 >> 8), block[2] = (uint8_t)c1, block[3] = (uint8_t)(c1 >> 8);
        if (kind == TRANSPARENT)
            memset(block + 4, 0xFF, 4);
        return;
    }
    if (kind == MIXED)
        return;
    if (AlphaEnc(format) == DXT_ALPHA_EXPLICIT) {
        memset(block, kind == OPAQUE ? 0xFF : 0, 8);
        return;
    }
    // Either of the two codings of each kind.
    bool first = random() % 2;
    if (kind == OPAQUE) {
        if (first) {
            block[0] = 255;
            memset(block + 2, 0, 6);
        } else {
            block[0] = std::min(block[0], block[1]);
            memset(block + 2, 0xFF, 6);
        }
    } else if (first) {
        const uint8_t ones[6] = {0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
        block[1] = 0;
        memcpy(block + 2, ones, 6);
    } else {
        block[0] = 0;
        memset(block + 2, 0, 6);
    }
}

// False when the two end points are equal.
bool MakeFourColor(uint8_t* colorHalf) {
    if (!FourColor(colorHalf)) {
        std::swap(colorHalf[0], colorHalf[2]);
        std::swap(colorHalf[1], colorHalf[3]);
    }
    return FourColor(colorHalf);
}

const CImgBlt* Find(unsigned dest, unsigned source, unsigned flags) {
    const CImgBlt* blt = ImgBltFind(dest, source, flags);
    EXPECT_NE(blt, nullptr) << dest << " from " << source << " flags " << flags;
    return blt;
}

void ConvertBlock(const Registration& reg, uint8_t* dest, const uint8_t* source) {
    Coord2u dims = {4, 4};
    Find(reg.dest, reg.source, reg.flags)->Convert(dest, nullptr, nullptr, 16, source, nullptr, 16, &dims);
}

// A block coded from 16 pixels.
std::vector<uint8_t> Encode(uint32_t pixels[16], unsigned format) {
    uint32_t words[4];
    unsigned count;
    ImgDxtEncodeBlock(words, &count, pixels, AlphaEnc(format), Premultiplied(format) ? 1 : 0);
    return std::vector<uint8_t>((uint8_t*)words, (uint8_t*)words + count * 4);
}

} // namespace

TEST(ImgCnvBlendBlock, TheRegistryHoldsTheBlockBlends) {
    std::vector<Registration> expected(std::begin(BLOCK_BLENDS), std::end(BLOCK_BLENDS));
    expected.push_back({GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, BLEND});
    EXPECT_EQ(expected.size(), 17u);
    for (const Registration& reg : expected) {
        unsigned seen = 0;
        for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt))
            seen += blt->m_destFormat == reg.dest && blt->m_sourceFormat == reg.source && blt->m_flags == reg.flags;
        EXPECT_EQ(seen, 1u) << reg.dest << " from " << reg.source << " flags " << reg.flags;
    }
}

TEST(ImgCnvBlendBlock, EveryBlendAgreesWithThePerBlockReference) {
    std::mt19937 random(5);
    const Coord2u sizes[] = {{16, 8}, {12, 4}, {2, 2}, {5, 9}};
    for (const Registration& reg : BLOCK_BLENDS) {
        const CImgBlt* blt = Find(reg.dest, reg.source, reg.flags);
        ASSERT_NE(blt, nullptr);
        unsigned db = Bytes(reg.dest), sb = Bytes(reg.source);
        unsigned kinds[3] = {};
        for (Coord2u dims : sizes) {
            unsigned bx = (dims.x + 3) / 4, by = (dims.y + 3) / 4;
            // One spare block after each row of blocks.
            unsigned destPitch = (bx + 1) * db, sourcePitch = (bx + 1) * sb;
            std::vector<uint8_t> dest((size_t)destPitch * by), source((size_t)sourcePitch * by);
            for (unsigned y = 0; y < by; ++y) {
                for (unsigned x = 0; x <= bx; ++x) {
                    Kind kind = (Kind)(random() % 3);
                    MakeBlock(random, &source[y * sourcePitch + x * sb], reg.source, kind);
                    MakeBlock(random, &dest[y * destPitch + x * db], reg.dest, random() % 2 ? OPAQUE : MIXED);
                    kinds[RefKind(&source[y * sourcePitch + x * sb], reg.source)]++;
                }
            }
            std::vector<uint8_t> expected = dest;
            blt->Convert(dest.data(), nullptr, nullptr, destPitch, source.data(), nullptr, sourcePitch, &dims);
            for (unsigned y = 0; y < by; ++y) {
                for (unsigned x = 0; x < bx; ++x)
                    RefBlendBlock(&expected[y * destPitch + x * db], &source[y * sourcePitch + x * sb], reg);
            }
            for (size_t i = 0; i < dest.size(); ++i) {
                ASSERT_EQ(dest[i], expected[i]) << reg.dest << " from " << reg.source << " flags " << reg.flags
                                                << " byte " << i << " of " << dims.x << "x" << dims.y;
            }
        }
        EXPECT_TRUE(kinds[MIXED] && kinds[OPAQUE] && kinds[TRANSPARENT]);
    }
}

TEST(ImgCnvBlendBlock, OpaqueAndTransparentSourceBlocksTakeTheirShortcut) {
    enum Result { UNCHANGED, WHOLE_SOURCE, SOURCE_COLOR_HALF, SOURCE_ALPHA_HALF, COLOR_HALF_AS_BLOCK };
    struct Case {
        Registration reg;
        Kind kind;
        Result result;
    } cases[] = {
        {{GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND}, OPAQUE, WHOLE_SOURCE},
        {{GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND}, TRANSPARENT, UNCHANGED},
        {{GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_ALPHA}, OPAQUE, SOURCE_COLOR_HALF},
        {{GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_RGB}, OPAQUE, SOURCE_ALPHA_HALF},
        {{GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_RGB}, TRANSPARENT, UNCHANGED},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND}, OPAQUE, WHOLE_SOURCE},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND}, TRANSPARENT, UNCHANGED},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT1, KEEP_ALPHA}, TRANSPARENT, UNCHANGED},
        {{GR_FORMAT_DXT4, GR_FORMAT_DXT4, BLEND}, OPAQUE, WHOLE_SOURCE},
        {{GR_FORMAT_DXT4, GR_FORMAT_DXT4, BLEND}, TRANSPARENT, UNCHANGED},
        {{GR_FORMAT_DXT3, GR_FORMAT_DXT2, KEEP_ALPHA}, OPAQUE, SOURCE_COLOR_HALF},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT3, BLEND}, OPAQUE, COLOR_HALF_AS_BLOCK},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT5, KEEP_ALPHA}, OPAQUE, COLOR_HALF_AS_BLOCK},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 8; ++trial) {
            uint8_t source[16], dest[16], before[16];
            MakeBlock(random, source, c.reg.source, c.kind);
            // Four-colour colour halves, so that every shortcut applies.
            MakeBlock(random, dest, c.reg.dest, MIXED);
            if (c.reg.dest == GR_FORMAT_DXT1)
                MakeFourColor(dest);
            if (c.reg.source != GR_FORMAT_DXT1 && !MakeFourColor(source + 8))
                continue;
            memcpy(before, dest, 16);
            ConvertBlock(c.reg, dest, source);
            unsigned bytes = Bytes(c.reg.dest);
            std::vector<uint8_t> expected(before, before + bytes);
            switch (c.result) {
                case UNCHANGED:
                    break;
                case WHOLE_SOURCE:
                    memcpy(expected.data(), source, bytes);
                    break;
                case SOURCE_COLOR_HALF:
                    memcpy(expected.data() + 8, source + 8, 8);
                    break;
                case SOURCE_ALPHA_HALF:
                    memcpy(expected.data(), source, 8);
                    break;
                case COLOR_HALF_AS_BLOCK:
                    memcpy(expected.data(), source + 8, 8);
                    break;
            }
            EXPECT_EQ(std::vector<uint8_t>(dest, dest + bytes), expected)
                << c.reg.dest << " from " << c.reg.source << " flags " << c.reg.flags << " kind " << c.kind;
        }
    }
}

TEST(ImgCnvBlendBlock, OneBitSourcesBlendByTheirTransparency) {
    // A four-colour source whose indices are all 3 is opaque p3; with flags 3 it is blended,
    // not copied: every pixel takes p3's colour and keeps the destination's alpha.
    const uint8_t source[8] = {0x00, 0xF8, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t dest[8] = {0x00, 0x00, 0xFF, 0xFF, 0x0F, 0xF0, 0x00, 0xFF};  // three colours, some transparent
    uint32_t sourcePixels[16], pixels[16];
    ImgDxtDecodeBlock(sourcePixels, source, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(pixels, dest, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    for (unsigned i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFF000000) | (sourcePixels[i] & 0xFFFFFF);
    uint8_t out[8];
    memcpy(out, dest, 8);
    ConvertBlock({GR_FORMAT_DXT1, GR_FORMAT_DXT1, KEEP_ALPHA}, out, source);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Encode(pixels, GR_FORMAT_DXT1));

    // An opaque DXT5 source over a three-colour DXT1 block keeps the transparent pixels.
    uint8_t opaque[16];
    std::mt19937 random(9);
    MakeBlock(random, opaque, GR_FORMAT_DXT5, OPAQUE);
    memcpy(out, dest, 8);
    ConvertBlock({GR_FORMAT_DXT1, GR_FORMAT_DXT5, KEEP_ALPHA}, out, opaque);
    uint32_t before[16], after[16];
    ImgDxtDecodeBlock(before, dest, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(after, out, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(after[i] >> 24, before[i] >> 24) << i;
}

TEST(ImgCnvBlendBlock, APremultipliedSourceAddsItsStoredColour) {
    // Pixel 0 opaque, every other one transparent, over a half-transparent grey.
    uint8_t source[16] = {0x0F, 0, 0, 0, 0, 0, 0, 0};
    uint32_t colors[16];
    std::fill(colors, colors + 16, 0xFF306090);
    uint32_t words[4];
    unsigned count;
    ImgDxtEncodeBlock(words, &count, colors, DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
    memcpy(source + 8, words, 8);
    uint32_t destPixels[16];
    std::fill(destPixels, destPixels + 16, 0x88C0C0C0);
    std::vector<uint8_t> dest = Encode(destPixels, GR_FORMAT_DXT2);

    uint32_t stored[16], unpremultiplied[16], expected[16];
    ImgDxtDecodeBlock(stored, source, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN);
    ImgDxtDecodeBlock(unpremultiplied, dest.data(), DXT_ALPHA_EXPLICIT, DXT_VARIANT_PREMULTIPLIED);
    expected[0] = 0xFF000000 | (stored[0] & 0xFFFFFF);
    for (unsigned i = 1; i < 16; ++i) {
        uint32_t color = 0;
        for (unsigned shift = 0; shift < 24; shift += 8)
            color |= std::min(((stored[i] >> shift) & 255) + ((unpremultiplied[i] >> shift) & 255), 255u) << shift;
        expected[i] = (unpremultiplied[i] & 0xFF000000) | color;
    }
    ConvertBlock({GR_FORMAT_DXT2, GR_FORMAT_DXT2, BLEND}, dest.data(), source);
    EXPECT_EQ(dest, Encode(expected, GR_FORMAT_DXT2));
}

TEST(ImgCnvBlendBlock, Argb4444BlendsOnlyThePixelsInside) {
    std::mt19937 random(4);
    uint8_t block[16];
    MakeBlock(random, block, GR_FORMAT_DXT5, MIXED);
    const uint16_t source[2][2] = {{0x8F00, 0xF0F0}, {0x00FF, 0x1234}};
    uint32_t expected[16];
    ImgDxtDecodeBlock(expected, block, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 2; ++x) {
            uint32_t s = source[y][x], d = expected[y * 4 + x];
            uint32_t wide = (s >> 12) * 17 << 24 | ((s >> 8) & 15) * 17 << 16 | ((s >> 4) & 15) * 17 << 8 | (s & 15) * 17;
            expected[y * 4 + x] = RefPixel(wide, d, GR_FORMAT_DXT5, BLEND);
        }
    }
    Coord2u dims = {2, 2};
    Find(GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, BLEND)->Convert(block, nullptr, nullptr, 16, source, nullptr, 4, &dims);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 16), Encode(expected, GR_FORMAT_DXT5));
}

// An opaque source whose colour half is in three-colour order with index 3 stays opaque in
// DXT1, where index 3 of that order would be transparent: the index moves to 2, which has
// the same colour, and the block is the one the plain transcode into DXT1 writes.
TEST(ImgCnvBlendBlock, AnOpaqueColourHalfStaysOpaqueInDxt1) {
    // Pixels 0 to 3 have index 3, pixels 4 to 7 index 1, the others 0.
    const uint8_t colorHalf[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x55, 0x00, 0x00};
    const uint8_t expected[8] = {0x00, 0x00, 0xFF, 0xFF, 0xAA, 0x55, 0x00, 0x00};
    uint8_t source[16];
    memset(source, 0xFF, 8);
    memcpy(source + 8, colorHalf, 8);
    std::vector<uint32_t> decodedSource(16);
    ImgDxtDecodeBlock(decodedSource.data(), source, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN);

    uint8_t dxt5[16] = {255, 0, 0, 0, 0, 0, 0, 0};
    memcpy(dxt5 + 8, colorHalf, 8);
    struct Case {
        Registration reg;
        const uint8_t* block;
    } cases[] = {
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0}, source},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT3, BLEND}, source},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT2, BLEND}, source},
        {{GR_FORMAT_DXT1, GR_FORMAT_DXT5, KEEP_ALPHA}, dxt5},
    };
    for (const Case& c : cases) {
        // A four-colour destination, so that keeping its alpha keeps every pixel opaque.
        uint8_t dest[8] = {0xFF, 0xFF, 0x00, 0x00, 0x1B, 0x1B, 0x1B, 0x1B};
        ConvertBlock(c.reg, dest, c.block);
        EXPECT_EQ(std::vector<uint8_t>(dest, dest + 8), std::vector<uint8_t>(expected, expected + 8))
            << c.reg.source << " flags " << c.reg.flags;
        std::vector<uint32_t> pixels(16);
        ImgDxtDecodeBlock(pixels.data(), dest, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        EXPECT_EQ(pixels, decodedSource);
    }
}

// Where a shortcut's copy would give another result than the blend, the block is blended.
TEST(ImgCnvBlendBlock, CopiesThatWouldChangeTheResultAreBlendedInstead) {
    // An opaque colour over a half-transparent premultiplied block keeping its alpha: the
    // colour comes out as the source's, not divided by the destination's alpha.
    uint32_t pixels[16];
    uint32_t colors[16];
    std::fill(colors, colors + 16, 0xFF404040);
    std::vector<uint8_t> opaque = Encode(colors, GR_FORMAT_DXT2);
    std::fill(colors, colors + 16, 0x88C0C0C0);
    std::vector<uint8_t> half = Encode(colors, GR_FORMAT_DXT2);
    ConvertBlock({GR_FORMAT_DXT2, GR_FORMAT_DXT2, KEEP_ALPHA}, half.data(), opaque.data());
    ImgDxtDecodeBlock(pixels, half.data(), DXT_ALPHA_EXPLICIT, DXT_VARIANT_PREMULTIPLIED);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i] >> 24, 0x88u) << i;
        EXPECT_NEAR((int)(pixels[i] & 255), 0x40, 4) << i;
    }
}

// A blended block equals the two passes through ARGB 8888 (the source decoded, then the hub's
// blend into the block format), wherever neither side takes a shortcut. Not compared, by
// design: premultiplied sources, whose stored colour is added as it stands rather than
// decoded and weighted; flags 5, which the hub does not have; opaque and transparent source
// blocks, which are copied or skipped rather than coded again; and the places of a partial
// block outside the image, which the block blends treat like the rest of the block.
TEST(ImgCnvBlendBlock, MixedBlocksEqualTheTwoPassesThroughArgb8888) {
    const Registration plain[] = {
        {GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND}, {GR_FORMAT_DXT1, GR_FORMAT_DXT1, KEEP_ALPHA},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND}, {GR_FORMAT_DXT3, GR_FORMAT_DXT3, KEEP_ALPHA},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5, BLEND}, {GR_FORMAT_DXT5, GR_FORMAT_DXT5, KEEP_ALPHA},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT3, BLEND}, {GR_FORMAT_DXT1, GR_FORMAT_DXT5, KEEP_ALPHA},
        {GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, BLEND},
    };
    std::mt19937 random(12);
    for (const Registration& reg : plain) {
        bool fromBlocks = reg.source != GR_FORMAT_ARGB_4444;
        std::vector<Coord2u> sizes = {{32, 16}, {8, 4}};
        if (!fromBlocks)
            sizes.insert(sizes.end(), {{2, 2}, {5, 9}});
        unsigned compared = 0;
        for (Coord2u dims : sizes) {
            unsigned bx = (dims.x + 3) / 4, by = (dims.y + 3) / 4, db = Bytes(reg.dest);
            unsigned sourcePitch = fromBlocks ? bx * Bytes(reg.source) : dims.x * 2;
            std::vector<uint8_t> source((size_t)sourcePitch * (fromBlocks ? by : dims.y));
            std::vector<uint8_t> dest((size_t)bx * db * by);
            for (uint8_t& b : source)
                b = (uint8_t)random();
            for (unsigned i = 0; i < bx * by; ++i) {
                if (fromBlocks)
                    MakeBlock(random, &source[i * Bytes(reg.source)], reg.source, random() % 4 ? MIXED : OPAQUE);
                MakeBlock(random, &dest[i * db], reg.dest, random() % 2 ? OPAQUE : MIXED);
            }
            std::vector<uint8_t> direct = dest, twoPass = dest;
            Find(reg.dest, reg.source, reg.flags)
                ->Convert(direct.data(), nullptr, nullptr, bx * db, source.data(), nullptr, sourcePitch, &dims);
            std::vector<uint32_t> argb((size_t)dims.x * dims.y);
            Find(GR_FORMAT_ARGB_8888, reg.source, 0)
                ->Convert(argb.data(), nullptr, nullptr, dims.x * 4, source.data(), nullptr, sourcePitch, &dims);
            Find(reg.dest, GR_FORMAT_ARGB_8888, reg.flags)
                ->Convert(twoPass.data(), nullptr, nullptr, bx * db, argb.data(), nullptr, dims.x * 4, &dims);
            for (unsigned i = 0; i < bx * by; ++i) {
                if (fromBlocks) {
                    Kind kind = RefKind(&source[i * Bytes(reg.source)], reg.source);
                    bool blendsOpaque = reg.source == GR_FORMAT_DXT1 && reg.flags == KEEP_ALPHA;
                    if (kind == TRANSPARENT || (kind == OPAQUE && !blendsOpaque))
                        continue;
                }
                ++compared;
                EXPECT_EQ(memcmp(&direct[i * db], &twoPass[i * db], db), 0)
                    << reg.dest << " from " << reg.source << " flags " << reg.flags << " block " << i;
            }
        }
        EXPECT_GE(compared, 8u) << reg.dest << " from " << reg.source << " flags " << reg.flags;
    }
}

// The two terms add per channel, each limited to 255 on its own: a channel that overflows
// changes neither the one above it nor, where that one sums to exactly 255, the one above that.
TEST(ImgCnvBlendBlock, TheColourSumSaturatesPerChannel) {
    // Source: DXT2, nibble 0 everywhere but pixel 0 (nibble 1), colour (0, 130, 255) stored.
    // Destination: opaque DXT2 of colour (0, 125, 8). Blue overflows, green sums to 255.
    uint8_t source[16] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x04, 0x1F, 0x04, 0, 0, 0, 0};
    const uint8_t dest[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE1, 0x03, 0xE1, 0x03, 0, 0, 0, 0};
    for (Registration reg : {Registration{GR_FORMAT_DXT2, GR_FORMAT_DXT2, BLEND},
                             Registration{GR_FORMAT_DXT3, GR_FORMAT_DXT2, KEEP_ALPHA}}) {
        uint8_t got[16], expected[16];
        memcpy(got, dest, 16);
        memcpy(expected, dest, 16);
        ConvertBlock(reg, got, source);
        RefBlendBlock(expected, source, reg);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 16), std::vector<uint8_t>(expected, expected + 16))
            << reg.dest << " flags " << reg.flags;
        uint32_t pixels[16];
        ImgDxtDecodeBlock(pixels, got, DXT_ALPHA_EXPLICIT, Premultiplied(reg.dest) ? 1 : 0);
        EXPECT_EQ(pixels[5], 0xFF00FFFFu);
    }
}
