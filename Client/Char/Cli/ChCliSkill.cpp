// Skill bars and the skill inventory: the server's messages change them, the windows read them
// and edit the bars through the requests, and every change is broadcast. The server's values
// are checked here: a hot key, skill or count it cannot mean is logged and the message dropped.

#include "Client/Char/Cli/ChCliSkill.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Model/ModelPreload.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t HOTKEYS = CHAR_SKILL_HOTKEYS;
constexpr uint32_t ADRENALINE_STRIKE = 25;
constexpr uint32_t COPIES_NONE = 0xFFFFFFFF;
// Longest recharge the clock's signed comparison can tell from a passed one.
constexpr uint32_t RECHARGE_MAX_MS = 0x7FFFFFFF;
constexpr uint32_t OWNED_WORDS_MAX = 128;

const ConstSkillData* s_rows = nullptr;
unsigned s_rowCount = 0;

CharCliSkillState& State() {
    return ICharCliGetContext()->skills;
}

const ConstSkillData* Row(uint32_t skill) {
    if (s_rows)
        return skill < s_rowCount ? &s_rows[skill] : nullptr;
    return ConstSkillFindData(skill);
}

bool IsSynthetic() {
    return ICharCliGetContext()->clientFlags & CHAR_CLIENT_FLAG_SYNTH;
}

bool OnGameMap() {
    return MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME;
}

// A skill id from the server that names a row of the table (0, no skill, included).
bool SkillInRange(uint32_t skill, const char* operation) {
    if (skill < SKILLS)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: skill %u is beyond the skill table: dropped", operation, skill);
    return false;
}

bool SkillNamed(uint32_t skill, const char* operation) {
    if (!skill) {
        LogWrite(LOG_TYPE_ERROR, "%s: skill 0 names no skill: dropped", operation);
        return false;
    }
    return SkillInRange(skill, operation);
}

bool HotKeyInRange(uint32_t hotKey, const char* operation) {
    if (hotKey < HOTKEYS)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: hot key %u of %u: dropped", operation, hotKey, HOTKEYS);
    return false;
}

void Broadcast(uint32_t msgId, const void* payload) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

void BroadcastBarChanged(uint32_t agent) {
    uint32_t payload = agent;
    Broadcast(UI_MSG_SKILL_BAR_CHANGED, &payload);
}

void BroadcastAdrenaline(uint32_t agent) {
    uint32_t payload = agent;
    Broadcast(UI_MSG_SKILL_ADRENALINE, &payload);
}

void BroadcastRecharge(uint32_t agent, uint32_t skill, uint32_t copy, float remaining, float total) {
    CharCliUiSkillRecharge payload = {agent, skill, copy, remaining, total};
    Broadcast(UI_MSG_SKILL_RECHARGE, &payload);
}

std::vector<CharCliHotKeyState>::iterator LowerBar(std::vector<CharCliHotKeyState>& bars, uint32_t agent) {
    return std::lower_bound(bars.begin(), bars.end(), agent,
                            [](const CharCliHotKeyState& bar, uint32_t id) { return bar.agent < id; });
}

// The first slot holding exactly (skill, copy), null when none does.
CharCliSkillSlot* FindSlot(CharCliHotKeyState* bar, uint32_t skill, uint32_t copy) {
    for (CharCliSkillSlot& slot : bar->hotKey)
        if (slot.skill == skill && slot.copy == copy)
            return &slot;
    return nullptr;
}

CharCliSkillSlot* FindBarSlot(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    return bar ? FindSlot(bar, skill, copy) : nullptr;
}

void ClearSlot(CharCliSkillSlot* slot) {
    *slot = CharCliSkillSlot{};
}

// Moved off 0 (none) and the disabled mark, so a running recharge never reads as either.
uint32_t RechargeEnd(uint32_t ms) {
    uint32_t end = TimeGetMs() + ms;
    while (end == 0 || end == CHAR_SKILL_RECHARGE_DISABLED)
        ++end;
    return end;
}

