#include "Engine/Map/MapQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"

void MapGetRect(float rect[4]) {
    const MapObject* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    rect[0] = map->params.left;
    rect[1] = map->params.top;
    rect[2] = map->params.right;
    rect[3] = map->params.bottom;
}

void MapTerrainIterInit(MapTerrainIter* iter, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const MapObject* map = MapGetCurrent();
    ASSERT_MSG(map && map->terrain, "map");
    Terrain* terrain = map->terrain;
    iter->x0 = x0;
    iter->x1 = x1;
    iter->y1 = y1;
    iter->x = x0;
    iter->y = y0;
    iter->lastX = x1 < terrain->dims[0] ? x1 : terrain->dims[0];
    iter->lastY = y1 < terrain->dims[1] ? y1 : terrain->dims[1];
    iter->innerValid = x0 <= iter->lastX && y0 <= iter->lastY;
    if (iter->innerValid)
        TerrainIterInit(&iter->inner, terrain, {x0, y0, iter->lastX + 1, iter->lastY + 1});
}

bool MapTerrainIterNext(MapTerrainIter* iter, float* height) {
    if (iter->y > iter->y1)
        return false;
    // The inner walk covers the on-terrain part in the same row order, so it advances only
    // on the vertices it holds.
    if (iter->innerValid && iter->x <= iter->lastX && iter->y <= iter->lastY) {
        *height = *iter->inner.iter.cur;
        TerrainIterNext(&iter->inner);
    } else {
        *height = 0;
    }
    if (++iter->x > iter->x1) {
        iter->x = iter->x0;
        ++iter->y;
    }
    return true;
}
