#include "Engine/Gr/Img/ImgCnvDirectDxt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCnv.h"
#include "Engine/Gr/Img/ImgCnvDxt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgPrec.h"

#include <string.h>

// One ARGB 8888 pixel packed into the destination's bytes, little-endian.
using DirectPackFunc = uint32_t (*)(uint32_t argb);
// One block of the destination from one block of the source.
using DirectBlockFunc = void (*)(uint8_t* dest, const uint8_t* source);

// Colour channels 10 bits apart, so that one addition forms the sums of all three.
constexpr uint32_t DIRECT_LANE_ONES = 1u << 20 | 1u << 10 | 1u;
// The 3-bit index field of an interpolated half: every index 7, every index 1.
constexpr uint64_t DIRECT_INTERP_ALL_7 = 0xFFFFFFFFFFFF;
constexpr uint64_t DIRECT_INTERP_ALL_1 = 0x249249249249;

static const uint32_t* const s_prec = g_imgPrecTable.data();

static unsigned DirectBlockBytes(unsigned format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 8 : 16;
}

static uint32_t DirectLanes(uint32_t rgb565) {
    return s_prec[IMG_PREC_5_TO_8 + (rgb565 >> 11)] << 20 | s_prec[IMG_PREC_6_TO_8 + ((rgb565 >> 5) & 63)] << 10 |
           s_prec[IMG_PREC_5_TO_8 + (rgb565 & 31)];
}

static uint32_t DirectLanesToArgb(uint32_t lanes, unsigned divisor) {
    return 0xFF000000 | ((lanes >> 20) / divisor) << 16 | (((lanes >> 10) & 1023) / divisor) << 8 |
           (lanes & 1023) / divisor;
}

static bool DirectIsFourColor(const uint8_t* colorHalf) {
    return MemLoad16(colorHalf) > MemLoad16(colorHalf + 2);
}

// The four colours of a DXT1 block; in three-colour order index 3 is the midpoint, transparent.
static void DirectDxt1Palette(uint32_t palette[4], const uint8_t* block) {
    uint32_t e0 = MemLoad16(block), e1 = MemLoad16(block + 2);
    uint32_t c0 = DirectLanes(e0), c1 = DirectLanes(e1);
    palette[0] = DirectLanesToArgb(c0, 1);
    palette[1] = DirectLanesToArgb(c1, 1);
    if (e0 > e1) {
        palette[2] = DirectLanesToArgb(2 * c0 + c1 + DIRECT_LANE_ONES, 3);
        palette[3] = DirectLanesToArgb(c0 + 2 * c1 + DIRECT_LANE_ONES, 3);
    } else {
        palette[2] = DirectLanesToArgb(c0 + c1 + DIRECT_LANE_ONES, 2);
        palette[3] = palette[2] & 0x00FFFFFF;
    }
}

static uint64_t DirectInterpIndices(const uint8_t* half) {
    uint64_t indices = 0;
    for (unsigned i = 0; i < 6; ++i)
        indices |= (uint64_t)half[2 + i] << (8 * i);
    return indices;
}

static bool DirectInterpOpaque(const uint8_t* half) {
    uint64_t indices = DirectInterpIndices(half);
    return (half[0] == 255 && indices == 0) || (half[0] <= half[1] && indices == DIRECT_INTERP_ALL_7);
}

static bool DirectInterpTransparent(const uint8_t* half) {
    uint64_t indices = DirectInterpIndices(half);
    return (half[1] == 0 && indices == DIRECT_INTERP_ALL_1) || (half[0] == 0 && indices == 0);
}

// The explicit half that stands for an interpolated one: 16 levels, by the blend weight's rounding.
static void DirectInterpToExplicit(uint8_t* explicitHalf, const uint8_t* interpHalf) {
    uint32_t pixels[DXT_BLOCK_PIXELS] = {};
    ImgDxtDecodeInterpAlpha(pixels, interpHalf);
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; i += 2) {
        uint32_t v0 = ((pixels[i] >> 24) * 15 + 128) / 255;
        uint32_t v1 = ((pixels[i + 1] >> 24) * 15 + 128) / 255;
        explicitHalf[i / 2] = (uint8_t)(v0 | v1 << 4);
    }
}