void PreloadEffects(uint32_t skill) {
    const ConstSkillData* row = Row(skill);
    if (!row)
        return;
    for (uint32_t effect : row->effects) {
        if (effect == CONST_EFFECTS)
            continue;
        const ConstEffectData* data = ConstEffectFindData(effect);
        if (!data || !data->model)
            continue;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, data->model);
        ModelPreload(path);
    }
}

bool LessPair(uint32_t skillA, uint32_t copyA, uint32_t skillB, uint32_t copyB) {
    return skillA != skillB ? skillA < skillB : copyA < copyB;
}

std::vector<CharCliSkillPending>::iterator LowerPending(CharCliHotKeyState* bar, uint32_t skill, uint32_t copy) {
    return std::lower_bound(bar->pending.begin(), bar->pending.end(), 0u,
                            [&](const CharCliSkillPending& entry, uint32_t) {
                                return LessPair(entry.skill, entry.copy, skill, copy);
                            });
}

std::vector<CharCliSkillCount>::iterator LowerCount(std::vector<CharCliSkillCount>& counts, uint32_t skill) {
    return std::lower_bound(counts.begin(), counts.end(), skill,
                            [](const CharCliSkillCount& entry, uint32_t id) { return entry.skill < id; });
}

CharCliSkillCount* FindCount(uint32_t skill) {
    std::vector<CharCliSkillCount>& counts = State().counts;
    auto found = LowerCount(counts, skill);
    return found != counts.end() && found->skill == skill ? &*found : nullptr;
}

void SetCount(uint32_t skill, uint32_t copies) {
    std::vector<CharCliSkillCount>& counts = State().counts;
    auto found = LowerCount(counts, skill);
    if (found != counts.end() && found->skill == skill)
        found->copies = copies;
    else
        counts.insert(found, {skill, copies});
}

void RemoveCount(uint32_t skill) {
    std::vector<CharCliSkillCount>& counts = State().counts;
    auto found = LowerCount(counts, skill);
    if (found != counts.end() && found->skill == skill)
        counts.erase(found);
}

bool TestOwned(uint32_t skill) {
    const std::vector<uint32_t>& owned = State().owned;
    uint32_t word = skill / 32;
    return word < owned.size() && (owned[word] >> (skill % 32) & 1);
}

// Skill ids are checked against the table before they get here, so the set stays small.
void SetOwned(uint32_t skill, bool on) {
    std::vector<uint32_t>& owned = State().owned;
    uint32_t word = skill / 32;
    if (word >= owned.size()) {
        if (!on)
            return;
        owned.resize(word + 1, 0);
    }
    if (on)
        owned[word] |= 1u << (skill % 32);
    else
        owned[word] &= ~(1u << (skill % 32));
}

// Copies of an owned skill: its count entry, else 1; 0 when not owned. Bit 0, and bits past the
// skill table that the server's set may carry, are never skills.
uint32_t Copies(uint32_t skill) {
    if (!skill || skill >= SKILLS || !TestOwned(skill))
        return 0;
    const CharCliSkillCount* count = FindCount(skill);
    return count ? count->copies : 1;
}

// The bar a window asks about; agent 0 is the synthetic client's own bar.
CharCliHotKeyState* AskedBar(uint32_t agent, uint32_t hotKey) {
    ASSERT_MSG(hotKey < HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    ASSERT_MSG(agent || IsSynthetic(), "agent || (context->clientFlags & CHAR_CLIENT_FLAG_SYNTH)");
    return ICharCliSkillFindBar(agent);
}

// Hot-key edits wait for the outpost, unless the client is synthetic.
bool EditRefused() {
    return OnGameMap() && !IsSynthetic();
}

}  // namespace

const ConstSkillData* ICharCliSkillRow(uint32_t skill) {
    return Row(skill);
}

