// The operations whose effect is the character context's own: the account-name record, the
// notices passed straight to the windows, player flags, clearing an agent, and the player,
// monster-class and agent entries the display getters read.

#include "Client/Char/Cli/ChCliApi.h"

#include "Base/Rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <string.h>

static void Broadcast(uint32_t msgId, const void* payload) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Account name

void CharCliOnAccountNameBegin(const char16_t* name, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4,
                               uint32_t v5, uint32_t v6) {
    CharCliContext* context = ICharCliGetContext();
    if (context->acctNameData) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAccountNameBegin: a record is open already: ignored");
        return;
    }
    CharCliAccountName* record = new CharCliAccountName{nullptr, {v1, v2, v3, v4, v5, v6}, 0, name};
    record->name = record->buffer.c_str();
    context->acctNameData = record;
    Broadcast(UI_MSG_ACCOUNT_NAME_BEGIN, record);
}

void CharCliOnAccountNameData(const char16_t* name) {
    CharCliAccountName* record = ICharCliGetContext()->acctNameData;
    if (!record)
        return;
    record->buffer = name;
    record->name = record->buffer.c_str();
    Broadcast(UI_MSG_ACCOUNT_NAME_DATA, record);
}

void CharCliOnAccountNameEnd(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5) {
    CharCliAccountName* record = ICharCliGetContext()->acctNameData;
    if (!record)
        return;
    const uint32_t values[6] = {v0, v1, v2, v3, v4, v5};
    memcpy(record->values, values, sizeof(values));
    Broadcast(UI_MSG_ACCOUNT_NAME_END, record);
}

// Notices for the windows

void CharCliOnAnnouncement(const char16_t* text) {
    Broadcast(UI_MSG_ANNOUNCEMENT_OPEN, text);
}

void CharCliOnPlayerFlags(uint32_t playerId, uint32_t setBits, uint32_t clearBits) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliOnPlayerFlags");
    if (!entry)
        return;
    entry->flags = (entry->flags & ~clearBits) | setBits;
    CharCliUiPlayerFlags payload = {playerId, clearBits, entry->flags};
    Broadcast(UI_MSG_PLAYER_FLAGS_CHANGED, &payload);
}

void CharCliOnAgentLabel(const char16_t* first, const char16_t* second, uint32_t value, uint32_t extra) {
    CharCliUiAgentLabel payload = {first[0] ? first : nullptr, second[0] ? second : nullptr, value, -1.0f, extra};
    Broadcast(UI_MSG_AGENT_LABEL, &payload);
}

void CharCliOnAgentClear(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    std::vector<CharCliTeamAgent>& team = context->teamAgents;
    auto found = std::lower_bound(team.begin(), team.end(), agent,
                                  [](const CharCliTeamAgent& entry, uint32_t id) { return entry.agent < id; });
    if (found != team.end() && found->agent == agent) {
        if (MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME) {
            for (unsigned n = 0;; ++n) {
                uint32_t entry = MissionCliFindTeamEntry(found->teamKey, n);
                if (!entry)
                    break;
                PartyCliRemoveMinion(entry, agent);
            }
        }
        team.erase(found);
    }
    AvCharResetData(agent);
    AvCharSpeedReset(agent);
    // A later agent of the same id must not read this one's pools.
    CharCliPoolsForget(agent);
    CharCliMoraleRemoveAgent(agent);
    if (agent < context->agentInfoTable.size())
        context->agentInfoTable[agent] = CharCliAgentInfo{};
    std::vector<uint32_t>& henchmen = context->henchmanList;
    auto henchman = std::lower_bound(henchmen.begin(), henchmen.end(), agent);
    if (henchman != henchmen.end() && *henchman == agent) {
        henchmen.erase(henchman);
        Broadcast(UI_MSG_HENCHMAN_REMOVED, &agent);
    }
}

void CharCliOnCameraScript(uint32_t a, uint32_t b) {
    CharCliUiCameraScript payload = {AsFloat(a), AsFloat(b)};
    Broadcast(UI_MSG_CAMERA_SCRIPT_1, &payload);
}

void CharCliOnAgentViewEffect(uint32_t a, uint32_t b, uint32_t value) {
    CharCliUiViewEffect payload = {AsFloat(a), AsFloat(b), value};
    Broadcast(UI_MSG_AGENT_VIEW_EFFECT, &payload);
}

