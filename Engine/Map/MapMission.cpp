#include "Engine/Map/MapMission.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Services/MsChunk.h"

constexpr unsigned START_RECORD_BYTES = 13;
constexpr unsigned POINT_RECORD_BYTES = 8;
constexpr float ANGLE_SCALE = 3.1415927f / 127;

void MapMissionInit(MapMission* mission) {
    for (auto& list : mission->starts) {
        list.Clear();
        list.Add({0, 0, 0, 0});
    }
    mission->eye = {0, 0, -7000};
    mission->target = {0, 1, 0};
}

static Vec3 ReadVec3(MsReader* in) {
    Vec3 v = {};
    in->F32(&v.x);
    in->F32(&v.y);
    in->F32(&v.z);
    return v;
}

bool MapMissionLoad(MapMission* mission, uint32_t bytes, const void* data) {
    MsReader in = MsReaderMake(bytes, data);
    uint32_t signature = 0;
    uint8_t version = 0;
    if (!in.Has(MAP_MISSION_HEADER_BYTES) || !in.U32(&signature) || !in.U8(&version) ||
        signature != MAP_MISSION_SIGNATURE || version != MAP_MISSION_VERSION)
        return false;
    mission->eye = ReadVec3(&in);
    mission->target = ReadVec3(&in);
    for (unsigned type = 0; type < 2; ++type) {
        uint16_t count = 0;
        if (!in.U16(&count))
            return true;
        // A list that does not fit leaves no place to read the next count from: the lists end
        // here and the map loads with what came before.
        if (!in.Has((size_t)count * START_RECORD_BYTES)) {
            LogWrite(LOG_TYPE_ERROR, "Map mission: start list %u of %u points does not fit", type, count);
            return true;
        }
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* p = in.cursor + (size_t)i * START_RECORD_BYTES;
            mission->starts[type].Add({(float)(int32_t)MsGetU32(p), (float)(int32_t)MsGetU32(p + 4),
                                       (int8_t)p[8] * ANGLE_SCALE, MsGetU32(p + 9)});
        }
        in.Skip((size_t)count * START_RECORD_BYTES);
    }
    uint16_t count = 0;
    if (in.U16(&count) && in.Has((size_t)count * POINT_RECORD_BYTES)) {
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* p = in.cursor + (size_t)i * POINT_RECORD_BYTES;
            mission->starts[2].Add({MsGetF32(p), MsGetF32(p + 4), 0.f, 0});
        }
    }
    return true;
}

static MapObject* CurrentMap() {
    MapObject* map = MapGetCurrent();
    ASSERT(map);
    return map;
}

const MapMissionStart* MapGetMissionStart(unsigned type, unsigned index) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    const auto& list = CurrentMap()->mission.starts[type];
    return index < list.Count() ? &list[index] : nullptr;
}

unsigned MapGetMissionStartCount(unsigned type) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    return CurrentMap()->mission.starts[type].Count();
}

void MapGetMissionCamera(Vec3* eye, Vec3* target) {
    const MapMission& mission = CurrentMap()->mission;
    *eye = mission.eye;
    *target = mission.target;
}
