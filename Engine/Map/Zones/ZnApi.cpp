#include "Engine/Map/Zones/ZnApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static unsigned s_detailLevel = 1;

void ZonesSetDetailLevel(uint32_t level) {
    s_detailLevel = level ? level : 1;
}

unsigned ZonesGetDetailLevel() {
    return s_detailLevel;
}

ZoneComponent* IZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags, bool forUse) {
    ZoneComponent* zones = new ZoneComponent;
    zones->rect = mapRect;
    zones->renderFlags = renderFlags;
    ZoneDefTableInit(&zones->defTable);
    ZoneMapInit(&zones->zoneMap, mapRect, renderFlags, s_detailLevel, forUse);
    ZoneSetInit(&zones->zoneSet, mapRect, forUse);
    return zones;
}

ZoneComponent* ZonesCreate(const TerrainRect& mapRect, uint32_t renderFlags) {
    return IZonesCreate(mapRect, renderFlags, true);
}

void ZonesDestroy(ZoneComponent* zones) {
    ASSERT(zones);
    ZoneSetDestroy(&zones->zoneSet);
    ZoneMapDestroy(&zones->zoneMap);
    ZoneModelTableDestroy(&zones->modelTable);
    ZoneDefTableDestroy(&zones->defTable);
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

void ZonesSetUpdatesEnabled(ZoneComponent* zones, bool enabled) {
    ASSERT(zones);
    zones->zoneMap.occlusionFadeOff = !enabled;
}
