#include "Engine/Gr/Img/ImgCnvBlend.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgAlpha.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCnv.h"
#include "Engine/Gr/Img/ImgCnvDxt.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgPrec.h"

#include <string.h>

// What a destination row needs besides its two rows.
struct BlendRowContext {
    const uint32_t* destPalette;
    const uint8_t* destInverse;
};

// Blends a row of ARGB 8888 source pixels over a destination row in place.
using BlendRowFunc = void (*)(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext& context);
// Widens a row of a same-format source into ARGB 8888 for the destination's blend row.
using BlendDecodeFunc = void (*)(uint8_t* argb, const uint8_t* source, unsigned width);

static const uint32_t* const s_prec = g_imgPrecTable.data();

static uint32_t BlendLuminance(uint32_t argb) {
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (IMG_CNV_LUM_RED * r + IMG_CNV_LUM_GREEN * g + IMG_CNV_LUM_BLUE * b) >> 16;
}

static inline uint32_t BlendColor(uint32_t source, uint32_t dest, unsigned weight) {
    const uint32_t* s = g_alphaBlendTable[weight].data();
    const uint32_t* d = g_alphaBlendTable[IMG_ALPHA_WEIGHTS - 1 - weight].data();
    return (s[(source >> 16) & 0xFF] + d[(dest >> 16) & 0xFF]) << 16 |
           (s[(source >> 8) & 0xFF] + d[(dest >> 8) & 0xFF]) << 8 | (s[source & 0xFF] + d[dest & 0xFF]);
}

static inline uint32_t BlendPixel(uint32_t source, uint32_t dest) {
    uint32_t sourceAlpha = source >> 24, destAlpha = dest >> 24;
    uint32_t alpha = sourceAlpha > destAlpha ? sourceAlpha : destAlpha;
    return alpha << 24 | BlendColor(source, dest, ImgCnvBlendWeight(sourceAlpha));
}

uint32_t ImgCnvBlendColor(uint32_t source, uint32_t dest, unsigned weight) {
    return BlendColor(source, dest, weight);
}

uint32_t ImgCnvBlendPixel(uint32_t source, uint32_t dest) {
    return BlendPixel(source, dest);
}

// Destination rows: decode the destination pixel, blend, encode it again.

// ARGB 8888 and XRGB 8888, whose top byte takes the part of alpha.
static void BlendRowArgb8888(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, BlendPixel(MemLoad32(source + 4 * x), MemLoad32(dest + 4 * x)));
}

static void BlendRowArgb4444(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    for (size_t x = 0; x < width; ++x) {
        uint32_t d = MemLoad16(dest + 2 * x);
        d = up[d >> 12] << 24 | up[(d >> 8) & 15] << 16 | up[(d >> 4) & 15] << 8 | up[d & 15];
        uint32_t r = BlendPixel(MemLoad32(source + 4 * x), d);
        MemStore16(dest + 2 * x, dn[r >> 24] << 12 | dn[(r >> 16) & 0xFF] << 8 | dn[(r >> 8) & 0xFF] << 4 | dn[r & 0xFF]);
    }
}

static void BlendRowArgb1555(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_5_TO_8;
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_5;
    for (size_t x = 0; x < width; ++x) {
        uint32_t d = MemLoad16(dest + 2 * x);
        d = ((d & 0x8000) ? 0xFF000000 : 0) | up[(d >> 10) & 31] << 16 | up[(d >> 5) & 31] << 8 | up[d & 31];
        uint32_t r = BlendPixel(MemLoad32(source + 4 * x), d);
        MemStore16(dest + 2 * x, (r >> 31) << 15 | dn[(r >> 16) & 0xFF] << 10 | dn[(r >> 8) & 0xFF] << 5 | dn[r & 0xFF]);
    }
}

static void BlendRowRgb888(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint8_t* p = dest + 3 * x;
        uint32_t s = MemLoad32(source + 4 * x);
        uint32_t d = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
        uint32_t r = BlendColor(s, d, ImgCnvBlendWeight(s >> 24));
        p[0] = (uint8_t)r;
        p[1] = (uint8_t)(r >> 8);
        p[2] = (uint8_t)(r >> 16);
    }
}

