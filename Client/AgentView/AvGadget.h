#pragma once
// Gadget views and the views of items lying on the ground. At their start here: the ids
// they show and their model collection.

#include "Client/AgentView/AvAgent.h"

// Gadgets and items share one ring: the pulsing art in green, faint until selected.
void AvGadgetSelectionStyle(bool selected, AvSelectionStyle* style);

class CGadgetView : public CAgentView {
public:
    CGadgetView(uint32_t agentId, uint32_t gadgetId);
    void GetSelectionStyle(bool selected, AvSelectionStyle* style) override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;

    uint32_t m_gadgetId;
};

class CItemView : public CAgentView {
public:
    CItemView(uint32_t agentId, uint32_t itemId);
    void GetSelectionStyle(bool selected, AvSelectionStyle* style) override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;
    // The agent the item is reserved for (0 none).
    void SetAssigned(uint32_t owner);
    // An item reserved for someone other than the camera's agent shows no plate by nearness.
    void RefreshNearName();

    uint32_t m_itemId;
    uint32_t m_owner = 0;
};
