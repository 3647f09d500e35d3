#pragma once
// The map queries the visibility grid reads: the map's rectangle and a walk over the
// terrain's height samples.

#include <stdint.h>

#include "Engine/Map/Terrain/Terrain.h"

// left, top, right, bottom of the current map's parameters (minX, minY, maxX, maxY).
void MapGetRect(float rect[4]);

// The height samples of the vertex rectangle [x0, x1] x [y0, y1] (both ends included), row
// after row, through the terrain's own walk; vertices past the terrain's edge read 0.
struct MapTerrainIter {
    TerrainIter inner;
    bool innerValid;
    uint32_t x0, x1, y1;
    uint32_t lastX, lastY;  // the rectangle's part on the terrain, both ends included
    uint32_t x, y;
};
void MapTerrainIterInit(MapTerrainIter* iter, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
// False past the last vertex.
bool MapTerrainIterNext(MapTerrainIter* iter, float* height);
