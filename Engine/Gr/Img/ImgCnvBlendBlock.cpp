#include "Engine/Gr/Img/ImgCnvBlendBlock.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgAlpha.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCnvBlend.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgPrec.h"

#include <string.h>

enum BlendBlockOpacity { BLOCK_MIXED, BLOCK_OPAQUE, BLOCK_TRANSPARENT };

// How a format of DXT1 to DXT5 is coded; the colour half follows the alpha half, if any.
struct BlendBlockCoding {
    unsigned alphaEnc;
    bool premultiplied;
    unsigned blockBytes;
};

static BlendBlockCoding BlendBlockGetCoding(unsigned format) {
    switch (format) {
        case GR_FORMAT_DXT1:
            return {DXT_ALPHA_1BIT, false, 8};
        case GR_FORMAT_DXT2:
            return {DXT_ALPHA_EXPLICIT, true, 16};
        case GR_FORMAT_DXT3:
            return {DXT_ALPHA_EXPLICIT, false, 16};
        case GR_FORMAT_DXT4:
            return {DXT_ALPHA_INTERP, true, 16};
        case GR_FORMAT_DXT5:
            return {DXT_ALPHA_INTERP, false, 16};
        default:
            ASSERT_SWITCH(format);
    }
}

static uint64_t Load48(const uint8_t* p) {
    uint64_t v = 0;
    memcpy(&v, p, 6);
    return v;
}

// endpoint[0] > endpoint[1]: four colours, and in DXT1 no transparency.
static bool BlendBlockFourColor(const uint8_t* colorHalf) {
    return (colorHalf[0] | colorHalf[1] << 8) > (colorHalf[2] | colorHalf[3] << 8);
}

static BlendBlockOpacity BlendBlockGetOpacity(const uint8_t* block, unsigned alphaEnc) {
    const uint64_t INDICES_1 = 0x249249249249;  // every 3-bit index 1
    const uint64_t INDICES_7 = 0xFFFFFFFFFFFF;
    switch (alphaEnc) {
        case DXT_ALPHA_1BIT:
            if (BlendBlockFourColor(block))
                return BLOCK_OPAQUE;
            return MemLoad32(block + 4) == 0xFFFFFFFF ? BLOCK_TRANSPARENT : BLOCK_MIXED;
        case DXT_ALPHA_EXPLICIT: {
            uint32_t lo = MemLoad32(block), hi = MemLoad32(block + 4);
            if (lo == 0xFFFFFFFF && hi == 0xFFFFFFFF)
                return BLOCK_OPAQUE;
            return !lo && !hi ? BLOCK_TRANSPARENT : BLOCK_MIXED;
        }
        case DXT_ALPHA_INTERP: {
            unsigned a0 = block[0], a1 = block[1];
            uint64_t indices = Load48(block + 2);
            if ((a0 == 255 && !indices) || (a0 <= a1 && indices == INDICES_7))
                return BLOCK_OPAQUE;
            if ((a1 == 0 && indices == INDICES_1) || (a0 == 0 && !indices))
                return BLOCK_TRANSPARENT;
            return BLOCK_MIXED;
        }
        default:
            ASSERT_SWITCH(alphaEnc);
    }
}

// A 16-byte format's opaque colour half as a DXT1 block. In three-colour order its index 3
// has the colour of index 2 but would be transparent in DXT1: it moves to index 2.
static void BlendBlockOpaqueColorHalf(uint8_t* dest, const uint8_t* colorHalf) {
    uint32_t indices = MemLoad32(colorHalf + 4);
    if (!BlendBlockFourColor(colorHalf))
        indices ^= indices & (indices >> 1) & 0x55555555;
    memcpy(dest, colorHalf, 4);
    MemStore32(dest + 4, indices);
}

// Each channel of an 0x00RRGGBB colour weighted by a 4-bit weight.
static uint32_t BlendBlockTerm(uint32_t color, unsigned weight) {
    const uint32_t* row = g_alphaBlendTable[weight].data();
    return row[(color >> 16) & 0xFF] << 16 | row[(color >> 8) & 0xFF] << 8 | row[color & 0xFF];
}

// Per byte lane of two 0x00RRGGBB colours, limited to 255: the low seven bits add without
// crossing lanes, and a lane overflows when both top bits are set or one is and the low
// bits carried into it.
static uint32_t BlendBlockAddSaturate(uint32_t a, uint32_t b) {
    uint32_t low = (a & 0x7F7F7F) + (b & 0x7F7F7F);
    uint32_t top = (a ^ b) & 0x808080;
    uint32_t overflow = (a & b & 0x808080) | (low & top);
    return (low ^ top) | (overflow >> 7) * 0xFF;
}