// A 16-byte format's colour half as a DXT1 block of opaque pixels. In three-colour order its
// index 3 has the colour of index 2, but would be transparent in DXT1: it moves to index 2.
static void DirectOpaqueColorHalf(uint8_t* dest, const uint8_t* colorHalf) {
    uint32_t indices = MemLoad32(colorHalf + 4);
    if (!DirectIsFourColor(colorHalf))
        indices ^= indices & (indices >> 1) & 0x55555555;
    MemCopy(dest, colorHalf, 4);
    MemStore32(dest + 4, indices);
}

static void DirectEncodeDxt1(uint8_t* dest, uint32_t pixels[DXT_BLOCK_PIXELS], unsigned alphaEnc, unsigned variant) {
    uint32_t words[2 * DXT_HALF_WORDS];
    unsigned resultCount;
    ImgDxtEncodeBlock(words, &resultCount, pixels, alphaEnc, variant);
    ASSERT(resultCount == 2);
    MemCopy(dest, words, DXT_HALF_BYTES);
}

// Block decoders.

static uint32_t PackRgb565(uint32_t argb) {
    return s_prec[IMG_PREC_8_TO_5 + ((argb >> 16) & 255)] << 11 | s_prec[IMG_PREC_8_TO_6 + ((argb >> 8) & 255)] << 5 |
           s_prec[IMG_PREC_8_TO_5 + (argb & 255)];
}

static uint32_t PackArgb1555(uint32_t argb) {
    return (argb >> 31) << 15 | s_prec[IMG_PREC_8_TO_5 + ((argb >> 16) & 255)] << 10 |
           s_prec[IMG_PREC_8_TO_5 + ((argb >> 8) & 255)] << 5 | s_prec[IMG_PREC_8_TO_5 + (argb & 255)];
}

static uint32_t PackArgb4444(uint32_t argb) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    return dn[argb >> 24] << 12 | dn[(argb >> 16) & 255] << 8 | dn[(argb >> 8) & 255] << 4 | dn[argb & 255];
}

static uint32_t PackL8(uint32_t argb) {
    uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    return (IMG_CNV_LUM_RED * r + IMG_CNV_LUM_GREEN * g + IMG_CNV_LUM_BLUE * b) >> 16;
}

static uint32_t PackA8(uint32_t argb) {
    return argb >> 24;
}

static uint32_t PackAbgr8888(uint32_t argb) {
    return (argb & 0xFF00FF00) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
}

static uint32_t PackBgr888(uint32_t argb) {
    return PackAbgr8888(argb) & 0x00FFFFFF;
}

// The DXT1 palette packed into RGB 565 channel by channel: each channel of a palette entry
// depends only on that channel of the two end points, so tables of all end point pairs give
// what the lanes and PackRgb565 give, without the widening and the divisions.
namespace {

struct Rgb565PaletteTables {
    uint8_t same5[32], same6[64];
    uint8_t third5[32][32], half5[32][32];  // [near][far]: (2 near + far) / 3, (near + far) / 2
    uint8_t third6[64][64], half6[64][64];

    Rgb565PaletteTables() {
        const uint32_t* up5 = s_prec + IMG_PREC_5_TO_8;
        const uint32_t* up6 = s_prec + IMG_PREC_6_TO_8;
        const uint32_t* down5 = s_prec + IMG_PREC_8_TO_5;
        const uint32_t* down6 = s_prec + IMG_PREC_8_TO_6;
        for (unsigned a = 0; a < 64; ++a) {
            if (a < 32)
                same5[a] = (uint8_t)down5[up5[a]];
            same6[a] = (uint8_t)down6[up6[a]];
            for (unsigned b = 0; b < 64; ++b) {
                if (a < 32 && b < 32) {
                    third5[a][b] = (uint8_t)down5[(2 * up5[a] + up5[b] + 1) / 3];
                    half5[a][b] = (uint8_t)down5[(up5[a] + up5[b] + 1) / 2];
                }
                third6[a][b] = (uint8_t)down6[(2 * up6[a] + up6[b] + 1) / 3];
                half6[a][b] = (uint8_t)down6[(up6[a] + up6[b] + 1) / 2];
            }
        }
    }
};

}  // namespace

