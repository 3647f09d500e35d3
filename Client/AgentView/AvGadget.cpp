#include "Client/AgentView/AvGadget.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvSoundCalls.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTexture.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>
#include <string.h>

using IAgentView::ActionChar;
using IAgentView::CTrigger;

constexpr uint32_t AV_GADGET_NAME_COLOUR = 0xFFFFFF00;
constexpr uint32_t AV_GADGET_NEAR_COLOUR = 0xC0FFFF00;
constexpr uint32_t AV_ITEM_OTHERS_COLOUR = 0xFF808080;
constexpr uint32_t AV_ITEM_NAME_MINE = 255;
constexpr uint32_t AV_ITEM_NAME_OTHERS = 254;
constexpr uint32_t AV_ITEM_EFFECT_MODEL_FLAGS = 2;
constexpr uint32_t AV_GADGET_CATEGORY = 3;
// Item types drawn while a cinematic runs.
constexpr uint8_t AV_ITEM_TYPE_CINEMATIC_A = 6;
constexpr uint8_t AV_ITEM_TYPE_CINEMATIC_B = 21;
constexpr float AV_ITEM_MIN_PICK_HEIGHT = 25;

namespace {

struct Pair {
    uint32_t item;
    uint32_t other;  // the dropping gadget, or the picking character
};

TArray<Pair> s_gadgetDrops;
TArray<uint32_t> s_expectedItems;
TArray<Pair> s_pickups;

struct ItemSounds {
    uint8_t types[4];
    unsigned count;
    uint32_t drop, pickup;
};
const ItemSounds ITEM_SOUNDS[] = {
    {{0, 19}, 2, 91602, 91603},        {{2, 15, 16, 24}, 4, 91612, 91613}, {{4, 13, 27, 32}, 4, 91617, 91618},
    {{5, 26}, 2, 91626, 91627},        {{7}, 1, 91604, 91605},             {{10}, 1, 91619, 91620},
    {{20}, 1, 91606, 91611},
};
constexpr uint32_t ITEM_DROP_DEFAULT = 91607;
constexpr uint32_t ITEM_PICKUP_DEFAULT = 91614;

void ArchivePath(char16_t path[FILE_ID_MAX_PATH], uint32_t file) {
    MakeArchiveFilePath(path, file);
}

HModel CreateModel(uint32_t file, const Vec3& position, uint32_t flags) {
    if (!file)
        return nullptr;
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePath(path, file);
    return ModelCreate(path, position, flags, nullptr);
}

// The gadget kind's record; null without the gadget client's state or for a kind the server
// never defined.
const GadgetKindRec* KindRecord(uint32_t kind) {
    if (!PropGetSlot(PROP_SLOT_GADGET))
        return nullptr;
    return GadgetCliGetKind(kind);
}

// The time of the sequence's first event of code 1; 0 without one.
float EventOneTime(HModel model, int index) {
    float t = AvSeqFindEvent(model, index, 1);
    return isfinite(t) ? t : 0;
}

uint32_t PlayFlags(uint32_t flags, uint32_t noLoopBit) {
    return ((flags & 0x8) ? 0 : 4) + ((flags & noLoopBit) ? 0 : 3);
}

float Float(uintptr_t bits) {
    float f;
    uint32_t b = (uint32_t)bits;
    memcpy(&f, &b, 4);
    return f;
}

uintptr_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

void RemovePair(TArray<Pair>* pairs, unsigned index) {
    (*pairs)[index] = (*pairs)[pairs->Count() - 1];
    pairs->SetCount(pairs->Count() - 1);
}

bool ItemData(uint32_t itemId, ItemCliData* data) {
    if (!PropGetSlot(PROP_SLOT_ITEM) || !ItemCliValidate(itemId))
        return false;
    *data = ItemCliGetData(itemId);
    return true;
}

void PlayItemSound(const CAgentView* view, uint32_t file) {
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePath(path, file);
    SndVector at = {view->m_position.x, view->m_position.y, view->m_position.z};
    AvSoundPlayFile(path, &at, false);
}

}  // namespace

