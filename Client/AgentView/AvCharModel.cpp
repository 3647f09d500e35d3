#include "Client/AgentView/AvCharModel.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsMonster.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Model/ModelSeq.h"

#include <math.h>

// Class flag: the class's animation set collects its special idles.
constexpr uint32_t CLASS_FLAG_SPECIAL_IDLES = 0x200;
// Player composite flag of the own character.
constexpr uint32_t COMPOSITE_FLAG_OWN = 2;
// The dye of a component without one.
constexpr uint32_t NO_DYE = 43;
// The marker over players on the maps of types 3 and 19.
constexpr uint32_t MAP_MARKER_FILE = 14930;
// Equipment slots a rebuild keeps.
constexpr uint32_t EQUIP_SLOTS = 9;
constexpr uint32_t ANIM_REBUILT = 6;

static void LinkMapMarker(CCharView* view) {
    uint32_t type = AvMapGetType();
    if (view->m_playerId && (type == 3 || type == 19))
        CharViewLinkObject(view, CHAR_LINK_MAP_MARKER, 0, MAP_MARKER_FILE, 1,
                           CHAR_LINK_FLAG_UNIQUE | CHAR_LINK_FLAG_UNLOADED);
}

// The animation a transformed character starts with when its set has it.
constexpr uint32_t ANIM_TRANSFORM = 15;

float CharViewClampScale(uint32_t agent, float scale) {
    if (scale > CHAR_SCALE_MIN && scale < CHAR_SCALE_MAX)
        return scale;
    float clamped = scale >= CHAR_SCALE_MAX ? nextafterf(CHAR_SCALE_MAX, 0) : nextafterf(CHAR_SCALE_MIN, 1);
    AvLog(LOG_TYPE_ERROR, "Character scale %g out of range, clamped to %g (AgentId=%u)", scale, clamped, agent);
    return clamped;
}

static void ReleaseSet(CCharAnimSet** set) {
    if (*set) {
        AvCharAnimRelease(*set);
        *set = nullptr;
    }
}

static void CloseComposite(HComposite* composite) {
    if (*composite) {
        HandleClose(*composite);
        *composite = nullptr;
    }
}

static bool IsOwn(const CCharView* view) {
    return (view->m_viewFlags & CHAR_VIEW_OWN) != 0;
}

// The preference flag that gives every player the full detail.
constexpr unsigned PREF_FLAG_PLAYER_RESOLUTION = 82;

uint8_t CharViewWantedDetail(const CCharView* view) {
    bool full = IsOwn(view) || AvMapGetKind() == AV_MAP_GAME ||
                (PrefIsInitialized() && PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION));
    return full ? 0 : 1;
}

static void ApplyModel(CCharView* view, HModel model, float scale) {
    view->SetModel(model);
    view->SetScale(CharViewClampScale(view->m_agentId, scale), true);
}

void CharViewBuildModel(CCharView* view) {
    CharViewUnlinkAllBut(view, false, -1);
    if (view->m_compositeDetail == 2)
        view->m_compositeDetail = CharViewWantedDetail(view);
    if (view->m_play.animSet == view->m_animSetModel)
        view->m_play.animSet = nullptr;
    ReleaseSet(&view->m_animSetModel);
    CloseComposite(&view->m_composite);

    HModel model = nullptr;
    float scale = 1;
    uint32_t agent = view->m_agentId;
    uint32_t record = agent ? CharCliAgentGetCompositeRecord(agent) : 0;
    view->m_compositeIsPlayer = record || view->m_playerId;
    if (record) {
        view->m_composite = CompositeCreatePlayer(IsOwn(view) ? COMPOSITE_FLAG_OWN : 0, view->m_compositeDetail,
                                                  record, view->m_position, &model, &scale);
        for (uint32_t slot = 0; slot < 5; ++slot) {
            uint32_t v = CharCliAgentGetEquipSlot(agent, slot);
            if (!v)
                continue;
            uint32_t dye = v < 0x10000 ? NO_DYE : v >> 16;
            CompositeSetComponent(view->m_composite, v & 0xFFFF, CharCliAgentGetEquipSlotExtra(agent, slot), dye);
        }
    } else if (view->m_playerId) {
        view->m_composite = CompositeCreatePlayer(IsOwn(view) ? COMPOSITE_FLAG_OWN : 0, view->m_compositeDetail,
                                                  CharCliGetCharacter(view->m_classId).words[3], view->m_position,
                                                  &model, &scale);
    } else {
        view->m_composite = CompositeCreateAgentMonster(agent, view->m_classId, view->m_position, &model, &scale);
    }
    bool special = (CharCliGetCharacter(view->m_classId).words[4] & CLASS_FLAG_SPECIAL_IDLES) != 0;
    if (model)
        view->m_animSetModel = AvCharAnimAcquire(model, special);
    if (!view->m_compositeOverride) {
        ApplyModel(view, model, scale);
        view->m_play.animSet = view->m_animSetModel;
        CharViewReapplyColours(view);
    }
    LinkMapMarker(view);
    if (IsOwn(view))
        CompositeSetPlayer(view->m_composite);
    if (model)
        HandleClose(model);
}

