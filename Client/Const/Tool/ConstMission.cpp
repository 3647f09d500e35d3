#include "Client/Const/Tool/ConstMission.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstMission.inc"

static_assert(arrsize(s_missionClientData) == MISSIONS);
static_assert(arrsize(s_worldMissions) == 6 && arrsize(s_missionChapterData) == 6);

const ConstMissionClientData* ConstMissionGetClientData(unsigned mapId) {
    unsigned index = mapId;
    ASSERT(index < arrsize(s_missionClientData));
    return &s_missionClientData[index];
}

const ConstMissionClientData* ConstMissionFindClientData(uint32_t mapId) {
    return mapId < arrsize(s_missionClientData) ? &s_missionClientData[mapId] : nullptr;
}

const uint32_t* ConstMissionGetWorldMissions(unsigned world, unsigned* count) {
    unsigned index = world;
    ASSERT(index < arrsize(s_worldMissions));
    *count = s_worldMissions[index].count;
    return s_worldMissions[index].maps;
}

const ConstMissionChapterData* ConstMissionGetChapterData(unsigned row) {
    unsigned index = row;
    ASSERT(index < arrsize(s_missionChapterData));
    return &s_missionChapterData[index];
}