void AvGadgetSelectionStyle(bool selected, AvSelectionStyle* style) {
    style->colour = selected ? 0xFF00FF00 : 0x6000FF00;
    style->art = SELECT_ART_PULSE;
}

void AvItemGetSounds(uint32_t itemType, uint32_t* dropFile, uint32_t* pickupFile) {
    *dropFile = ITEM_DROP_DEFAULT;
    *pickupFile = ITEM_PICKUP_DEFAULT;
    for (const ItemSounds& row : ITEM_SOUNDS)
        for (unsigned i = 0; i < row.count; ++i)
            if (row.types[i] == itemType) {
                *dropFile = row.drop;
                *pickupFile = row.pickup;
                return;
            }
}

// Gadget view.

CGadgetView::CGadgetView(uint32_t agentId, uint32_t gadgetId) : CAgentView(agentId, AV_KIND_GADGET), m_gadgetId(gadgetId) {
    const GadgetKindRec* record = KindRecord(gadgetId);
    if (!record)
        return;
    m_gadgetFlags = record->flags;
    if (HModel model = CreateModel(record->modelFileId, m_position, 0)) {
        SetModel(model);
        ModelSetCategory(m_model, AV_GADGET_CATEGORY);
        HandleClose(model);
    }
    // The kind's value byte is its scale in percent.
    if (record->value != 100 && record->value != 0)
        SetScale(record->value * 0.01f, true);
    if (m_model)
        ModelPlaySequence(m_model, AV_SEQ_GADGET_IDLE, 7);
}

CGadgetView::~CGadgetView() {
    // The triggers and actions belong to their pools; the flush before removal dealt with them.
    while (CTrigger* trigger = m_triggerList.Head())
        m_triggerList.Unlink(trigger);
    while (ActionChar* action = m_actionList.Head())
        m_actionList.Unlink(action);
}

void CGadgetView::GetSelectionStyle(bool selected, AvSelectionStyle* style) {
    AvGadgetSelectionStyle(selected, style);
}

void CGadgetView::GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) {
    if (plate)
        *plate = {GadgetCliGetName(m_agentId), 0, AV_GADGET_NAME_COLOUR, AV_GADGET_NEAR_COLOUR, 0};
    if (extra)
        *extra = {};
}

bool CGadgetView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    return CollectOwnModel(culled, dt, models);
}

uint32_t CGadgetView::Matches(uint32_t mask, float* priority) {
    *priority = 0;
    return (mask & m_kind) && (m_gadgetFlags & AV_GADGET_SELECTABLE) && !(m_flags & AV_FLAG_GADGET_DISABLED);
}

CTrigger* CGadgetView::NewTrigger(int32_t type, float delay) {
    CTrigger* trigger = AvTriggerCreateForAgent(type, delay, 0, 0, m_agentId);
    m_triggerList.Link(trigger);
    return trigger;
}

CTrigger* CGadgetView::PendingTrigger(int32_t type) {
    for (CTrigger* t = m_triggerList.Head(); t; t = m_triggerList.Next(t))
        if (t->type == type && !t->fired)
            return t;
    return NewTrigger(type, 0);
}

void CGadgetView::Activate(uint32_t flags) {
    m_flags |= AV_FLAG_GADGET_ACTIVE;
    int index = m_model ? AvSeqPickIndex(m_model, AV_SEQ_GADGET_ACTIVATE, 0) : -1;
    float moment = 0;
    if (index >= 0) {
        ModelPlaySequenceIndex(m_model, (uint32_t)index, PlayFlags(flags, 0x2));
        moment = EventOneTime(m_model, index);
    }
    // Without the animation (or its model) the items the gadget drops still appear, at once:
    // nothing else would ever reveal them.
    CTrigger* trigger = NewTrigger(AV_GADGET_TRIGGER_ACTIVATED, moment);
    trigger->param1 = AV_SEQ_GADGET_ACTIVATE;
}