// The sequence a preview model stands in.
constexpr uint32_t PREVIEW_SEQUENCE = 0x8985fc38;

bool CharViewCreatePreview(CCharView* view, HandleRec** model, HandleRec** composite) {
    *model = nullptr;
    *composite = nullptr;
    if (!view->m_composite)
        return false;
    float scale = 1;
    if (view->m_playerId && !view->m_classOverride) {
        uint32_t record = CharCliAgentGetCompositeRecord(view->m_agentId);
        uint32_t appearance = record ? record : CharCliGetCharacter(view->m_classId).words[3];
        *composite = CompositeCreatePlayer(0, view->m_compositeDetail, appearance, view->m_position, model, &scale);
        for (uint32_t slot = 0; slot < EQUIP_SLOTS; ++slot)
            if (uint32_t item = CompositeGetSlotItem(view->m_composite, slot))
                CompositeSetItem(*composite, slot, item, 0);
    } else {
        uint32_t classId = view->m_classOverride ? view->m_classOverride : view->m_classId;
        *composite = CompositeCreateAgentMonster(view->m_agentId, classId, view->m_position, model, &scale);
    }
    if (*model)
        ModelPlaySequence(*model, PREVIEW_SEQUENCE, 0);
    return *composite != nullptr;
}

void CharViewRebuildModel(CCharView* view) {
    uint32_t items[EQUIP_SLOTS] = {};
    if (view->m_composite)
        for (uint32_t slot = 0; slot < EQUIP_SLOTS; ++slot)
            items[slot] = CompositeGetSlotItem(view->m_composite, slot);
    CharViewBuildModel(view);
    for (uint32_t slot = 0; slot < EQUIP_SLOTS; ++slot) {
        if (!items[slot])
            continue;
        CompositeSetItem(view->m_composite, slot, items[slot], 0);
        if (slot < 2 && view->m_compositeOverride)
            CompositeSetItem(view->m_compositeOverride, slot, items[slot], 0);
    }
    CharAnimPlay(view, ANIM_REBUILT);
}

static void DropOverride(CCharView* view) {
    if (view->m_play.animSet == view->m_animSetOverride)
        view->m_play.animSet = view->m_animSetModel;
    ReleaseSet(&view->m_animSetOverride);
    CloseComposite(&view->m_compositeOverride);
}

void CharViewTransform(CCharView* view, uint32_t classId) {
    view->m_classOverride = classId;
    CharViewUnlinkAllBut(view, false, -1);
    DropOverride(view);
    view->m_viewFlags &= ~CHAR_VIEW_DAMAGE_FLASH;
    HModel model = nullptr;
    float scale = 1;
    view->m_compositeOverride =
        CompositeCreateAgentMonster(view->m_agentId, classId, view->m_position, &model, &scale);
    if (model) {
        bool special = (CharCliGetCharacter(classId).words[4] & CLASS_FLAG_SPECIAL_IDLES) != 0;
        view->m_animSetOverride = AvCharAnimAcquire(model, special);
        ApplyModel(view, model, scale);
        view->m_play.animSet = view->m_animSetOverride;
        HandleClose(model);
    }
    for (uint32_t hand = 0; hand < 2; ++hand)
        if (view->m_weaponItem[hand])
            CompositeSetItem(view->m_compositeOverride, hand, view->m_weaponItem[hand], 0);
    CharViewReapplyColours(view);
    uint32_t id, index;
    if (view->m_play.animSet && AvCharAnimChoose(view->m_play.animSet, view->m_play.stance, ANIM_TRANSFORM, &id, &index))
        CharAnimPlay(view, ANIM_TRANSFORM);
    else
        CharAnimPlay(view, CharAnimIdle(view));
}

void CharViewRevert(CCharView* view) {
    CharViewUnlinkAllBut(view, false, -1);
    DropOverride(view);
    view->m_classOverride = 0;
    // A view whose model was never built has nothing to go back to.
    if (view->m_composite) {
        HModel model = CompositeGetModel(view->m_composite);
        float scale = view->m_scale;
        ApplyModel(view, model, scale);
        if (model)
            HandleClose(model);
        view->m_play.animSet = view->m_animSetModel;
        LinkMapMarker(view);
    }
    CharViewReapplyColours(view);
    CharAnimPlay(view, CharAnimIdle(view));
}

void CharViewFreeModel(CCharView* view) {
    if (view->m_play.animSet == view->m_animSetModel || view->m_play.animSet == view->m_animSetOverride)
        view->m_play.animSet = nullptr;
    ReleaseSet(&view->m_animSetOverride);
    ReleaseSet(&view->m_animSetModel);
    CloseComposite(&view->m_compositeOverride);
    CloseComposite(&view->m_composite);
}
