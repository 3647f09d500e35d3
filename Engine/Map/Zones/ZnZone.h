#pragma once
// Zone polygons: each zone's edges in a BSP tree, its 2-bit coverage bitmap over 192-unit
// cells, and the zone set that holds the arrays every zone shares.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Services/Partition.h"

#include <stdint.h>

struct ZoneDef;

constexpr float ZONE_COVERAGE_CELL = 192;
constexpr unsigned ZONE_PARTITION_CHUNK_TILES = 16;
// Cell codes of the coverage bitmap.
constexpr unsigned ZONE_COVER_NONE = 0;
constexpr unsigned ZONE_COVER_PART = 1;
constexpr unsigned ZONE_COVER_ALL = 3;

struct ZoneBspNode {
    float x, y;    // start of the edge piece
    float dx, dy;  // end minus start
    int32_t front;  // the inside, -1 none
    int32_t back;
};

namespace IZones {
struct Zone {
    uint32_t coverageOffset;
    RectI cells;  // in coverage cells; x1 - x0 a multiple of 4
    int32_t bspRoot;
    ZoneDef* def;
    PartitionEntry partition;
    uint32_t visit;
    uint32_t seed;
    float altitude;
    uint32_t vertexCount;
    uint32_t firstVertex;
};
}  // namespace IZones

struct ZoneBspItem {
    int32_t node;
    Vec2 start;
    Vec2 vec;
};

struct ZoneSet {
    TerrainRect mapRect;
    TArray<IZones::Zone*> zones;
    Pool zonePool = {};
    TArray<Vec2> vertices{16384};
    TArray<uint8_t> coverage{16384};
    TArray<ZoneBspNode> nodes{16384};
    bool hasPartition = false;
    Partition partition;
    TArray<ZoneBspItem> itemStack;
    TArray<int32_t> nodeStack;
};

// withPartition is false for the conversion's temporary set.
void ZoneSetInit(ZoneSet* set, const TerrainRect& mapRect, bool withPartition);
// Releases every zone's definition reference and frees the zones.
void ZoneSetDestroy(ZoneSet* set);

// A zone from vertexCount > 2 vertices. With cells null the coverage is computed (the
// conversion); otherwise the stored offset and rectangle are taken.
IZones::Zone* ZoneCreate(ZoneSet* set, ZoneDef* def, uint32_t seed, float altitude, const Vec2* vertices,
                         uint32_t vertexCount, uint32_t coverageOffset, const RectI* cells);
void ZoneTrimArrays(ZoneSet* set);
// Places the zone in the set's partition by its vertices' bounding box.
void ZoneRegister(ZoneSet* set, IZones::Zone* zone);
// True when the zone's bitmap lies inside the set's coverage bytes.
bool ZoneCoverageFits(const ZoneSet* set, const IZones::Zone* zone);

// 0, 1 or 3 for the level-L chunk (cx, cy).
unsigned ZoneChunkCoverage(const ZoneSet* set, const IZones::Zone* zone, unsigned level, int cx, int cy);
// The code stored for cell (x, y) of the zone's rectangle, which must hold it.
unsigned ZoneCellCode(const ZoneSet* set, const IZones::Zone* zone, int x, int y);
