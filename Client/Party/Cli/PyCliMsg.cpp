// The party client's message tables, the handlers of the server's party messages and the
// requests. Every party id, player, slot and code the server names is checked here; what fails
// is dropped with one error line and the link goes on.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Comm/CommCli.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliTourn.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Party/Cli/PyCliSearch.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <string.h>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, n)
#define F_COUNT16(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_REPEAT(n) MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

constexpr uint32_t TEXT_NONE = 100298;  // a row without a text of its own

static const uint32_t s_errorText[81] = {
    59896, 63117, TEXT_NONE, 2582,  2583,  2584,  TEXT_NONE, 62668, 55090, 55091, 2585,  2587,  2588,  2589,
    62670, 2590,  2591,  59836, 59837, 61676, 59897, 64065, 64066, 64067, 61677, 59898, 59838, 59899,
    61678, 59900, 64903, 68607, 80958, 2592,  TEXT_NONE, 2593, 2594, 2595, 2596, 2597, 2598, TEXT_NONE,
    TEXT_NONE, 2599, 2600, 75274, 77637, 2601, 2602, 2603, 2604, 2605, 2606, 2607, 2608, 2609, 2610,
    2611,  2612,  2613,  2614,  2615,  57807, 57808, 2616,  51802, 2617,  51803, 2618,  57809, 2619, 82876,
    83575, 83576, 85987, 88098, 88099, 89153, 89154, 89155, 89156,
};
static_assert(sizeof(s_errorText) / sizeof(s_errorText[0]) == 81, "one row per code 0-80");

static const uint32_t s_statusText[8] = {33746, 2620, 2621, 2622, 2623, 2624, 2625, 51804};

static std::vector<char16_t> Coded(uint32_t textId) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, textId);
    std::vector<char16_t> out(buffer.Ptr(), buffer.Ptr() + buffer.Count());
    if (out.empty() || out.back() != 0)
        out.push_back(0);
    return out;
}

// Codes beyond the table give the general "not now" text rather than reading past it. The
// level and party-size texts take their numbers from the current map's row; without a map
// they go without arguments.
std::vector<char16_t> PartyCliErrorText(uint32_t code) {
    uint32_t textId = code < 81 ? s_errorText[code] : s_errorText[PARTY_CODE_NOT_NOW];
    if (textId == TEXT_NONE)
        textId = s_errorText[PARTY_CODE_NOT_NOW];
    const ConstMissionClientData* row = ConstMissionFindClientData(MissionCliGetMapId());
    TArray<char16_t> buffer;
    if ((code == 47 || code == 48) && row) {
        TextEncodeString(&buffer, textId, {{TEXT_PARAM_NUM1, row->minLevel}, {TEXT_PARAM_NUM2, row->maxLevel}});
    } else if (code == 69 && row) {
        TextEncodeString(&buffer, textId, {{TEXT_PARAM_NUM1, row->maxParty - row->partyReserve}});
    } else if (code == 71) {
        std::vector<char16_t> nested = Coded(82779);
        TextEncodeString(&buffer, textId, {{TEXT_PARAM_CODED1, nested.data()}});
    } else {
        return Coded(textId);
    }
    std::vector<char16_t> out(buffer.Ptr(), buffer.Ptr() + buffer.Count());
    if (out.empty() || out.back() != 0)
        out.push_back(0);
    return out;
}

