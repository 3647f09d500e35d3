// The quest log, quest updates, the current mission's quest lists and its results. Quest ids,
// texts and counts come from the game server: a message for a quest the log lacks is logged and
// dropped, and every table stops growing at its cap.

#include "Client/Char/Cli/ChCliQuest.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/CharMsgSend.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>
#include <math.h>

static const CharCliPathPos NO_MARKER = {INFINITY, INFINITY, 0, 0};

static CharCliQuestLog& Log() {
    return ICharCliGetContext()->quests;
}

static std::vector<CharChallenge>::iterator Lower(uint32_t quest) {
    std::vector<CharChallenge>& table = Log().challengeSortArray;
    return std::lower_bound(table.begin(), table.end(), quest,
                            [](const CharChallenge& entry, uint32_t id) { return entry.quest < id; });
}

static CharChallenge* Find(uint32_t quest) {
    auto at = Lower(quest);
    return at != Log().challengeSortArray.end() && at->quest == quest ? &*at : nullptr;
}

static CharChallenge* FindLogged(uint32_t quest, const char* operation) {
    CharChallenge* entry = Find(quest);
    if (!entry)
        LogWrite(LOG_TYPE_ERROR, "%s (quest %u): no such quest", operation, quest);
    return entry;
}

// The record, inserted in order with the given flags when new; null (logged) once the log is full.
static CharChallenge* FindOrInsert(uint32_t quest, uint32_t flags, const char* operation) {
    std::vector<CharChallenge>& table = Log().challengeSortArray;
    auto at = Lower(quest);
    if (at != table.end() && at->quest == quest)
        return &*at;
    if (table.size() >= CHAR_QUEST_LOG_MAX) {
        LogWrite(LOG_TYPE_ERROR, "%s (quest %u): quest log full", operation, quest);
        return nullptr;
    }
    at = table.insert(at, CharChallenge{});
    at->quest = quest;
    at->flags = flags;
    at->marker = NO_MARKER;
    return &*at;
}

static void Broadcast(uint32_t msgId, const CharChallenge& entry, uint32_t flags) {
    CharCliUiQuest payload = {entry.quest, entry.marker, entry.mapId, flags};
    FrameBroadcastMessage(msgId, (uintptr_t)&payload, 0);
}

static std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

static CharCliPathPos Marker(const CharCliPathPos& pos) {
    return {pos.x, pos.y, pos.plane, 0};
}

static bool HasMarker(const CharChallenge& entry) {
    return !isinf(entry.marker.x) && !isinf(entry.marker.y);
}

// The server's flags never say the descriptions arrived: only their own message does.
static uint32_t ServerFlags(uint32_t flags) {
    return flags & ~CHAR_CHALLENGE_FLAG_DESC_FILLED;
}

// Quest log messages

void CharCliOnQuestAdd(uint32_t quest, const CharCliPathPos& pos, uint32_t mapId, uint32_t flags, const char16_t* name,
                       const char16_t* text2, const char16_t* text3, uint32_t value) {
    flags = ServerFlags(flags);
    CharChallenge* entry = FindOrInsert(quest, flags, "CharCliOnQuestAdd");
    if (!entry)
        return;
    entry->name = Text(name);
    entry->text2 = Text(text2);
    entry->text3 = Text(text3);
    entry->value = value;
    entry->marker = Marker(pos);
    entry->mapId = mapId;
    Log().active = quest;
    Broadcast(UI_MSG_QUEST_ADDED, *entry, flags);
}

void CharCliOnQuestClose(uint32_t quest) {
    if (quest >= CHAR_QUEST_BITS_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnQuestClose (quest %u): quest id past the quest bits", quest);
    } else {
        std::vector<uint32_t>& bits = Log().bits;
        if (bits.size() <= quest / 32)
            bits.resize(quest / 32 + 1, 0);
        bits[quest / 32] |= 1u << (quest % 32);
    }
    CharCliOnQuestRemove(quest);
}

void CharCliOnQuestBits(uint32_t count, const uint32_t* words) {
    std::vector<uint32_t>& bits = Log().bits;
    while (count && !words[count - 1])
        --count;
    bits.assign(words, words + count);
}

void CharCliOnQuestDescription(uint32_t quest, const char16_t* desc1, const char16_t* desc2) {
    CharChallenge* entry = FindLogged(quest, "CharCliOnQuestDescription");
    if (!entry)
        return;
    entry->flags |= CHAR_CHALLENGE_FLAG_DESC_FILLED;
    entry->desc1 = Text(desc1);
    entry->desc2 = Text(desc2);
    Broadcast(UI_MSG_CHALLENGE_UPDATE, *entry, entry->flags);
}

