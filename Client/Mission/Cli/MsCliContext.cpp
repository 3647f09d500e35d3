#include "Client/Mission/Cli/MsCliContext.h"

#include "Base/Rtl/Prop.h"

void* IMissionCliContextCreate() {
    return new MissionCliContext;
}

void IMissionCliContextFree(void* value) {
    MissionCliContext* context = (MissionCliContext*)value;
    if (!context)
        return;
    MsnTeamClear(&context->teams);
    MsnScoreClear(&context->scores);
    delete context;
}

MissionCliContext* IMissionCliGetContext() {
    MissionCliContext* context = (MissionCliContext*)PropGetSlot(PROP_SLOT_MISSION);
    if (context)
        return context;
    static MissionCliContext s_shared;
    return &s_shared;
}

void MissionCliContextReset() {
    MissionCliContext* c = IMissionCliGetContext();
    c->map = MISSION_MAPS;
    c->mapId = MISSION_NO_MAP_ID;
    c->districtNumber = -1;
    c->districtLanguage = MISSION_NO_LANGUAGE;
    c->characterName[0] = 0;
    c->playerFlags = 0;
    c->serverTimeOffset = 0;
    c->statusValue = 0;
    c->lastMissionEventRequest = 0;
    c->textBuffer.clear();
    c->travelTarget = false;
    c->stateFlags = 0;
    c->download.type = MANIFEST_TYPES;
    c->download.mapId = MISSION_NO_MAP_ID;
    c->download.phase = MANIFEST_PHASE_NONE;
    MsnTeamClear(&c->teams);
    MsnScoreClear(&c->scores);
    MsCliTournClear(&c->tourn);
    c->feats.clear();
    MsCliClockFree(&c->clock);
    MsCliProgressClear(&c->progress);
    MsCliObserveClear(&c->observe);
}