static PartyClient* Client() {
    return &IPartyCliGetContext()->client;
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static uint32_t W(const void* record, unsigned index) {
    return MsgModuleRecordU32(record, index);
}

static const char16_t* Str(const void* record, unsigned wordIndex) {
    return (const char16_t*)((const uint8_t*)record + 4 * wordIndex);
}

static void CopyText(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

static void ShowCode(uint32_t code, uint32_t uiMsg, bool chat) {
    std::vector<char16_t> text = PartyCliErrorText(code);
    if (chat && text.size() > 1)
        CommCliShowText(COMM_CHANNEL_NOTICE, text.data());
    PartyCliUiCodeText payload = {code, text.size() > 1 ? text.data() : nullptr};
    Broadcast(uiMsg, &payload);
}

static void SetFlag(uint32_t flag, bool on) {
    PartyClient* client = Client();
    client->flags = on ? client->flags | flag : client->flags & ~flag;
}

// The party a list message names; the record being built when its id matches.
static PartyCliParty* Target(uint32_t partyId, bool* building) {
    PartyClient* client = Client();
    *building = client->m_partyBuilding && client->m_partyBuilding->partyId == partyId;
    return *building ? client->m_partyBuilding : PartyCliGetParty(partyId);
}

static int OnOwnParty(const void* r) {
    uint32_t id = W(r, 1), leader = W(r, 2);
    PartyClient* client = Client();
    if (id != 0) {
        if (id >= client->parties.size() || !client->parties[id])
            return MsgModuleDrop("PartyCliOwnParty", 434, "party", id);
        if (client->m_partyClient != client->parties[id])
            client->calledTargetOrder.clear();  // positions in another party's list
        client->m_partyClient = client->parties[id];
    }
    SetFlag(PARTY_FLAGS_PENDING, false);
    SetFlag(PARTY_FLAG_LEADER, leader != 0);
    uint32_t payload[2] = {id, leader};
    Broadcast(UI_MSG_PARTY_CLIENT_READY, payload);
    if (leader)
        Broadcast(UI_MSG_PARTY_LEADER_FLAG);
    // Every character's party side may have changed with the own party.
    AvRefreshAgents();
    return 1;
}

static int OnBattle(unsigned msgId, const void* r) {
    PartyClient* client = Client();
    uint32_t slot = W(r, 1), type = W(r, 2);
    if (client->battles.size() < PARTY_BATTLE_SLOTS_MAX) {
        PartyCliBattle* battle = new PartyCliBattle{};
        battle->slot = slot;
        battle->type = type;
        CopyText(battle->name, Str(r, 3), 32);
        battle->value1 = W(r, 19);
        battle->value2 = W(r, 20);
        battle->tournamentId = W(r, 21);
        if (slot >= client->battles.size())
            client->battles.resize(slot + 1, nullptr);
        delete client->battles[slot];
        client->battles[slot] = battle;
    }
    if (msgId == 435 && type != 6)
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
    return 1;
}

static int OnBuild(unsigned msgId, uint32_t id) {
    PartyClient* client = Client();
    if (msgId == 466) {
        if (client->m_partyBuilding) {
            LogWrite(LOG_TYPE_ERROR, "PartyCliBuild: party %u begun while %u was open; the open one is discarded", id,
                     client->m_partyBuilding->partyId);
            IPartyCliFreeRecord(client, client->m_partyBuilding);
        }
        client->m_partyBuilding = IPartyCliNewRecord(client, id);
        return 1;
    }
    PartyCliParty* built = client->m_partyBuilding;
    if (!built || built->partyId != id)
        return MsgModuleDrop("PartyCliBuild", 467, "party without an open build", id);
    client->m_partyBuilding = nullptr;
    PartyCliParty* existing = PartyCliGetParty(id);
    if (existing) {
        // New player entries carry no called targets; positions into the old list go.
        if (existing == client->m_partyClient)
            client->calledTargetOrder.clear();
        existing->players.swap(built->players);
        existing->henchmen.swap(built->henchmen);
        existing->heroes.swap(built->heroes);
        existing->dirty = true;
        IPartyCliFreeRecord(client, built);
    } else {
        if (id >= client->parties.size())
            client->parties.resize(id + 1, nullptr);
        built->dirty = true;
        client->parties[id] = built;
    }
    AvRefreshAgents();
    return 1;
}

static int OnPlayer(unsigned msgId, const void* r) {
    uint32_t partyId = W(r, 1), playerId = W(r, 2);
    bool building;
    PartyCliParty* party = Target(partyId, &building);
    if (!party) {
        if (msgId == 463 || msgId == 464)
            return 1;
        return MsgModuleDrop("PartyCliPlayer", msgId, "party", partyId);
    }
    if (msgId == 459) {
        if (party->players.size() >= PARTY_LIST_MAX)
            return MsgModuleDrop("PartyCliPlayer", msgId, "players full, player", playerId);
        party->players.push_back({playerId, 0, W(r, 3) & 3});
        party->dirty = true;
        if (!building) {
            PartyCliUiEntry payload = {IPartyCliPayloadId(party), &party->players.back()};
            Broadcast(UI_MSG_PARTY_PLAYER_ADDED, &payload);
        }
        return 1;
    }
    int at = IPartyCliFindPlayer(party, playerId);
    if (at < 0)
        return MsgModuleDrop("PartyCliPlayer", msgId, "player not listed", playerId);
    PartyCliPlayer& player = party->players[at];
    uint32_t payloadId = IPartyCliPayloadId(party);
    PartyCliUiEntry payload = {payloadId, &player};
    switch (msgId) {
    case 464: {
        PartyClient* client = Client();
        if (party == client->m_partyClient) {
            // Called-target positions after the removed player move down by one.
            std::vector<uint32_t>& order = client->calledTargetOrder;
            order.erase(std::remove(order.begin(), order.end(), (uint32_t)at), order.end());
            for (uint32_t& p : order)
                if (p > (uint32_t)at)
                    --p;
        }
        party->players.erase(party->players.begin() + at);
        party->dirty = true;
        PartyCliUiPair removed = {payloadId, playerId};
        Broadcast(UI_MSG_PARTY_PLAYER_REMOVED, &removed);
        if (uint32_t agent = CharCliPlayerGetAgent(playerId))
            AvCharRefresh(agent);
        return 1;
    }
    case 460:
        player.flags &= ~4u;
        Broadcast(UI_MSG_PARTY_PLAYER_FLAG2_CLEARED, &payload);
        return 1;
    case 461:
        player.flags |= 4u;
        Broadcast(UI_MSG_PARTY_PLAYER_FLAG2_SET, &payload);
        return 1;
    case 462:
        player.flags |= 1u;
        Broadcast(UI_MSG_PARTY_PLAYER_FLAG0_SET, &payload);
        return 1;
    case 463:
        player.flags &= ~1u;
        Broadcast(UI_MSG_PARTY_PLAYER_FLAG0_CLEARED, &payload);
        return 1;
    case 465:
        player.flags = W(r, 3) ? player.flags | 2u : player.flags & ~2u;
        Broadcast(UI_MSG_PARTY_PLAYER_FLAG1_CHANGED, &payload);
        return 1;
    }
    return 1;
}

static int OnHenchman(unsigned msgId, const void* r) {
    uint32_t partyId = W(r, 1);
    bool building;
    PartyCliParty* party = Target(partyId, &building);
    if (!party)
        return 1;
    uint32_t payloadId = IPartyCliPayloadId(party);
    if (msgId == 449) {
        party->henchmen.clear();
        party->dirty = true;
        uint32_t payload[1] = {payloadId};
        Broadcast(UI_MSG_PARTY_HENCHMEN_CLEARED, payload);
        AvRefreshAgents();
        return 1;
    }
    uint32_t agentId = W(r, 2);
    auto it = std::find_if(party->henchmen.begin(), party->henchmen.end(),
                           [agentId](const PartyCliHenchman& h) { return h.agentId == agentId; });
    if (msgId == 448) {
        if (it == party->henchmen.end())
            return 1;
        party->henchmen.erase(it);
        party->dirty = true;
        PartyCliUiPair payload = {payloadId, agentId};
        Broadcast(UI_MSG_PARTY_HENCHMAN_REMOVED, &payload);
        AvCharRefresh(agentId);
        return 1;
    }
    if (it != party->henchmen.end())
        return 1;
    if (party->henchmen.size() >= PARTY_LIST_MAX)
        return MsgModuleDrop("PartyCliHenchman", msgId, "henchmen full, agent", agentId);
    PartyCliHenchman henchman = {agentId, {}, W(r, 13), W(r, 14)};
    CopyText(henchman.name, Str(r, 3), 20);
    party->henchmen.push_back(henchman);
    party->dirty = true;
    if (!building) {
        PartyCliUiEntry payload = {payloadId, &party->henchmen.back()};
        Broadcast(UI_MSG_PARTY_HENCHMAN_ADDED, &payload);
        AvCharRefresh(agentId);
    }
    return 1;
}

static int OnHero(unsigned msgId, const void* r) {
    uint32_t partyId = W(r, 1), owner = W(r, 2), agentId = W(r, 3);
    bool building;
    PartyCliParty* party = Target(partyId, &building);
    if (!party)
        return 1;
    uint32_t payloadId = IPartyCliPayloadId(party);
    if (msgId == 450) {
        if (party->heroes.size() >= PARTY_LIST_MAX)
            return MsgModuleDrop("PartyCliHero", msgId, "heroes full, agent", agentId);
        party->heroes.push_back({agentId, owner, W(r, 4), {0, 0}, W(r, 5)});
        party->dirty = true;
        if (!building) {
            PartyCliUiEntry payload = {payloadId, &party->heroes.back()};
            Broadcast(UI_MSG_PARTY_HERO_ADDED, &payload);
            AvCharRefresh(agentId);
        }
        return 1;
    }
    party->dirty = true;
    auto it = std::find_if(party->heroes.begin(), party->heroes.end(),
                           [agentId](const PartyCliHero& h) { return h.agentId == agentId; });
    if (it != party->heroes.end()) {
        uint32_t heroId = it->heroId;
        party->heroes.erase(it);
        if (heroId != 0) {
            PartyCliUiHeroRemoved payload = {payloadId, agentId, owner, heroId};
            Broadcast(UI_MSG_PARTY_HERO_REMOVED, &payload);
        }
    }
    AvCharRefresh(agentId);
    return 1;
}

static int OnInvite(unsigned msgId, uint32_t partyId) {
    PartyClient* client = Client();
    PartyCliParty* party = partyId != 0 ? PartyCliGetParty(partyId) : nullptr;
    if (!party)
        return MsgModuleDrop("PartyCliInvite", msgId, "party", partyId);
    bool in = msgId == 453 || msgId == 455 || msgId == 456;
    uint32_t list = in ? 1 : 2;
    std::vector<PartyCliParty*>& links = in ? client->invitesIn : client->invitesOut;
    uint32_t payloadId = IPartyCliPayloadId(party);
    if (msgId == 452 || msgId == 453) {
        if (party->linkedTo)
            return MsgModuleDrop("PartyCliInvite", msgId, "party already linked", partyId);
        party->linkedTo = list;
        links.push_back(party);
        uint32_t payload[1] = {payloadId};
        Broadcast(in ? UI_MSG_PARTY_INVITE_IN_ADDED : UI_MSG_PARTY_INVITE_OUT_ADDED, payload);
        return 1;
    }
    if (party->linkedTo != list)
        return MsgModuleDrop("PartyCliInvite", msgId, "party not in the list", partyId);
    party->linkedTo = 0;
    links.erase(std::find(links.begin(), links.end(), party));
    static const uint32_t kinds[4] = {1, 0, 2, 3};  // 454-457
    PartyCliUiPair payload = {payloadId, kinds[msgId - 454]};
    Broadcast(UI_MSG_PARTY_INVITE_LIST_REMOVED, &payload);
    return 1;
}

static int OnBattleState(const void* r) {
    PartyClient* client = Client();
    uint32_t state = W(r, 1), waiting = W(r, 2);
    const char16_t* text = Str(r, 3);
    bool hasText = text[0] != 0;
    SetFlag(PARTY_FLAG_LEAVE_PENDING | PARTY_FLAG_ENTRY_PENDING, false);
    SetFlag(PARTY_FLAG_WAITING, state != 0 && waiting != 0);
    if (state == client->battleState)
        return 1;
    if (client->battleState == 0) {
        IPartyCliLock();
        PartyCliUiBattleStart start = {1, waiting, text};
        Broadcast(UI_MSG_PARTY_BATTLE_START, &start);
        if (hasText) {
            PartyCliUiWait wait = {text, waiting, 0};
            Broadcast(UI_MSG_PARTY_WAIT, &wait);
        }
    } else if (state == 0) {
        PartyCliUiBattleStart start = {0, waiting, text};
        Broadcast(UI_MSG_PARTY_BATTLE_START, &start);
        IPartyCliUnlock();
    }
    client->battleState = state;
    MissionCliTournUpdateStatus();
    return 1;
}

static int OnFormation(const void* r) {
    PartyCliContext* context = IPartyCliGetContext();
    uint32_t count = std::min<uint32_t>(W(r, 1), 16);
    const uint8_t* at = (const uint8_t*)r + 8;
    context->formation.values.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t value;
        memcpy(&value, at + 2 * i, 2);
        context->formation.values.push_back(value);
    }
    at += 32;
    uint32_t items;
    memcpy(&items, at, 4);
    items = std::min<uint32_t>(items, 16);
    context->formation.triples.assign((const uint32_t*)(at + 4), (const uint32_t*)(at + 4) + 3 * items);
    context->formationPresent |= 1;
    Broadcast(UI_MSG_PARTY_FORMATION, &context->formation);
    return 1;
}

static int Recv(const void* r, void*) {
    unsigned msgId = W(r, 0);
    PartyClient* client = Client();
    switch (msgId) {
    case 434:
        return OnOwnParty(r);
    case 435:
    case 437:
        return OnBattle(msgId, r);
    case 436:
        IPartyCliFreeBattles(client);
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
        return 1;
    case 438:
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
        return 1;
    case 439: {
        uint32_t slot = W(r, 1);
        if (slot >= client->battles.size())
            return MsgModuleDrop("PartyCliBattleRemove", msgId, "slot", slot);
        delete client->battles[slot];
        client->battles[slot] = nullptr;
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
        return 1;
    }
    case 440:
        SetFlag(PARTY_FLAG_REQUEST_PENDING, false);
        ShowCode(W(r, 1), UI_MSG_PARTY_EVENT_117, true);
        return 1;
    case 441: {
        IPartyCliLock();
        SetFlag(PARTY_FLAG_REQUEST_PENDING, false);
        SetFlag(PARTY_FLAG_QUEUED, true);
        uint32_t payload[1] = {1};
        Broadcast(UI_MSG_PARTY_LOCKED, payload);
        return 1;
    }
    case 442: {
        IPartyCliFreeBattles(client);
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
        SetFlag(PARTY_FLAG_QUEUED | PARTY_FLAG_REQUEST_PENDING, false);
        uint32_t payload[1] = {0};
        Broadcast(UI_MSG_PARTY_LOCKED, payload);
        if (!IPartyCliUnlock())
            LogWrite(LOG_TYPE_ERROR, "PartyCliUnqueued: message 442 without a held membership lock; release skipped");
        return 1;
    }
    case 443: {
        SetFlag(PARTY_FLAG_WAITING, W(r, 2) != 0);
        PartyCliUiWait wait = {Str(r, 3), W(r, 2), W(r, 1)};
        Broadcast(UI_MSG_PARTY_WAIT, &wait);
        return 1;
    }
    case 444:
        ShowCode(W(r, 1), UI_MSG_PARTY_STATE, true);
        return 1;
    case 445:
        client->tournamentWord = W(r, 1);
        MissionCliTournUpdateStatus();
        return 1;
    case 446: {
        SetFlag(PARTY_FLAG_ALT_MODE, W(r, 1) != 0);
        uint32_t payload[1] = {W(r, 1)};
        Broadcast(UI_MSG_PARTY_FLAG_10, payload);
        return 1;
    }
    case 447:
    case 448:
    case 449:
        return OnHenchman(msgId, r);
    case 450:
    case 451:
        return OnHero(msgId, r);
    case 452:
    case 453:
    case 454:
    case 455:
    case 456:
    case 457:
        return OnInvite(msgId, W(r, 1));
    case 458:
        SetFlag(PARTY_FLAG_LEADER, W(r, 1) != 0);
        Broadcast(UI_MSG_PARTY_LEADER_FLAG);
        return 1;
    case 466:
    case 467:
        return OnBuild(msgId, W(r, 1));
    case 468: {
        const char16_t* payload[1] = {Str(r, 1)};
        Broadcast(UI_MSG_MISSION_INFO, payload);
        return 1;
    }
    case 469:
        SetFlag(PARTY_FLAG_OBSERVED, true);
        Broadcast(UI_MSG_PARTY_OBSERVED);
        return 1;
    case 470:
        SetFlag(PARTY_FLAG_LEAVE_PENDING, false);
        ShowCode(W(r, 1), UI_MSG_PARTY_EVENT_12C, true);
        return 1;
    case 471:
        return OnFormation(r);
    case 472:
        SetFlag(PARTY_FLAG_REDIRECT, true);
        Broadcast(UI_MSG_PARTY_REDIRECT);
        return 1;
    case 473:
        return OnBattleState(r);
    case 475: {
        PartyCliParty* party = PartyCliGetParty(W(r, 1));
        if (!party)
            return 1;
        party->extraCount = W(r, 2);
        PartyCliUiPair payload = {IPartyCliPayloadId(party), party->extraCount};
        Broadcast(UI_MSG_PARTY_EXTRA_COUNT, &payload);
        return 1;
    }
    case 483: {
        SetFlag(PARTY_FLAG_ENTRY_PENDING, false);
        std::vector<char16_t> text = PartyCliErrorText(W(r, 1));
        PartyCliUiError payload = {W(r, 1), 8, text.data()};
        Broadcast(UI_MSG_PARTY_ERROR, &payload);
        return 1;
    }
    case 484: {
        SetFlag(PARTY_FLAG_ENTRY_PENDING, false);
        PartyCliUiError payload = {PARTY_CODE_ALLOWED, 8, Str(r, 1)};
        Broadcast(UI_MSG_PARTY_ERROR, &payload);
        return 1;
    }
    case 485:
    case 486: {
        uint32_t index = W(r, 1);
        if (msgId == 485)
            SetFlag(PARTY_FLAG_ENTRY_PENDING, false);
        // Indexes beyond the table carry no text.
        std::vector<char16_t> text = index < 8 ? Coded(s_statusText[index]) : std::vector<char16_t>();
        const char16_t* shown = text.empty() ? nullptr : text.data();
        if (msgId == 485) {
            PartyCliUiError payload = {PARTY_CODE_ALLOWED, index, shown};
            Broadcast(UI_MSG_PARTY_ERROR, &payload);
        } else {
            PartyCliUiCodeText payload = {index, shown};
            Broadcast(UI_MSG_PARTY_STATUS_TEXT, &payload);
        }
        return 1;
    }
    default:
        if (msgId >= 476 && msgId <= 482)
            return IPartyCliSearchRecv(msgId, r);
        if (msgId >= 459 && msgId <= 465)
            return OnPlayer(msgId, r);
        return 1;
    }
}

#define BATTLE_FIELDS F_U8, F_U8, F_WSTR(32), F_U32, F_U8, F_U32
static const MsgField s_sc434[] = {434, F_U16, F_U8};
static const MsgField s_sc435[] = {435, BATTLE_FIELDS};
static const MsgField s_sc436[] = {436};
static const MsgField s_sc437[] = {437, BATTLE_FIELDS};
static const MsgField s_sc438[] = {438};
static const MsgField s_sc439[] = {439, F_U8};
static const MsgField s_sc440[] = {440, F_U8};
static const MsgField s_sc441[] = {441};
static const MsgField s_sc442[] = {442};
static const MsgField s_sc443[] = {443, F_U16, F_U8, F_WSTR(122)};
static const MsgField s_sc444[] = {444, F_U8};
static const MsgField s_sc445[] = {445, F_U32};
static const MsgField s_sc446[] = {446, F_U8};
static const MsgField s_sc447[] = {447, F_U16, F_U16, F_WSTR(20), F_U8, F_U8};
static const MsgField s_sc448[] = {448, F_U16, F_U16};
static const MsgField s_sc449[] = {449, F_U16};
static const MsgField s_sc450[] = {450, F_U16, F_U16, F_U16, F_U8, F_U8};
static const MsgField s_sc451[] = {451, F_U16, F_U16, F_U16};
static const MsgField s_sc452[] = {452, F_U16};
static const MsgField s_sc453[] = {453, F_U16};
static const MsgField s_sc454[] = {454, F_U16};
static const MsgField s_sc455[] = {455, F_U16};
static const MsgField s_sc456[] = {456, F_U16};
static const MsgField s_sc457[] = {457, F_U16};
static const MsgField s_sc458[] = {458, F_U8};
static const MsgField s_sc459[] = {459, F_U16, F_U16, F_U8};
static const MsgField s_sc460[] = {460, F_U16, F_U16};
static const MsgField s_sc461[] = {461, F_U16, F_U16};
static const MsgField s_sc462[] = {462, F_U16, F_U16};
static const MsgField s_sc463[] = {463, F_U16, F_U16};
static const MsgField s_sc464[] = {464, F_U16, F_U16};
static const MsgField s_sc465[] = {465, F_U16, F_U16, F_U8};
static const MsgField s_sc466[] = {466, F_U16};
static const MsgField s_sc467[] = {467, F_U16};
static const MsgField s_sc468[] = {468, F_WSTR(122)};
static const MsgField s_sc469[] = {469};
static const MsgField s_sc470[] = {470, F_U8};
static const MsgField s_sc471[] = {471, F_COUNT16(16), F_REPEAT(16), F_U32, F_U32, F_U32};
static const MsgField s_sc472[] = {472};
static const MsgField s_sc473[] = {473, F_U8, F_U8, F_WSTR(122)};
static const MsgField s_sc475[] = {475, F_U16, F_U8};
static const MsgField s_sc476[] = {476, F_U16, F_U16};
static const MsgField s_sc477[] = {477, F_U16, F_U16};
static const MsgField s_sc478[] = {478, F_U16, F_U16, F_U8, F_U8, F_U8, F_U8, F_U8, F_WSTR(32),
                                   F_WSTR(20), F_U8, F_U8, F_U8, F_U32};
static const MsgField s_sc479[] = {479, F_U16};
static const MsgField s_sc480[] = {480, F_U16};
static const MsgField s_sc481[] = {481, F_U16, F_U8, F_U8};
static const MsgField s_sc482[] = {482, F_U16, F_U8, F_U8};
static const MsgField s_sc483[] = {483, F_U8};
static const MsgField s_sc484[] = {484, F_WSTR(122)};
static const MsgField s_sc485[] = {485, F_U8};
static const MsgField s_sc486[] = {486, F_U8};

static const MsgRecvDef s_recv[PARTY_SC_COUNT] = {
    {DEF(s_sc434), Recv}, {DEF(s_sc435), Recv}, {DEF(s_sc436), Recv}, {DEF(s_sc437), Recv}, {DEF(s_sc438), Recv},
    {DEF(s_sc439), Recv}, {DEF(s_sc440), Recv}, {DEF(s_sc441), Recv}, {DEF(s_sc442), Recv}, {DEF(s_sc443), Recv},
    {DEF(s_sc444), Recv}, {DEF(s_sc445), Recv}, {DEF(s_sc446), Recv}, {DEF(s_sc447), Recv}, {DEF(s_sc448), Recv},
    {DEF(s_sc449), Recv}, {DEF(s_sc450), Recv}, {DEF(s_sc451), Recv}, {DEF(s_sc452), Recv}, {DEF(s_sc453), Recv},
    {DEF(s_sc454), Recv}, {DEF(s_sc455), Recv}, {DEF(s_sc456), Recv}, {DEF(s_sc457), Recv}, {DEF(s_sc458), Recv},
    {DEF(s_sc459), Recv}, {DEF(s_sc460), Recv}, {DEF(s_sc461), Recv}, {DEF(s_sc462), Recv}, {DEF(s_sc463), Recv},
    {DEF(s_sc464), Recv}, {DEF(s_sc465), Recv}, {DEF(s_sc466), Recv}, {DEF(s_sc467), Recv}, {DEF(s_sc468), Recv},
    {DEF(s_sc469), Recv}, {DEF(s_sc470), Recv}, {DEF(s_sc471), Recv}, {DEF(s_sc472), Recv}, {DEF(s_sc473), Recv},
    {DEF(s_sc475), Recv}, {DEF(s_sc476), Recv}, {DEF(s_sc477), Recv}, {DEF(s_sc478), Recv}, {DEF(s_sc479), Recv},
    {DEF(s_sc480), Recv}, {DEF(s_sc481), Recv}, {DEF(s_sc482), Recv}, {DEF(s_sc483), Recv}, {DEF(s_sc484), Recv},
    {DEF(s_sc485), Recv}, {DEF(s_sc486), Recv},
};

static const MsgField s_cs152[] = {152};
static const MsgField s_cs153[] = {153};
static const MsgField s_cs154[] = {154};
static const MsgField s_cs155[] = {155, F_U8};
static const MsgField s_cs156[] = {156, F_U16};
static const MsgField s_cs157[] = {157, F_U16};
static const MsgField s_cs158[] = {158, F_U16};
static const MsgField s_cs159[] = {159, F_U16};
static const MsgField s_cs160[] = {160, F_U16};
static const MsgField s_cs161[] = {161, F_WSTR(20)};
static const MsgField s_cs162[] = {162};
static const MsgField s_cs163[] = {163};
static const MsgField s_cs164[] = {164, F_U8, F_WSTR(64)};
static const MsgField s_cs165[] = {165, F_U8};
static const MsgField s_cs166[] = {166, F_U16, F_U32, F_U8};
static const MsgField s_cs167[] = {167};
static const MsgField s_cs168[] = {168, F_U16};
static const MsgField s_cs169[] = {169, F_U16};
static const MsgField s_cs170[] = {170, F_U8, F_WSTR(32), F_U16};
static const MsgField s_cs171[] = {171};
static const MsgField s_cs172[] = {172, F_U16};
static const MsgField s_cs173[] = {173, F_U16};
static const MsgField s_cs174[] = {174, F_U8};
static const MsgField s_cs175[] = {175, F_U8};
static const MsgField s_cs176[] = {176, F_BYTES(16), F_U8};
static const MsgField s_cs177[] = {177, F_U16, F_U8, F_U16, F_U8, F_U8};
static const MsgField s_cs178[] = {178, F_U8};

static const MsgSendDef s_send[PARTY_CS_COUNT] = {
    {DEF(s_cs152)}, {DEF(s_cs153)}, {DEF(s_cs154)}, {DEF(s_cs155)}, {DEF(s_cs156)}, {DEF(s_cs157)}, {DEF(s_cs158)},
    {DEF(s_cs159)}, {DEF(s_cs160)}, {DEF(s_cs161)}, {DEF(s_cs162)}, {DEF(s_cs163)}, {DEF(s_cs164)}, {DEF(s_cs165)},
    {DEF(s_cs166)}, {DEF(s_cs167)}, {DEF(s_cs168)}, {DEF(s_cs169)}, {DEF(s_cs170)}, {DEF(s_cs171)}, {DEF(s_cs172)},
    {DEF(s_cs173)}, {DEF(s_cs174)}, {DEF(s_cs175)}, {DEF(s_cs176)}, {DEF(s_cs177)}, {DEF(s_cs178)},
};

void PartyCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_PARTY, IPartyCliContextCreate, IPartyCliContextFree);
}