void CharCliSkillSetTable(const ConstSkillData* rows, unsigned count) {
    s_rows = rows;
    s_rowCount = rows ? count : 0;
}

CharCliHotKeyState* ICharCliSkillFindBar(uint32_t agent) {
    std::vector<CharCliHotKeyState>& bars = State().bars;
    auto found = LowerBar(bars, agent);
    return found != bars.end() && found->agent == agent ? &*found : nullptr;
}

void CharCliSkillBarRemove(uint32_t agent) {
    std::vector<CharCliHotKeyState>& bars = State().bars;
    auto found = LowerBar(bars, agent);
    if (found != bars.end() && found->agent == agent)
        bars.erase(found);
}

// Flag bits

void CharCliOnSkillFlagBit(uint32_t agent, uint32_t hotKey, uint32_t value) {
    if (!HotKeyInRange(hotKey, "CharCliSkillSlotFlagSet"))
        return;
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    uint32_t bit = value ? 1 : 0;
    if (bit)
        bar->flagBits |= 1u << hotKey;
    else
        bar->flagBits &= ~(1u << hotKey);
    const uint32_t payload[3] = {agent, hotKey, bit};
    Broadcast(UI_MSG_SKILL_SLOT_FLAG, payload);
}

void CharCliOnSkillFlagMask(uint32_t agent, uint32_t mask) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    uint32_t changed = (bar->flagBits ^ mask) & 0xFF;
    bar->flagBits = mask & 0xFF;
    for (uint32_t i = 0; i < HOTKEYS; ++i) {
        if (!(changed >> i & 1))
            continue;
        const uint32_t payload[3] = {agent, i, mask >> i & 1};
        Broadcast(UI_MSG_SKILL_SLOT_FLAG, payload);
    }
}

// Active hot key

void CharCliOnActiveSkill(uint32_t agent, uint32_t skill, uint32_t copy) {
    if (!SkillInRange(skill, "CharCliSkillActiveSet"))
        return;
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    CharCliSkillSlot* slot = FindSlot(bar, skill, copy);
    if (!slot)
        return;
    uint32_t index = (uint32_t)(slot - bar->hotKey);
    uint32_t previous = bar->activeHotKey;
    if (index == previous)
        return;
    bar->activeHotKey = index;
    if (previous != CHAR_SKILL_NO_HOTKEY) {
        const CharCliSkillSlot& old = bar->hotKey[previous];
        const uint32_t payload[4] = {agent, old.skill, old.copy, 0};
        Broadcast(UI_MSG_SKILL_ACTIVE_HOTKEY, payload);
    }
    const uint32_t payload[4] = {agent, skill, copy, 1};
    Broadcast(UI_MSG_SKILL_ACTIVE_HOTKEY, payload);
}

void CharCliOnActiveSkillClear(uint32_t agent) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar || bar->activeHotKey == CHAR_SKILL_NO_HOTKEY)
        return;
    const CharCliSkillSlot& old = bar->hotKey[bar->activeHotKey];
    const uint32_t payload[4] = {agent, old.skill, old.copy, 0};
    bar->activeHotKey = CHAR_SKILL_NO_HOTKEY;
    Broadcast(UI_MSG_SKILL_ACTIVE_HOTKEY, payload);
}

// Adrenaline

void CharCliSkillAdrenalineGain(uint32_t agent, uint32_t amount) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    bool gained = false;
    for (CharCliSkillSlot& slot : bar->hotKey) {
        if (slot.rechargeEnd || !slot.skill)
            continue;
        const ConstSkillData* row = Row(slot.skill);
        uint32_t cost = row ? row->adrenaline : 0;
        if (!cost)
            continue;
        uint64_t sum = (uint64_t)slot.adrenaline + amount;
        slot.adrenaline = sum < cost ? (uint32_t)sum : cost;
        gained = true;
    }
    if (!gained)
        return;
    CharCliUiSkillGain payload = {agent, (float)ADRENALINE_STRIKE};
    Broadcast(UI_MSG_SKILL_ADRENALINE_GAIN, &payload);
    State().adrenalineUpdates.push_back(agent);
    AvPostDeferredCall(CharCliSkillAdrenalineShow);
}

