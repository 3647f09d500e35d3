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
    *iter = {map->terrain, x0, x1, y1, x0, y0};
}

bool MapTerrainIterNext(MapTerrainIter* iter, float* height) {
    if (iter->y > iter->y1)
        return false;
    *height = 0;  // flat until the terrain's heights load
    if (++iter->x > iter->x1) {
        iter->x = iter->x0;
        ++iter->y;
    }
    return true;
}