static const Rgb565PaletteTables& PaletteTables() {
    static const Rgb565PaletteTables s_tables;
    return s_tables;
}

// PackRgb565 of each DirectDxt1Palette entry.
static void DirectDxt1PaletteRgb565(const Rgb565PaletteTables& t, uint32_t palette[4], const uint8_t* block) {
    uint32_t e0 = MemLoad16(block), e1 = MemLoad16(block + 2);
    unsigned r0 = e0 >> 11, g0 = (e0 >> 5) & 63, b0 = e0 & 31;
    unsigned r1 = e1 >> 11, g1 = (e1 >> 5) & 63, b1 = e1 & 31;
    palette[0] = (uint32_t)t.same5[r0] << 11 | (uint32_t)t.same6[g0] << 5 | t.same5[b0];
    palette[1] = (uint32_t)t.same5[r1] << 11 | (uint32_t)t.same6[g1] << 5 | t.same5[b1];
    if (e0 > e1) {
        palette[2] = (uint32_t)t.third5[r0][r1] << 11 | (uint32_t)t.third6[g0][g1] << 5 | t.third5[b0][b1];
        palette[3] = (uint32_t)t.third5[r1][r0] << 11 | (uint32_t)t.third6[g1][g0] << 5 | t.third5[b1][b0];
    } else {
        // The transparent index 3 has index 2's colour, and the packing drops the alpha.
        palette[2] = (uint32_t)t.half5[r0][r1] << 11 | (uint32_t)t.half6[g0][g1] << 5 | t.half5[b0][b1];
        palette[3] = palette[2];
    }
}

// A switch of fixed-size stores: a copy of pixelBytes bytes per pixel would be a call each.
static void DirectStoreRow(uint8_t* dest, const uint32_t* packed, unsigned columns, size_t pixelBytes) {
    switch (pixelBytes) {
        case 1:
            for (unsigned c = 0; c < columns; ++c)
                dest[c] = (uint8_t)packed[c];
            break;
        case 2:
            for (unsigned c = 0; c < columns; ++c) {
                uint16_t v = (uint16_t)packed[c];
                memcpy(dest + 2 * c, &v, 2);
            }
            break;
        case 3:
            for (unsigned c = 0; c < columns; ++c) {
                dest[3 * c] = (uint8_t)packed[c];
                dest[3 * c + 1] = (uint8_t)(packed[c] >> 8);
                dest[3 * c + 2] = (uint8_t)(packed[c] >> 16);
            }
            break;
        case 4:
            memcpy(dest, packed, (size_t)columns * 4);
            break;
        default:
            ASSERT_SWITCH(pixelBytes);
    }
}

