#pragma once
// The per-level grids around the camera, the camera state and the prop and cluster storage.
// Population and drawing fill them; here they are made for the map and freed.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnDef.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

struct ZoneLayer;

struct ZoneLevel {
    RectI active;  // level chunks, right and bottom exclusive; empty when x0 == x1
    RectI map;     // the map's edges in level chunks, rounded to nearest
    TArray<uint32_t> cells;  // n x n cell words
    uint32_t width, height;
    int32_t originX, originY;  // the chunk that maps to the physical cell (physX, physY)
    uint32_t physX, physY;
};

struct ZoneProp {
    uintptr_t model;
    uint8_t mipLevel;
    uint8_t modelIndex;
    float x, y, z;
    float forward[3];
    float up[3];
    float occlusionTimer;
    float opacity;
    const ZoneLayer* layer;
    int32_t lastFrame;
};

struct ZoneCluster {
    float x, y, z;
    float u, v;
    uintptr_t model;
    uint8_t alpha;
    uint8_t flags;
};

struct ZoneMap {
    TerrainRect rect;
    uint32_t renderFlags;
    ZoneLevel levels[ZONE_LEVEL_COUNT];
    float camera[3];
    float target[3];
    float viewDir[3];
    float viewDistance;
    TArray<ZoneProp> props[5]{TArray<ZoneProp>(8192), TArray<ZoneProp>(8192), TArray<ZoneProp>(8192),
                              TArray<ZoneProp>(8192), TArray<ZoneProp>(8192)};
    int32_t propFree[5];
    bool propsInvalid;
    bool occlusionFadeOff;
    unsigned detailLevel;
    float animPhase;
    int32_t afsHandle;
    uint32_t materialState;
    uintptr_t atlas;
    TArray<ZoneCluster> clusters;
    TArray<ZoneProp*> visibleProps[2]{TArray<ZoneProp*>(64), TArray<ZoneProp*>(64)};
    TArray<ZoneCluster*> visibleClusters[2]{TArray<ZoneCluster*>(64), TArray<ZoneCluster*>(64)};
};

// forUse is false for the conversion's temporary component, which needs no grids.
void ZoneMapInit(ZoneMap* map, const TerrainRect& rect, uint32_t renderFlags, unsigned detailLevel, bool forUse);
void ZoneMapDestroy(ZoneMap* map);