// A block-format source onto a block format.
class CBlendBlock : public CImgBlt {
public:
    CBlendBlock(unsigned destFormat, unsigned sourceFormat, unsigned flags)
        : CImgBlt(destFormat, sourceFormat, flags),
          m_dest(BlendBlockGetCoding(destFormat)),
          m_source(BlendBlockGetCoding(sourceFormat)) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            uint8_t* dest = (uint8_t*)destBits + (size_t)(y / DXT_BLOCK_CY) * destPitch;
            const uint8_t* source = (const uint8_t*)sourceBits + (size_t)(y / DXT_BLOCK_CY) * sourcePitch;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX) {
                BlendBlock(dest, source);
                dest += m_dest.blockBytes;
                source += m_source.blockBytes;
            }
        }
    }

private:
    void BlendBlock(uint8_t* dest, const uint8_t* source) const {
        BlendBlockOpacity opacity = BlendBlockGetOpacity(source, m_source.alphaEnc);
        if (opacity == BLOCK_TRANSPARENT)
            return;
        if (opacity == BLOCK_OPAQUE && CopyOpaque(dest, source))
            return;

        uint32_t sourcePixels[DXT_BLOCK_PIXELS], pixels[DXT_BLOCK_PIXELS];
        // A premultiplied source is blended as stored: its colour already carries its weight.
        ImgDxtDecodeBlock(sourcePixels, source, m_source.alphaEnc, DXT_VARIANT_PLAIN);
        unsigned destVariant = m_dest.premultiplied ? DXT_VARIANT_PREMULTIPLIED : DXT_VARIANT_PLAIN;
        ImgDxtDecodeBlock(pixels, dest, m_dest.alphaEnc, destVariant);
        for (unsigned i = 0; i < DXT_BLOCK_PIXELS; ++i)
            pixels[i] = BlendPixel(sourcePixels[i], pixels[i]);

        uint32_t words[2 * DXT_HALF_WORDS];
        unsigned resultCount;
        ImgDxtEncodeBlock(words, &resultCount, pixels, m_dest.alphaEnc, destVariant);
        if (m_destFormat == GR_FORMAT_DXT1)
            ASSERT(resultCount == 2);
        memcpy(dest, words, (size_t)resultCount * 4);
    }

    // The opaque source's shortcut; false where the block must be blended after all.
    bool CopyOpaque(uint8_t* dest, const uint8_t* source) const {
        const uint8_t* sourceColor = source + m_source.blockBytes - DXT_HALF_BYTES;
        if (m_flags & GR_BLT_PRESERVE_DEST_RGB) {
            memcpy(dest, source, DXT_HALF_BYTES);
            return true;
        }
        if (m_destFormat == GR_FORMAT_DXT1) {
            if (m_sourceFormat == GR_FORMAT_DXT1) {
                // With flags 3 the destination's transparent pixels stay transparent.
                if (m_flags & GR_BLT_PRESERVE_DEST_ALPHA)
                    return false;
                memcpy(dest, source, m_dest.blockBytes);
                return true;
            }
            // Keeping the destination's alpha, the copy is right only over a block without
            // transparent pixels.
            if ((m_flags & GR_BLT_PRESERVE_DEST_ALPHA) && !BlendBlockFourColor(dest))
                return false;
            BlendBlockOpaqueColorHalf(dest, sourceColor);
            return true;
        }
        if (m_flags & GR_BLT_PRESERVE_DEST_ALPHA) {
            // A premultiplied destination stores its colour times its own alpha, which the
            // source's colour half does not carry unless that alpha is opaque too.
            if (m_dest.premultiplied && BlendBlockGetOpacity(dest, m_dest.alphaEnc) != BLOCK_OPAQUE)
                return false;
            memcpy(dest + DXT_HALF_BYTES, sourceColor, DXT_HALF_BYTES);
            return true;
        }
        memcpy(dest, source, m_dest.blockBytes);
        return true;
    }

    uint32_t BlendPixel(uint32_t source, uint32_t dest) const {
        uint32_t sourceAlpha = source >> 24, destAlpha = dest >> 24;
        if (m_flags & GR_BLT_PRESERVE_DEST_RGB) {
            uint32_t alpha = sourceAlpha > destAlpha ? sourceAlpha : destAlpha;
            return alpha << 24 | (dest & 0xFFFFFF);
        }
        if (m_sourceFormat == GR_FORMAT_DXT1) {
            // One bit: the source's colour where it is opaque.
            if (!sourceAlpha)
                return dest;
            return (m_flags & GR_BLT_PRESERVE_DEST_ALPHA) ? (dest & 0xFF000000) | (source & 0xFFFFFF) : source;
        }
        unsigned weight = ImgCnvBlendWeight(sourceAlpha);
        uint32_t a = m_source.premultiplied ? source & 0xFFFFFF : BlendBlockTerm(source, weight);
        uint32_t b = BlendBlockTerm(dest, IMG_ALPHA_WEIGHTS - 1 - weight);
        ASSERT(!(a & ~0xffffff));
        ASSERT(!(b & ~0xffffff));
        uint32_t alpha = (m_flags & GR_BLT_PRESERVE_DEST_ALPHA) || destAlpha > sourceAlpha ? destAlpha : sourceAlpha;
        return alpha << 24 | BlendBlockAddSaturate(a, b);
    }

    BlendBlockCoding m_dest;
    BlendBlockCoding m_source;
};

