#pragma once
// Gadget views and the views of items lying on the ground. A gadget view shows the gadget
// kind's model with its idle, activation and launch animations and its team colouring, and
// launches the projectiles the server fires from it. An item view shows the item's model with
// its sparkle, its drop effect and sounds, and the name plate that tells whose it is; an item a
// dropper announced stays hidden until the dropper's animation reveals it, and one being picked
// up stays frozen until the picker's animation takes it.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvTrigger.h"

// View flag bits of the two kinds.
enum : uint32_t {
    AV_FLAG_GADGET_ACTIVE = 0x8000,
    AV_FLAG_GADGET_DISABLED = 0x20000,
    AV_FLAG_ITEM_REVEALED = 0x8000,
    AV_FLAG_ITEM_PICKUP = 0x10000,
};

// Gadget record flags that make a gadget selectable.
constexpr uint32_t AV_GADGET_SELECTABLE = 0x6;
// Sequence ids of the model files.
constexpr uint32_t AV_SEQ_GADGET_IDLE = 921722417;
constexpr uint32_t AV_SEQ_GADGET_ACTIVATE = 904310313;
constexpr uint32_t AV_SEQ_GADGET_LAUNCH = 1858019780;
constexpr uint32_t AV_SEQ_ITEM_IDLE = 809390854;
// The gadget's launch point and the link point of the item's drop effect.
constexpr uint32_t AV_GADGET_LAUNCH_POINT = 34894;
constexpr uint32_t AV_ITEM_DROP_LINK = 36543;
// Archive files of the sparkle and the drop effect.
constexpr uint32_t AV_ITEM_SPARKLE_FILE = 23098;
constexpr uint32_t AV_ITEM_DROP_FILE = 84584;
// Item data flags.
constexpr uint32_t AV_ITEM_DATA_COMPOSITE = 0x4;
constexpr uint32_t AV_ITEM_DATA_NO_NEAR_NAME = 0x8;
constexpr uint32_t AV_ITEM_DATA_NO_SPARKLE = 0x2000;
// The filter bit that asks for items the camera's agent may take.
constexpr uint32_t AV_FILTER_ITEM_MINE = 0x1000000;
// String appended to a reserved item's full name, with the owner's name.
constexpr uint32_t AV_ITEM_RESERVED_TEXT = 2502;

// Trigger kinds of the two views.
enum : int32_t {
    AV_GADGET_TRIGGER_ACTIVATED = 0,
    AV_GADGET_TRIGGER_CALL = 14,
    AV_GADGET_TRIGGER_LAUNCH = 15,
    AV_ITEM_TRIGGER_DROP_END = 20,
};
// Action codes the gadget view queues.
enum : int32_t {
    AV_GADGET_ACTION_LAUNCH = 11,
    AV_GADGET_ACTION_CALL = 12,
};

// Gadgets and items share one ring: the pulsing art in green, faint until selected.
void AvGadgetSelectionStyle(bool selected, AvSelectionStyle* style);

class CGadgetView : public CAgentView {
public:
    CGadgetView(uint32_t agentId, uint32_t gadgetId);
    ~CGadgetView() override;
    void GetSelectionStyle(bool selected, AvSelectionStyle* style) override;
    void GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) override;
    void FlushPending() override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;
    uint32_t Matches(uint32_t mask, float* priority) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    // flags: 0x8 keeps the sequence from blending in, 0x2 (activate) or 0x4 (deactivate) from
    // looping.
    void Activate(uint32_t flags);
    void Deactivate(uint32_t flags);
    void Launch();
    void LaunchAt(const Vec3& target, uint32_t plane, float flightTime, uint32_t effectId, uint32_t targetAgent);
    void QueueCall(uintptr_t callback, uint32_t value);
    void SetColor(uint32_t colourId);
    // A team token of the current game; one without a team entry is logged and coloured as
    // by colour 0.
    void SetTeam(uint32_t teamToken);
    void SetDisabled(bool on);

    TList<IAgentView::ActionChar> m_actionList{&IAgentView::ActionChar::queueLink};
    uint32_t m_gadgetId;
    uint32_t m_gadgetFlags = 0;
    TList<IAgentView::CTrigger> m_triggerList{&IAgentView::CTrigger::ownerLink};

private:
    IAgentView::CTrigger* PendingTrigger(int32_t type);
    IAgentView::CTrigger* NewTrigger(int32_t type, float delay);
};

class CItemView : public CAgentView {
public:
    CItemView(uint32_t agentId, uint32_t itemId);
    ~CItemView() override;
    void GetSelectionStyle(bool selected, AvSelectionStyle* style) override;
    void GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) override;
    void Update(float dt) override;
    bool IntersectRay(const Vec3& origin, const Vec3& direction, float* distance) override;
    bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) override;
    uint32_t Matches(uint32_t mask, float* priority) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    void LoadModel();
    void Reveal();
    void RevealDropped(bool withEffect);
    // The agent the item is reserved for (0 none).
    void SetAssigned(uint32_t owner);
    // An item reserved for someone other than the camera's agent shows no plate by nearness.
    void RefreshNearName();
    void StartPickup(uint32_t picker);
    // Unreserved, reserved for an agent that is gone, or for the camera's agent.
    bool IsMine() const;

    uint32_t m_owner = 0;
    uint32_t m_itemId;
    HModel m_dropModel = nullptr;
    HModel m_sparkleModel = nullptr;
};

// The drop and pick-up sound files of an item type.
void AvItemGetSounds(uint32_t itemType, uint32_t* dropFile, uint32_t* pickupFile);
// The character's pick-ups are done: each item plays its pick-up sound (for the camera's
// agent) and goes.
void AvItemFinishPickups(CAgentView* character);
// The gadget's activation reveals the item.
void AvGadgetAddDrop(uint32_t itemAgent, uint32_t gadgetAgent);
// Item agents announced as dropped before their views exist.
unsigned AvItemGetExpectedCount();
unsigned AvItemGetPickupCount();
// At the agent views' shutdown.
void AvGadgetShutdown();
// The character module's null view's markers a gadget posts for a queued call.
void ActionPostNullMarker(uintptr_t key, uint32_t value);
void ActionRemoveMarker(uintptr_t key);
