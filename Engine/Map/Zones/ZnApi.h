#pragma once
// The map's ground cover: zone definitions, zone polygons and the per-level grids that the
// placements around the camera fill. One component per loaded map.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnDef.h"
#include "Engine/Map/Zones/ZnMap.h"
#include "Engine/Map/Zones/ZnModel.h"
#include "Engine/Map/Zones/ZnZone.h"

#include <stdint.h>

struct Environment;

constexpr uint32_t ZONES_MAGIC = 0x59220320;
constexpr uint32_t ZONES_VERSION = 10;
constexpr uint32_t ZONES_VERTEX_LIMIT = 100;

enum : unsigned {
    ZONES_TAG_DEFS = 1,
    ZONES_TAG_TEX_SIZES = 2,
    ZONES_TAG_ZONES = 3,
    ZONES_TAG_COVERAGE = 4,
};

struct ZoneComponent {
    ZoneDefTable defTable;
    ZoneModelTable modelTable;
    ZoneMap zoneMap;
    ZoneSet zoneSet;
    TerrainRect rect;
    uint32_t renderFlags;
    Terrain* terrain = nullptr;
    Environment* environment = nullptr;
};

ZoneComponent* ZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags);
// Null, logged, when the data do not load. names: the map's file-name list, each name
// followed by its NUL and the list by an empty name; null is an empty list.
ZoneComponent* ZonesCreateFromData(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes,
                                   const void* data, const char16_t* names);
// 1 with the Bloated chunk appended, 0 (the buffer as it was) when the data do not convert.
int ZonesBloat(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes, const void* data,
               TArray<uint8_t>* buffer);
void ZonesDestroy(ZoneComponent* zones);
void ZonesSetTerrain(ZoneComponent* zones, Terrain* terrain);
void ZonesSetEnvironment(ZoneComponent* zones, Environment* environment);
// The per-frame calls of the map. Ground cover is not populated yet: nothing to update or draw.
struct HandleRec;
struct Vec3;
void ZonesUpdate(ZoneComponent* zones, const Vec3& eye, const Vec3& target);
void ZonesRender(ZoneComponent* zones, unsigned pass, float elapsed, float windFactor, uint32_t frameCount,
                 TArray<HandleRec*>* models);
void ZonesSetUpdatesEnabled(ZoneComponent* zones, bool enabled);
// 0 is taken as 1; components created later use the level.
void ZonesSetDetailLevel(uint32_t level);
unsigned ZonesGetDetailLevel();

// The component's parts, made in the order they are destroyed backwards. forUse is false
// for the conversion's temporary component.
ZoneComponent* IZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags, bool forUse);