void CharCliSkillAdrenalineShow() {
    // A context reset between the gain and its turn leaves nothing to show.
    std::vector<uint32_t>& updates = State().adrenalineUpdates;
    if (updates.empty())
        return;
    uint32_t agent = updates.front();
    updates.erase(updates.begin());
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    for (CharCliSkillSlot& slot : bar->hotKey)
        slot.adrenalineShown = slot.adrenaline;
    BroadcastAdrenaline(agent);
}

void CharCliSkillAdrenalineClear(uint32_t agent) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    for (CharCliSkillSlot& slot : bar->hotKey)
        slot.adrenaline = slot.adrenalineShown = 0;
    BroadcastAdrenaline(agent);
}

void CharCliSkillAdrenalineSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value) {
    if (!SkillNamed(skill, "CharCliSkillAdrenalineSet"))
        return;
    CharCliSkillSlot* slot = FindBarSlot(agent, skill, copy);
    if (!slot)
        return;
    slot->adrenaline = slot->adrenalineShown = value;
    BroadcastAdrenaline(agent);
}

void CharCliSkillAdrenalineSpend(uint32_t agent, uint32_t skill, uint32_t copy) {
    if (!SkillNamed(skill, "CharCliSkillAdrenalineSpend"))
        return;
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    for (CharCliSkillSlot& slot : bar->hotKey) {
        if (!slot.skill)
            continue;
        if (slot.skill == skill && slot.copy == copy) {
            slot.adrenaline = slot.adrenalineShown = 0;
            continue;
        }
        // Every other skill on the bar loses one strike.
        for (uint32_t* field : {&slot.adrenaline, &slot.adrenalineShown})
            *field = *field <= ADRENALINE_STRIKE ? 0 : *field - ADRENALINE_STRIKE;
    }
    BroadcastAdrenaline(agent);
}

// Recharges

void CharCliSkillRechargeStart(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t seconds) {
    if (!SkillInRange(skill, "CharCliSkillRechargeStart"))
        return;
    CharCliSkillSlot* slot = FindBarSlot(agent, skill, copy);
    if (!slot)
        return;
    uint64_t ms = (uint64_t)seconds * 1000;
    if (ms > RECHARGE_MAX_MS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliSkillRechargeStart (agent %u, skill %u): %u s cut to the clock's range",
                 agent, skill, seconds);
        ms = RECHARGE_MAX_MS;
    }
    bool shown = slot->adrenalineShown != 0;
    slot->adrenaline = slot->adrenalineShown = 0;
    slot->rechargeEnd = seconds ? RechargeEnd((uint32_t)ms) : 0;
    if (shown)
        BroadcastAdrenaline(agent);
    BroadcastRecharge(agent, skill, copy, (float)seconds, (float)seconds);
}

void CharCliSkillRechargeClear(uint32_t agent, uint32_t skill, uint32_t copy) {
    if (!SkillInRange(skill, "CharCliSkillRechargeClear"))
        return;
    if (CharCliSkillSlot* slot = FindBarSlot(agent, skill, copy))
        slot->rechargeEnd = 0;
}

void CharCliSkillDisable(uint32_t agent, uint32_t skill, uint32_t copy) {
    if (!SkillInRange(skill, "CharCliSkillDisable"))
        return;
    CharCliSkillSlot* slot = FindBarSlot(agent, skill, copy);
    if (!slot)
        return;
    bool shown = slot->adrenalineShown != 0;
    slot->adrenaline = slot->adrenalineShown = 0;
    slot->rechargeEnd = CHAR_SKILL_RECHARGE_DISABLED;
    if (shown)
        BroadcastAdrenaline(agent);
    BroadcastRecharge(agent, skill, copy, INFINITY, INFINITY);
}

void CharCliSkillRechargeSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t total, uint32_t remainingBits) {
    if (!SkillInRange(skill, "CharCliSkillRechargeSet"))
        return;
    float remaining;
    memcpy(&remaining, &remainingBits, sizeof(remaining));
    // A time that is not a number, or runs backwards, has no end to store.
    if (!isfinite(remaining) || remaining < 0) {
        LogWrite(LOG_TYPE_ERROR, "CharCliSkillRechargeSet (agent %u, skill %u): remaining time %g: dropped", agent,
                 skill, (double)remaining);
        return;
    }
    CharCliSkillSlot* slot = FindBarSlot(agent, skill, copy);
    if (!slot)
        return;
    if (remaining == 0.0f) {
        slot->rechargeEnd = 0;
    } else {
        double ms = nearbyint((double)remaining * 1000.0);
        slot->rechargeEnd = RechargeEnd(ms > RECHARGE_MAX_MS ? RECHARGE_MAX_MS : (uint32_t)ms);
    }
    BroadcastRecharge(agent, skill, copy, remaining, (float)total);
}

// Pending copies

void CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy) {
    if (!SkillInRange(skill, "CharCliSkillPendingAdd"))
        return;
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    auto at = LowerPending(bar, skill, copy);
    if (at != bar->pending.end() && at->skill == skill && at->copy == copy) {
        ++at->refCount;
        return;
    }
    if (bar->pending.size() >= CHAR_SKILL_PENDING_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliSkillPendingAdd (agent %u): %u pending skills already: skill %u dropped",
                 agent, CHAR_SKILL_PENDING_MAX, skill);
        return;
    }
    bar->pending.insert(at, {skill, copy, 1});
    const uint32_t payload[4] = {agent, skill, copy, 1};
    Broadcast(UI_MSG_SKILL_PENDING_COPIES, payload);
}

void CharCliSkillPendingRelease(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    auto at = LowerPending(bar, skill, copy);
    if (at == bar->pending.end() || at->skill != skill || at->copy != copy) {
        LogWrite(LOG_TYPE_ERROR, "Pending skill %u copy %d not found", skill, (int32_t)copy);
        return;
    }
    // Entries are made with a count of 1 and go at 0.
    ASSERT_MSG(at->refCount, "pending->refCount");
    if (--at->refCount)
        return;
    bar->pending.erase(at);
    const uint32_t payload[4] = {agent, skill, copy, 0};
    Broadcast(UI_MSG_SKILL_PENDING_COPIES, payload);
}

// Bars

void CharCliSkillBarServerSetSlot(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    if (!HotKeyInRange(hotKey, "CharCliSkillBarServerSetSlot") || !SkillInRange(skill, "CharCliSkillBarServerSetSlot"))
        return;
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return;
    CharCliSkillSlot* slot = &bar->hotKey[hotKey];
    ClearSlot(slot);
    slot->skill = skill;
    slot->copy = copy;
    if (OnGameMap())
        PreloadEffects(skill);
    BroadcastBarChanged(agent);
}

