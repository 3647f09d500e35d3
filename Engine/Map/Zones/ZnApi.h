#pragma once
// The map's ground cover. Until the zones chunk's reading exists, only the empty component
// of a map without zones is built; a zones chunk is refused.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct Environment;

struct ZoneComponent {
    TerrainRect rect;
    uint32_t renderFlags;
    Terrain* terrain;
    Environment* environment;
    bool updatesEnabled = true;
};

ZoneComponent* ZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags);
// Null, logged, when the data do not load.
ZoneComponent* ZonesCreateFromData(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes,
                                   const void* data, const char16_t* names);
// 1 with the Bloated chunk appended, 0 when the data do not convert.
int ZonesBloat(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes, const void* data,
               TArray<uint8_t>* buffer);
void ZonesDestroy(ZoneComponent* zones);
void ZonesSetTerrain(ZoneComponent* zones, Terrain* terrain);
void ZonesSetEnvironment(ZoneComponent* zones, Environment* environment);

// The per-frame calls of the map. Until zones load there is no ground cover to update or draw.
struct HandleRec;
struct Vec3;
void ZonesUpdate(ZoneComponent* zones, const Vec3& eye, const Vec3& target);
void ZonesRender(ZoneComponent* zones, unsigned pass, float elapsed, float windFactor, uint32_t frameCount,
                 TArray<HandleRec*>* models);
void ZonesSetUpdatesEnabled(ZoneComponent* zones, bool on);
// 1 or 2, for every map's ground cover.
void ZonesSetDetailLevel(unsigned level);
unsigned ZonesGetDetailLevel();