class CCnvDirectDecode : public CImgBlt {
public:
    CCnvDirectDecode(unsigned destFormat, unsigned sourceFormat, DirectPackFunc pack)
        : CImgBlt(destFormat, sourceFormat, 0), m_pack(pack) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        size_t pixelBytes = ImgFmtGetBitCount(m_destFormat) / 8;
        unsigned blockBytes = DirectBlockBytes(m_sourceFormat);
        unsigned alphaEnc, variant;
        ImgCnvDxtGetCoding(m_sourceFormat, &alphaEnc, &variant);
        bool rgb565 = m_pack == PackRgb565;
        const Rgb565PaletteTables* tables = rgb565 ? &PaletteTables() : nullptr;
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            const uint8_t* block = (const uint8_t*)sourceBits + (size_t)(y / DXT_BLOCK_CY) * sourcePitch;
            unsigned rows = dims->y - y < DXT_BLOCK_CY ? dims->y - y : DXT_BLOCK_CY;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += blockBytes) {
                uint32_t packed[DXT_BLOCK_PIXELS];
                if (m_sourceFormat == GR_FORMAT_DXT1) {
                    // Four colours to pack, then only indices.
                    uint32_t palette[4];
                    if (rgb565) {
                        DirectDxt1PaletteRgb565(*tables, palette, block);
                    } else {
                        DirectDxt1Palette(palette, block);
                        for (uint32_t& entry : palette)
                            entry = m_pack(entry);
                    }
                    uint32_t indices = MemLoad32(block + 4);
                    if (pixelBytes == 2 && rows == DXT_BLOCK_CY && dims->x - x >= DXT_BLOCK_CX) {
                        // The bulk of 16-bit destinations: each row of four pixels one store.
                        uint8_t* dest = (uint8_t*)destBits + (size_t)y * destPitch + x * pixelBytes;
                        for (unsigned r = 0; r < DXT_BLOCK_CY; ++r, dest += destPitch, indices >>= 8) {
                            uint64_t row = (uint64_t)palette[indices & 3] | (uint64_t)palette[indices >> 2 & 3] << 16 |
                                           (uint64_t)palette[indices >> 4 & 3] << 32 |
                                           (uint64_t)palette[indices >> 6 & 3] << 48;
                            memcpy(dest, &row, 8);
                        }
                        continue;
                    }
                    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i, indices >>= 2)
                        packed[i] = palette[indices & 3];
                } else {
                    // DXTN decodes as DXT5 here: its red stays in the alpha byte.
                    ImgDxtDecodeBlock(packed, block, alphaEnc, variant);
                    uint32_t white = m_sourceFormat == GR_FORMAT_DXTA ? 0x00FFFFFF : 0;
                    for (uint32_t& p : packed)
                        p = m_pack(p | white);
                }
                unsigned columns = dims->x - x < DXT_BLOCK_CX ? dims->x - x : DXT_BLOCK_CX;
                uint8_t* dest = (uint8_t*)destBits + (size_t)y * destPitch + x * pixelBytes;
                for (unsigned r = 0; r < rows; ++r, dest += destPitch)
                    DirectStoreRow(dest, packed + r * DXT_BLOCK_CX, columns, pixelBytes);
            }
        }
    }

private:
    DirectPackFunc m_pack;
};

// Block transcodes.

static void Dxt1ToDxt3(uint8_t* dest, const uint8_t* source) {
    uint32_t alpha[DXT_HALF_WORDS] = {0xFFFFFFFF, 0xFFFFFFFF};
    if (!DirectIsFourColor(source)) {
        uint32_t indices = MemLoad32(source + 4);
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i, indices >>= 2) {
            if ((indices & 3) == 3)
                alpha[i / 8] &= ~(15u << (4 * (i % 8)));
        }
    }
    MemCopy(dest, alpha, DXT_HALF_BYTES);
    MemCopy(dest + DXT_HALF_BYTES, source, DXT_HALF_BYTES);
}

static void Dxt1ToDxt5(uint8_t* dest, const uint8_t* source) {
    if (DirectIsFourColor(source)) {
        MemSet(dest, 0xFF, DXT_HALF_BYTES);
    } else {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        uint32_t indices = MemLoad32(source + 4);
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i, indices >>= 2)
            pixels[i] = (indices & 3) == 3 ? 0 : 0xFF000000;
        ImgDxtEncodeInterpAlpha(dest, pixels);
    }
    MemCopy(dest + DXT_HALF_BYTES, source, DXT_HALF_BYTES);
}

