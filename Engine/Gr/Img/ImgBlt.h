#pragma once
// Conversion of whole images between pixel formats. Every supported (destination, source,
// flags) triple has one converter object in a registry; a pair without a converter of its
// own runs in two passes through ARGB 8888 (source to ARGB 8888 with flags 0, then ARGB
// 8888 to the destination with the caller's flags).

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

enum : unsigned {
    GR_BLT_BLEND = 1,                // blend the source over the destination by its alpha
    GR_BLT_PRESERVE_DEST_ALPHA = 2,  // write colour only
    GR_BLT_PRESERVE_DEST_RGB = 4,    // write alpha only
};

// A blit handles fewer levels than this: the longest chain an image block below MAX_ALLOC
// can hold has 31 levels (a strip one pixel high and 0x30000000 wide); texture files, whose
// dimensions have 16 bits, give chains of up to 17.
constexpr unsigned MAX_LEVEL_COUNT = 32;

struct ImgBltKey {
    unsigned m_destFormat;
    unsigned m_sourceFormat;
    unsigned m_flags;

    // Shared by several triples: lookups compare the fields too.
    unsigned GetHash() const { return ((m_sourceFormat << 3) | m_destFormat) << 3 | m_flags; }
    bool operator==(const ImgBltKey& other) const {
        return m_destFormat == other.m_destFormat && m_sourceFormat == other.m_sourceFormat &&
               m_flags == other.m_flags;
    }
};

// A converter enters the registry when constructed and leaves it when destroyed.
class CImgBlt : public ImgBltKey {
public:
    CImgBlt(unsigned destFormat, unsigned sourceFormat, unsigned flags);
    CImgBlt(const CImgBlt&) = delete;
    CImgBlt& operator=(const CImgBlt&) = delete;
    virtual ~CImgBlt() = default;

    // Converts dims->x by dims->y pixels; rows (rows of blocks) advance by the pitches.
    // Palettes are 256 ARGB 8888 words for P 8 and null otherwise; destInverse is the
    // inverse palette of destPalette when the destination is paletted.
    virtual void Convert(void* destBits, const uint32_t* destPalette, const uint8_t* destInverse, unsigned destPitch,
                         const void* sourceBits, const uint32_t* sourcePalette, unsigned sourcePitch,
                         const Coord2u* dims) const = 0;

    THashLink m_hashLink;
};

// The converter of a triple, or null.
const CImgBlt* ImgBltFind(unsigned destFormat, unsigned sourceFormat, unsigned flags);
// Every registered converter, in the order they registered.
const CImgBlt* ImgBltGetFirst();
const CImgBlt* ImgBltGetNext(const CImgBlt* blt);

// One converter (passTwo null) or two through ARGB 8888; samePalette: the two palettes,
// those of unpaletted formats taken as null, are one pointer.
void ImgBltFindPasses(unsigned destFormat, unsigned sourceFormat, unsigned bltFlags, bool samePalette,
                      const CImgBlt** passOne, const CImgBlt** passTwo);
// Both blits' palette rule: an unpaletted format's palette is taken as null, a paletted
// format must come with one. Returns whether the destination format is paletted.
bool ImgBltResolvePalettes(unsigned destFormat, const uint32_t** destPaletteInOut, unsigned sourceFormat,
                           const uint32_t** sourcePaletteInOut);
// The row pitch of each of the first levels of a chain whose level 0 is width wide.
void ImgBltCalcPitches(unsigned format, unsigned width, unsigned levels, unsigned* pitches);
// Converts the first levels of two images of equal dimensions (bits arrays are level slot
// arrays; null pitch arrays are computed). passes, when not null, receives 1 or 2. False,
// with nothing converted, when two passes would need a temporary of MAX_ALLOC bytes or more.
bool ImgBltLevels(void* const* destBits, const uint32_t* destPalette, unsigned destFormat, const unsigned* destPitches,
                  const void* const* sourceBits, const uint32_t* sourcePalette, unsigned sourceFormat,
                  const unsigned* sourcePitches, const Coord2u& dims, unsigned levels, unsigned bltFlags,
                  unsigned* passes);
