#include "Client/AgentView/AvGadget.h"

#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"

CGadgetView::CGadgetView(uint32_t agentId, uint32_t gadgetId)
    : CAgentView(agentId, AV_KIND_GADGET), m_gadgetId(gadgetId) {}

void AvGadgetSelectionStyle(bool selected, AvSelectionStyle* style) {
    style->colour = selected ? 0xFF00FF00 : 0x6000FF00;
    style->art = SELECT_ART_PULSE;
}

void CGadgetView::GetSelectionStyle(bool selected, AvSelectionStyle* style) {
    AvGadgetSelectionStyle(selected, style);
}

bool CGadgetView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}

CItemView::CItemView(uint32_t agentId, uint32_t itemId) : CAgentView(agentId, AV_KIND_ITEM), m_itemId(itemId) {
    RefreshNearName();
}

void CItemView::GetSelectionStyle(bool selected, AvSelectionStyle* style) {
    AvGadgetSelectionStyle(selected, style);
}

void CItemView::SetAssigned(uint32_t owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    AvSelectRefreshAgent(m_agentId);
    RefreshNearName();
}

void CItemView::RefreshNearName() {
    // The item client's own data flag joins the rule with the item client.
    SetFlag(AV_FLAG_NO_NEAR_NAME, m_owner && m_owner != AvManagerGetCameraAgent());
}

bool CItemView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}
