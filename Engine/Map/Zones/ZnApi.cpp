#include "Engine/Map/Zones/ZnApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

ZoneComponent* ZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags) {
    ZoneComponent* zones = new ZoneComponent{mapRect, renderFlags, nullptr, nullptr};
    return zones;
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

static unsigned s_detailLevel = 1;

void ZonesUpdate(ZoneComponent* zones, const Vec3&, const Vec3&) {
    ASSERT(zones);
}

void ZonesRender(ZoneComponent* zones, unsigned, float, float, uint32_t, TArray<HandleRec*>* models) {
    ASSERT(zones && models);
}

void ZonesSetUpdatesEnabled(ZoneComponent* zones, bool on) {
    zones->updatesEnabled = on;
}

void ZonesSetDetailLevel(unsigned level) {
    ASSERT(level == 1 || level == 2);
    s_detailLevel = level;
}

unsigned ZonesGetDetailLevel() {
    return s_detailLevel;
}