void CharCliSkillBarLoad(uint32_t agent, uint32_t skillCount, const uint32_t* skills, uint32_t copyCount,
                         const uint32_t* copies, uint32_t create) {
    uint32_t n = std::min(skillCount, HOTKEYS);
    for (uint32_t i = 0; i < n; ++i)
        if (!SkillInRange(skills[i], "CharCliSkillBarLoad"))
            return;
    std::vector<CharCliHotKeyState>& bars = State().bars;
    auto at = LowerBar(bars, agent);
    bool exists = at != bars.end() && at->agent == agent;
    if (!exists) {
        if (!create)
            return;
        if (agent > MSG_MODULE_MAX_AGENT_ID || (!agent && !IsSynthetic())) {
            LogWrite(LOG_TYPE_ERROR, "CharCliSkillBarLoad: agent %u names no agent: dropped", agent);
            return;
        }
        CharCliHotKeyState bar;
        bar.agent = agent;
        at = bars.insert(at, std::move(bar));
    }
    CharCliHotKeyState* bar = &*at;
    // What each (skill, copy) had, to follow it to its new hot key.
    CharCliSkillSlot kept[HOTKEYS];
    bool keep = exists && !create;
    if (keep) {
        std::copy(std::begin(bar->hotKey), std::end(bar->hotKey), kept);
        std::sort(std::begin(kept), std::end(kept), [](const CharCliSkillSlot& a, const CharCliSkillSlot& b) {
            return LessPair(a.skill, a.copy, b.skill, b.copy);
        });
    }
    bar->activeHotKey = CHAR_SKILL_NO_HOTKEY;
    bar->flagBits = 0;
    for (CharCliSkillSlot& slot : bar->hotKey)
        ClearSlot(&slot);
    bool onGameMap = OnGameMap();
    for (uint32_t i = 0; i < n; ++i) {
        CharCliSkillSlot* slot = &bar->hotKey[i];
        slot->skill = skills[i];
        slot->copy = i < copyCount ? copies[i] : 0;
        if (keep) {
            const CharCliSkillSlot* old =
                std::lower_bound(std::begin(kept), std::end(kept), *slot,
                                 [](const CharCliSkillSlot& a, const CharCliSkillSlot& b) {
                                     return LessPair(a.skill, a.copy, b.skill, b.copy);
                                 });
            if (old != std::end(kept) && old->skill == slot->skill && old->copy == slot->copy)
                *slot = *old;
        }
        if (onGameMap)
            PreloadEffects(slot->skill);
    }
    BroadcastBarChanged(agent);
}

// The skill inventory

void CharCliSkillBitsSet(uint32_t count, const uint32_t* words) {
    State().bits2.assign(words, words + std::min(count, OWNED_WORDS_MAX));
}

void CharCliSkillInventoryLoad(uint32_t count, const uint32_t* words) {
    State().owned.assign(words, words + std::min(count, OWNED_WORDS_MAX));
    Broadcast(UI_MSG_SKILL_INVENTORY_RESET, nullptr);
}

void CharCliSkillInventoryAdd(uint32_t skill, uint32_t copies) {
    if (!SkillNamed(skill, "CharCliSkillInventoryAdd"))
        return;
    if (!copies || copies > CHAR_SKILL_COPIES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliSkillInventoryAdd: skill %u with %u copies: dropped", skill, copies);
        return;
    }
    SetOwned(skill, true);
    SetCount(skill, copies);
    const uint32_t payload[3] = {skill, copies - 1, COPIES_NONE};
    Broadcast(UI_MSG_SKILL_INVENTORY, payload);
}

void CharCliSkillInventorySetCopies(uint32_t skill, uint32_t copies) {
    if (!SkillNamed(skill, "CharCliSkillInventorySetCopies"))
        return;
    if (copies > CHAR_SKILL_COPIES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliSkillInventorySetCopies: skill %u with %u copies: dropped", skill, copies);
        return;
    }
    SetOwned(skill, copies != 0);
    if (copies >= 2)
        SetCount(skill, copies);
    else
        RemoveCount(skill);
}

void CharCliSkillInventoryRemove(uint32_t skill) {
    if (!SkillNamed(skill, "CharCliSkillInventoryRemove"))
        return;
    SetOwned(skill, false);
    uint32_t n = 1;
    if (const CharCliSkillCount* count = FindCount(skill)) {
        n = count->copies;
        RemoveCount(skill);
    }
    for (uint32_t c = n; c--;) {
        const uint32_t payload[2] = {skill, c};
        Broadcast(UI_MSG_SKILL_COPIES, payload);
    }
}

