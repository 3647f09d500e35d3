#pragma once
// Rectangle blits across the levels of two images: the levels where the rectangle stays
// lined up with the source are converted from it; partly covered blocks, and the levels
// from where the two no longer line up, are rebuilt from the destination's own level above
// with the mip filters.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

// x0, y0 inside; x1, y1 just past the edge.
struct ImgRect {
    uint32_t x0, y0, x1, y1;
};

// Converts sourceRect of levels 0 to levels - 1 of the source to destPos of the destination
// (the rectangle clipped to the destination). All dimensions are powers of two; edges lie
// on block boundaries. Null pitch arrays are computed. passes, when not null, receives 1 or 2.
// False, with nothing converted, when two passes would need a temporary of MAX_ALLOC bytes
// or more.
bool ImgBltRect(void* const* destBits, const uint32_t* destPalette, unsigned destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const unsigned* destPitches, const void* const* sourceBits,
                const uint32_t* sourcePalette, unsigned sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const unsigned* sourcePitches, unsigned levels, unsigned bltFlags,
                unsigned* passes);
// Rebuilds rect (in blocks of that level) of level level from level level - 1.
void ImgBltRegenerateRect(void* const* destBits, unsigned destFormat, const Coord2u& destDims,
                          const unsigned* destPitches, const Coord2u& blockSize, unsigned blockBytes,
                          const ImgRect& rect, unsigned level);