void CharCliOnAgentViewEffectRect(uint32_t a, uint32_t b, const CharCliPathPos& pos) {
    CharCliUiViewEffectRect payload = {AsFloat(a), AsFloat(b), pos};
    Broadcast(UI_MSG_AGENT_VIEW_EFFECT_RECT, &payload);
}

// Players, monster classes and agents

void CharCliOnMonsterClass(uint32_t classNumber, const CharCliDisplay& display, const char16_t* name) {
    CharCliMonsterClass* entry = ICharCliMonsterClassEntry(classNumber, "CharCliOnMonsterClass");
    if (!entry)
        return;
    entry->display = display;
    entry->name = name;
    entry->exists = true;
    entry->compositeIds.clear();
}

void CharCliOnMonsterComposite(uint32_t classNumber, uint32_t count, const uint32_t* ids) {
    CharCliMonsterClass* entry = ICharCliMonsterClassEntry(classNumber, "CharCliOnMonsterComposite");
    if (!entry)
        return;
    entry->compositeIds.assign(ids, ids + count);
}

void CharCliOnPlayerJoin(uint32_t playerId, uint32_t agent, const CharCliDisplay& display, const char16_t* name) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliOnPlayerJoin");
    if (!entry)
        return;
    entry->agent = agent;
    entry->display = display;
    entry->display.words[4] |= CHAR_DISPLAY_IN_GAME;
    ICharCliSetPlayerName(entry, name);
    // The agent views read the player's agent from the player list.
    CharCliOnPlayerJoin(playerId, agent);
    if (agent)
        AvCharSetProfessions(agent, (uint8_t)display.words[5], (uint8_t)display.words[6]);
}

void CharCliOnPlayerName(uint32_t playerId, const char16_t* name) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliOnPlayerName");
    if (!entry)
        return;
    entry->agent = 0;
    entry->display = {};
    ICharCliSetPlayerName(entry, name);
}


void CharCliOnPlayerTitle(uint32_t playerId, uint32_t value) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliOnPlayerTitle");
    if (!entry)
        return;
    entry->titleValue = value;
    const uint32_t payload[2] = {playerId, value};
    Broadcast(UI_MSG_TITLE_PROGRESS, payload);
}

void CharCliOnAgentScale(uint32_t agent, uint32_t scaleWord) {
    if (CharCliAgentInfo* info = ICharCliAgentInfoEntry(agent, "CharCliOnAgentScale"))
        info->scaleWord = scaleWord;
}

void CharCliOnAgentName(uint32_t agent, const char16_t* name) {
    CharCliContext* context = ICharCliGetContext();
    bool changed = agent >= context->agentInfoTable.size() || context->agentInfoTable[agent].name.empty() ||
                   context->agentInfoTable[agent].name != name;
    CharCliAgentInfo* info = ICharCliAgentInfoEntry(agent, "CharCliOnAgentName");
    if (!info)
        return;
    info->name = name;
    info->named = true;
    if (changed && CharCliAgentIsMinion(agent)) {
        CharCliUiAgentName payload = {agent, info->name.c_str()};
        Broadcast(UI_MSG_AGENT_NAME, &payload);
    }
}

void CharCliOnCharacterAgent(uint32_t agent, uint32_t teamKey, uint32_t classId) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnCharacterAgent: agent %u names no agent", agent);
        return;
    }
    std::vector<CharCliTeamAgent>& team = ICharCliGetContext()->teamAgents;
    auto at = std::lower_bound(team.begin(), team.end(), agent,
                               [](const CharCliTeamAgent& entry, uint32_t id) { return entry.agent < id; });
    if (at != team.end() && at->agent == agent)
        return;
    team.insert(at, {agent, teamKey, classId});
    if (MissionCliGetMap() != (uint32_t)MISSION_MAP_GAME)
        return;
    for (unsigned n = 0;; ++n) {
        uint32_t entry = MissionCliFindTeamEntry(teamKey, n);
        if (!entry)
            break;
        PartyCliAddMinion(entry, agent);
    }
}


void CharCliOnOwnName(const char16_t* name) {
    CharCliContext* context = ICharCliGetContext();
    context->ownName = name;
    context->ownNameKnown = true;
}