void CharCliSkillCopyConvert(uint32_t targetSkill, uint32_t sourceSkill, uint32_t sourceCopy) {
    const char* operation = "CharCliSkillCopyConvert";
    if (!SkillNamed(targetSkill, operation) || !SkillNamed(sourceSkill, operation))
        return;
    // Checked before anything changes, so a refused conversion leaves the inventory as it was.
    const CharCliSkillCount* sourceCount = FindCount(sourceSkill);
    uint32_t sourceCopies = sourceCount ? sourceCount->copies : 1;
    if (targetSkill == sourceSkill || FindCount(targetSkill) || sourceCopy >= sourceCopies) {
        LogWrite(LOG_TYPE_ERROR, "%s: skill %u copy %u (of %u) into skill %u cannot be converted: dropped", operation,
                 sourceSkill, sourceCopy, sourceCopies, targetSkill);
        return;
    }
    SetOwned(targetSkill, true);
    const uint32_t added[3] = {targetSkill, 0, COPIES_NONE};
    Broadcast(UI_MSG_SKILL_INVENTORY, added);
    if (CharCliSkillCount* count = FindCount(sourceSkill); count && count->copies >= 2) {
        --count->copies;
    } else {
        RemoveCount(sourceSkill);
        SetOwned(sourceSkill, false);
    }
    const uint32_t removed[2] = {sourceSkill, sourceCopy};
    Broadcast(UI_MSG_SKILL_COPIES, removed);
    uint32_t controlled = CharCliAgentGetControlled();
    if (CharCliHotKeyState* bar = ICharCliSkillFindBar(controlled)) {
        for (CharCliSkillSlot& slot : bar->hotKey) {
            if (slot.skill != sourceSkill)
                continue;
            if (slot.copy == sourceCopy) {
                ClearSlot(&slot);
                slot.skill = targetSkill;
            } else if (slot.copy > sourceCopy) {
                --slot.copy;
            }
        }
    }
    PreloadEffects(targetSkill);
    BroadcastBarChanged(controlled);
    FrameBroadcastMessage(UI_MSG_SKILL_COPY, targetSkill, 0);
}

// Accessors

void CharCliSkillBarGetSkill(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy) {
    const CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    *skill = bar ? bar->hotKey[hotKey].skill : 0;
    *copy = bar ? bar->hotKey[hotKey].copy : 0;
}

uint32_t CharCliSkillBarGetAdrenaline(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    return bar ? bar->hotKey[hotKey].adrenalineShown : 0;
}

uint32_t CharCliSkillBarTestFlag(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    return bar ? bar->flagBits >> hotKey & 1 : 0;
}

bool CharCliSkillBarIsPending(uint32_t agent, uint32_t hotKey) {
    CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    if (!bar)
        return false;
    const CharCliSkillSlot& slot = bar->hotKey[hotKey];
    auto at = LowerPending(bar, slot.skill, slot.copy);
    return at != bar->pending.end() && at->skill == slot.skill && at->copy == slot.copy;
}

bool CharCliSkillBarIsActiveSlot(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    return bar && bar->activeHotKey == hotKey;
}

uint32_t CharCliSkillBarGetRecharge(uint32_t agent, uint32_t hotKey) {
    const CharCliHotKeyState* bar = AskedBar(agent, hotKey);
    if (!bar)
        return 0;
    uint32_t end = bar->hotKey[hotKey].rechargeEnd;
    if (!end)
        return 0;
    if (end == CHAR_SKILL_RECHARGE_DISABLED)
        return CHAR_SKILL_RECHARGE_DISABLED_MS;
    // The clock wraps: the end is ahead while the signed difference is.
    int32_t left = (int32_t)(end - TimeGetMs());
    return left > 0 ? (uint32_t)left : 1;
}

uint32_t CharCliSkillGet(uint32_t skill) {
    return Copies(skill);
}

