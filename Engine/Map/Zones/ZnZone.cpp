#include "Engine/Map/Zones/ZnZone.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Zones/ZnDef.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"

#include <math.h>
#include <new>

void ZoneSetInit(ZoneSet* set, const TerrainRect& mapRect, bool withPartition) {
    set->mapRect = mapRect;
    PoolInit(&set->zonePool);
    set->hasPartition = withPartition;
    if (withPartition) {
        PartitionInit(&set->partition, &IZones::Zone::partition);
        PartitionCreate(&set->partition, RectF{mapRect.x0, mapRect.y0, mapRect.x1, mapRect.y1},
                        ZONE_PARTITION_CHUNK_TILES);
    }
}

void ZoneSetDestroy(ZoneSet* set) {
    if (set->hasPartition)
        PartitionClear(&set->partition);
    for (unsigned k = 0; k < set->zones.Count(); ++k) {
        IZones::Zone* zone = set->zones[k];
        if (zone->def) {
            ASSERT(zone->def->refCount);
            --zone->def->refCount;
        }
        zone->~Zone();
        PoolFree(&set->zonePool, zone);
    }
    PoolFreeAll(&set->zonePool);
    set->zones.Clear();
    set->vertices.Clear();
    set->coverage.Clear();
    set->nodes.Clear();
    set->hasPartition = false;
}

static void Bounds(const ZoneSet* set, const IZones::Zone* zone, RectF* box) {
    const Vec2* v = set->vertices.Ptr() + zone->firstVertex;
    *box = {v[0].x, v[0].y, v[0].x, v[0].y};
    for (uint32_t k = 1; k < zone->vertexCount; ++k) {
        box->x0 = v[k].x < box->x0 ? v[k].x : box->x0;
        box->y0 = v[k].y < box->y0 ? v[k].y : box->y0;
        box->x1 = v[k].x > box->x1 ? v[k].x : box->x1;
        box->y1 = v[k].y > box->y1 ? v[k].y : box->y1;
    }
}

static unsigned Classify(ZoneSet* set, const IZones::Zone* zone, float x, float y) {
    const Vec2 edges[4][2] = {{{x, y}, {192, 0}},
                              {{x, y + 192}, {192, 0}},
                              {{x, y + 192}, {0, -192}},
                              {{x + 192, y + 192}, {0, -192}}};
    bool allInside = true;
    for (const auto& edge : edges) {
        bool touches, wholly;
        ZoneBspClassifySegment(set, zone, edge[0], edge[1], &touches, &wholly);
        if (touches && !wholly)
            return ZONE_COVER_PART;
        allInside = allInside && wholly;
    }
    if (allInside)
        return ZONE_COVER_ALL;
    return ZoneBspPointInside(set, zone, Vec2{x, y}) ? ZONE_COVER_PART : ZONE_COVER_NONE;
}

// The bounding box clipped to the map, in whole cells; a zone that misses the map (or whose
// vertices are not numbers) gets an empty rectangle and no bytes.
static void ComputeCoverage(ZoneSet* set, IZones::Zone* zone) {
    RectF box;
    Bounds(set, zone, &box);
    const TerrainRect& map = set->mapRect;
    float cx0 = box.x0 > map.x0 ? box.x0 : map.x0;
    float cy0 = box.y0 > map.y0 ? box.y0 : map.y0;
    float cx1 = box.x1 < map.x1 ? box.x1 : map.x1;
    float cy1 = box.y1 < map.y1 ? box.y1 : map.y1;
    zone->coverageOffset = set->coverage.Count();
    zone->cells = {0, 0, 0, 0};
    if (!(cx0 <= cx1 && cy0 <= cy1) || !(box.x0 <= box.x1 && box.y0 <= box.y1))
        return;
    int x0 = (int)floorf(cx0 / ZONE_COVERAGE_CELL);
    int y0 = (int)floorf(cy0 / ZONE_COVERAGE_CELL);
    int y1 = (int)ceilf(cy1 / ZONE_COVERAGE_CELL);
    int width = (int)ceilf(cx1 / ZONE_COVERAGE_CELL) - x0;
    width = (width + 3) & ~3;
    zone->cells = {x0, y0, x0 + width, y1};
    unsigned rowBytes = (unsigned)width / 4;
    set->coverage.SetCountZero(zone->coverageOffset + rowBytes * (unsigned)(y1 - y0));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            unsigned code = Classify(set, zone, 192.0f * (float)x, 192.0f * (float)y);
            unsigned at = zone->coverageOffset + (unsigned)(y - y0) * rowBytes + (unsigned)(x - x0) / 4;
            set->coverage[at] |= (uint8_t)(code << (6 - 2 * ((x - x0) & 3)));
        }
}