void PartyCliRegisterMessages() {
    MsgModuleRegister(s_send, PARTY_CS_COUNT, s_recv, PARTY_SC_COUNT);
}

const MsgSendDef* PartyCliGetSendTable(unsigned* count) {
    *count = PARTY_CS_COUNT;
    return s_send;
}

const MsgRecvDef* PartyCliGetRecvTable(unsigned* count) {
    *count = PARTY_SC_COUNT;
    return s_recv;
}

// Requests

template <class R>
static void Send(const R& request) {
    MsgModuleSend(sizeof(request), &request);
}

static void SendId(uint32_t id) {
    uint32_t r[1] = {id};
    Send(r);
}

static void SendWord(uint32_t id, uint32_t value) {
    uint32_t r[2] = {id, value};
    Send(r);
}

// The request functions need the own party; without one the call is the caller's mistake,
// logged and dropped rather than sent about a party the server has not named.
static bool HasOwnParty(const char* operation) {
    if (Client()->m_partyClient)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: no own party", operation);
    return false;
}

static bool Leader(const char* operation) {
    return HasOwnParty(operation) && PartyCliIsPlayerLeader();
}

static uint32_t FamilyA(bool queuedWanted) {
    uint32_t flags = Client()->flags;
    uint32_t code = flags & PARTY_FLAG_LEADER ? PARTY_CODE_ALLOWED : PARTY_CODE_NOT_LEADER;
    if (((flags & PARTY_FLAG_QUEUED) != 0) != queuedWanted)
        code = PARTY_CODE_NOT_NOW;
    if (flags & PARTY_FLAGS_PENDING)
        code = PARTY_CODE_PENDING;
    return code;
}

