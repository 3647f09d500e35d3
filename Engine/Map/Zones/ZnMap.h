#pragma once
// The per-level grids around the camera, the camera state and the prop and cluster storage.
// Each level keeps a toroidal window of level chunks; a cell word holds its props' count,
// the sites they took and the index of their group in the storage of that count.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnDef.h"
#include "Engine/Map/Zones/ZnPlacements.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>
#include <unordered_set>

struct ZoneLayer;
struct HandleRec;
namespace IZones {
struct Zone;
}

constexpr unsigned ZONE_PROP_SIZES = 5;
constexpr unsigned ZONE_STORAGE_GROWTH = 8192;
constexpr uint32_t ZONE_GROUP_INDEX_MASK = 0xFFFFFF;

struct ZoneLevel {
    RectI active;  // level chunks, right and bottom exclusive; empty when x0 == x1
    RectI map;     // the map's edges in level chunks, rounded to nearest
    TArray<uint32_t> cells;  // n x n cell words
    uint32_t width, height;
    int32_t originX, originY;  // the chunk that maps to the physical cell (physX, physY)
    uint32_t physX, physY;
};

struct ZoneProp {
    HandleRec* model;       // levels 1 to 4: the model instance, null in collect mode
    uint32_t clusterModel;  // level 0: the cluster model record, 0 none
    uint8_t mipLevel;
    uint8_t modelIndex;
    float x, y, z;
    float forward[3];
    float up[3];
    float occlusionTimer;
    float opacity;
    const ZoneLayer* layer;
    int32_t lastFrame;  // of a free group's first record: the next free group
};

struct ZoneCluster {
    float x, y, z;
    float u, v;
    HandleRec* model;  // the combined model, null none
    uint8_t alpha;
    uint8_t flags;
};

// A level-0 model as the clusters draw it: its geometry and where its texture lies in the
// atlas (u' = u row . (u, v, 1), v' likewise).
struct ZoneClusterModel {
    HandleRec* geoset;
    float uRow[3];
    float vRow[3];
    uint32_t flags;
};

struct ZonePopEntry {
    IZones::Zone* zone;
    const ZoneLayer* layer;
    unsigned coverage;
};

struct ZoneMap {
    TerrainRect rect;
    uint32_t renderFlags;
    ZoneLevel levels[ZONE_LEVEL_COUNT];
    float camera[3];
    float target[3];
    float viewDir[3];
    float viewDistance;
    TArray<ZoneProp> props[ZONE_PROP_SIZES]{
        TArray<ZoneProp>(ZONE_STORAGE_GROWTH), TArray<ZoneProp>(ZONE_STORAGE_GROWTH),
        TArray<ZoneProp>(ZONE_STORAGE_GROWTH), TArray<ZoneProp>(ZONE_STORAGE_GROWTH),
        TArray<ZoneProp>(ZONE_STORAGE_GROWTH)};
    int32_t propFree[ZONE_PROP_SIZES];
    bool propsInvalid;
    bool occlusionFadeOff;
    unsigned detailLevel;
    float animPhase;
    int32_t afsHandle;
    uint32_t materialState;
    uintptr_t atlas;
    TArray<ZoneCluster> clusters;
    TArray<ZoneClusterModel> clusterModels;  // record 0 stays empty
    bool clusterIndexLogged;
    TArray<ZoneProp*> visibleProps[2]{TArray<ZoneProp*>(4096), TArray<ZoneProp*>(4096)};
    TArray<ZoneCluster*> visibleClusters[2]{TArray<ZoneCluster*>(64), TArray<ZoneCluster*>(64)};

    // Population's work arrays and zone visit stamp.
    TArray<IZones::Zone*> popZones{64};
    TArray<ZonePopEntry> popEntries{64};
    uint32_t visitStamp;
    // Collect mode: where placements go, and the chunks already reported.
    TArray<ZonePlacement>* collectTarget;
    bool collectSkipZeroRadius;
    std::unordered_set<uint64_t> collectChunks;
    // The graphics models of the prop being drawn.
    TArray<HandleRec*> queued{64};
    bool missingTexSizeLogged;
};

// forUse is false for the conversion's temporary component, which needs no grids.
void ZoneMapInit(ZoneMap* map, const TerrainRect& rect, uint32_t renderFlags, unsigned detailLevel, bool forUse);
void ZoneMapDestroy(ZoneMap* map);

// The cell word of chunk (x, y) of the level's active rectangle, null outside it.
uint32_t* ZoneMapCell(ZoneMap* map, unsigned level, int x, int y);
// The cluster record of the block of the map's 4 x 4 level-0 chunk grid holding (x, y).
ZoneCluster* ZoneMapCluster(ZoneMap* map, int x, int y);
// The props of chunk (x, y), null (count 0) when it has none or lies outside the window.
ZoneProp* ZoneMapCellProps(ZoneMap* map, unsigned level, int x, int y, unsigned* count, unsigned* siteMask);
// Stores 1 to SLOTS_PER_CHUNK props, in creation order, for chunk (x, y).
void ZoneMapStoreProps(ZoneMap* map, unsigned level, int x, int y, unsigned count, const ZoneProp* props,
                       unsigned siteMask);
// One frame of a prop's fading while it hides (hit) or stops hiding the camera's target:
// after 1.5 s hidden it fades at 2 a second down to 0.2; once clear it waits 0.5 s and comes
// back at 4 a second.
void ZoneOcclusionStep(float* opacity, float* timer, bool hit, float dt);
// Releases the props (and at level 0 the clusters) of every chunk of the rectangle.
void ZoneMapReleaseRect(ZoneMap* map, unsigned level, const RectI& rect);
