#pragma once
// The visibility heights: per 3072-unit terrain chunk, 256 cell heights in run-length codes,
// which lower the heights of the visibility grid.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

constexpr uint32_t MAP_VIS_DATA_SIGNATURE = 0x44534956;  // "VISD"
constexpr uint32_t MAP_VIS_NO_DATA = 0xFFFFFFFF;
constexpr unsigned MAP_VIS_CELLS = 256;
constexpr float MAP_VIS_DEFAULT_RAISE = 240;

struct MapVisData {
    uint32_t columns, rows;
    float raise;  // the visibility grid's raise height
    TArray<uint8_t> bytes;
};

// Null when the chunk is not sound; every chunk's codes are checked here, so that reading
// them later needs no check.
MapVisData* MapVisDataLoad(const MapParams* params, uint32_t bytes, const void* data);
void MapVisDataDestroy(MapVisData* heights);
// cells: 256 pairs of floats, of which the first is lowered to the chunk's heights.
void MapVisDataGetHeights(const MapVisData* heights, uint32_t x, uint32_t y, float* cells);
// The raise height of the map's visibility grid (its default without heights).
float MapVisDataGetRaise(const MapVisData* heights);