// ARGB 4444 onto DXT5: the destination's block decoded, the source pixels inside the image
// widened and blended over it, the block coded again.
class CBlendBlock4444 : public CImgBlt {
public:
    CBlendBlock4444() : CImgBlt(GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, GR_BLT_BLEND) {}

    void Convert(void* destBits, const uint32_t*, const uint8_t*, unsigned destPitch, const void* sourceBits,
                 const uint32_t*, unsigned sourcePitch, const Coord2u* dims) const override {
        const uint32_t* up = g_imgPrecTable.data() + IMG_PREC_4_TO_8;
        const uint8_t* source = (const uint8_t*)sourceBits;
        for (unsigned y = 0; y < dims->y; y += DXT_BLOCK_CY) {
            uint8_t* block = (uint8_t*)destBits + (size_t)(y / DXT_BLOCK_CY) * destPitch;
            unsigned rows = dims->y - y < DXT_BLOCK_CY ? dims->y - y : DXT_BLOCK_CY;
            for (unsigned x = 0; x < dims->x; x += DXT_BLOCK_CX, block += 16) {
                unsigned columns = dims->x - x < DXT_BLOCK_CX ? dims->x - x : DXT_BLOCK_CX;
                uint32_t pixels[DXT_BLOCK_PIXELS];
                ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
                for (unsigned r = 0; r < rows; ++r) {
                    const uint8_t* row = source + (size_t)(y + r) * sourcePitch + (size_t)x * 2;
                    for (unsigned c = 0; c < columns; ++c) {
                        uint32_t s = row[2 * c] | (uint32_t)row[2 * c + 1] << 8;
                        s = up[s >> 12] << 24 | up[(s >> 8) & 15] << 16 | up[(s >> 4) & 15] << 8 | up[s & 15];
                        uint32_t& d = pixels[r * DXT_BLOCK_CX + c];
                        d = ImgCnvBlendPixel(s, d);
                    }
                }
                uint32_t words[2 * DXT_HALF_WORDS];
                unsigned resultCount;
                ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
                memcpy(block, words, (size_t)resultCount * 4);
            }
        }
    }
};

void ImgCnvBlendBlockRegister() {
    const unsigned BLEND = GR_BLT_BLEND;
    const unsigned BLEND_KEEP_ALPHA = GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA;
    static CBlendBlock s_blocks[] = {
        {GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT1, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT2, GR_FORMAT_DXT2, BLEND},
        {GR_FORMAT_DXT2, GR_FORMAT_DXT2, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT3, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT4, GR_FORMAT_DXT4, BLEND},
        {GR_FORMAT_DXT4, GR_FORMAT_DXT4, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5, BLEND},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT5, GR_FORMAT_DXT5, GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_RGB},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT2, BLEND},
        {GR_FORMAT_DXT3, GR_FORMAT_DXT2, BLEND_KEEP_ALPHA},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT2, BLEND},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT3, BLEND},
        {GR_FORMAT_DXT1, GR_FORMAT_DXT5, BLEND_KEEP_ALPHA},
    };
    static CBlendBlock4444 s_fromArgb4444;
    (void)s_blocks;
    (void)s_fromArgb4444;
}