static void Dxt3ToDxt1(uint8_t* dest, const uint8_t* source) {
    uint32_t a0 = MemLoad32(source), a1 = MemLoad32(source + 4);
    if (a0 == 0xFFFFFFFF && a1 == 0xFFFFFFFF) {
        DirectOpaqueColorHalf(dest, source + DXT_HALF_BYTES);
    } else if (!a0 && !a1) {
        uint32_t c0 = MemLoad16(source + DXT_HALF_BYTES);
        MemStore32(dest, c0 | c0 << 16);
        MemStore32(dest + 4, 0xFFFFFFFF);
    } else {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        ImgDxtDecodeBlock(pixels, source, DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN);
        DirectEncodeDxt1(dest, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    }
}

static void Dxt5ToDxt3(uint8_t* dest, const uint8_t* source) {
    DirectInterpToExplicit(dest, source);
    MemCopy(dest + DXT_HALF_BYTES, source + DXT_HALF_BYTES, DXT_HALF_BYTES);
}

static void DxtlToDxt1(uint8_t* dest, const uint8_t* source) {
    if (DirectInterpOpaque(source)) {
        DirectOpaqueColorHalf(dest, source + DXT_HALF_BYTES);
    } else if (DirectInterpTransparent(source)) {
        // Black: every pixel is colour 1, 0x0000.
        MemStore32(dest, 0x00000001);
        MemStore32(dest + 4, 0x55555555);
    } else {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        // The brightness is the alpha, which the premultiplying encoder applies.
        ImgDxtDecodeBlock(pixels, source, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
        DirectEncodeDxt1(dest, pixels, DXT_ALPHA_NONE, DXT_VARIANT_PREMULTIPLIED);
    }
}

static void DxtaToDxt5(uint8_t* dest, const uint8_t* source) {
    static const uint8_t s_white[DXT_HALF_BYTES] = {0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0};
    MemCopy(dest, source, DXT_HALF_BYTES);
    MemCopy(dest + DXT_HALF_BYTES, s_white, DXT_HALF_BYTES);
}

// Alpha-only transfers: the destination's colour half stays.

static void AlphaFromDxta(uint8_t* dest, const uint8_t* source) {
    DirectInterpToExplicit(dest, source);
}

static void AlphaHalfCopy(uint8_t* dest, const uint8_t* source) {
    MemCopy(dest, source, DXT_HALF_BYTES);
}

// DXT1 has no alpha half: the destination is decoded, takes the source's transparency and is
// coded again, unless both blocks are opaque or both transparent already.
static void AlphaDxt1(uint8_t* dest, const uint8_t* source) {
    bool sourceFour = DirectIsFourColor(source), destFour = DirectIsFourColor(dest);
    uint32_t sourceIndices = MemLoad32(source + 4);
    if (sourceFour && destFour)
        return;
    if (!sourceFour && !destFour && sourceIndices == 0xFFFFFFFF && MemLoad32(dest + 4) == 0xFFFFFFFF)
        return;
    uint32_t pixels[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(pixels, dest, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i, sourceIndices >>= 2) {
        bool transparent = !sourceFour && (sourceIndices & 3) == 3;
        pixels[i] = (pixels[i] & 0x00FFFFFF) | (transparent ? 0 : 0xFF000000);
    }
    DirectEncodeDxt1(dest, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
}

// Between two block formats, block by block.
class CCnvDirectBlocks : public CImgBlt {
public:
    CCnvDirectBlocks(unsigned destFormat, unsigned sourceFormat, unsigned flags, DirectBlockFunc block)
        : CImgBlt(destFormat, sourceFormat, flags), m_block(block) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        unsigned destBytes = DirectBlockBytes(m_destFormat), sourceBytes = DirectBlockBytes(m_sourceFormat);
        unsigned columns = (dims->x + DXT_BLOCK_CX - 1) / DXT_BLOCK_CX;
        unsigned rows = (dims->y + DXT_BLOCK_CY - 1) / DXT_BLOCK_CY;
        for (unsigned y = 0; y < rows; ++y) {
            uint8_t* dest = (uint8_t*)destBits + (size_t)y * destPitch;
            const uint8_t* source = (const uint8_t*)sourceBits + (size_t)y * sourcePitch;
            for (unsigned x = 0; x < columns; ++x, dest += destBytes, source += sourceBytes)
                m_block(dest, source);
        }
    }

private:
    DirectBlockFunc m_block;
};

// ARGB 4444 into DXT5; places outside the rectangle repeat the pixel read last before them.
class CCnvDirectArgb4444ToDxt5 : public CImgBlt {
public:
    CCnvDirectArgb4444ToDxt5() : CImgBlt(GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, 0) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            uint8_t* block = (uint8_t*)destBits + (size_t)(y / DXT_BLOCK_CY) * destPitch;
            unsigned rows = dims->y - y < DXT_BLOCK_CY ? dims->y - y : DXT_BLOCK_CY;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += 16) {
                unsigned columns = dims->x - x < DXT_BLOCK_CX ? dims->x - x : DXT_BLOCK_CX;
                uint32_t pixels[DXT_BLOCK_PIXELS];
                uint32_t last = 0;
                for (unsigned r = 0; r < DXT_BLOCK_CY; ++r) {
                    const uint8_t* row = (const uint8_t*)sourceBits + (size_t)(y + r) * sourcePitch + (size_t)x * 2;
                    for (unsigned c = 0; c < DXT_BLOCK_CX; ++c) {
                        if (r < rows && c < columns) {
                            uint32_t s = MemLoad16(row + 2 * c);
                            last = up[s >> 12] << 24 | up[(s >> 8) & 15] << 16 | up[(s >> 4) & 15] << 8 | up[s & 15];
                        }
                        pixels[r * DXT_BLOCK_CX + c] = last;
                    }
                }
                uint32_t words[2 * DXT_HALF_WORDS];
                unsigned resultCount;
                ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
                MemCopy(block, words, (size_t)resultCount * 4);
            }
        }
    }
};