void CharCliOnQuestMarker(uint32_t quest, const CharCliPathPos& pos, uint32_t mapId) {
    CharChallenge* entry = FindLogged(quest, "CharCliOnQuestMarker");
    if (!entry)
        return;
    entry->flags |= CHAR_CHALLENGE_FLAG_MARKER;
    entry->marker = Marker(pos);
    entry->mapId = mapId;
    Broadcast(UI_MSG_CHALLENGE_MARKER, *entry, entry->flags);
}

static void BroadcastBonus(uint32_t msgId, uint32_t x, uint32_t y, uint32_t z, bool empty) {
    CharCliBonusEntry entry = {4, x, y, z};
    CharCliUiBonus bonus = {0, empty ? 0u : 1u, empty ? nullptr : &entry};
    FrameBroadcastMessage(msgId, (uintptr_t)&bonus, 0);
}

void CharCliOnQuestReward(uint32_t a, uint32_t b, uint32_t c) {
    BroadcastBonus(UI_MSG_QUEST_COMPLETE, a, c, b, !a && !b && !c);
}

void CharCliOnQuestInfo(uint32_t quest, uint32_t flags, const char16_t* name, const char16_t* text2,
                        const char16_t* text3, uint32_t value) {
    flags = ServerFlags(flags);
    CharChallenge* entry = FindOrInsert(quest, flags, "CharCliOnQuestInfo");
    if (!entry)
        return;
    // The descriptions already held stay filled.
    entry->flags = flags | (entry->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED);
    entry->name = Text(name);
    entry->text2 = Text(text2);
    entry->text3 = Text(text3);
    entry->value = value;
    entry->marker = NO_MARKER;
    entry->mapId = CHAR_QUEST_MAP_NONE;
    Broadcast(UI_MSG_QUEST_ADDED, *entry, flags);
}

void CharCliOnQuestMarkerMove(uint32_t quest, const CharCliPathPos& pos, uint32_t mapId) {
    CharChallenge* entry = FindLogged(quest, "CharCliOnQuestMarkerMove");
    if (!entry)
        return;
    entry->marker = Marker(pos);
    entry->mapId = mapId;
    if (Log().active == quest)
        Broadcast(UI_MSG_QUEST_MARKER, *entry, entry->flags);
}

void CharCliOnQuestRemove(uint32_t quest) {
    CharCliQuestLog& log = Log();
    auto at = Lower(quest);
    if (at != log.challengeSortArray.end() && at->quest == quest) {
        log.challengeSortArray.erase(at);
        if (log.active == quest)
            log.active = 0;
    }
    FrameBroadcastMessage(UI_MSG_QUEST_REMOVED, quest, 0);
}

// Quest updates

void CharCliOnQuestUpdate(uint32_t quest, const CharCliPathPos& pos, uint32_t mapId) {
    CharChallenge* entry = FindLogged(quest, "CharCliOnQuestUpdate");
    if (!entry)
        return;
    entry->marker = Marker(pos);
    entry->mapId = mapId;
    Log().active = quest;
    Broadcast(UI_MSG_QUEST_UPDATED, *entry, entry->flags);
}

void CharCliOnQuestText(uint32_t quest, const char16_t* text) {
    CharChallenge* entry = FindLogged(quest, "CharCliOnQuestText");
    if (!entry || !(entry->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED))
        return;
    entry->desc2 = Text(text);
    Broadcast(UI_MSG_CHALLENGE_UPDATE, *entry, entry->flags);
}

void CharCliOnMoraleBoost(uint32_t boost, uint32_t value) {
    CharCliUiMoraleBoost payload = {value, (float)boost / 5.0f};
    FrameBroadcastMessage(UI_MSG_PLAYER_MORALE, (uintptr_t)&payload, 0);
}

void CharCliOnQuestBonus(uint32_t a, uint32_t b, uint32_t c) {
    BroadcastBonus(UI_MSG_QUEST_COMPLETE_BONUS, a, c, b, !a && !b && !c);
}

static uint32_t Gained(uint32_t flags) {
    return (flags & 1 ? COMPLETION_FLAG_PRIMARY : 0) | (flags & 2 ? COMPLETION_FLAG_SECONDARY : 0);
}

