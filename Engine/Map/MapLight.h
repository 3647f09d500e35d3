#pragma once
// The map's point lights: their records and one omni light of the scene per record.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrLight.h"

#include <stdint.h>

constexpr uint32_t MAP_LIGHT_SIGNATURE = 0x4554494C;  // "LITE"
constexpr uint8_t MAP_LIGHT_VERSION = 2;

struct MapLightRecord {
    float x, y, z;
    uint8_t color[3];
    uint8_t spare;
    float intensity;
    float nearDist, farDist;
};
static_assert(sizeof(MapLightRecord) == 28, "the light record is 28 bytes");

struct MapLight {
    TArray<MapLightRecord> records{9};
    TArray<HGrLight> lights{64};  // same index as records
};

MapLight* MapLightCreate();
void MapLightDestroy(MapLight* light);
bool MapLightLoad(MapLight* light, uint32_t bytes, const void* data);
unsigned MapLightAdd(MapLight* light, const MapLightRecord& record);
// The intensity a chunk's code stands for.
float MapLightIntensity(uint8_t code);