void CharCliOnTeamToken(uint32_t token) {
    ICharCliGetContext()->playerTeamToken = token;
}

void CharCliOnCompassFlag(const CharCliPathPos& pos) {
    ICharCliGetContext()->compassFlag = pos;
}


// Player accessors

static const CharCliPlayerRecord* FindPlayer(uint32_t playerId, const char* operation) {
    if (playerId & CHAR_CLASS_BASE_MASK) {
        LogWrite(LOG_TYPE_ERROR, "%s: 0x%08x is no player id", operation, playerId);
        return nullptr;
    }
    const std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    return playerId < table.size() ? &table[playerId] : nullptr;
}

uint32_t CharCliPlayerFindByName(const char16_t* name) {
    if (!name)
        return 0;
    const std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    for (uint32_t id = 1; id < table.size(); ++id)
        if (table[id].named && table[id].name == name)
            return id;
    return 0;
}

uint32_t CharCliPlayerGetFlags(uint32_t playerId) {
    const CharCliPlayerRecord* entry = FindPlayer(playerId, "CharCliPlayerGetFlags");
    return entry ? entry->flags : 0;
}

uint32_t CharCliPlayerTestFlag(uint32_t playerId, uint32_t bit) {
    return bit < 32 ? (CharCliPlayerGetFlags(playerId) >> bit) & 1 : 0;
}

const CharCliDisplay* CharCliPlayerGetData(uint32_t playerId) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliPlayerGetData");
    return entry ? &entry->display : nullptr;
}

const char16_t* CharCliPlayerGetName(uint32_t playerId) {
    CharCliContext* context = ICharCliGetContext();
    if (playerId && playerId == MissionCliGetPlayerId() && context->ownNameKnown)
        return context->ownName.c_str();
    const CharCliPlayerRecord* entry = FindPlayer(playerId, "CharCliPlayerGetName");
    return entry ? entry->codedName.c_str() : nullptr;
}

const char16_t* CharCliPlayerGetAccountName(uint32_t playerId) {
    const CharCliPlayerRecord* entry = FindPlayer(playerId, "CharCliPlayerGetAccountName");
    return entry ? entry->name.c_str() : nullptr;
}

const char16_t* CharCliPlayerGetAccountNameAlt(uint32_t playerId) {
    return CharCliPlayerGetAccountName(playerId);
}

uint32_t CharCliPlayerGetValue(uint32_t playerId) {
    const CharCliPlayerRecord* entry = FindPlayer(playerId, "CharCliPlayerGetValue");
    return entry ? entry->titleValue : 0;
}

uint32_t CharCliPlayerIsPvp() {
    uint32_t playerId = ICharCliGetContext()->localPlayerId;
    if (!playerId)
        return 0;
    const CharCliPlayerRecord* entry = FindPlayer(playerId, "CharCliPlayerIsPvp");
    return entry && entry->display.words[4] & CHAR_DISPLAY_PVP ? 1 : 0;
}

const char16_t* CharCliGetOwnName() {
    CharCliContext* context = ICharCliGetContext();
    return context->ownNameKnown ? context->ownName.c_str() : nullptr;
}

const CharCliMonsterClass* CharCliAgentGetDisplay(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    const std::vector<CharCliTeamAgent>& team = context->teamAgents;
    auto found = std::lower_bound(team.begin(), team.end(), agent,
                                  [](const CharCliTeamAgent& entry, uint32_t id) { return entry.agent < id; });
    if (found == team.end() || found->agent != agent) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentGetDisplay: agent %u is no character agent", agent);
        return nullptr;
    }
    uint32_t index = found->classId & ~CHAR_CLASS_BASE_MASK;
    if ((found->classId & CHAR_CLASS_BASE_MASK) != CHAR_CLASS_MONSTER_BASE ||
        index >= context->monsterClassTable.size()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentGetDisplay: agent %u has class 0x%08x, no monster class of the table",
                 agent, found->classId);
        return nullptr;
    }
    return &context->monsterClassTable[index];
}

uint32_t CharCliAppearanceMake(unsigned slot, int32_t value) {
    return CharDataAppearanceMake(slot, value);
}

uint32_t CharCliAppearanceGet(unsigned slot, uint32_t value) {
    return CharDataAppearanceGet(slot, value);
}
