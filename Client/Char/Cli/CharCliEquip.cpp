// What a character holds and wears, its professions and the class it is shown as: kept in the
// character agent record and passed to the views, which rebuild the composite model.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Model/ModelPreload.h"

using Op = CharCliViewOp;

namespace {
// The views number the visible slots their own way; 7 and 8 are the costumes.
constexpr uint8_t VIEW_SLOT[CHAR_AGENT_ITEMS] = {0, 1, 2, 5, 3, 6, 4, 7, 8};
constexpr uint32_t VIEW_SLOT_COSTUME_BODY = 7;
constexpr uint32_t VIEW_SLOT_COSTUME_HAT = 8;

struct BundleAdded {
    uint32_t agent;
    uint32_t item;
};

// The item's data when the item client knows it; an unknown one is no bundle and no costume,
// as is every item of a context without an item client (a tool's or an observer's).
const ItemCliData* FindItem(uint32_t item) {
    if (!item || !PropGetSlot(PROP_SLOT_ITEM) || !ItemCliValidate(item))
        return nullptr;
    return &ItemCliGetData(item);
}

bool IsBundle(uint32_t item) {
    const ItemCliData* data = FindItem(item);
    return data && data->type == CHAR_WEAPON_BUNDLE;
}

// The aura of the item's costume set, COSTUME_AURA_NONE when none.
uint32_t CostumeAura(uint32_t item, uint32_t viewSlot) {
    const ItemCliData* data = FindItem(item);
    if (!data)
        return COSTUME_AURA_NONE;
    // A costume's model file names its set whichever profession wears it.
    bool body = viewSlot == VIEW_SLOT_COSTUME_BODY;
    for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
        unsigned set = body ? ConstCostumeFindBodySet(data->fileId, profession)
                            : ConstCostumeFindHatSet(data->fileId, profession);
        if (set)
            return body ? ConstCostumeGetBodyAura(set) : ConstCostumeGetHatAura(set);
    }
    return COSTUME_AURA_NONE;
}

void PassAura(uint32_t agent, uint32_t aura, bool on) {
    CharCliViewCall call;
    call.op = Op::SetAura;
    call.agent = agent;
    call.args[0] = aura;
    call.args[1] = on;
    ICharCliPassToView(call);
}

void SetSlot(CharCliAgent* record, uint32_t slot, uint32_t item, bool costumes) {
    uint32_t agent = record->m_agent;
    uint32_t old = record->m_items[slot];
    CharCliAgentSetEquip(record, slot, item);
    if (slot == 0) {
        if (const ItemCliData* data = FindItem(item))
            record->m_weaponType = data->type;
        if (item != old) {
            if (item && IsBundle(item)) {
                BundleAdded payload = {agent, item};
                FrameBroadcastMessage(UI_MSG_AGENT_BUNDLE_ADDED, (uintptr_t)&payload, 0);
            } else if (old && IsBundle(old)) {
                uint32_t payload = agent;
                FrameBroadcastMessage(UI_MSG_AGENT_BUNDLE_REMOVED, (uintptr_t)&payload, 0);
            }
        }
    }
    uint32_t viewSlot = VIEW_SLOT[slot];
    if (costumes && (viewSlot == VIEW_SLOT_COSTUME_BODY || viewSlot == VIEW_SLOT_COSTUME_HAT)) {
        uint32_t aura = old ? CostumeAura(old, viewSlot) : COSTUME_AURA_NONE;
        if (aura != COSTUME_AURA_NONE)
            PassAura(agent, aura, false);
        aura = item ? CostumeAura(item, viewSlot) : COSTUME_AURA_NONE;
        if (aura != COSTUME_AURA_NONE) {
            if (const ConstAuraData* row = ConstAuraFindData(aura)) {
                char16_t path[FILE_ID_MAX_PATH];
                MakeArchiveFilePath(path, row->model);
                ModelPreload(path);
            }
            PassAura(agent, aura, true);
        }
    }
    CharCliViewCall call;
    call.op = item ? Op::Equip : Op::HideWeapon;
    call.agent = agent;
    call.args[0] = viewSlot;
    call.args[1] = item;
    ICharCliPassToView(call);
}

CharCliAgent* CharacterRecord(uint32_t agent) {
    return agent ? ICharCliGetAgentRecord(agent) : nullptr;
}
}  // namespace

void CharCliOnEquipPair(uint32_t agent, uint32_t item0, uint32_t item1) {
    if (CharCliAgent* record = CharacterRecord(agent)) {
        SetSlot(record, 0, item0, false);
        SetSlot(record, 1, item1, false);
    }
}

void CharCliOnEquipAll(uint32_t agent, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6,
                       uint32_t v7, uint32_t v8, uint32_t v9) {
    CharCliAgent* record = CharacterRecord(agent);
    if (!record)
        return;
    const uint32_t items[CHAR_AGENT_ITEMS] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};
    for (uint32_t slot = 0; slot < CHAR_AGENT_ITEMS; ++slot)
        SetSlot(record, slot, items[slot], true);
}

void CharCliOnEquipSlot(uint32_t agent, uint32_t slot, uint32_t item) {
    // The slot comes from the wire.
    if (slot >= CHAR_AGENT_ITEMS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnEquipSlot (agent %u): slot %u of %u: dropped", agent, slot, CHAR_AGENT_ITEMS);
        return;
    }
    if (CharCliAgent* record = CharacterRecord(agent))
        SetSlot(record, slot, item, true);
}

void CharCliOnAgentProfessions(uint32_t agent, uint32_t primary, uint32_t secondary) {
    CharCliViewCall call;
    call.op = Op::SetProfessions;
    call.agent = agent;
    call.args[0] = primary;
    call.args[1] = secondary;
    ICharCliPassToView(call);
}

void CharCliOnAgentMonsterClass(uint32_t agent, uint32_t monsterClass) {
    CharCliAgent* record = CharacterRecord(agent);
    if (!record) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentMonsterClass: agent %u is not a known character: dropped", agent);
        return;
    }
    if (monsterClass >= CHAR_MONSTER_CLASS_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentMonsterClass: monster class %u is beyond the table", monsterClass);
        return;
    }
    record->m_overrideClassId = monsterClass ? CHAR_CLASS_MONSTER_BASE + monsterClass : 0;
    CharCliViewCall call;
    call.op = monsterClass ? Op::Transform : Op::Revert;
    call.agent = agent;
    call.args[0] = record->m_overrideClassId;
    ICharCliPassToView(call);
}

void CharCliOnAgentModelRefresh(uint32_t agent) {
    if (!agent)
        return;
    CharCliViewCall call;
    call.op = Op::RebuildModel;
    call.agent = agent;
    ICharCliPassToView(call);
    if (agent == CharCliAgentGetControlled())
        FrameBroadcastMessage(UI_MSG_AGENT_ADDED, agent, 0);
}
