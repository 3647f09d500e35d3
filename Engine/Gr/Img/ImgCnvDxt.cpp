#include "Engine/Gr/Img/ImgCnvDxt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgDxt.h"

#include <string.h>

struct CnvDxtCoding {
    unsigned alphaEnc;
    unsigned variant;
    unsigned blockBytes;
};

static const CnvDxtCoding s_codings[] = {
    {DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN, 8},              // DXT1
    {DXT_ALPHA_EXPLICIT, DXT_VARIANT_PREMULTIPLIED, 16},  // DXT2
    {DXT_ALPHA_EXPLICIT, DXT_VARIANT_PLAIN, 16},         // DXT3
    {DXT_ALPHA_INTERP, DXT_VARIANT_PREMULTIPLIED, 16},    // DXT4
    {DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, 16},           // DXT5
    {DXT_ALPHA_INTERP, DXT_VARIANT_ALPHA_ONLY, 8},       // DXTA
    {DXT_ALPHA_INTERP, DXT_VARIANT_LUMINANCE, 16},       // DXTL
    {DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN, 16},           // DXTN: the alpha half carries red
};

static const CnvDxtCoding& CnvDxtGetCoding(unsigned format) {
    ASSERT(format >= GR_FORMAT_DXT1 && format <= GR_FORMAT_DXTN);
    return s_codings[format - GR_FORMAT_DXT1];
}

void ImgCnvDxtGetCoding(unsigned format, unsigned* alphaEnc, unsigned* variant) {
    const CnvDxtCoding& coding = CnvDxtGetCoding(format);
    *alphaEnc = coding.alphaEnc;
    *variant = coding.variant;
}

// The 16 pixels of the block at (x, y); positions beyond the image repeat the pixel gathered
// last before them, so that they pull the end points nowhere new.
static void CnvDxtGather(uint32_t pixels[DXT_BLOCK_PIXELS], const uint8_t* source, unsigned sourcePitch,
                         const Coord2u& dims, unsigned x, unsigned y) {
    unsigned columns = dims.x - x < DXT_BLOCK_CX ? dims.x - x : DXT_BLOCK_CX;
    unsigned rows = dims.y - y < DXT_BLOCK_CY ? dims.y - y : DXT_BLOCK_CY;
    uint32_t last = 0;
    for (unsigned r = 0; r < DXT_BLOCK_CY; ++r) {
        const uint8_t* row = source + (size_t)(y + r) * sourcePitch + (size_t)x * 4;
        for (unsigned c = 0; c < DXT_BLOCK_CX; ++c) {
            if (r < rows && c < columns)
                last = MemLoad32(row + 4 * c);
            pixels[r * DXT_BLOCK_CX + c] = last;
        }
    }
}

// Block format to ARGB 8888.
class CCnvDxtDecode : public CImgBlt {
public:
    explicit CCnvDxtDecode(unsigned sourceFormat) : CImgBlt(GR_FORMAT_ARGB_8888, sourceFormat, 0) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        const CnvDxtCoding& coding = CnvDxtGetCoding(m_sourceFormat);
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            const uint8_t* block = (const uint8_t*)sourceBits + (size_t)(y / DXT_BLOCK_CY) * sourcePitch;
            unsigned rows = dims->y - y < DXT_BLOCK_CY ? dims->y - y : DXT_BLOCK_CY;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += coding.blockBytes) {
                uint32_t pixels[DXT_BLOCK_PIXELS];
                ImgDxtDecodeBlock(pixels, block, coding.alphaEnc, coding.variant);
                if (m_sourceFormat == GR_FORMAT_DXTA) {
                    for (uint32_t& p : pixels)
                        p |= 0x00FFFFFF;
                } else if (m_sourceFormat == GR_FORMAT_DXTN) {
                    for (uint32_t& p : pixels)
                        p = 0xFF000000 | (p >> 24) << 16 | (p & 0xFFFF);
                }
                unsigned columns = dims->x - x < DXT_BLOCK_CX ? dims->x - x : DXT_BLOCK_CX;
                uint8_t* dest = (uint8_t*)destBits + (size_t)y * destPitch + (size_t)x * 4;
                if (columns == DXT_BLOCK_CX) {
                    for (unsigned r = 0; r < rows; ++r, dest += destPitch)
                        memcpy(dest, pixels + r * DXT_BLOCK_CX, DXT_BLOCK_CX * 4);
                } else {
                    for (unsigned r = 0; r < rows; ++r, dest += destPitch)
                        memcpy(dest, pixels + r * DXT_BLOCK_CX, (size_t)columns * 4);
                }
            }
        }
    }
};