static uint32_t SendFamilyA(uint32_t id, uint32_t code, const char* operation) {
    if (!HasOwnParty(operation))
        return PARTY_CODE_NOT_NOW;
    if (code != PARTY_CODE_ALLOWED) {
        ShowCode(code, UI_MSG_PARTY_STATE, true);
        return code;
    }
    SendId(id);
    SetFlag(id == 163 ? PARTY_FLAG_LEAVE_PENDING : PARTY_FLAG_REQUEST_PENDING, true);
    return code;
}

uint32_t PartyCliSendEnter() {
    return SendFamilyA(152, FamilyA(false), "PartyCliSendEnter");
}

uint32_t PartyCliSendStateChange() {
    return SendFamilyA(153, FamilyA(true), "PartyCliSendStateChange");
}

uint32_t PartyCliSendLeave() {
    uint32_t flags = Client()->flags;
    uint32_t code = flags & (PARTY_FLAG_LEAVE_PENDING | PARTY_FLAG_ENTRY_PENDING) ? PARTY_CODE_NOT_NOW
                                                                                   : PARTY_CODE_ALLOWED;
    return SendFamilyA(163, code, "PartyCliSendLeave");
}

static void RefuseEntry(uint32_t code) {
    SetFlag(PARTY_FLAG_ENTRY_PENDING, false);
    std::vector<char16_t> text = PartyCliErrorText(code);
    PartyCliUiError payload = {code, 8, text.data()};
    Broadcast(UI_MSG_PARTY_ERROR, &payload);
}