void CGadgetView::Deactivate(uint32_t flags) {
    m_flags &= ~AV_FLAG_GADGET_ACTIVE;
    if (!m_model)
        return;
    int index = AvSeqPickIndex(m_model, AV_SEQ_GADGET_IDLE, 0);
    if (index < 0)
        index = AvSeqPickIndex(m_model, 0, 0);
    if (index >= 0)
        ModelPlaySequenceIndex(m_model, (uint32_t)index, PlayFlags(flags, 0x4));
}

void CGadgetView::Launch() {
    float moment = 0;
    int index = m_model ? AvSeqPickIndex(m_model, AV_SEQ_GADGET_LAUNCH, 0) : -1;
    if (index < 0) {
        LogWrite(LOG_TYPE_ERROR, "Gadget lacks launch animation");
        index = 0;
    }
    if (m_model) {
        ModelPlaySequenceIndex(m_model, (uint32_t)index, 4);
        float t = AvSeqFindEvent(m_model, index, 1);
        if (isfinite(t))
            moment = t;
        else
            LogWrite(LOG_TYPE_ERROR, "Gadget launch animation lacks execute trigger");
    }
    NewTrigger(AV_GADGET_TRIGGER_LAUNCH, moment);
}

void CGadgetView::LaunchAt(const Vec3& target, uint32_t plane, float flightTime, uint32_t effectId,
                           uint32_t targetAgent) {
    CTrigger* trigger = PendingTrigger(AV_GADGET_TRIGGER_LAUNCH);
    ActionChar* action = AvActionAlloc();
    action->code = AV_GADGET_ACTION_LAUNCH;
    action->agent = m_agentId;
    action->time = AvTriggerGetClock();
    action->args[0] = targetAgent;
    action->args[1] = Bits(flightTime);
    action->args[2] = effectId;
    action->args[3] = Bits(target.x);
    action->args[4] = Bits(target.y);
    action->args[5] = plane;
    m_actionList.Link(action);
    trigger->actions.Link(action);
}

void CGadgetView::QueueCall(uintptr_t callback, uint32_t value) {
    CTrigger* trigger = PendingTrigger(AV_GADGET_TRIGGER_CALL);
    ActionChar* action = AvActionAlloc();
    action->code = AV_GADGET_ACTION_CALL;
    action->agent = m_agentId;
    action->time = AvTriggerGetClock();
    action->args[0] = callback;
    action->args[1] = value;
    m_actionList.Link(action);
    trigger->actions.Link(action);
    ActionPostNullMarker(callback, value);
}

void CGadgetView::OnTrigger(CTrigger* trigger) {
    trigger->ownerLink.Unlink();
    switch (trigger->type) {
    case AV_GADGET_TRIGGER_ACTIVATED:
        if (trigger->param1 != AV_SEQ_GADGET_ACTIVATE)
            break;
        for (unsigned i = 0; i < s_gadgetDrops.Count();) {
            if (s_gadgetDrops[i].other != m_agentId) {
                ++i;
                continue;
            }
            uint32_t item = s_gadgetDrops[i].item;
            RemovePair(&s_gadgetDrops, i);
            if (CAgentView* view = ManagerFindItem(item))
                static_cast<CItemView*>(view)->RevealDropped(true);
        }
        break;
    case AV_GADGET_TRIGGER_CALL:
        if (ActionChar* action = trigger->actions.Head()) {
            ActionRemoveMarker(action->args[0]);
            AvActionFree(action);
        }
        break;
    case AV_GADGET_TRIGGER_LAUNCH: {
        ActionChar* action = trigger->actions.Head();
        if (!action)
            break;
        float seconds = Float(action->args[1]);
        uint32_t effect = (uint32_t)action->args[2];
        const ConstEffectData* data = ConstEffectFindData(effect);
        if (data && data->model) {
            Vec3 start;
            GetActionPoint(AV_GADGET_LAUNCH_POINT, &start);
            Vec3 end = {Float(action->args[3]), Float(action->args[4]), 0};
            end.z = MapGetAltitude({{end.x, end.y}, (uint32_t)action->args[5], nullptr}, 0);
            char16_t path[FILE_ID_MAX_PATH];
            ArchivePath(path, data->model);
            AvProjLaunch(path, start, end, seconds, 0);
        } else {
            LogWrite(LOG_TYPE_ERROR, "Gadget %u launches unknown effect %u: no projectile", m_agentId, effect);
        }
        // Calls queued from now on land with the projectile.
        NewTrigger(AV_GADGET_TRIGGER_CALL, isfinite(seconds) && seconds > 0 ? seconds : 0);
        AvActionFree(action);
        break;
    }
    default:
        break;
    }
}