// ARGB 8888 to a block format, with flags 0, 2 (DXT1) or 4 (DXT1, DXT3, DXT5).
class CCnvDxtEncode : public CImgBlt {
public:
    CCnvDxtEncode(unsigned destFormat, unsigned flags) : CImgBlt(destFormat, GR_FORMAT_ARGB_8888, flags) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        const CnvDxtCoding& coding = CnvDxtGetCoding(m_destFormat);
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            uint8_t* block = (uint8_t*)destBits + (size_t)(y / DXT_BLOCK_CY) * destPitch;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += coding.blockBytes) {
                uint32_t pixels[DXT_BLOCK_PIXELS];
                CnvDxtGather(pixels, source, sourcePitch, *dims, x, y);
                if (m_flags && m_destFormat == GR_FORMAT_DXT1) {
                    EncodeKeepingDest(block, pixels, *dims, x, y);
                    continue;
                }
                if (m_destFormat == GR_FORMAT_DXTN) {
                    // Red travels in the alpha half, the better coded one.
                    for (uint32_t& p : pixels)
                        p = ((p >> 16) & 255) << 24 | 0x800000 | (p & 0xFFFF);
                }
                uint32_t words[2 * DXT_HALF_WORDS];
                unsigned resultCount;
                ImgDxtEncodeBlock(words, &resultCount, pixels, coding.alphaEnc, coding.variant);
                if (m_flags & GR_BLT_PRESERVE_DEST_RGB) {
                    ASSERT(resultCount == 4);
                    resultCount = DXT_HALF_WORDS;
                }
                memcpy(block, words, (size_t)resultCount * 4);
            }
        }
    }

private:
    // DXT1 has no alpha half to write alone: the block is decoded, combined and coded again.
    void EncodeKeepingDest(uint8_t* block, const uint32_t source[DXT_BLOCK_PIXELS], const Coord2u& dims, unsigned x,
                           unsigned y) const {
        uint32_t pixels[DXT_BLOCK_PIXELS];
        ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        unsigned columns = dims.x - x < DXT_BLOCK_CX ? dims.x - x : DXT_BLOCK_CX;
        unsigned rows = dims.y - y < DXT_BLOCK_CY ? dims.y - y : DXT_BLOCK_CY;
        uint32_t keep = (m_flags & GR_BLT_PRESERVE_DEST_RGB) ? 0x00FFFFFF : 0xFF000000;
        uint32_t last = 0;
        for (unsigned r = 0; r < DXT_BLOCK_CY; ++r) {
            for (unsigned c = 0; c < DXT_BLOCK_CX; ++c) {
                unsigned i = r * DXT_BLOCK_CX + c;
                if (r < rows && c < columns)
                    last = (pixels[i] & keep) | (source[i] & ~keep);
                pixels[i] = last;
            }
        }
        uint32_t words[2 * DXT_HALF_WORDS];
        unsigned resultCount;
        ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
        ASSERT(resultCount == 2);
        memcpy(block, words, (size_t)resultCount * 4);
    }
};

void ImgCnvDxtRegister() {
    static CCnvDxtDecode s_decoders[] = {
        CCnvDxtDecode(GR_FORMAT_DXT1), CCnvDxtDecode(GR_FORMAT_DXT2), CCnvDxtDecode(GR_FORMAT_DXT3),
        CCnvDxtDecode(GR_FORMAT_DXT4), CCnvDxtDecode(GR_FORMAT_DXT5), CCnvDxtDecode(GR_FORMAT_DXTA),
        CCnvDxtDecode(GR_FORMAT_DXTL), CCnvDxtDecode(GR_FORMAT_DXTN),
    };
    static CCnvDxtEncode s_encoders[] = {
        {GR_FORMAT_DXT1, 0},
        {GR_FORMAT_DXT2, 0},
        {GR_FORMAT_DXT3, 0},
        {GR_FORMAT_DXT4, 0},
        {GR_FORMAT_DXT5, 0},
        {GR_FORMAT_DXTA, 0},
        {GR_FORMAT_DXTL, 0},
        {GR_FORMAT_DXTN, 0},
        {GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_ALPHA},
        {GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB},
        {GR_FORMAT_DXT3, GR_BLT_PRESERVE_DEST_RGB},
        {GR_FORMAT_DXT5, GR_BLT_PRESERVE_DEST_RGB},
    };
    (void)s_decoders;
    (void)s_encoders;
}
