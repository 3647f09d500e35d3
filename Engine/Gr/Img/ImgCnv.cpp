#include "Engine/Gr/Img/ImgCnv.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPal.h"
#include "Engine/Gr/Img/ImgPrec.h"
#include "Engine/Gr/Img/ImgVec.h"

#include <string.h>

// What a row needs besides its two rows.
struct CnvRowContext {
    const uint32_t* sourcePalette;  // the call's own copy, for P 8 sources
    const uint8_t* destInverse;
};

using CnvRowFunc = void (*)(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext& context);

static const uint32_t* const s_prec = g_imgPrecTable.data();

static uint32_t CnvLuminance(uint32_t argb) {
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (IMG_CNV_LUM_RED * r + IMG_CNV_LUM_GREEN * g + IMG_CNV_LUM_BLUE * b) >> 16;
}

// Decoders into ARGB 8888.

static void DecodeArgb4444(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(dest + 4 * x, up[s >> 12] << 24 | up[(s >> 8) & 15] << 16 | up[(s >> 4) & 15] << 8 | up[s & 15]);
    }
}

static void DecodeArgb1555(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_5_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        uint32_t a = (s & 0x8000) ? 0xFF000000 : 0;
        MemStore32(dest + 4 * x, a | up[(s >> 10) & 31] << 16 | up[(s >> 5) & 31] << 8 | up[s & 31]);
    }
}

static void DecodeRgb888(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* s = source + 3 * x;
        MemStore32(dest + 4 * x, 0xFF000000 | (uint32_t)s[2] << 16 | (uint32_t)s[1] << 8 | s[0]);
    }
}

static void DecodeRgb565(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* up5 = s_prec + IMG_PREC_5_TO_8;
    const uint32_t* up6 = s_prec + IMG_PREC_6_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(dest + 4 * x, 0xFF000000 | up5[s >> 11] << 16 | up6[(s >> 5) & 63] << 8 | up5[s & 31]);
    }
}

static void DecodeRgb555(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_5_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(dest + 4 * x, 0xFF000000 | up[(s >> 10) & 31] << 16 | up[(s >> 5) & 31] << 8 | up[s & 31]);
    }
}

static void DecodeAl88(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t l = source[2 * x], a = source[2 * x + 1];
        MemStore32(dest + 4 * x, a << 24 | l * 0x010101);
    }
}

static void DecodeAl44(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = source[x];
        MemStore32(dest + 4 * x, up[s >> 4] << 24 | up[s & 15] * 0x010101);
    }
}

static void DecodeAl8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, source[x] * 0x01010101u);
}

static void DecodeL8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, 0xFF000000 | source[x] * 0x010101u);
}

static void DecodeA8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, (uint32_t)source[x] << 24 | 0x00FFFFFF);
}

// Values outside 0 to 1 are clamped to them; NaN gives 0.
static void DecodeR32f(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        float f;
        memcpy(&f, source + 4 * x, sizeof(f));
        float scaled = 255.0f * f;
        uint32_t v = scaled > 0 ? (scaled < 255.0f ? (uint32_t)scaled : 255) : 0;
        MemStore32(dest + 4 * x, 0xFF000000 | v * 0x010101);
    }
}

static void DecodeP8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext& context) {
    const uint32_t* palette = context.sourcePalette;
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, palette[source[x]]);
}

// The signed values -128..127 map to 0..255.
static void DecodeVu88(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t u = source[2 * x] ^ 0x80, v = source[2 * x + 1] ^ 0x80;
        MemStore32(dest + 4 * x, 0xFF0000FF | u << 16 | v << 8);
    }
}

// Encoders out of ARGB 8888.

static void EncodeXrgb8888(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    MemCopy(dest, source, (size_t)width * 4);
}

static void EncodeArgb4444(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        MemStore16(dest + 2 * x, dn[s >> 24] << 12 | dn[(s >> 16) & 0xFF] << 8 | dn[(s >> 8) & 0xFF] << 4 | dn[s & 0xFF]);
    }
}

static void EncodeArgb1555(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_5;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        uint32_t a = (s >> 24) >= 128 ? 0x8000 : 0;
        MemStore16(dest + 2 * x, a | dn[(s >> 16) & 0xFF] << 10 | dn[(s >> 8) & 0xFF] << 5 | dn[s & 0xFF]);
    }
}

static void EncodeRgb888(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        dest[3 * x] = source[4 * x];
        dest[3 * x + 1] = source[4 * x + 1];
        dest[3 * x + 2] = source[4 * x + 2];
    }
}

static void EncodeRgb565(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
    const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        MemStore16(dest + 2 * x, dn5[(s >> 16) & 0xFF] << 11 | dn6[(s >> 8) & 0xFF] << 5 | dn5[s & 0xFF]);
    }
}

static void EncodeRgb555(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_5;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        MemStore16(dest + 2 * x, dn[(s >> 16) & 0xFF] << 10 | dn[(s >> 8) & 0xFF] << 5 | dn[s & 0xFF]);
    }
}

static void EncodeAl88(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        MemStore16(dest + 2 * x, (s >> 24) << 8 | CnvLuminance(s));
    }
}

static void EncodeAl44(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        dest[x] = (uint8_t)(dn[s >> 24] << 4 | dn[CnvLuminance(s)]);
    }
}

// AL 8 and L 8 hold the same byte: AL 8 drops the alpha.
static void EncodeL8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x)
        dest[x] = (uint8_t)CnvLuminance(MemLoad32(source + 4 * x));
}

static void EncodeA8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x)
        dest[x] = source[4 * x + 3];
}

