#include "Engine/Map/MapWater.h"

#include "Base/Rtl/Log.h"

MapWater* MapWaterCreate() {
    return new MapWater{0};
}

MapWater* MapWaterLoad(uint32_t bytes, const void*, const char16_t*) {
    if (!bytes)
        return MapWaterCreate();
    LogWrite(LOG_TYPE_ERROR, "Water: Failed to import data.");
    return nullptr;
}

void MapWaterDestroy(MapWater* water) {
    delete water;
}

float MapWaterGetHeight(const MapWater* water) {
    return water->height;
}

void MapWaterRender(MapWater*, TArray<HandleRec*>*) {}

void MapWaterBeginReflection(MapWater*, TArray<HandleRec*>*) {}
