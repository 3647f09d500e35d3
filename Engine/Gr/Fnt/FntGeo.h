#pragma once
// The quads of a text model: one per band, in the caller's units, with texture coordinates
// relative to the band's page.

#include "Engine/Gr/Fnt/FntBand.h"

#include <stdint.h>

struct FntVertex {
    float x, y, z;
    float u, v;
};

constexpr unsigned FNT_GEO_VERTICES_PER_BAND = 4;
constexpr unsigned FNT_GEO_INDICES_PER_BAND = 6;

// For bandCount bands of band (set up with the same height, pos, clip and textExtents):
// 4 vertices and 6 indices per band into vertices and indices, indices counted from the
// first vertex of the band's page; pageVertexEnds gets page count + 1 entries, entry 0 being
// 0 and entry k + 1 the vertex index where page k's vertices end.
void FntGeoBuild(float height, const float pos[3], const float clip[4], FntDims textExtents, const FntBand* band,
                 uint32_t bandCount, FntVertex* vertices, uint16_t* indices, uint32_t* pageVertexEnds);
