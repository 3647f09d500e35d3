#pragma once
// The map's cube-map samples. Until the cube-map chunk's reading exists, a map gets an empty
// set; cube-map data are refused.

#include <stdint.h>

struct CubeMaps {
    unsigned count;
};

CubeMaps* CubeMapCreate();
// Null, logged, for a chunk with data: their reading is not built.
CubeMaps* CubeMapLoad(uint32_t bytes, const void* data, const char16_t* dependencies);
void CubeMapDestroy(CubeMaps* cubeMaps);