void CharCliOnMissionComplete(uint32_t flags1, uint32_t flags2, uint32_t a, uint32_t b, uint32_t c) {
    CharCliUiMissionComplete payload = {};
    payload.entry = {4, a, c, b};
    bool any = a || c;
    payload.bonus = {0, any ? 1u : 0u, any ? &payload.entry : nullptr};
    payload.gainedSecond = Gained(flags2);
    payload.gainedFirst = Gained(flags1);
    FrameBroadcastMessage(UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, (uintptr_t)&payload, 0);
}

void CharCliOnMissionMedalEntry(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    std::vector<CharCliMedal>& medals = Log().medals;
    if (medals.size() >= CHAR_MEDAL_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMissionMedalEntry (%u): medal list full", a);
        return;
    }
    medals.push_back(CharCliMedal{{a, b, c, d, 0, 0, 0, 0}});
}

void CharCliOnMissionMedal(uint32_t medal, const char16_t* text) {
    std::vector<CharCliMedal>& medals = Log().medals;
    CharCliUiMedal payload = {text, (uint32_t)medals.size(), medals.empty() ? nullptr : medals.data(), medal};
    FrameBroadcastMessage(UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, (uintptr_t)&payload, 0);
    std::vector<CharCliMedal>().swap(Log().medals);
}

void CharCliOnQuestTracker(const char16_t* text, uint32_t value) {
    std::vector<CharCliQuestTrackerEntry>& tracker = Log().tracker;
    if (tracker.size() >= CHAR_QUEST_TRACKER_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnQuestTracker (%u): quest tracker full", value);
        return;
    }
    tracker.push_back({value, Text(text)});
    CharCliUiTracker payload = {tracker.back().text.c_str(), value};
    FrameBroadcastMessage(UI_MSG_QUEST_TRACKER_UPDATE, (uintptr_t)&payload, 0);
}

void CharCliOnQuestTrackerReset() {
    std::vector<CharCliQuestTrackerEntry>().swap(Log().tracker);
    FrameBroadcastMessage(UI_MSG_QUEST_RESET, 0, 0);
}

static std::vector<CharCliMissionQuest>::iterator MissionLower(uint32_t quest) {
    std::vector<CharCliMissionQuest>& list = Log().missionQuests;
    return std::lower_bound(list.begin(), list.end(), quest,
                            [](const CharCliMissionQuest& entry, uint32_t id) { return entry.quest < id; });
}

static CharCliMissionQuest* MissionFind(uint32_t quest) {
    auto at = MissionLower(quest);
    return at != Log().missionQuests.end() && at->quest == quest ? &*at : nullptr;
}

void CharCliOnMissionQuestAdd(uint32_t quest, uint32_t value, const char16_t* text) {
    std::vector<CharCliMissionQuest>& list = Log().missionQuests;
    auto at = MissionLower(quest);
    if (at != list.end() && at->quest == quest)
        return;
    if (list.size() >= CHAR_MISSION_QUEST_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMissionQuestAdd (quest %u): mission quest list full", quest);
        return;
    }
    at = list.insert(at, CharCliMissionQuest{quest, Text(text), value});
    CharCliUiMissionQuest payload = {quest, at->text.c_str(), value};
    FrameBroadcastMessage(UI_MSG_QUEST_MISSION_ADDED, (uintptr_t)&payload, 0);
}

void CharCliOnMissionQuestDone(uint32_t quest) {
    CharCliMissionQuest* entry = MissionFind(quest);
    if (!entry)
        return;
    entry->value |= CHAR_MISSION_QUEST_DONE;
    FrameBroadcastMessage(UI_MSG_QUEST_MISSION_DONE, quest, 0);
}

void CharCliOnMissionQuestText(uint32_t quest, const char16_t* text) {
    CharCliMissionQuest* entry = MissionFind(quest);
    if (!entry)
        return;
    entry->text = Text(text);
    FrameBroadcastMessage(UI_MSG_QUEST_MISSION_TEXT, quest, 0);
}

void CharCliOnScoreSummary(uint32_t a, uint32_t b, uint32_t c, const char16_t* text1, const char16_t* text2) {
    CharCliUiScoreSummary payload = {a, text1, b, text2, c};
    FrameBroadcastMessage(UI_MSG_SCORE_SUMMARY_SHOW, (uintptr_t)&payload, 0);
}