bool CharCliSkillInventoryEnum(uint32_t* cookie, uint32_t* skill, uint32_t* copies) {
    const std::vector<uint32_t>& owned = State().owned;
    // Bit 0 and bits past the table are no skills, whatever the server set.
    uint64_t end = std::min<uint64_t>((uint64_t)owned.size() * 32, SKILLS);
    for (uint64_t id = std::max<uint32_t>(*cookie, 1); id < end; ++id) {
        if (!(owned[id / 32] >> (id % 32) & 1))
            continue;
        *skill = (uint32_t)id;
        *copies = Copies((uint32_t)id);
        *cookie = (uint32_t)id + 1;
        return true;
    }
    *skill = 0;
    *copies = 0;
    return false;
}

// Requests

bool CharCliSkillBarUseOnTarget(uint32_t agent, uint32_t hotKey, uint32_t target) {
    ASSERT_MSG(hotKey < HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    const CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar || !OnGameMap())
        return false;
    const CharCliSkillSlot& slot = bar->hotKey[hotKey];
    return CharCliSendMsg28(agent, slot.skill, slot.copy, target);
}

bool CharCliSkillBarUseNoTarget(uint32_t agent, uint32_t hotKey) {
    ASSERT_MSG(hotKey < HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    const CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar || !OnGameMap())
        return false;
    const CharCliSkillSlot& slot = bar->hotKey[hotKey];
    return CharCliSendMsg29(agent, slot.skill, slot.copy);
}

bool CharCliSkillBarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy) {
    ASSERT_MSG(hotKey < HOTKEYS, "hotKey < arrsize(hotKeyState->hotKey)");
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar || EditRefused())
        return false;
    bool sent = CharCliSendMsg92(agent, hotKey, skill, copy);
    CharCliSkillSlot* slot = &bar->hotKey[hotKey];
    ClearSlot(slot);
    slot->skill = skill;
    slot->copy = copy;
    bar->flagBits &= ~(1u << hotKey);
    BroadcastBarChanged(agent);
    return sent;
}

bool CharCliSkillBarSetAll(uint32_t agent, uint32_t skillCount, const uint32_t* skills) {
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar || EditRefused())
        return false;
    uint32_t n = std::min(skillCount, HOTKEYS);
    bool sent = CharCliSendMsg93(agent, n, skills);
    for (uint32_t i = 0; i < HOTKEYS; ++i) {
        CharCliSkillSlot* slot = &bar->hotKey[i];
        ClearSlot(slot);
        if (i >= n)
            continue;
        slot->skill = skills[i];
        slot->copy = (uint32_t)std::count(skills, skills + i, skills[i]);
    }
    bar->flagBits = 0;
    BroadcastBarChanged(agent);
    return sent;
}

bool CharCliSkillBarSwap(uint32_t agent, uint32_t hotKey1, uint32_t hotKey2) {
    ASSERT_MSG(hotKey1 < HOTKEYS, "hotKey1 < arrsize(hotKeyState->hotKey)");
    ASSERT_MSG(hotKey2 < HOTKEYS, "hotKey2 < arrsize(hotKeyState->hotKey)");
    CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return false;
    CharCliSkillSlot& one = bar->hotKey[hotKey1];
    CharCliSkillSlot& two = bar->hotKey[hotKey2];
    bool sent = false;
    if (one.skill && two.skill)
        sent = CharCliSendMsg94(agent, one.skill, one.copy, two.skill, two.copy);
    else if (one.skill)
        sent = CharCliSendMsg95(agent, one.skill, one.copy, hotKey2);
    else if (two.skill)
        sent = CharCliSendMsg95(agent, two.skill, two.copy, hotKey1);
    std::swap(one, two);
    uint32_t bit1 = bar->flagBits >> hotKey1 & 1;
    uint32_t bit2 = bar->flagBits >> hotKey2 & 1;
    bar->flagBits &= ~((1u << hotKey1) | (1u << hotKey2));
    bar->flagBits |= bit1 << hotKey2 | bit2 << hotKey1;
    BroadcastBarChanged(agent);
    return sent;
}