uint32_t PartyCliJoinBattle(uint32_t slot, const char16_t* text) {
    PartyClient* client = Client();
    uint32_t code;
    if (client->flags & PARTY_FLAGS_PENDING)
        code = PARTY_CODE_PENDING;
    else if (!(client->flags & PARTY_FLAG_QUEUED) || client->battleState != 0)
        code = PARTY_CODE_NOT_NOW;
    else if (!(client->flags & PARTY_FLAG_LEADER))
        code = PARTY_CODE_NOT_LEADER;
    else
        code = slot != 0 && PartyCliGetBattle(slot) ? PARTY_CODE_ALLOWED : PARTY_CODE_NOT_NOW;
    if (code != PARTY_CODE_ALLOWED) {
        RefuseEntry(code);
        return code;
    }
    if (!HasOwnParty("PartyCliJoinBattle"))
        return PARTY_CODE_NOT_NOW;
    struct {
        uint32_t id, slot;
        char16_t text[64];
    } r = {164, slot, {}};
    CopyText(r.text, text ? text : u"", 64);
    Send(r);
    SetFlag(PARTY_FLAG_ENTRY_PENDING, true);
    return code;
}

uint32_t PartyCliJoinTournamentBattle(uint32_t tournamentId) {
    uint32_t cookie = 0, slot = 0;
    while (const PartyCliBattle* battle = PartyCliEnumBattles(&cookie))
        if (battle->tournamentId == tournamentId) {
            slot = cookie - 1;
            break;
        }
    return PartyCliJoinBattle(slot, u"");
}