void ImgCnvDirectDxtRegister() {
    static CCnvDirectDecode s_decoders[] = {
        {GR_FORMAT_RGB_565, GR_FORMAT_DXT1, PackRgb565},
        {GR_FORMAT_L_8, GR_FORMAT_DXT1, PackL8},
        {GR_FORMAT_A_8, GR_FORMAT_DXT1, PackA8},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_DXT1, PackArgb1555},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT2, PackArgb4444},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT3, PackArgb4444},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT4, PackArgb4444},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT5, PackArgb4444},
        {GR_FORMAT_RGB_565, GR_FORMAT_DXTL, PackRgb565},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_DXTA, PackArgb4444},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT1, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT2, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT3, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT4, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXT5, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTN, PackAbgr8888},
        // DXTA into ARGB 8888 is the hub's decoder: white is the same in both layouts.
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTA, PackAbgr8888},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_DXTL, PackAbgr8888},
        {GR_FORMAT_BGR_888, GR_FORMAT_DXT1, PackBgr888},
        {GR_FORMAT_BGR_888, GR_FORMAT_DXT2, PackBgr888},
    };
    static CCnvDirectBlocks s_blocks[] = {
        {GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0, Dxt1ToDxt3},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0, Dxt1ToDxt5},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0, Dxt3ToDxt1},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT5, 0, Dxt5ToDxt3},
        {GR_FORMAT_DXT1, GR_FORMAT_DXTL, 0, DxtlToDxt1},
        {GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0, DxtaToDxt5},
        {GR_FORMAT_DXT3, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB, AlphaFromDxta},
        {GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB, AlphaHalfCopy},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT3, GR_BLT_PRESERVE_DEST_RGB, AlphaHalfCopy},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5, GR_BLT_PRESERVE_DEST_RGB, AlphaHalfCopy},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB, AlphaDxt1},
    };
    static CCnvDirectArgb4444ToDxt5 s_argb4444ToDxt5;
    (void)s_decoders;
    (void)s_blocks;
    (void)s_argb4444ToDxt5;
}
