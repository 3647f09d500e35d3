#pragma once
// Mip-map generation: the smaller levels of a chain, each from the level above by halving
// one or both sides. One filter object per format does the pixel work; the uncompressed
// formats are filtered pixel by pixel, the DXT formats decoded block by block, filtered by
// the same rules and encoded again.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Img/ImgFmt.h"

struct ImgMipKey {
    unsigned m_format;

    unsigned GetHash() const { return m_format; }
    bool operator==(const ImgMipKey& other) const { return m_format == other.m_format; }
};

// A filter enters the registry when constructed and leaves it when destroyed.
class CImgMip : public ImgMipKey {
public:
    explicit CImgMip(unsigned format);
    CImgMip(const CImgMip&) = delete;
    CImgMip& operator=(const CImgMip&) = delete;
    virtual ~CImgMip() = default;

    // Write the level of *destDims from the level above: twice as wide and high (XY), twice
    // as wide (X) or twice as high (Y). Pitches are bytes per row (of blocks); 0 is the
    // packed row. Bytes past a row's pixels are left alone.
    virtual void ShrinkXY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                          unsigned sourcePitch) const = 0;
    virtual void ShrinkX(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                         unsigned sourcePitch) const = 0;
    virtual void ShrinkY(void* destBits, unsigned destPitch, const Coord2u* destDims, const void* sourceBits,
                         unsigned sourcePitch) const = 0;

    THashLink m_hashLink;
};

// The filter of a format, or null (P 8, R 32F, VU 88, DXTN, INTZ, UV 88).
const CImgMip* ImgMipFind(unsigned format);

// Writes levels levelsProvided to levelsRequested - 1 of the chain in bits, each from the
// one before. dims: level 0; pitches: one per level, or null for packed rows. A side that
// is odd loses its last row or column of pixels (levels of 6, 3, 1, 1), and a 1 x 1 level
// below a 1 x 1 level is a copy of it.
void ImgMipGenerate(void* const* bits, unsigned format, const Coord2u* dims, const unsigned* pitches,
                    unsigned levelsProvided, unsigned levelsRequested);
