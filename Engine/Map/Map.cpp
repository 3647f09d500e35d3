#include "Engine/Map/Map.h"

#include "Base/Rtl/Prop.h"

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
