#pragma once
// The map's environment (sky, light, fog). Until the environment chunk's reading exists, a
// map gets the environment of a map without one; environment data are refused.

#include "Engine/Map/MapParams.h"

#include <stdint.h>

struct Terrain;
struct MapWater;

struct Environment {
    Terrain* terrain;
    MapWater* water;
};

Environment* EnvCreateEmpty(const MapParams* params);
// Null, logged, for a chunk with data: their reading is not built.
Environment* EnvLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies,
                     Terrain* terrain, MapWater* water);
void EnvDestroy(Environment* environment);
