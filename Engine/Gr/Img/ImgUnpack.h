#pragma once
// Alpha unpacking: stretches one half of the alpha range over the whole range, in place.
// Flag 1 takes the lower half (a >= 128 gives 255, else 2a), flag 0 the upper half
// (a >= 128 gives 2 (a - 128), else 0). Unpackers exist for ARGB 8888 and DXT5.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Img/ImgFmt.h"

struct ImgUnpackKey {
    unsigned m_format;
    unsigned m_flag;

    unsigned GetHash() const { return m_flag ? m_format << 1 : m_format; }
    bool operator==(const ImgUnpackKey& other) const { return m_format == other.m_format && m_flag == other.m_flag; }
};

// One unpacker per (format, flag); it enters the registry when constructed.
class CImgUnpack : public ImgUnpackKey {
public:
    CImgUnpack(unsigned format, unsigned flag);
    CImgUnpack(const CImgUnpack&) = delete;
    CImgUnpack& operator=(const CImgUnpack&) = delete;
    virtual ~CImgUnpack() = default;

    // One level of dims.x by dims.y pixels.
    virtual void Unpack(void* levelBits, const Coord2u& dims) const = 0;

    THashLink m_hashLink;
};

// bits: the level slot array; dims: the level-0 dimensions.
void ImgUnpackLevels(void* const* bits, unsigned format, const Coord2u& dims, unsigned levels, unsigned flag);
