#pragma once
// Frame fonts and text styles. Frames never name a font: they name a text style, the style
// names a font number, effects and a colour, and the font number resolves, for the current
// language group and interface size, to a font definition (a cell size and one font file
// per character range). Each definition becomes one HGrFont, kept until the language or the
// size changes. The interface start-up fills both registries from the constant tables.

#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

// The built-in font's line height, in pixels, when no definition is registered.
constexpr int32_t FRAME_FONT_DEFAULT_HEIGHT = 14;

// A character range of a definition: serves first <= c < termChar (low 16 bits used).
struct FrameFontRange {
    uint32_t first;
    uint32_t termChar;
};

// A definition, stored per (group, size level, font number); cell height 0 means absent.
struct FrameFontData {
    int32_t flags;           // GR_FONT_* effects added to every text of the font
    Coord2u extents;         // cell width and height, pixels
    uint32_t fileCount;
    uint32_t nameOffset;     // its first file name in the name pool
    uint32_t rangeIndex;     // its first range in the range pool
    int32_t lineOffset;      // of the baseline, frame units before snapping
};

// Stores a definition; fileNames (null or empty: no file for that range) and ranges hold
// fileCount entries each. A definition is registered once; extents.y must be non-zero.
void FrameFontRegister(uint32_t group, uint32_t sizeLevel, uint32_t fontNumber, int32_t flags, Coord2u extents,
                       uint32_t fileCount, const char16_t* const* fileNames, const FrameFontRange* ranges,
                       int32_t lineOffset);
// The font-number array of a group's size level, or null when nothing is registered. An
// unknown group falls back to group 0; levels above the group's last use the last, scaled
// by 15% per level missing (*scale, else 1).
const TArray<FrameFontData>* FrameFontDataGet(int32_t group, int32_t sizeLevel, float* scale);

// Resolves a font number for the current group and size. Every output is optional: *font
// is a new handle the caller closes; *height is in frame units; *lineOffset is snapped to
// whole pixels. A missing font number answers the nearest lower one's font with flags 0.
void FrameGetFont(uint32_t fontNumber, HGrFont* font, float* height, int32_t* flags, float* lineOffset);

// The selection: the language group, the interface size class (-1 to 2), the size offset
// and the scale level. Each change empties the font cache.
void FrameFontSetGroup(int32_t group);
void FrameFontSetSizeClass(int32_t sizeClass);
void FrameFontSetSizeOffset(int32_t offset);  // flushes only when it changed
// Picks the size level of group 0 whose font 0 is nearest scale (>= 1) times level 0's.
void FrameFontSetScale(float scale);
// The text scale factor of the current size class and scale level.
float FrameGetTextScale();

// Closes every cached font; handles callers hold stay valid.
void FrameFontCacheFlush();
void FrameFontShutdown();

// A text style.
struct TextStyleData {
    uint32_t fontNumber;
    uint32_t effects;  // GR_FONT_*
    uint32_t color;    // ARGB; a registered style's alpha is non-zero
    const char16_t* tag;  // constant name for markup, or null
};

// Stores a style (an empty tag counts as none); color's alpha must be non-zero.
void FrameRegisterTextStyle(uint32_t style, uint32_t fontNumber, uint32_t effects, uint32_t color,
                            const char16_t* tag);
// The style, clamped to the last registered one (FRAME_TEXT_STYLE_DEFAULT gives the last).
TextStyleData FrameGetTextStyleData(int32_t style);
// The first style whose tag matches, ignoring case, or -1.
int32_t FrameGetTextStyleByTag(const char16_t* tag);
// The line height of a text style in frame units; style must not be FRAME_TEXT_STYLE_DEFAULT.
float FrameGetTextStyleHeight(int32_t style);

// Internal: forgets every definition and style and restores the selection, for tests that
// start afresh.
void IFrameFontReset();
