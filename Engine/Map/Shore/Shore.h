#pragma once
// The map's shores. Until the shore chunk's reading exists, a map gets a shore object
// without chains; shore data are refused.

#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct Shore {
    TerrainRect rect;
};

Shore* ShrCreate(const TerrainRect& mapRect);
// Null, logged, for a chunk with data: their reading is not built.
Shore* ShrLoad(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* dependencies);
void ShrDestroy(Shore* shore);
