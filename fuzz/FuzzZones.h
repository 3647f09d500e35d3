#pragma once
// What the zones fuzz targets share: the loaded component's queries and the name list.

#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"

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

