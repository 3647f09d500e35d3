#include "Engine/Map/Zones/ZnMap.h"

#include "Base/Rtl/Math.h"

void ZoneMapInit(ZoneMap* map, const TerrainRect& rect, uint32_t renderFlags, unsigned detailLevel, bool forUse) {
    map->rect = rect;
    map->renderFlags = renderFlags;
    map->detailLevel = detailLevel;
    map->materialState = 1;
    map->afsHandle = -1;
    map->animPhase = 0;
    map->propsInvalid = false;
    map->occlusionFadeOff = false;
    map->atlas = 0;
    for (int32_t& head : map->propFree)
        head = -1;
    for (int k = 0; k < 3; ++k)
        map->camera[k] = map->target[k] = map->viewDir[k] = 0;
    map->viewDistance = 0;
    if (!forUse)
        return;
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        ZoneLevel& l = map->levels[level];
        float size = (float)(96u << level);
        l.map = {MathRound(rect.x0 / size), MathRound(rect.y0 / size), MathRound(rect.x1 / size),
                 MathRound(rect.y1 / size)};
        unsigned n = ZoneLevelGridSide(level, detailLevel);
        l.width = l.height = n;
        l.cells.SetCountZero(n * n);
        l.active = {0, 0, 0, 0};
        l.originX = l.originY = 0;
        l.physX = l.physY = 0;
    }
    unsigned quarter = map->levels[0].width / 4;
    map->clusters.SetCountZero(quarter * quarter);
    // Outside the map, so that the first update counts as a jump.
    map->camera[0] = rect.x0 - (rect.x1 - rect.x0);
    map->camera[1] = rect.y1 + (rect.y1 - rect.y0);
    map->propsInvalid = true;
}

void ZoneMapDestroy(ZoneMap* map) {
    for (ZoneLevel& level : map->levels) {
        level.cells.Clear();
        level.active = {0, 0, 0, 0};
    }
    for (auto& props : map->props)
        props.Clear();
    map->clusters.Clear();
    for (int pass = 0; pass < 2; ++pass) {
        map->visibleProps[pass].Clear();
        map->visibleClusters[pass].Clear();
    }
}
