#pragma once
// The map's water surface. Until the water chunk's reading exists, a map gets the surface of
// a map without water; water data are refused.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct MapWater {
    float height;
};

MapWater* MapWaterCreate();
// Null, logged, for a chunk with data: their reading is not built.
MapWater* MapWaterLoad(uint32_t bytes, const void* data, const char16_t* dependencies);
void MapWaterDestroy(MapWater* water);

struct HandleRec;

float MapWaterGetHeight(const MapWater* water);
// Until the surface draws, it adds no models and keeps no reflection target.
void MapWaterRender(MapWater* water, TArray<HandleRec*>* models);
void MapWaterBeginReflection(MapWater* water, TArray<HandleRec*>* models);