static uint32_t FamilyD() {
    PartyClient* client = Client();
    if (client->flags & PARTY_FLAGS_PENDING)
        return PARTY_CODE_PENDING;
    if (client->battleState != 0)
        return PARTY_CODE_NOT_NOW;
    return client->flags & PARTY_FLAG_LEADER ? PARTY_CODE_ALLOWED : PARTY_CODE_NOT_LEADER;
}

uint32_t PartyCliEnterMap(uint32_t value) {
    uint32_t code = FamilyD();
    if (code != PARTY_CODE_ALLOWED) {
        RefuseEntry(code);
        return code;
    }
    if (!HasOwnParty("PartyCliEnterMap"))
        return PARTY_CODE_NOT_NOW;
    SendWord(165, value);
    SetFlag(PARTY_FLAG_ENTRY_PENDING, true);
    return code;
}

uint32_t PartyCliEnterMission(uint32_t mapId, uint32_t value, uint32_t byte) {
    if (mapId == 880)
        return PartyCliEnterMap(byte);
    uint32_t code = FamilyD();
    if (code != PARTY_CODE_ALLOWED) {
        RefuseEntry(code);
        return code;
    }
    if (!HasOwnParty("PartyCliEnterMission"))
        return PARTY_CODE_NOT_NOW;
    uint32_t r[4] = {166, mapId, value, byte};
    Send(r);
    SetFlag(PARTY_FLAG_ENTRY_PENDING, true);
    return code;
}