void CGadgetView::FlushPending() {
    CTrigger* last = m_triggerList.Tail();
    if (last) {
        // Those present at entry; firing one may add others, cancelled after.
        for (CTrigger* t = m_triggerList.Head(); t;) {
            CTrigger* next = t == last ? nullptr : m_triggerList.Next(t);
            if (CharAnimTriggerFlushes(t->type))
                AvTriggerFire(t);
            else
                AvTriggerCancel(t);
            t = next;
        }
    }
    while (ActionChar* action = m_actionList.Head()) {
        if (action->code == AV_GADGET_ACTION_CALL)
            ActionRemoveMarker(action->args[0]);
        AvActionFree(action);
    }
    while (CTrigger* t = m_triggerList.Head())
        AvTriggerCancel(t);
}

void CGadgetView::SetColor(uint32_t colourId) {
    if (!m_model)
        return;
    HGrTexture texture = nullptr, source = nullptr;
    uint32_t blit = 2;
    ModelGetBlitTexture(m_model, 2, &texture, &source);
    if (!texture) {
        blit = 1;
        ModelGetBlitTexture(m_model, 1, &texture, &source);
    }
    if (!texture)
        return;
    ModelUpdateBlitTexture(m_model, blit);
    if (!colourId)
        return;
    if (const ColorAdjust* adjust = ConstColorGetInfo(colourId))
        GrTextureAdjustColor(texture, adjust->brightness, adjust->contrast, adjust->hue, adjust->saturation,
                             adjust->lightness);
}

void CGadgetView::SetTeam(uint32_t teamToken) {
    uint32_t party = MissionCliValidateTeam(teamToken) ? MissionCliFindTeamEntry(teamToken, 0) : 0;
    if (!party) {
        // The team comes from a server message: a team the game does not list gets no colour.
        LogWrite(LOG_TYPE_ERROR, "Gadget %u: team %08x has no team entry; shown without a team colour", m_agentId,
                 teamToken);
        SetColor(0);
        return;
    }
    uint32_t colour = MissionCliGetTeamColor(party);
    if (!m_model)
        return;
    HGrTexture texture = nullptr, source = nullptr;
    ModelGetBlitTexture(m_model, 2, &texture, &source);
    if (!texture) {
        SetColor(colour);
        return;
    }
    ModelUpdateBlitTexture(m_model, 2);
    if (const uint32_t* emblem = MissionCliGetTeamEmblem(party))
        CompositeMakeTexture(texture, 0, emblem, colour);
    else
        SetColor(colour);
}

void CGadgetView::SetDisabled(bool on) {
    if (on) {
        m_flags |= AV_FLAG_GADGET_DISABLED;
        SetSelected(false);
        SetSecondary(false);
    } else {
        m_flags &= ~AV_FLAG_GADGET_DISABLED;
    }
}

void AvGadgetAddDrop(uint32_t itemAgent, uint32_t gadgetAgent) {
    s_gadgetDrops.Add({itemAgent, gadgetAgent});
}

// The null view's markers.

void ActionPostNullMarker(uintptr_t key, uint32_t value) {
    CCharView* null = CharViewGetNull();
    if (!null)
        return;
    // The null view's agent id is 0: the marker ties no effects.
    ActionChar* action = ActionCreate(null, IAgentView::ACTION_MARKER);
    action->args[0] = key;
    action->args[1] = value;
}

