#include "Engine/Map/Map.h"

#include "Base/Rtl/Prop.h"

static MapLineOfSightFn s_standIn;

bool MapIsCreated() {
    return PropGetSlot(PROP_SLOT_MAP) || s_standIn;
}

bool MapQueryLineOfSight(const Vec3* from, const Vec3* to, uint32_t flags, float* hit, float width) {
    if (from->x == to->x && from->y == to->y && from->z == to->z)
        return false;
    return s_standIn ? s_standIn(from, to, flags, hit, width) : false;
}

void IMapSetStandIn(MapLineOfSightFn lineOfSight) {
    s_standIn = lineOfSight;
}
