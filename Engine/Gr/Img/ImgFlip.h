#pragma once
// Mirroring images in place, left to right, upside down or both, level by level. DXT levels
// are flipped without decoding wherever the blocks allow it: whole blocks change places and
// the index bits inside each block are rearranged; end points never change.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Img/ImgFmt.h"

// Flip kinds of the DXT block layouts; uncompressed formats use their bits per pixel.
enum : unsigned {
    IMG_FLIP_KIND_DXT1 = 0,  // colour half only
    IMG_FLIP_KIND_DXT3 = 1,  // explicit alpha, colour (DXT2, DXT3)
    IMG_FLIP_KIND_DXT5 = 2,  // interpolated alpha, colour (DXT4, DXT5, DXTL)
    IMG_FLIP_KIND_DXTA = 3,  // interpolated alpha only
};

struct ImgFlipKey {
    unsigned m_flipKind;
    unsigned m_flipX;
    unsigned m_flipY;

    unsigned GetHash() const;
    bool operator==(const ImgFlipKey& other) const {
        return m_flipKind == other.m_flipKind && m_flipX == other.m_flipX && m_flipY == other.m_flipY;
    }
};

// One flip per kind and direction; it enters the registry when constructed.
class CImgFlip : public ImgFlipKey {
public:
    CImgFlip(unsigned flipKind, unsigned flipX, unsigned flipY);
    CImgFlip(const CImgFlip&) = delete;
    CImgFlip& operator=(const CImgFlip&) = delete;
    virtual ~CImgFlip() = default;

    // Flips one level in place; bits is its first row (of blocks), rows pitch bytes apart.
    virtual void Flip(void* bits, const Coord2u* dims, unsigned pitch) const = 0;

    THashLink m_hashLink;
};

// bits: the level slot array; width, height: level 0; flipX, flipY: 0 or 1.
void ImgFlipLevels(void* const* bits, unsigned format, unsigned width, unsigned height, unsigned levels,
                   unsigned flipX, unsigned flipY);
// The flip of a key, or null.
const CImgFlip* ImgFlipFind(const ImgFlipKey& key);

// A level of 1 to 3 pixels a side inside one block: each pixel of the level moves to its
// mirrored place within the level; everything outside the level stays.
void ImgFlipBlockDxt1(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY);
void ImgFlipBlockDxt3(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY);
void ImgFlipBlockDxt5(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY);
void ImgFlipBlockDxta(void* block, const Coord2u* dims, unsigned flipX, unsigned flipY);
