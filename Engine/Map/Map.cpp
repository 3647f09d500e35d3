#include "Engine/Map/Map.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Terrain/Terrain.h"

static MapLineOfSightFn s_standIn;

bool MapIsCreated() {
    return PropGetSlot(PROP_SLOT_MAP) || s_standIn;
}

void IMapSetStandIn(MapLineOfSightFn lineOfSight) {
    s_standIn = lineOfSight;
}

MapLineOfSightFn IMapGetStandIn() {
    return s_standIn;
}

// Apart from the other queries: the sound's reverb asks only this one, and need not bring in
// the props and the path maps.
bool MapQueryLineOfSight(const Vec3* from, const Vec3* to, uint32_t flags, float* distance, float width) {
    ASSERT(from && to && distance);
    if (from->x == to->x && from->y == to->y && from->z == to->z)
        return false;
    if (MapLineOfSightFn standIn = IMapGetStandIn())
        return standIn(from, to, flags, distance, width);
    MapObject* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    bool blocked = StQueryLine(map->sight, *from, *to, flags, distance, width);
    if (flags & MAP_SIGHT_TERRAIN) {
        float t;
        if (TerrainIntersectSegment(map->terrain, *from, *to, &t) && (!blocked || t < *distance)) {
            *distance = t;
            return true;
        }
    }
    return blocked;
}
