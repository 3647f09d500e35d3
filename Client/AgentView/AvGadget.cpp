#include "Client/AgentView/AvGadget.h"

CGadgetView::CGadgetView(uint32_t agentId, uint32_t gadgetId)
    : CAgentView(agentId, AV_KIND_GADGET), m_gadgetId(gadgetId) {}

bool CGadgetView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}

CItemView::CItemView(uint32_t agentId, uint32_t itemId) : CAgentView(agentId, AV_KIND_ITEM), m_itemId(itemId) {
    // The near-name rule is the item view's own.
    m_flags |= AV_FLAG_NO_NEAR_NAME;
}

bool CItemView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}