void CharCliOnQuestCompleteOther(uint32_t bit, uint32_t a, uint32_t b) {
    std::vector<uint32_t>& bits = ICharCliGetContext()->completionBits;
    bit &= 0xFFFF;  // a 16-bit field
    if (bits.size() <= bit / 32)
        bits.resize(bit / 32 + 1, 0);
    bits[bit / 32] |= 1u << (bit % 32);
    BroadcastBonus(UI_MSG_QUEST_COMPLETE_OTHER, a, 0, b, false);
}

void CharCliQuestMissionListsClear() {
    CharCliQuestLog& log = Log();
    log.tracker.clear();
    std::vector<CharCliMissionQuest>().swap(log.missionQuests);
}

// Getters

uint32_t CharCliQuestEnum(uint32_t* cookie) {
    const std::vector<CharChallenge>& table = Log().challengeSortArray;
    if (*cookie >= table.size())
        return CHAR_QUEST_ENUM_END;
    return table[(*cookie)++].quest;
}

bool CharCliQuestGetInfo(uint32_t quest, CharCliQuestInfo* out) {
    const CharChallenge* entry = FindLogged(quest, "CharCliQuestGetInfo");
    if (!entry) {
        *out = {u"", u"", 0};
        return false;
    }
    *out = {entry->name.c_str(), entry->text2.c_str(), entry->flags};
    return true;
}

bool CharCliQuestGetState(uint32_t quest, CharCliQuestState* out) {
    const CharChallenge* entry = FindLogged(quest, "CharCliQuestGetState");
    if (!entry || !(entry->flags & CHAR_CHALLENGE_FLAG_DESC_FILLED))
        return false;
    *out = {entry->desc1.c_str(), entry->desc2.c_str(), entry->text3.c_str(), entry->value};
    return true;
}

bool CharCliQuestGetActive(uint32_t* quest, CharCliPathPos* marker, uint32_t* mapId) {
    const CharChallenge* entry = Find(Log().active);
    if (quest)
        *quest = entry ? entry->quest : 0;
    if (marker)
        *marker = entry ? entry->marker : NO_MARKER;
    if (mapId)
        *mapId = entry ? entry->mapId : CHAR_QUEST_MAP_NONE;
    return entry != nullptr;
}

const std::vector<uint32_t>& CharCliGetQuestBits() {
    return Log().bits;
}

bool CharCliQuestTrackerEnum(uint32_t* cookie, CharCliQuestText* out) {
    const std::vector<CharCliQuestTrackerEntry>& tracker = Log().tracker;
    if (*cookie >= tracker.size()) {
        *out = {nullptr, 0};
        return false;
    }
    const CharCliQuestTrackerEntry& entry = tracker[(*cookie)++];
    *out = {entry.text.c_str(), entry.value};
    return true;
}

uint32_t CharCliQuestTaskEnum(uint32_t* cookie) {
    const std::vector<CharCliMissionQuest>& list = Log().missionQuests;
    if (*cookie >= list.size())
        return CHAR_QUEST_ENUM_END;
    return list[(*cookie)++].quest;
}

bool CharCliQuestTaskGet(uint32_t quest, CharCliQuestText* out) {
    const CharCliMissionQuest* entry = MissionFind(quest);
    if (!entry) {
        LogWrite(LOG_TYPE_ERROR, "CharCliQuestTaskGet (quest %u): no such mission quest", quest);
        *out = {nullptr, 0};
        return false;
    }
    *out = {entry->text.c_str(), entry->value};
    return true;
}

// Requests

bool CharCliQuestSendMsg17(uint32_t quest) {
    if (!FindLogged(quest, "CharCliQuestSendMsg17"))
        return false;
    return CharMsgSend17(quest);
}

bool CharCliQuestSendMsg18(uint32_t quest) {
    if (!FindLogged(quest, "CharCliQuestSendMsg18"))
        return false;
    return CharMsgSend18(quest);
}

bool CharCliQuestClearActive() {
    Log().active = CHAR_QUEST_ACTIVE_CLEARED;
    FrameBroadcastMessage(UI_MSG_QUEST_ACTIVE_CLEARED, 0, 0);
    return CharMsgSend19();
}

bool CharCliQuestSetActive(uint32_t quest) {
    const CharChallenge* entry = FindLogged(quest, "CharCliQuestSetActive");
    if (!entry)
        return false;
    Log().active = quest;
    bool marker = HasMarker(*entry);
    if (marker)
        Broadcast(UI_MSG_QUEST_MARKER, *entry, entry->flags);
    return CharMsgSend20(quest, marker ? 0 : 1);
}
