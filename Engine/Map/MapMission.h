#pragma once
// The mission record of a map: three lists of start points and the preview camera.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr unsigned MAP_MISSION_START_TYPES = 3;
constexpr uint32_t MAP_MISSION_SIGNATURE = 0x40010020;
constexpr uint8_t MAP_MISSION_VERSION = 10;
constexpr uint32_t MAP_MISSION_HEADER_BYTES = 29;

struct MapMissionStart {
    float x, y;
    float angle;  // radians
    uint32_t value;
};

struct MapMission {
    TArray<MapMissionStart> starts[MAP_MISSION_START_TYPES]{TArray<MapMissionStart>(16), TArray<MapMissionStart>(16),
                                                            TArray<MapMissionStart>(16)};
    Vec3 eye;
    Vec3 target;
};

// One start point at the origin per type and a camera looking down on it.
void MapMissionInit(MapMission* mission);
bool MapMissionLoad(MapMission* mission, uint32_t bytes, const void* data);

// The current map's mission (a programming error without a map).
const MapMissionStart* MapGetMissionStart(unsigned type, unsigned index);
unsigned MapGetMissionStartCount(unsigned type);
void MapGetMissionCamera(Vec3* eye, Vec3* target);
