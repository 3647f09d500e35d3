#pragma once
// Kerning zones and the pen. A glyph's zones are the four quarters of the cell height from
// the top, each with the leftmost inked column and the inked width; the pen remembers the
// right edge of ink per zone, so the next glyph can tuck under the previous one zone by
// zone (never by more than a third of its own ink width).

#include <stdint.h>

struct FntGlyphEntry;

constexpr unsigned FONT_KERN_ZONES = 4;
constexpr uint32_t FONT_KERN_NO_INK = 0xFFFFFFFF;

struct FontKernZones {
    uint32_t m_left[FONT_KERN_ZONES];   // FONT_KERN_NO_INK when the zone has no ink
    uint32_t m_width[FONT_KERN_ZONES];  // 0 when the zone has no ink
    uint32_t m_kernable;
};

struct FontPen {
    uint32_t m_pen;
    uint32_t m_zoneRight[FONT_KERN_ZONES];
};

// Zones of the entry's glyph (its record in rangeData, rangeBytes long) for a cell
// cellHeight high: pixels of coverage >= threshold are ink. A glyph that is not kernable
// gets column 0 and its full width in every zone.
void FntKernZonesCompute(FntGlyphEntry* entry, const uint8_t* rangeData, uint32_t rangeBytes, uint32_t cellHeight,
                         uint8_t threshold, bool kernable);

void FontPenReset(FontPen* pen, uint32_t value);
// The origin of the next glyph, placed after the previous one with spacing.
uint32_t FontPenPlace(FontPen* pen, const FontKernZones* zones, uint32_t spacing, bool previousKernable);
// Moves past the glyph just placed; returns the right edge of all ink so far.
uint32_t FontPenAdvance(FontPen* pen, const FontKernZones* zones, uint32_t spacing);
// A space: returns the right edge before it; the pen moves spaceWidth past that edge.
uint32_t FontPenSpace(FontPen* pen, uint32_t spaceWidth);
