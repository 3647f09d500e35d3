#include "Client/AgentView/avmap.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"

static uint32_t s_mapKind = AV_MAP_NONE;
static const ConstMissionClientData* s_clientData;
static uint32_t s_groundQueries;
// Flags a test gives the map in place of its client data's; cleared with the map.
static bool s_flagsOverridden;
static uint32_t s_flagsOverride;

void AvMapInit() {
    s_mapKind = MissionCliGetMap();
    // An id that names no map (the servers send it) leaves the views without client data.
    s_clientData = ConstMissionFindClientData(MissionCliGetMapId());
}

void AvMapShutdown() {
    s_flagsOverridden = false;
    s_mapKind = AV_MAP_NONE;
    s_clientData = nullptr;
}

uint32_t AvMapGetKind() {
    return s_mapKind;
}

uint32_t AvMapGetType() {
    return s_clientData ? s_clientData->type : 0;
}

uint32_t AvMapGetFlags() {
    if (s_flagsOverridden)
        return s_flagsOverride;
    return s_clientData ? s_clientData->flags : 0;
}

bool AvMapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal) {
    ++s_groundQueries;
    // Between maps there is no ground to ask; the map's own query would stop the program.
    if (!MapGetCurrent())
        return false;
    // The map zeroes its outputs on a miss; the views keep what they had instead.
    float found;
    Vec3 foundNormal;
    if (!MapQueryAltitude(position, radius, &found, &foundNormal))
        return false;
    *altitude = found;
    if (normal)
        *normal = foundNormal;
    return true;
}

Vec3 AvMapGroundPoint(const Vec2& point, uint32_t plane) {
    float altitude = 0;
    AvMapQueryAltitude({point, plane, nullptr}, 0, &altitude, nullptr);
    return {point.x, point.y, altitude};
}

uint32_t IAvMapGetGroundQueries() {
    return s_groundQueries;
}

void IAvMapSetFlags(uint32_t flags) {
    s_flagsOverridden = true;
    s_flagsOverride = flags;
}
