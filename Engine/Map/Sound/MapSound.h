#pragma once
// The map's background sounds. Until the sound chunk's reading exists, a map gets a sound
// component without sources; sound data are refused.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

struct Environment;

struct MapSound {
    Environment* environment;
    Vec3 listener = {};
    bool groupEnabled[2] = {true, true};
};

MapSound* MapSoundCreate(const MapParams* params, Environment* environment);
// Null, logged, for a chunk with data: their reading is not built.
MapSound* MapSoundLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies);
void MapSoundDestroy(MapSound* sound);

enum : unsigned {
    MAP_SOUND_GROUP_NEAREST = 0,
    MAP_SOUND_GROUP_BLEND = 1,
    MAP_SOUND_GROUPS = 2,
};
// Until sound sources load a map plays nothing; the listener and the groups' switches are kept.
void MapSoundUpdate(MapSound* sound, const Vec3& listener);
void MapSoundEnableGroup(MapSound* sound, unsigned group, bool enable);
