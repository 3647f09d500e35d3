#pragma once
// Effect converters: write a band's coverage into a page image through a colour ramp, one
// specialised loop per output size and effect. The effect flags are the effects word of a
// text.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/Fnt/FntBand.h"

#include <stdint.h>

struct CFontRamp;

enum : uint32_t {
    GR_FONT_BOLD = 0x01,            // layout spacing + 1; strokes one pixel thicker to the right
    GR_FONT_ACCEL = 0x02,           // an underscore underlines the next character (layout only)
    GR_FONT_INVERT = 0x04,          // coverage 255 - c
    GR_FONT_OUTLINE = 0x08,         // hard black outline from the 3 x 3 neighbourhood
    GR_FONT_SHADOW = 0x10,          // black shadow one pixel right and down
    GR_FONT_SHADOW_UP_LEFT = 0x20,  // black shadow one pixel left and up
    GR_FONT_OUTLINE_SOFT = 0x40,    // soft black outline from the 5 x 5 neighbourhood
    GR_FONT_STRIKE = 0x80,          // a full row through the middle of the band (rendering)
    GR_FONT_UNDERLINE = 0x100,      // a full row at the bottom of the band (rendering)
};

// The effects a converter is chosen by.
constexpr uint32_t GR_FONT_CONVERT_MASK = 0x7D;

struct FntConverterKey {
    uint32_t m_bytesPerPixel;
    uint32_t m_effects;

    unsigned GetHash() const { return (m_effects << 2) ^ m_bytesPerPixel; }
    bool operator==(const FntConverterKey& other) const {
        return m_bytesPerPixel == other.m_bytesPerPixel && m_effects == other.m_effects;
    }
};

class FntConverter : public FntConverterKey {
public:
    FntConverter(const FntConverter&) = delete;
    FntConverter& operator=(const FntConverter&) = delete;
    virtual ~FntConverter() = default;

    // dims.x pixels per row for dims.y rows of band (dims.x wide), dest advancing destPitch
    // pixels per row.
    virtual void Convert(void* dest, uint32_t destPitch, const uint8_t* band, FntDims dims,
                         const CFontRamp* ramp) const = 0;

    THashLink m_hashLink;

protected:
    FntConverter() : FntConverterKey{0, 0} {}
};

// The converter registered for exactly that pair, or null; the built-in ones are registered
// on first use.
const FntConverter* FntConvertFind(uint32_t bytesPerPixel, uint32_t effects);

// Converts levelCount levels of a band (bandLevels[i], dims halved per level) into page
// images (pageLevels[i], pageWidth halved per level) at position (halved per level), with
// the converter of effects & GR_FONT_CONVERT_MASK, or the plain one after a warning when
// there is none.
void FontConvert(uint8_t* const* pageLevels, FntDims position, uint32_t pageWidth, const uint8_t* const* bandLevels,
                 FntDims bandDims, uint32_t levelCount, uint32_t effects, const CFontRamp* ramp,
                 uint32_t bytesPerPixel);