bool PartyCliAcceptRedirect() {
    PartyClient* client = Client();
    uint32_t mask = PARTY_FLAG_LEADER | PARTY_FLAG_REDIRECT | PARTY_FLAGS_PENDING;
    if ((client->flags & mask) != (PARTY_FLAG_LEADER | PARTY_FLAG_REDIRECT) || client->battleState != 0)
        return false;
    SendId(167);
    SetFlag(PARTY_FLAG_ENTRY_PENDING, true);
    return true;
}

void PartyCliShowFormation() {
    PartyCliContext* context = IPartyCliGetContext();
    if (context->formationPresent & 1)
        Broadcast(UI_MSG_PARTY_FORMATION, &context->formation);
    else
        SendId(154);
}

void PartyCliSetAltMode(bool flag) {
    if (!HasOwnParty("PartyCliSetAltMode"))
        return;
    SetFlag(PARTY_FLAG_ALT_MODE, flag);
    SendWord(155, flag);
}

static bool Listed(const std::vector<PartyCliParty*>& list, uint32_t partyId) {
    for (PartyCliParty* party : list)
        if (party->partyId == partyId)
            return true;
    return false;
}

static void SendInviteAnswer(uint32_t id, uint32_t party, bool incoming, const char* operation) {
    if (!Leader(operation))
        return;
    if (!Listed(incoming ? Client()->invitesIn : Client()->invitesOut, party)) {
        LogWrite(LOG_TYPE_ERROR, "%s: party %u is not in the list", operation, party);
        return;
    }
    SendWord(id, party);
}

