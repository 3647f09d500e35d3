#include "Engine/Gr/Fnt/FntPen.h"

#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Engine/Gr/Fnt/FntHash.h"

static uint32_t Max(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

void FntKernZonesCompute(FntGlyphEntry* entry, const uint8_t* rangeData, uint32_t rangeBytes, uint32_t cellHeight,
                         uint8_t threshold, bool kernable) {
    FontKernZones& zones = entry->m_zones;
    FntRle rle;
    bool opened = entry->m_dataOffset < rangeBytes &&
                  rle.Open(rangeData + entry->m_dataOffset, rangeData + rangeBytes);
    uint32_t width = opened ? rle.Width() : 0;
    if (!kernable) {
        for (unsigned z = 0; z < FONT_KERN_ZONES; ++z) {
            zones.m_left[z] = 0;
            zones.m_width[z] = width;
        }
        zones.m_kernable = 0;
        return;
    }
    uint32_t right[FONT_KERN_ZONES] = {};
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        zones.m_left[z] = FONT_KERN_NO_INK;
    if (opened) {
        uint32_t top = rle.Top();
        for (uint32_t r = 0; r < rle.Height(); ++r) {
            uint32_t zone = cellHeight ? 4 * (top + r) / cellHeight : 0;
            if (zone > 3)
                zone = 3;
            uint32_t x = 0;
            while (x < width) {
                uint8_t coverage;
                uint32_t n = rle.Take(width - x, &coverage);
                if (!n)
                    break;
                if (coverage >= threshold) {
                    if (x < zones.m_left[zone])
                        zones.m_left[zone] = x;
                    right[zone] = Max(right[zone], x + n - 1);
                }
                x += n;
            }
        }
    }
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        zones.m_width[z] = zones.m_left[z] == FONT_KERN_NO_INK ? 0 : right[z] - zones.m_left[z] + 1;
    zones.m_kernable = 1;
}

void FontPenReset(FontPen* pen, uint32_t value) {
    pen->m_pen = value;
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        pen->m_zoneRight[z] = value;
}

uint32_t FontPenPlace(FontPen* pen, const FontKernZones* zones, uint32_t spacing, bool previousKernable) {
    if (zones->m_kernable || previousKernable) {
        uint32_t inkRight = 0;
        for (unsigned z = 0; z < FONT_KERN_ZONES; ++z) {
            if (!zones->m_width[z])
                continue;
            uint32_t zoneRight = pen->m_zoneRight[z];
            uint32_t c = zones->m_left[z] <= zoneRight ? zoneRight - zones->m_left[z] : zoneRight;
            pen->m_pen = Max(pen->m_pen, c);
            inkRight = Max(inkRight, zones->m_left[z] + zones->m_width[z]);
        }
        pen->m_pen += spacing;
        // Never tucked in by more than a third of the glyph's own ink width.
        uint32_t limit = inkRight / 3;
        for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
            if (pen->m_zoneRight[z] >= limit)
                pen->m_pen = Max(pen->m_pen, pen->m_zoneRight[z] - limit);
    } else {
        pen->m_pen = Max(pen->m_pen, pen->m_zoneRight[0]) + spacing;
    }
    return pen->m_pen;
}

uint32_t FontPenAdvance(FontPen* pen, const FontKernZones* zones, uint32_t spacing) {
    pen->m_pen += spacing;
    if (zones->m_kernable) {
        uint32_t right = pen->m_pen;
        for (unsigned z = 0; z < FONT_KERN_ZONES; ++z) {
            uint32_t ink = pen->m_pen + (zones->m_width[z] ? zones->m_left[z] + zones->m_width[z] : 0);
            pen->m_zoneRight[z] = Max(pen->m_zoneRight[z] + spacing, ink);
            right = Max(right, pen->m_zoneRight[z]);
        }
        return right;
    }
    uint32_t right = Max(pen->m_zoneRight[0] + spacing, pen->m_pen + zones->m_width[0]);
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        pen->m_zoneRight[z] = right;
    return right;
}

uint32_t FontPenSpace(FontPen* pen, uint32_t spaceWidth) {
    uint32_t edge = pen->m_pen;
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        edge = Max(edge, pen->m_zoneRight[z]);
    pen->m_pen = edge + spaceWidth;
    for (unsigned z = 0; z < FONT_KERN_ZONES; ++z)
        pen->m_zoneRight[z] = edge + spaceWidth;
    return edge;
}
