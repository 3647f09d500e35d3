#include "Engine/Map/Zones/ZnApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

ZoneComponent* ZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags) {
    return new ZoneComponent{mapRect, renderFlags, nullptr, nullptr};
}

ZoneComponent* ZonesCreateFromData(const TerrainRect&, uint32_t, uint32_t bytes, const void* data, const char16_t*) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(!bloatDataLength || bloatData);
    LogWrite(LOG_TYPE_ERROR, "Zones: Failed to import data.");
    return nullptr;
}

int ZonesBloat(const TerrainRect&, uint32_t, uint32_t bytes, const void* data, TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT(!stripDataLength || stripData);
    ASSERT(buffer);
    LogWrite(LOG_TYPE_ERROR, "Zones: Failed to bloat data.");
    return 0;
}

void ZonesDestroy(ZoneComponent* zones) {
    ASSERT(zones);
    delete zones;
}

void ZonesSetTerrain(ZoneComponent* zones, Terrain* terrain) {
    ASSERT(zones);
    zones->terrain = terrain;
}

void ZonesSetEnvironment(ZoneComponent* zones, Environment* environment) {
    ASSERT(zones);
    zones->environment = environment;
}