static void BlendRowRgb565(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    const uint32_t* up5 = s_prec + IMG_PREC_5_TO_8;
    const uint32_t* up6 = s_prec + IMG_PREC_6_TO_8;
    const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
    const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        uint32_t d = MemLoad16(dest + 2 * x);
        d = up5[d >> 11] << 16 | up6[(d >> 5) & 63] << 8 | up5[d & 31];
        uint32_t r = BlendColor(s, d, ImgCnvBlendWeight(s >> 24));
        MemStore16(dest + 2 * x, dn5[(r >> 16) & 0xFF] << 11 | dn6[(r >> 8) & 0xFF] << 5 | dn5[r & 0xFF]);
    }
}

static void BlendRowRgb555(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_5_TO_8;
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_5;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        uint32_t d = MemLoad16(dest + 2 * x);
        d = up[(d >> 10) & 31] << 16 | up[(d >> 5) & 31] << 8 | up[d & 31];
        uint32_t r = BlendColor(s, d, ImgCnvBlendWeight(s >> 24));
        MemStore16(dest + 2 * x, dn[(r >> 16) & 0xFF] << 10 | dn[(r >> 8) & 0xFF] << 5 | dn[r & 0xFF]);
    }
}

static void BlendRowAl88(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t d = (uint32_t)dest[2 * x + 1] << 24 | dest[2 * x] * 0x010101u;
        uint32_t r = BlendPixel(MemLoad32(source + 4 * x), d);
        dest[2 * x] = (uint8_t)BlendLuminance(r);
        dest[2 * x + 1] = (uint8_t)(r >> 24);
    }
}

static void BlendRowAl44(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    for (size_t x = 0; x < width; ++x) {
        uint32_t d = up[dest[x] >> 4] << 24 | up[dest[x] & 15] * 0x010101u;
        uint32_t r = BlendPixel(MemLoad32(source + 4 * x), d);
        dest[x] = (uint8_t)(dn[r >> 24] << 4 | dn[BlendLuminance(r)]);
    }
}

// The byte is alpha and luminance alike; only the luminance is stored.
static void BlendRowAl8(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x)
        dest[x] = (uint8_t)BlendLuminance(BlendPixel(MemLoad32(source + 4 * x), dest[x] * 0x01010101u));
}

static void BlendRowL8(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        dest[x] = (uint8_t)BlendLuminance(BlendColor(s, dest[x] * 0x010101u, ImgCnvBlendWeight(s >> 24)));
    }
}

// White with an alpha: the colour blends to nothing, the alpha is the larger.
static void BlendRowA8(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint8_t a = source[4 * x + 3];
        if (a > dest[x])
            dest[x] = a;
    }
}

static void BlendRowP8(uint8_t* dest, const uint8_t* source, unsigned width, const BlendRowContext& context) {
    const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
    const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
    for (size_t x = 0; x < width; ++x) {
        uint32_t r = BlendPixel(MemLoad32(source + 4 * x), context.destPalette[dest[x]]);
        uint32_t key = dn5[(r >> 16) & 0xFF] << 11 | dn6[(r >> 8) & 0xFF] << 5 | dn5[r & 0xFF];
        dest[x] = context.destInverse[(r >> 31) ? key : IMG_PAL_TRANSPARENT];
    }
}

// Same-format sources, widened as the hub decoders do.

static void BlendDecodeArgb4444(uint8_t* argb, const uint8_t* source, unsigned width) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(argb + 4 * x, up[s >> 12] << 24 | up[(s >> 8) & 15] << 16 | up[(s >> 4) & 15] << 8 | up[s & 15]);
    }
}

static void BlendDecodeArgb1555(uint8_t* argb, const uint8_t* source, unsigned width) {
    const uint32_t* up = s_prec + IMG_PREC_5_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(argb + 4 * x,
                ((s & 0x8000) ? 0xFF000000 : 0) | up[(s >> 10) & 31] << 16 | up[(s >> 5) & 31] << 8 | up[s & 31]);
    }
}

