#pragma once
// Colour ramps: for one pixel format, colour and set of coverage levels, the page pixel of
// every 8-bit coverage, alone and blended over each of 16 black levels (the shadows and
// outlines), so that converting a band costs one table look-up per pixel. Ramps are cached
// by their key and shared by every text of that key; unused ones age out.

#include "Base/Rtl/Hash.h"

#include <stdint.h>

constexpr unsigned FONT_RAMP_NORMAL = 0;            // + coverage: the glyph pixel alone
constexpr unsigned FONT_RAMP_BLENDED_BLACK = 256;   // + 256 x black level + coverage
constexpr unsigned FONT_RAMP_BLACK_LEVELS = 16;
constexpr unsigned FONT_RAMP_ENTRIES = FONT_RAMP_BLENDED_BLACK + 256 * FONT_RAMP_BLACK_LEVELS;
// Frame ends a ramp survives unused.
constexpr uint32_t FONT_RAMP_MAX_AGE = 6000;

// Packs an ARGB 8888 pixel into the page format.
using FntPixelConvertFunc = uint32_t (*)(int32_t format, uint32_t argb);

struct CFontRampKey {
    int32_t m_format;
    uint8_t m_color[4];  // ARGB 8888 as a little-endian word: blue first
    uint8_t m_transparentLevel;
    uint8_t m_opaqueLevel;
    uint8_t m_colorLevel;
    uint8_t m_highlightLevel;

    unsigned GetHash() const;
    bool operator==(const CFontRampKey& other) const;
};

struct CFontRamp : CFontRampKey {
    uint32_t m_ramp[FONT_RAMP_ENTRIES];
    uint32_t m_age;
    THashLink m_hashLink;
};

// Sets the conversion that ramps built from now on use (the default keeps ARGB 8888).
void FntRampSetConverter(FntPixelConvertFunc convert);
// The cached ramp of the key, built on a miss; its age restarts.
const CFontRamp* FntRampGet(int32_t format, uint32_t color, uint8_t transparentLevel, uint8_t opaqueLevel,
                            uint8_t colorLevel, uint8_t highlightLevel);
// Fills ramp->m_ramp from its key with the current conversion.
void FntRampBuild(CFontRamp* ramp);

// freeAll false: every cached ramp ages a frame and those unused for FONT_RAMP_MAX_AGE
// frames go; true: all go.
void FntRampAge(bool freeAll);
// Ramps in the cache.
unsigned FntRampGetCount();