IZones::Zone* ZoneCreate(ZoneSet* set, ZoneDef* def, uint32_t seed, float altitude, const Vec2* vertices,
                         uint32_t vertexCount, uint32_t coverageOffset, const RectI* cells) {
    IZones::Zone* zone = new (PoolAlloc(&set->zonePool, sizeof(IZones::Zone), "IZones::Zone")) IZones::Zone{};
    zone->seed = seed;
    zone->altitude = altitude;
    zone->vertexCount = vertexCount;
    zone->firstVertex = set->vertices.Count();
    zone->bspRoot = -1;
    set->vertices.Add(vertices, vertexCount);
    ZoneBspBuild(set, zone);
    if (cells) {
        zone->coverageOffset = coverageOffset;
        zone->cells = *cells;
    } else {
        ComputeCoverage(set, zone);
    }
    zone->def = def;
    if (def)
        ++def->refCount;
    set->zones.Add(zone);
    return zone;
}

void ZoneTrimArrays(ZoneSet* set) {
    set->nodes.SetCapacity(set->nodes.Count());
    set->coverage.SetCapacity(set->coverage.Count());
    set->vertices.SetCapacity(set->vertices.Count());
}

void ZoneRegister(ZoneSet* set, IZones::Zone* zone) {
    ASSERT(set->hasPartition);
    RectF box;
    Bounds(set, zone, &box);
    PartitionUpdate(&set->partition, zone, box);
}

bool ZoneCoverageFits(const ZoneSet* set, const IZones::Zone* zone) {
    const RectI& c = zone->cells;
    int64_t width = (int64_t)c.x1 - c.x0;
    int64_t height = (int64_t)c.y1 - c.y0;
    if (width < 0 || height < 0 || width % 4)
        return false;
    return (uint64_t)zone->coverageOffset + (uint64_t)(width / 4 * height) <= set->coverage.Count();
}

unsigned ZoneCellCode(const ZoneSet* set, const IZones::Zone* zone, int x, int y) {
    const RectI& c = zone->cells;
    ASSERT(x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1);
    unsigned rowBytes = (unsigned)(c.x1 - c.x0) / 4;
    unsigned at = zone->coverageOffset + (unsigned)(y - c.y0) * rowBytes + (unsigned)(x - c.x0) / 4;
    return set->coverage[at] >> (6 - 2 * ((x - c.x0) & 3)) & 3;
}

unsigned ZoneChunkCoverage(const ZoneSet* set, const IZones::Zone* zone, unsigned level, int cx, int cy) {
    ASSERT(level < ZONE_LEVEL_COUNT);
    RectI chunk;
    if (level == 0) {
        chunk = {cx >> 1, cy >> 1, (cx >> 1) + 1, (cy >> 1) + 1};
    } else {
        int side = 1 << (level - 1);
        chunk = {cx * side, cy * side, (cx + 1) * side, (cy + 1) * side};
    }
    const RectI& c = zone->cells;
    RectI in = {chunk.x0 > c.x0 ? chunk.x0 : c.x0, chunk.y0 > c.y0 ? chunk.y0 : c.y0,
                chunk.x1 < c.x1 ? chunk.x1 : c.x1, chunk.y1 < c.y1 ? chunk.y1 : c.y1};
    if (in.x0 >= in.x1 || in.y0 >= in.y1)
        return ZONE_COVER_NONE;
    bool all = false;
    for (int y = in.y0; y < in.y1; ++y)
        for (int x = in.x0; x < in.x1; ++x) {
            unsigned code = ZoneCellCode(set, zone, x, y);
            if (code == ZONE_COVER_PART)
                return ZONE_COVER_PART;
            all = all || code == ZONE_COVER_ALL;
        }
    if (!all)
        return ZONE_COVER_NONE;
    bool clipped = in.x0 != chunk.x0 || in.y0 != chunk.y0 || in.x1 != chunk.x1 || in.y1 != chunk.y1;
    return clipped ? ZONE_COVER_PART : ZONE_COVER_ALL;
}