static void BlendDecodeAl88(uint8_t* argb, const uint8_t* source, unsigned width) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(argb + 4 * x, (uint32_t)source[2 * x + 1] << 24 | source[2 * x] * 0x010101u);
}

static void BlendDecodeAl44(uint8_t* argb, const uint8_t* source, unsigned width) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    for (size_t x = 0; x < width; ++x)
        MemStore32(argb + 4 * x, up[source[x] >> 4] << 24 | up[source[x] & 15] * 0x010101u);
}

static void BlendDecodeAl8(uint8_t* argb, const uint8_t* source, unsigned width) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(argb + 4 * x, source[x] * 0x01010101u);
}

static void BlendDecodeA8(uint8_t* argb, const uint8_t* source, unsigned width) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(argb + 4 * x, (uint32_t)source[x] << 24 | 0x00FFFFFF);
}

// Pixels a same-format blend widens at a time, on the stack.
constexpr unsigned BLEND_CHUNK_PIXELS = 64;

// An unblocked destination with flags 1, from ARGB 8888 or from its own format; a
// same-format source is widened to ARGB 8888 piece by piece, so that each member differs
// from the hub blend only in its unpacking.
class CBlendRows : public CImgBlt {
public:
    CBlendRows(unsigned destFormat, unsigned sourceFormat, BlendRowFunc row, BlendDecodeFunc decode = nullptr)
        : CImgBlt(destFormat, sourceFormat, GR_BLT_BLEND), m_row(row), m_decode(decode) {}

    void Convert(void* destBits, const uint32_t* destPalette, const uint8_t* destInverse, unsigned destPitch,
                 const void* sourceBits, const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        BlendRowContext context = {destPalette, destInverse};
        size_t destBytes = ImgFmtGetBitCount(m_destFormat) / 8;
        size_t sourceBytes = ImgFmtGetBitCount(m_sourceFormat) / 8;
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch) {
            if (!m_decode) {
                m_row(dest, source, dims->x, context);
                continue;
            }
            for (unsigned x = 0; x < dims->x; x += BLEND_CHUNK_PIXELS) {
                unsigned count = dims->x - x < BLEND_CHUNK_PIXELS ? dims->x - x : BLEND_CHUNK_PIXELS;
                uint8_t argb[BLEND_CHUNK_PIXELS * 4];
                m_decode(argb, source + x * sourceBytes, count);
                m_row(dest + x * destBytes, argb, count, context);
            }
        }
    }

private:
    BlendRowFunc m_row;
    BlendDecodeFunc m_decode;
};

// P 8 onto P 8: an opaque source entry wins, else the destination keeps its own entry; the
// entry taken is looked up again in the destination's palette.
class CBlendP8 : public CImgBlt {
public:
    CBlendP8() : CImgBlt(GR_FORMAT_P_8, GR_FORMAT_P_8, GR_BLT_BLEND) {}

    void Convert(void* destBits, const uint32_t* destPalette, const uint8_t* destInverse, unsigned destPitch,
                 const void* sourceBits, const uint32_t* sourcePalette, unsigned sourcePitch,
                 const Coord2u* dims) const override {
        const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
        const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch) {
            for (size_t x = 0; x < dims->x; ++x) {
                uint32_t entry = sourcePalette[source[x]];
                if (!(entry >> 31))
                    entry = destPalette[dest[x]];
                uint32_t key = dn5[(entry >> 16) & 0xFF] << 11 | dn6[(entry >> 8) & 0xFF] << 5 | dn5[entry & 0xFF];
                dest[x] = destInverse[(entry >> 31) ? key : IMG_PAL_TRANSPARENT];
            }
        }
    }
};