void ActionRemoveMarker(uintptr_t key) {
    CCharView* null = CharViewGetNull();
    if (!null)
        return;
    for (ActionChar* a = null->m_actionQueue.Head(); a; a = null->m_actionQueue.Next(a))
        if (a->code == IAgentView::ACTION_MARKER && a->args[0] == key) {
            ActionFree(null, a);
            return;
        }
}

// Item view.

CItemView::CItemView(uint32_t agentId, uint32_t itemId) : CAgentView(agentId, AV_KIND_ITEM), m_itemId(itemId) {
    LoadModel();
    for (unsigned i = 0; i < s_expectedItems.Count(); ++i)
        if (s_expectedItems[i] == agentId) {
            s_expectedItems[i] = s_expectedItems[s_expectedItems.Count() - 1];
            s_expectedItems.SetCount(s_expectedItems.Count() - 1);
            // Hidden until the dropper's animation reveals it.
            RefreshNearName();
            return;
        }
    m_flags |= AV_FLAG_ITEM_REVEALED;
    Reveal();
}

CItemView::~CItemView() {
    if (m_flags & AV_FLAG_ITEM_PICKUP)
        for (unsigned i = 0; i < s_pickups.Count(); ++i)
            if (s_pickups[i].item == m_agentId) {
                RemovePair(&s_pickups, i);
                break;
            }
    if (m_sparkleModel)
        HandleClose(m_sparkleModel);
    if (m_dropModel) {
        if (m_model)
            ModelUnlink(m_dropModel, AV_ITEM_DROP_LINK, m_model);
        HandleClose(m_dropModel);
    }
}

void CItemView::GetSelectionStyle(bool selected, AvSelectionStyle* style) {
    AvGadgetSelectionStyle(selected, style);
}

bool CItemView::IsMine() const {
    return !m_owner || !AgentIsValid(m_owner) || m_owner == AvManagerGetCameraAgent();
}

void CItemView::LoadModel() {
    ItemCliData data;
    if (!ItemData(m_itemId, &data)) {
        LogWrite(LOG_TYPE_ERROR, "Item view of agent %u: item %u unknown, shown without a model", m_agentId, m_itemId);
        return;
    }
    HModel model = nullptr;
    if (data.flags & AV_ITEM_DATA_COMPOSITE) {
        model = CompositeCreateItemModel(m_itemId, m_position);
    } else {
        model = CreateModel(data.fileId, m_position, 0);
        ColorAdjust adjust;
        if (model && !ConstItemColorIsDefault(data.generalWord, data.flags) &&
            ConstItemColorUnpack(data.generalWord, data.flags, data.generalByte, &adjust)) {
            HGrTexture texture = nullptr, source = nullptr;
            ModelGetBlitTexture(model, 1, &texture, &source);
            if (texture)
                GrTextureAdjustColor(texture, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                                     adjust.lightness);
        }
    }
    if (!model)
        return;
    SetModel(model);
    HandleClose(model);
    ModelPlaySequence(m_model, AV_SEQ_ITEM_IDLE, 3);
    ModelSetPosition(m_model, m_position, {m_facing.x, m_facing.y, 0});
}

void CItemView::Reveal() {
    ItemCliData data = {};
    bool known = ItemData(m_itemId, &data);
    if (!m_sparkleModel && !(known && (data.flags & AV_ITEM_DATA_NO_SPARKLE)))
        m_sparkleModel = CreateModel(AV_ITEM_SPARKLE_FILE, m_position, AV_ITEM_EFFECT_MODEL_FLAGS);
    uint32_t drop, pickup;
    AvItemGetSounds(known ? data.type : 0xFFFFFFFF, &drop, &pickup);
    PlayItemSound(this, drop);
    RefreshNearName();
}

