#include "Engine/Map/MapLight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/Services/MsChunk.h"

constexpr unsigned HEADER_BYTES = 7;
constexpr unsigned RECORD_BYTES = 24;

MapLight* MapLightCreate() {
    return new MapLight;
}

void MapLightDestroy(MapLight* light) {
    if (!light)
        return;
    for (unsigned i = 0; i < light->lights.Count(); ++i)
        HandleClose(light->lights[i]);
    delete light;
}

float MapLightIntensity(uint8_t code) {
    return code * 0.234375f - 30;
}

bool MapLightLoad(MapLight* light, uint32_t bytes, const void* data) {
    ASSERT(light);
    const uint8_t* p = (const uint8_t*)data;
    if (!p || bytes < HEADER_BYTES || MsGetU32(p) != MAP_LIGHT_SIGNATURE || p[4] != MAP_LIGHT_VERSION)
        return false;
    unsigned count = MsGetU16(p + 5);
    if ((bytes - HEADER_BYTES) / RECORD_BYTES < count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* r = p + HEADER_BYTES + i * RECORD_BYTES;
        MapLightRecord record = {};
        record.x = (float)(int32_t)MsGetU32(r);
        record.y = (float)(int32_t)MsGetU32(r + 4);
        record.z = (float)(int32_t)MsGetU32(r + 8);
        record.nearDist = (float)MsGetU32(r + 12);
        record.farDist = (float)MsGetU32(r + 16);
        record.color[0] = r[20];
        record.color[1] = r[21];
        record.color[2] = r[22];
        record.intensity = MapLightIntensity(r[23]);
        MapLightAdd(light, record);
    }
    return true;
}

unsigned MapLightAdd(MapLight* light, const MapLightRecord& record) {
    unsigned index = light->records.Add(record);
    HGrLight handle = GrLightCreate(GR_LIGHT_OMNI, record.color, record.intensity);
    light->lights.Add(handle);
    GrLightSetColor(handle, record.color, record.intensity);
    GrLightSetPosition(handle, Vec3{record.x, record.y, record.z}, 0);
    GrLightSetRange(handle, record.nearDist, record.farDist);
    return index;
}