// Colours are looked up at 5-6-5 precision; alpha is only a threshold.
static void EncodeP8(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext& context) {
    const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
    const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
    const uint8_t* inverse = context.destInverse;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad32(source + 4 * x);
        uint32_t key = dn5[(s >> 16) & 0xFF] << 11 | dn6[(s >> 8) & 0xFF] << 5 | dn5[s & 0xFF];
        // Alpha 128 or more is the top bit; masks rather than a branch, which the alphas of
        // real images make hard to predict.
        uint32_t opaque = 0u - (s >> 31);
        key = (key & opaque) | (IMG_PAL_TRANSPARENT & ~opaque);
        dest[x] = inverse[key];
    }
}

static void EncodeVu88(uint8_t* dest, const uint8_t* source, unsigned width, const CnvRowContext&) {
    for (size_t x = 0; x < width; ++x) {
        dest[2 * x] = source[4 * x + 2] ^ 0x80;
        dest[2 * x + 1] = source[4 * x + 1] ^ 0x80;
    }
}

// A converter of unblocked formats, one row at a time.
class CCnvRows : public CImgBlt {
public:
    CCnvRows(unsigned destFormat, unsigned sourceFormat, CnvRowFunc row, unsigned vecRow = IMG_VEC_NONE)
        : CImgBlt(destFormat, sourceFormat, 0), m_row(row), m_vecRow(vecRow) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t* destInverse, unsigned destPitch,
                 const void* sourceBits, const uint32_t* sourcePalette, unsigned sourcePitch,
                 const Coord2u* dims) const override {
        uint32_t palette[IMG_PALETTE_ENTRIES];
        CnvRowContext context = {nullptr, destInverse};
        if (m_sourceFormat == GR_FORMAT_P_8) {
            MemCopy(palette, sourcePalette, sizeof(palette));
            context.sourcePalette = palette;
        }
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        ImgVecRowFunc vec = m_vecRow == IMG_VEC_NONE ? nullptr : ImgVecFindRow(m_vecRow);
        if (!vec) {
            for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch)
                m_row(dest, source, dims->x, context);
            return;
        }
        // The vector path does the bulk of each row, the portable one the pixels left over.
        const void* table = m_sourceFormat == GR_FORMAT_P_8 ? (const void*)palette : (const void*)destInverse;
        size_t destBytes = ImgFmtGetBitCount(m_destFormat) / 8, sourceBytes = ImgFmtGetBitCount(m_sourceFormat) / 8;
        for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch) {
            unsigned done = vec(dest, source, dims->x, table);
            if (done < dims->x)
                m_row(dest + done * destBytes, source + done * sourceBytes, dims->x - done, context);
        }
    }

private:
    CnvRowFunc m_row;
    unsigned m_vecRow;
};

// ARGB 8888, XRGB 8888 and R 32F onto themselves.
class CCnvCopy32 : public CImgBlt {
public:
    explicit CCnvCopy32(unsigned format) : CImgBlt(format, format, 0) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        size_t rowBytes = (size_t)dims->x * 4;
        if (destPitch == rowBytes && sourcePitch == rowBytes) {
            MemCopy(destBits, sourceBits, rowBytes * dims->y);
            return;
        }
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch)
            MemCopy(dest, source, rowBytes);
    }
};

void ImgCnvRegister() {
    static CCnvCopy32 s_copies[] = {
        CCnvCopy32(GR_FORMAT_ARGB_8888),
        CCnvCopy32(GR_FORMAT_XRGB_8888),
        CCnvCopy32(GR_FORMAT_R_32F),
    };
    static CCnvRows s_rows[] = {
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444, DecodeArgb4444, IMG_VEC_ARGB4444_TO_ARGB8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_1555, DecodeArgb1555},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_888, DecodeRgb888, IMG_VEC_RGB888_TO_ARGB8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565, DecodeRgb565, IMG_VEC_RGB565_TO_ARGB8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_555, DecodeRgb555},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_88, DecodeAl88},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_44, DecodeAl44},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_AL_8, DecodeAl8},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_L_8, DecodeL8, IMG_VEC_L8_TO_ARGB8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_A_8, DecodeA8},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_R_32F, DecodeR32f},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, DecodeP8, IMG_VEC_P8_TO_ARGB8888},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_VU_88, DecodeVu88},
        {GR_FORMAT_XRGB_8888, GR_FORMAT_ARGB_8888, EncodeXrgb8888},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888, EncodeArgb4444, IMG_VEC_ARGB8888_TO_ARGB4444},
        {GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_8888, EncodeArgb1555},
        {GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888, EncodeRgb888, IMG_VEC_ARGB8888_TO_RGB888},
        {GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888, EncodeRgb565, IMG_VEC_ARGB8888_TO_RGB565},
        {GR_FORMAT_RGB_555, GR_FORMAT_ARGB_8888, EncodeRgb555},
        {GR_FORMAT_AL_88, GR_FORMAT_ARGB_8888, EncodeAl88},
        {GR_FORMAT_AL_44, GR_FORMAT_ARGB_8888, EncodeAl44},
        {GR_FORMAT_AL_8, GR_FORMAT_ARGB_8888, EncodeL8, IMG_VEC_ARGB8888_TO_L8},
        {GR_FORMAT_L_8, GR_FORMAT_ARGB_8888, EncodeL8, IMG_VEC_ARGB8888_TO_L8},
        {GR_FORMAT_A_8, GR_FORMAT_ARGB_8888, EncodeA8},
        {GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, EncodeP8, IMG_VEC_ARGB8888_TO_P8},
        {GR_FORMAT_VU_88, GR_FORMAT_ARGB_8888, EncodeVu88},
    };
    (void)s_copies;
    (void)s_rows;
}
