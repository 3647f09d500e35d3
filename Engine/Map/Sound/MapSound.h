#pragma once
// The map's background sounds. Until the sound chunk's reading exists, a map gets a sound
// component without sources; sound data are refused.

#include "Engine/Map/MapParams.h"

#include <stdint.h>

struct Environment;

struct MapSound {
    Environment* environment;
};

MapSound* MapSoundCreate(const MapParams* params, Environment* environment);
// Null, logged, for a chunk with data: their reading is not built.
MapSound* MapSoundLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies);
void MapSoundDestroy(MapSound* sound);
