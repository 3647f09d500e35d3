#pragma once
// What the zones fuzz targets share: the loaded component's queries and the name list.

#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Model/ModelLoad.h"

#include <cstdlib>

constexpr TerrainRect FUZZ_ZONES_MAP = {0, 0, 6144, 6144};
constexpr char16_t FUZZ_ZONES_NAMES[] = u"Grass.mdl\0grass.MDL\0Rock.mdl\0Tree.mdl\0Bush.mdl\0Fern.mdl\0";

// The queries population makes, over each zone's cells and a ring around them.
inline void FuzzZonesQuery(ZoneComponent* zones) {
    ZoneSet* set = &zones->zoneSet;
    for (unsigned k = 0; k < set->zones.Count() && k < 64; ++k) {
        const IZones::Zone* zone = set->zones[k];
        // Chunk numbers near the int limits are the harness's own overflow, not the data's.
        if (zone->cells.x0 < -(1 << 20) || zone->cells.x0 > (1 << 20) || zone->cells.y0 < -(1 << 20) ||
            zone->cells.y0 > (1 << 20))
            continue;
        for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
            for (int d = -2; d <= 2; ++d) {
                int cx = (zone->cells.x0 >> (level ? level - 1 : 0)) + d;
                int cy = (zone->cells.y0 >> (level ? level - 1 : 0)) - d;
                ZoneChunkCoverage(set, zone, level, cx, cy);
            }
        const Vec2& v = set->vertices[zone->firstVertex];
        ZoneBspPointInside(set, zone, v);
        ZoneBspPointInsideMargin(set, zone, Vec2{v.x + 10, v.y + 10}, 5);
    }
}


// Population of what loaded: the windows around a few cameras, both passes and a collect
// pass, over a flat terrain that every input shares.
inline void FuzzZonesPopulate(ZoneComponent* zones) {
    static Terrain* terrain = [] {
        const uint32_t dims[2] = {64, 64};
        Terrain* t = TerrainAlloc(dims, FUZZ_ZONES_MAP, 0);
        for (uint32_t y = 0; y <= 64; ++y)
            for (uint32_t x = 0; x <= 64; ++x)
                SampleGridAt(t->mapMgr.heights, x, y) = -100.0f - (float)((x * 5 + y * 3) % 50);
        TerrainComputeChunkRanges(t);
        t->mapMgr.tileGroundTypes.Add(0);
        t->mapMgr.tileTypes.Add(0);
        MapVisSetAllVisible();
        // The cluster atlas leaves records for the missing model files in the model cache; freed
        // before the cache itself goes at exit, they would read as leaks.
        atexit([] { ModelFileCacheShutdown(); });
        return t;
    }();
    ZonesSetTerrain(zones, terrain);
    TArray<ZonePlacement> placements;
    ZonesCollectPlacements(zones, 1, 0, &placements);
    TArray<HandleRec*> models;
    const Vec3 eyes[] = {{3000, 3000, -500}, {3200, 2900, -500}, {-5000, 9000, 0}};
    for (const Vec3& eye : eyes) {
        ZonesUpdate(zones, eye, Vec3{eye.x + 300, eye.y, -100});
        ZonesRender(zones, 0, 0.02f, 1, 1, &models);
        ZonesRender(zones, 1, 0.02f, 1, 1, &models);
        models.Trim(0);
    }
}
