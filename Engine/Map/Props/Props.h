#pragma once
// The map's props, its placed static models. Until the props chunk's import and expansion
// exist, only the empty component of a map without props is built; a props chunk is refused.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

class MsProgress;

struct Props {
    TerrainRect rect;
};

Props* PropsCreate(const TerrainRect& mapRect);
// Null, logged, when the data do not load.
Props* PropsCreateFromData(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* names,
                           int keepPathData);
// 1 with the Bloated chunk appended, 0 when the data do not convert.
int PropsBloat(uint32_t bytes, const void* data, const char16_t* names, MsProgress* progress,
               TArray<uint8_t>* buffer);
void PropsDestroy(Props* props);
unsigned PropsGetCount(const Props* props);