void CItemView::RevealDropped(bool withEffect) {
    m_flags |= AV_FLAG_ITEM_REVEALED;
    if (!withEffect) {
        Reveal();
        return;
    }
    HModel effect = CreateModel(AV_ITEM_DROP_FILE, m_position, AV_ITEM_EFFECT_MODEL_FLAGS);
    TArray<uint32_t> sequences;
    if (effect)
        ModelGetSequences(effect, &sequences);
    if (!effect || !sequences.Count() || !m_model) {
        if (effect)
            HandleClose(effect);
        Reveal();
        return;
    }
    if (m_dropModel) {
        ModelUnlink(m_dropModel, AV_ITEM_DROP_LINK, m_model);
        HandleClose(m_dropModel);
    }
    // The effect carries the item's model on its link point while it plays.
    m_dropModel = effect;
    ModelLink(m_dropModel, AV_ITEM_DROP_LINK, m_model, 0);
    AvTriggerCreateForAgent(AV_ITEM_TRIGGER_DROP_END, AvSeqGetDuration(m_dropModel, 0), 0, 0, m_agentId);
}

void CItemView::OnTrigger(CTrigger* trigger) {
    if (trigger->type != AV_ITEM_TRIGGER_DROP_END || !m_dropModel)
        return;
    if (m_model)
        ModelUnlink(m_dropModel, AV_ITEM_DROP_LINK, m_model);
    HandleClose(m_dropModel);
    m_dropModel = nullptr;
    Reveal();
}

void CItemView::Update(float dt) {
    if (!(m_flags & AV_FLAG_ITEM_PICKUP))
        CAgentView::Update(dt);
}

bool CItemView::IntersectRay(const Vec3& origin, const Vec3& direction, float* distance) {
    if (!m_alpha)
        return false;
    float height = Height() > AV_ITEM_MIN_PICK_HEIGHT ? Height() : AV_ITEM_MIN_PICK_HEIGHT;
    Circle circle = {m_position.x, m_position.y, 1.5f * Radius()};
    return AvIntersectCylinder(circle, m_position.z - height, m_position.z, origin, direction, distance);
}

static void AnimateInto(HModel model, float dt, TArray<HGrModel>* models) {
    unsigned first = models->Count();
    ModelAnimate(model, dt, models, 0);
    for (unsigned i = first; i < models->Count(); ++i)
        (*models)[i] = HandleDuplicate((*models)[i]);
}

bool CItemView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    m_flags &= ~AV_FLAG_DRAWN;
    if (culled)
        return false;
    if (AvManagerTestFlags(AV_MANAGER_FLAG_CINEMATIC)) {
        ItemCliData data;
        if (!ItemData(m_itemId, &data) ||
            (data.type != AV_ITEM_TYPE_CINEMATIC_A && data.type != AV_ITEM_TYPE_CINEMATIC_B))
            return false;
    }
    UpdateFade();
    if (!(m_flags & AV_FLAG_ITEM_REVEALED) || !m_alpha)
        return false;
    unsigned first = models->Count();
    // The drop effect is linked to the item's model and carries it while it plays.
    if (m_dropModel)
        AnimateInto(m_dropModel, dt, models);
    else if (m_model)
        AnimateInto(m_model, dt, models);
    if (m_sparkleModel)
        AnimateInto(m_sparkleModel, dt, models);
    if (models->Count() == first)
        return false;
    m_flags |= AV_FLAG_DRAWN;
    return true;
}

uint32_t CItemView::Matches(uint32_t mask, float* priority) {
    *priority = 0;
    if (!(mask & m_kind) || (m_flags & AV_FLAG_ITEM_PICKUP))
        return 0;
    // Not revealed: not there yet for the cursor or the targeting.
    if (!(m_flags & AV_FLAG_ITEM_REVEALED))
        return 0;
    if ((mask & AV_FILTER_ITEM_MINE) && !IsMine())
        return 0;
    return 1;
}