void PartyCliAcceptInvite(uint32_t party) {
    SendInviteAnswer(156, party, true, "PartyCliAcceptInvite");
}
void PartyCliCancelInvite(uint32_t party) {
    SendInviteAnswer(157, party, false, "PartyCliCancelInvite");
}
void PartyCliDeclineInvite(uint32_t party) {
    SendInviteAnswer(158, party, true, "PartyCliDeclineInvite");
}
void PartyCliInviteAgent(uint32_t agentId) {
    if (Leader("PartyCliInviteAgent"))
        SendWord(159, agentId);
}
void PartyCliInvitePlayer(uint32_t playerId) {
    if (Leader("PartyCliInvitePlayer"))
        SendWord(160, playerId);
}
void PartyCliInviteByName(const char16_t* name) {
    if (!Leader("PartyCliInviteByName"))
        return;
    struct {
        uint32_t id;
        char16_t name[20];
    } r = {161, {}};
    CopyText(r.name, name ? name : u"", 20);
    Send(r);
}
void PartyCliSendButtonRequest() {
    if (!HasOwnParty("PartyCliSendButtonRequest"))
        return;
    PartyCliParty* own = Client()->m_partyClient;
    if (own->players.size() + own->henchmen.size() + own->heroes.size() >= 2)
        SendId(162);
}
void PartyCliSendDismissHenchman(uint32_t agentId) {
    if (Leader("PartyCliSendDismissHenchman"))
        SendWord(168, agentId);
}
void PartyCliSendKickPlayer(uint32_t playerId) {
    if (Leader("PartyCliSendKickPlayer"))
        SendWord(169, playerId);
}
void PartyCliSetPlayerFlag(uint32_t flag) {
    if (HasOwnParty("PartyCliSetPlayerFlag"))
        SendWord(175, flag);
}
void PartyCliTravelGuildHall(const uint8_t guid[16], uint32_t byte) {
    struct {
        uint32_t id;
        uint8_t guid[16];
        uint32_t byte;
    } r = {176, {}, byte};
    memcpy(r.guid, guid, 16);
    Send(r);
}
void PartyCliTravelMap(uint32_t mapId, uint32_t region, uint32_t district, uint32_t language, uint32_t byte) {
    uint32_t r[6] = {177, mapId, region, district, language, byte};
    Send(r);
}
void PartyCliTravelReturn(uint32_t byte) {
    SendWord(178, byte);
}
