#include "Client/AgentView/AvChar.h"

CCharView::CCharView(uint32_t agentId, uint32_t classId, uint32_t playerId, uint8_t allegiance)
    : CAgentView(agentId, AV_KIND_CHAR), m_classId(classId), m_playerId(playerId), m_allegiance(allegiance) {}

bool CCharView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}

void CharViewPlayEffectName(CCharView*, const char16_t*, uint32_t) {}

void CharViewStartup() {}

void CharViewShutdown() {}