// ARGB 8888 over a block format, a block at a time: decode the destination's block, blend
// the source pixels that lie inside the image, code the block again. With flags 3 the
// destination keeps its alpha.
class CBlendDxt : public CImgBlt {
public:
    CBlendDxt(unsigned destFormat, unsigned flags) : CImgBlt(destFormat, GR_FORMAT_ARGB_8888, flags) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        unsigned alphaEnc, variant;
        ImgCnvDxtGetCoding(m_destFormat, &alphaEnc, &variant);
        size_t blockBytes = ImgFmtGetBitCount(m_destFormat) * DXT_BLOCK_PIXELS / 8;
        bool keepAlpha = m_flags & GR_BLT_PRESERVE_DEST_ALPHA;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            uint8_t* block = (uint8_t*)destBits + (size_t)(y / DXT_BLOCK_CY) * destPitch;
            unsigned rows = dims->y - y < DXT_BLOCK_CY ? dims->y - y : DXT_BLOCK_CY;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += blockBytes) {
                unsigned columns = dims->x - x < DXT_BLOCK_CX ? dims->x - x : DXT_BLOCK_CX;
                uint32_t pixels[DXT_BLOCK_PIXELS];
                ImgDxtDecodeBlock(pixels, block, alphaEnc, variant);
                for (unsigned r = 0; r < rows; ++r) {
                    const uint8_t* row = source + (size_t)(y + r) * sourcePitch + (size_t)x * 4;
                    for (unsigned c = 0; c < columns; ++c) {
                        uint32_t s = MemLoad32(row + 4 * c);
                        uint32_t& d = pixels[r * DXT_BLOCK_CX + c];
                        d = keepAlpha ? (d & 0xFF000000) | BlendColor(s, d, ImgCnvBlendWeight(s >> 24))
                                      : BlendPixel(s, d);
                    }
                }
                uint32_t words[2 * DXT_HALF_WORDS];
                unsigned resultCount;
                ImgDxtEncodeBlock(words, &resultCount, pixels, alphaEnc, variant);
                memcpy(block, words, (size_t)resultCount * 4);
            }
        }
    }
};

void ImgCnvBlendRegister() {
    static CBlendRows s_rows[] = {
        {GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888, BlendRowArgb8888},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888, BlendRowArgb4444},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, BlendRowArgb1555},
        {GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888, BlendRowRgb888},
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, BlendRowRgb565},
        {GR_FORMAT_RGB_555, GR_FORMAT_ARGB_8888, BlendRowRgb555},
        {GR_FORMAT_AL_88, GR_FORMAT_ARGB_8888, BlendRowAl88},
        {GR_FORMAT_AL_44, GR_FORMAT_ARGB_8888, BlendRowAl44},
        {GR_FORMAT_AL_8, GR_FORMAT_ARGB_8888, BlendRowAl8},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, BlendRowL8},
        {GR_FORMAT_A_8, GR_FORMAT_ARGB_8888, BlendRowA8},
        {GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, BlendRowP8},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888, BlendRowArgb8888},
        {GR_FORMAT_XRGB_8888, GR_FORMAT_XRGB_8888, BlendRowArgb8888},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_4444, BlendRowArgb4444, BlendDecodeArgb4444},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_1555, BlendRowArgb1555, BlendDecodeArgb1555},
        {GR_FORMAT_AL_88, GR_FORMAT_AL_88, BlendRowAl88, BlendDecodeAl88},
        {GR_FORMAT_AL_44, GR_FORMAT_AL_44, BlendRowAl44, BlendDecodeAl44},
        {GR_FORMAT_AL_8, GR_FORMAT_AL_8, BlendRowAl8, BlendDecodeAl8},
        {GR_FORMAT_A_8, GR_FORMAT_A_8, BlendRowA8, BlendDecodeA8},
    };
    static CBlendP8 s_p8;
    static CBlendDxt s_dxt[] = {
        {GR_FORMAT_DXT1, GR_BLT_BLEND},
        {GR_FORMAT_DXT2, GR_BLT_BLEND},
        {GR_FORMAT_DXT3, GR_BLT_BLEND},
        {GR_FORMAT_DXT4, GR_BLT_BLEND},
        {GR_FORMAT_DXT5, GR_BLT_BLEND},
        {GR_FORMAT_DXTA, GR_BLT_BLEND},
        {GR_FORMAT_DXTL, GR_BLT_BLEND},
        {GR_FORMAT_DXT1, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXT2, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXT3, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXT4, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXT5, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXTA, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXTL, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA},
    };
    (void)s_rows;
    (void)s_p8;
    (void)s_dxt;
}
