#include "Engine/Map/MapWaterQuery.h"

#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapObject.h"

bool MapHasWater() {
    const MapObject* map = MapGetCurrent();
    return map && map->water && map->environment && map->environment->water;
}