void CItemView::GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) {
    if (plate)
        *plate = {};
    if (extra)
        *extra = {};
    // Names are composed from the item's details; without them there is no name to show yet.
    if (!PropGetSlot(PROP_SLOT_ITEM) || !ItemCliValidate(m_itemId) || !ItemCliHasDetails(m_itemId))
        return;
    bool mine = IsMine();
    if (plate) {
        plate->full = 1;
        plate->text = ItemCliGetName(m_itemId, mine ? AV_ITEM_NAME_MINE : AV_ITEM_NAME_OTHERS, 0);
        plate->colour = plate->nearColour = mine ? 0 : AV_ITEM_OTHERS_COLOUR;
    }
    if (!extra)
        return;
    if (m_owner && !AgentIsValid(m_owner))
        m_owner = 0;
    const char16_t* full = ItemCliGetName(m_itemId, AV_ITEM_NAME_MINE, 0);
    const char16_t* ownerName = m_owner && ManagerFindChar(m_owner) ? CharCliAgentGetName(m_owner) : nullptr;
    if (!ownerName || !full) {
        extra->words[0] = (uintptr_t)full;
        return;
    }
    // A thread's scratch text, alive until the next plate asks.
    static thread_local TArray<char16_t> s_text;
    s_text.SetCount(0);
    TextEncodeConcat(&s_text, full);
    TextEncodeString(&s_text, AV_ITEM_RESERVED_TEXT, {{TEXT_PARAM_CODED1, ownerName}});
    TextEncodeFinish(&s_text);
    extra->words[0] = (uintptr_t)s_text.Ptr();
}

void CItemView::SetAssigned(uint32_t owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    AvSelectRefreshAgent(m_agentId);
    if (m_flags & AV_FLAG_ITEM_REVEALED)
        RefreshNearName();
}

void CItemView::RefreshNearName() {
    ItemCliData data;
    bool noNear = ItemData(m_itemId, &data) && (data.flags & AV_ITEM_DATA_NO_NEAR_NAME);
    SetFlag(AV_FLAG_NO_NEAR_NAME, noNear || (m_owner && m_owner != AvManagerGetCameraAgent()));
}

void CItemView::StartPickup(uint32_t picker) {
    s_pickups.Add({m_agentId, picker});
    m_flags |= AV_FLAG_ITEM_PICKUP;
}

void AvItemFinishPickups(CAgentView* character) {
    if (!character)
        return;
    uint32_t picker = character->m_agentId;
    for (unsigned i = 0; i < s_pickups.Count();) {
        if (s_pickups[i].other != picker) {
            ++i;
            continue;
        }
        uint32_t item = s_pickups[i].item;
        RemovePair(&s_pickups, i);
        CAgentView* view = ManagerFindItem(item);
        if (!view)
            continue;
        CItemView* itemView = static_cast<CItemView*>(view);
        if (picker == AvManagerGetCameraAgent()) {
            ItemCliData data;
            bool known = ItemData(itemView->m_itemId, &data);
            uint32_t drop, pickup;
            AvItemGetSounds(known ? data.type : 0xFFFFFFFF, &drop, &pickup);
            PlayItemSound(itemView, pickup);
            FrameBroadcastMessage(UI_MSG_SOUND_ZONE_CHANGED, itemView->m_itemId, 0);
        }
        itemView->m_flags &= ~AV_FLAG_ITEM_PICKUP;
        AvManagerRemoveView(itemView);
    }
}

unsigned AvItemGetExpectedCount() {
    return s_expectedItems.Count();
}

unsigned AvItemGetPickupCount() {
    return s_pickups.Count();
}

void AvGadgetShutdown() {
    s_gadgetDrops.Clear();
    s_expectedItems.Clear();
}

// The entries of the gadget and item clients.

#include "Client/AgentView/AvGadgetCalls.h"
#include "Client/AgentView/AvItemCalls.h"

static CGadgetView* FindGadget(uint32_t agent, const char* operation) {
    CAgentView* view = ManagerFindGadget(agent);
    // Gadget calls follow server messages: an agent without a gadget view is logged, not fatal.
    if (!view)
        LogWrite(LOG_TYPE_ERROR, "%s (agent %u): no gadget view", operation, agent);
    return static_cast<CGadgetView*>(view);
}

