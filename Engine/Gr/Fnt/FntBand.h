#pragma once
// Bands and pages. A rendered line is cut into bands of at most 256 pixels wide (each
// overlapping the previous by one column), rasterised one at a time into 8-bit coverage,
// and the bands are stacked into pages 256 pixels high.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Height of a page, which holds FONT_MAX_CY / band height bands.
constexpr uint32_t FONT_MAX_CY = 256;
constexpr uint32_t FONT_MAX_CX = 256;

struct FntDims {
    uint32_t x;
    uint32_t y;
};

// In text pixels: x from the text's start (a band's window may start at -1), y from the
// cell's top; right and bottom exclusive.
struct FntWindow {
    int32_t m_left;
    int32_t m_top;
    int32_t m_right;
    int32_t m_bottom;
};

struct FntBand {
    FntDims m_bandDims;            // powers of two, 4 to 256
    TArray<uint8_t> m_coverage;    // m_bandDims.x x m_bandDims.y, row by row
    FntWindow m_window;            // what is visible of the whole text
};

// Sizes the band for a text textExtents pixels large (width, cell height) drawn height
// units high at pos {x, y} (its lower-left corner) inside clip {x0, y0, x1, y1}; the
// coverage buffer is sized and cleared.
void FntBandSetup(FntBand* band, float height, const float pos[2], const float clip[4], FntDims textExtents);
// Band index: false when there is none. Otherwise its dims (the last band may be narrower),
// its window (band column 0 is text column window.m_left) and the text column up to which
// a glyph still reaches into this band (the next band's resume threshold).
bool FntBandGet(const FntBand* band, uint32_t index, FntDims* dims, FntWindow* window, int32_t* nextThreshold);
// Number of pages, dims of a full page and of the last one.
void FntBandPageLayout(const FntBand* band, uint32_t* pageCount, FntDims* fullPage, FntDims* lastPage);
// The page of band index and the band's top-left position on it.
void FntBandPlace(const FntBand* band, uint32_t index, uint32_t* page, FntDims* position);

// Smallest power of two >= value, at least 4 (values above 256 give 256).
uint32_t FntBandPow2(uint32_t value);
