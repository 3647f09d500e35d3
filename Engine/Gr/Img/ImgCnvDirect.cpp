#include "Engine/Gr/Img/ImgCnvDirect.h"

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPrec.h"

#include <string.h>

// table: the source palette already in the destination's layout, for P 8 sources.
using DirectRowFunc = void (*)(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t* table);
// One palette entry in the destination's layout.
using DirectEntryFunc = uint32_t (*)(uint32_t argb);

static const uint32_t* const s_prec = g_imgPrecTable.data();

static uint32_t SwapRedBlue(uint32_t v) {
    return (v & 0xFF00FF00) | (v >> 16 & 0xFF) | (v & 0xFF) << 16;
}

static uint32_t KeepEntry(uint32_t argb) {
    return argb;
}

static void XrgbToArgb(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, MemLoad32(source + 4 * x) | 0xFF000000);
}

static void SwapRedBlueRow(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, SwapRedBlue(MemLoad32(source + 4 * x)));
}

static void Argb4444ToAbgr(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    const uint32_t* up = s_prec + IMG_PREC_4_TO_8;
    for (size_t x = 0; x < width; ++x) {
        uint32_t s = MemLoad16(source + 2 * x);
        MemStore32(dest + 4 * x, up[s >> 12] << 24 | up[s & 15] << 16 | up[(s >> 4) & 15] << 8 | up[(s >> 8) & 15]);
    }
}

static void ArgbToBgr888(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    for (size_t x = 0; x < width; ++x) {
        dest[3 * x] = source[4 * x + 2];
        dest[3 * x + 1] = source[4 * x + 1];
        dest[3 * x + 2] = source[4 * x];
    }
}

static void Rgb888ToBgr888(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    for (size_t x = 0; x < width; ++x) {
        dest[3 * x] = source[3 * x + 2];
        dest[3 * x + 1] = source[3 * x + 1];
        dest[3 * x + 2] = source[3 * x];
    }
}

static void Vu88ToUv88(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    for (size_t x = 0; x < width; ++x) {
        dest[2 * x] = source[2 * x + 1];
        dest[2 * x + 1] = source[2 * x];
    }
}

static void A8ToArgb4444(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    const uint32_t* dn = s_prec + IMG_PREC_8_TO_4;
    for (size_t x = 0; x < width; ++x)
        MemStore16(dest + 2 * x, dn[source[x]] << 12 | 0x0FFF);
}

static void L8ToRgb565(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t*) {
    const uint32_t* dn5 = s_prec + IMG_PREC_8_TO_5;
    const uint32_t* dn6 = s_prec + IMG_PREC_8_TO_6;
    for (size_t x = 0; x < width; ++x) {
        uint32_t l = source[x];
        MemStore16(dest + 2 * x, dn5[l] << 11 | dn6[l] << 5 | dn5[l]);
    }
}

// The low three bytes of an ARGB 8888 entry are B, G, R already.
static void P8ToRgb888(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t* table) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t c = table[source[x]];
        dest[3 * x] = (uint8_t)c;
        dest[3 * x + 1] = (uint8_t)(c >> 8);
        dest[3 * x + 2] = (uint8_t)(c >> 16);
    }
}

static void P8ToWord(uint8_t* dest, const uint8_t* source, unsigned width, const uint32_t* table) {
    for (size_t x = 0; x < width; ++x)
        MemStore32(dest + 4 * x, table[source[x]]);
}

class CCnvDirectRows : public CImgBlt {
public:
    CCnvDirectRows(unsigned destFormat, unsigned sourceFormat, DirectRowFunc row, DirectEntryFunc entry = nullptr)
        : CImgBlt(destFormat, sourceFormat, 0), m_row(row), m_entry(entry) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t* sourcePalette, unsigned sourcePitch, const Coord2u* dims) const override {
        uint32_t table[IMG_PALETTE_ENTRIES];
        if (m_entry) {
            for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i)
                table[i] = m_entry(sourcePalette[i]);
        }
        uint8_t* dest = (uint8_t*)destBits;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; ++y, dest += destPitch, source += sourcePitch)
            m_row(dest, source, dims->x, table);
    }

private:
    DirectRowFunc m_row;
    DirectEntryFunc m_entry;
};

void ImgCnvDirectRegister() {
    static CCnvDirectRows s_rows[] = {
        {GR_FORMAT_ARGB_8888, GR_FORMAT_XRGB_8888, XrgbToArgb},
        {GR_FORMAT_ARGB_8888, GR_FORMAT_ABGR_8888, SwapRedBlueRow},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_8888, SwapRedBlueRow},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_ARGB_4444, Argb4444ToAbgr},
        {GR_FORMAT_BGR_888, GR_FORMAT_ARGB_8888, ArgbToBgr888},
        {GR_FORMAT_BGR_888, GR_FORMAT_RGB_888, Rgb888ToBgr888},
        {GR_FORMAT_UV_88, GR_FORMAT_VU_88, Vu88ToUv88},
        {GR_FORMAT_ARGB_4444, GR_FORMAT_A_8, A8ToArgb4444},
        {GR_FORMAT_RGB_565, GR_FORMAT_L_8, L8ToRgb565},
        {GR_FORMAT_RGB_888, GR_FORMAT_P_8, P8ToRgb888, KeepEntry},
        {GR_FORMAT_ABGR_8888, GR_FORMAT_P_8, P8ToWord, SwapRedBlue},
    };
    (void)s_rows;
}