void AvGadgetActivate(uint32_t agent, uint32_t flags) {
    if (CGadgetView* view = FindGadget(agent, "AvGadgetActivate"))
        view->Activate(flags);
}

void AvGadgetDeactivate(uint32_t agent, uint32_t flags) {
    if (CGadgetView* view = FindGadget(agent, "AvGadgetDeactivate"))
        view->Deactivate(flags);
}

uint32_t AvGadgetGetFlags(uint32_t agent) {
    CGadgetView* view = FindGadget(agent, "AvGadgetGetFlags");
    if (!view)
        return 0;
    const GadgetKindRec* record = KindRecord(view->m_gadgetId);
    return record ? record->flags : 0;
}

void AvGadgetLaunchAt(uint32_t agent, const Vec3& target, uint32_t plane, float flightTime, uint32_t effectId,
                      uint32_t targetAgent) {
    if (CAgentView* view = ManagerFindGadget(agent))
        static_cast<CGadgetView*>(view)->LaunchAt(target, plane, flightTime, effectId, targetAgent);
}

void AvGadgetQueueCall(uint32_t agent, uintptr_t callback, uint32_t value) {
    if (CAgentView* view = ManagerFindGadget(agent))
        static_cast<CGadgetView*>(view)->QueueCall(callback, value);
}

void AvGadgetLaunch(uint32_t agent) {
    if (CAgentView* view = ManagerFindGadget(agent))
        static_cast<CGadgetView*>(view)->Launch();
}

void AvGadgetSetColor(uint32_t agent, uint32_t colour) {
    if (CGadgetView* view = FindGadget(agent, "AvGadgetSetColor"))
        view->SetColor(colour);
}

void AvGadgetSetTeam(uint32_t agent, uint32_t teamToken) {
    if (CGadgetView* view = FindGadget(agent, "AvGadgetSetTeam"))
        view->SetTeam(teamToken);
}

void AvGadgetSetDisabled(uint32_t agent, bool disabled) {
    if (CGadgetView* view = FindGadget(agent, "AvGadgetSetDisabled"))
        view->SetDisabled(disabled);
}

// Once every action queued before has been shown: the oldest pick-up is done. The picker's
// animation event would say so more exactly; until the character view reports it, the queue's
// order stands in for it.
static void FinishOldestPickup() {
    if (!s_pickups.Count())
        return;
    CAgentView* picker = ManagerFindChar(s_pickups[0].other);
    if (picker) {
        AvItemFinishPickups(picker);
        return;
    }
    // The picker went: the item goes without its sound.
    uint32_t item = s_pickups[0].item;
    RemovePair(&s_pickups, 0);
    if (CAgentView* view = ManagerFindItem(item)) {
        view->m_flags &= ~AV_FLAG_ITEM_PICKUP;
        AvManagerRemoveView(view);
    }
}

void AvItemPickedUp(uint32_t agent, uint32_t picker) {
    CAgentView* view = ManagerFindItem(agent);
    if (!view || (view->m_flags & AV_FLAG_ITEM_PICKUP))
        return;
    if (!ManagerFindChar(picker)) {
        AvManagerRemoveView(view);
        return;
    }
    static_cast<CItemView*>(view)->StartPickup(picker);
    ActionPostDeferredCall(FinishOldestPickup);
}

void AvItemReload(uint32_t agent) {
    CAgentView* view = ManagerFindItem(agent);
    if (!view)
        return;
    if (view->m_model)
        view->ReleaseModel();
    static_cast<CItemView*>(view)->LoadModel();
}

void AvAgentDropsItem(uint32_t itemAgent, uint32_t dropper) {
    CAgentView* view = ManagerFindAgent(dropper);
    if (!view)
        return;
    if (view->m_kind == AV_KIND_GADGET) {
        s_expectedItems.Add(itemAgent);
        AvGadgetAddDrop(itemAgent, dropper);
    }
    // A character's drop is revealed by its own animation; until the character view reports
    // that event, an item a character drops shows at once.
}
