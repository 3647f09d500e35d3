#include "Client/AgentView/AvChar.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

CCharView::CCharView(uint32_t agentId, uint32_t classId, uint32_t playerId, uint8_t allegiance)
    : CAgentView(agentId, AV_KIND_CHAR), m_classId(classId), m_playerId(playerId), m_allegiance(allegiance),
      m_charData(CharDataGet(agentId)) {
    // Views are made only for ids the registry holds, which the data table holds too.
    ASSERT_AT(m_charData, "m_charData");
    m_dataVisible = *m_charData;
}

void CCharView::Update(float dt) {
    CAgentView::Update(dt);
    for (AvCharStat& stat : m_dataVisible.stats)
        StatAdvance(&stat, dt);
    if (m_isCamera)
        AvManagerSetViewPoint(m_position);
}

bool CCharView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}

void CharViewPlayEffectName(CCharView*, const char16_t*, uint32_t) {}

void CharViewSetCameraAgent(CCharView* view, bool on) {
    view->m_isCamera = on;
    if (on)
        AvManagerSetViewPoint(view->m_position);
}

void CharViewSetComboState(CCharView* view, uint8_t state) {
    view->m_comboState = state;
    FrameBroadcastMessage(UI_MSG_AGENT_COMBO_STATE, view->m_agentId, state);
}

void CharViewSetAllegiance(CCharView* view, uint8_t allegiance) {
    view->m_allegiance = allegiance;
    AvSelectRefreshAgent(view->m_agentId);
}

void CharViewStartup() {}

void CharViewShutdown() {}
