// The party client's records and accessors, the membership lock and the reset. The server's
// messages and the requests are in PyCliMsg.cpp.

#include "Client/Party/Cli/PyCliParty.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Mission/Cli/MsCliTourn.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>
#include <new>

static PartyClient* Client() {
    return &IPartyCliGetContext()->client;
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

PartyCliParty* PartyCliGetParty(uint32_t partyId) {
    PartyClient* client = Client();
    if (partyId == 0)
        return client->m_partyClient;
    return partyId < client->parties.size() ? client->parties[partyId] : nullptr;
}

PartyCliParty* IPartyCliNewRecord(PartyClient* client, uint32_t partyId) {
    void* memory = PoolAlloc(&client->partyPool, sizeof(PartyCliParty), "PartyClient::Party");
    PartyCliParty* party = new (memory) PartyCliParty();
    party->partyId = partyId;
    return party;
}

void IPartyCliFreeRecord(PartyClient* client, PartyCliParty* party) {
    if (!party)
        return;
    party->~Party();
    PoolFree(&client->partyPool, party);
}

PartyCliParty* IPartyCliGetOrCreate(uint32_t partyId) {
    PartyClient* client = Client();
    if (partyId >= client->parties.size())
        client->parties.resize(partyId + 1, nullptr);
    if (!client->parties[partyId])
        client->parties[partyId] = IPartyCliNewRecord(client, partyId);
    return client->parties[partyId];
}

uint32_t IPartyCliPayloadId(const PartyCliParty* party) {
    const PartyCliParty* own = Client()->m_partyClient;
    return own && party->partyId == own->partyId ? 0 : party->partyId;
}

uint32_t PartyCliGetPlayerPartyId() {
    PartyCliParty* own = Client()->m_partyClient;
    return own ? own->partyId : 0;
}

template <class T>
static const T* At(const std::vector<T>& list, unsigned index) {
    return index < list.size() ? &list[index] : nullptr;
}

unsigned PartyCliGetPlayerCount(uint32_t party) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? (unsigned)p->players.size() : 0;
}
const PartyCliPlayer* PartyCliGetPlayer(uint32_t party, unsigned index) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? At(p->players, index) : nullptr;
}
unsigned PartyCliGetHenchmanCount(uint32_t party) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? (unsigned)p->henchmen.size() : 0;
}
const PartyCliHenchman* PartyCliGetHenchman(uint32_t party, unsigned index) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? At(p->henchmen, index) : nullptr;
}
unsigned PartyCliGetPosseCount(uint32_t party) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? (unsigned)p->heroes.size() : 0;
}
const PartyCliHero* PartyCliGetPosseMember(uint32_t party, unsigned index) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? At(p->heroes, index) : nullptr;
}
unsigned PartyCliGetMinionCount(uint32_t party) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? (unsigned)p->minions.size() : 0;
}
const uint32_t* PartyCliGetMinion(uint32_t party, unsigned index) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? At(p->minions, index) : nullptr;
}
uint32_t PartyCliGetExtraCount(uint32_t party) {
    PartyCliParty* p = PartyCliGetParty(party);
    return p ? p->extraCount : 0;
}

int IPartyCliFindPlayer(const PartyCliParty* party, uint32_t playerId) {
    for (size_t i = 0; i < party->players.size(); ++i)
        if (party->players[i].playerId == playerId)
            return (int)i;
    return -1;
}

bool PartyCliHasMember(uint32_t party, uint32_t playerId, unsigned* index) {
    PartyCliParty* p = PartyCliGetParty(party);
    int at = p ? IPartyCliFindPlayer(p, playerId) : -1;
    if (index)
        *index = at < 0 ? 0 : (unsigned)at;
    return at >= 0;
}

bool PartyCliFindHenchman(uint32_t party, uint32_t agentId, unsigned* index) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (index)
        *index = 0;
    if (!p)
        return false;
    for (size_t i = 0; i < p->henchmen.size(); ++i)
        if (p->henchmen[i].agentId == agentId) {
            if (index)
                *index = (unsigned)i;
            return true;
        }
    return false;
}

bool PartyCliFindHero(uint32_t party, uint32_t agentId, uint32_t* owner) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (owner)
        *owner = 0;
    if (!p)
        return false;
    for (const PartyCliHero& hero : p->heroes)
        if (hero.agentId == agentId) {
            if (owner)
                *owner = hero.ownerPlayerId;
            return true;
        }
    return false;
}

uint32_t PartyCliIsPlayerFlagSet(uint32_t party, uint32_t playerId) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (!p)
        return 1;
    int at = IPartyCliFindPlayer(p, playerId);
    return at < 0 ? 0 : (p->players[at].flags >> 1) & 1;
}

static bool KeyLess(const PartyCliTeamKey& a, const PartyCliTeamKey& b) {
    return a.key < b.key;
}

// Players in server order, each followed by the heroes it owns; then henchmen and minions.
void PartyCliReindex(PartyCliParty* party) {
    if (!party->dirty)
        return;
    size_t room = party->players.size() + party->heroes.size() + party->henchmen.size() + party->minions.size();
    party->teamOrder.clear();
    party->teamByAgent.clear();
    party->teamByPlayer.clear();
    party->teamOrder.reserve(room);
    party->teamByAgent.reserve(room);
    party->teamByPlayer.reserve(room);
    auto addAgent = [party](uint32_t agentId) {
        uint32_t position = (uint32_t)party->teamOrder.size();
        party->teamOrder.push_back({position, 1, agentId});
        party->teamByAgent.push_back({agentId, position});
    };
    for (const PartyCliPlayer& player : party->players) {
        uint32_t position = (uint32_t)party->teamOrder.size();
        party->teamOrder.push_back({position, 0, player.playerId});
        party->teamByPlayer.push_back({player.playerId, position});
        for (const PartyCliHero& hero : party->heroes)
            if (hero.ownerPlayerId == player.playerId)
                addAgent(hero.agentId);
    }
    for (const PartyCliHenchman& henchman : party->henchmen)
        addAgent(henchman.agentId);
    for (uint32_t minion : party->minions)
        addAgent(minion);
    std::sort(party->teamByAgent.begin(), party->teamByAgent.end(), KeyLess);
    std::sort(party->teamByPlayer.begin(), party->teamByPlayer.end(), KeyLess);
    party->dirty = false;
}

static const PartyCliTeamEntry* Lookup(PartyCliParty* party, const std::vector<PartyCliTeamKey>& map, uint32_t key) {
    auto it = std::lower_bound(map.begin(), map.end(), PartyCliTeamKey{key, 0}, KeyLess);
    if (it == map.end() || it->key != key)
        return nullptr;
    return &party->teamOrder[it->position];
}

const PartyCliTeamEntry* PartyCliGetTeamEntry(uint32_t party, unsigned position) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (!p)
        return nullptr;
    PartyCliReindex(p);
    return At(p->teamOrder, position);
}

const PartyCliTeamEntry* PartyCliFindMemberByAgent(uint32_t party, uint32_t agentId) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (!p)
        return nullptr;
    PartyCliReindex(p);
    return Lookup(p, p->teamByAgent, agentId);
}

const PartyCliTeamEntry* PartyCliFindMemberByPlayer(uint32_t party, uint32_t playerId) {
    PartyCliParty* p = PartyCliGetParty(party);
    if (!p)
        return nullptr;
    PartyCliReindex(p);
    return Lookup(p, p->teamByPlayer, playerId);
}

const PartyCliPlayer* PartyCliGetCalledTargetEntry(unsigned n) {
    PartyClient* client = Client();
    const std::vector<uint32_t>& order = client->calledTargetOrder;
    if (!client->m_partyClient || n >= order.size())
        return nullptr;
    return At(client->m_partyClient->players, order[order.size() - 1 - n]);
}

uint32_t PartyCliGetCalledTarget(uint32_t playerId) {
    PartyCliParty* own = Client()->m_partyClient;
    int at = own ? IPartyCliFindPlayer(own, playerId) : -1;
    return at < 0 ? 0 : own->players[at].calledTarget;
}

void PartyCliGetInvitesIn(std::vector<uint32_t>* out) {
    for (PartyCliParty* party : Client()->invitesIn)
        out->push_back(party->partyId);
}

void PartyCliGetInvitesOut(std::vector<uint32_t>* out) {
    for (PartyCliParty* party : Client()->invitesOut)
        out->push_back(party->partyId);
}

bool PartyCliIsPlayerInvited(uint32_t playerId) {
    for (PartyCliParty* party : Client()->invitesOut)
        if (IPartyCliFindPlayer(party, playerId) >= 0)
            return true;
    return false;
}

const PartyCliBattle* PartyCliGetBattle(uint32_t slot) {
    PartyClient* client = Client();
    return slot < client->battles.size() ? client->battles[slot] : nullptr;
}

bool IPartyCliBattlePasses(const PartyCliBattle* battle) {
    if (!battle)
        return false;
    bool tournamentBattle = battle->type >= 6 && battle->type <= 8;
    if (battle->tournamentId == 0)
        return !tournamentBattle;
    if (!MissionCliTournGetItem(battle->tournamentId))
        return false;
    if (!tournamentBattle)
        return true;
    uint32_t keyed = MissionCliFindValue(battle->tournamentId);
    return battle->type == 6 ? keyed == 0 : keyed != 0;
}

const PartyCliBattle* PartyCliEnumBattles(uint32_t* cookie) {
    PartyClient* client = Client();
    for (uint32_t slot = *cookie; slot < client->battles.size(); ++slot) {
        if (IPartyCliBattlePasses(client->battles[slot])) {
            *cookie = slot + 1;
            return client->battles[slot];
        }
    }
    *cookie = (uint32_t)client->battles.size();
    return nullptr;
}

uint32_t PartyCliGetFlags() {
    return Client()->flags;
}
bool PartyCliIsPlayerLeader() {
    return Client()->flags & PARTY_FLAG_LEADER;
}
bool PartyCliIsAltMode() {
    return Client()->flags & PARTY_FLAG_ALT_MODE;
}
bool PartyCliIsFlag6() {
    return Client()->flags & PARTY_FLAG_QUEUED;
}
bool PartyCliIsObserving() {
    return Client()->flags & PARTY_FLAG_OBSERVED;
}
bool PartyCliIsMembershipLocked() {
    return Client()->m_membershipLockRefCount != 0;
}
bool PartyCliIsInBattle() {
    return Client()->battleState != 0;
}
bool PartyCliIsBattleBusy() {
    return Client()->battleState == 3 || (Client()->tournamentWord & 1);
}

void IPartyCliLock() {
    PartyClient* client = Client();
    if (client->m_membershipLockRefCount++ == 0) {
        uint32_t payload[1] = {1};
        Broadcast(UI_MSG_PARTY_MEMBERSHIP_CHANGED, payload);
    }
}

// False when nothing holds the lock: the server's release without a take is dropped.
bool IPartyCliUnlock() {
    PartyClient* client = Client();
    if (client->m_membershipLockRefCount == 0)
        return false;
    if (--client->m_membershipLockRefCount == 0) {
        uint32_t payload[1] = {0};
        Broadcast(UI_MSG_PARTY_MEMBERSHIP_CHANGED, payload);
    }
    return true;
}

void IPartyCliFreeBattles(PartyClient* client) {
    for (PartyCliBattle* battle : client->battles)
        delete battle;
    client->battles.clear();
}

void IPartyCliResetContext(PartyCliContext* context) {
    PartyClient* client = &context->client;
    IPartyCliFreeRecord(client, client->m_partyBuilding);
    client->m_partyBuilding = nullptr;
    for (PartyCliParty* party : client->parties)
        IPartyCliFreeRecord(client, party);
    client->parties.clear();
    client->invitesIn.clear();
    client->invitesOut.clear();
    IPartyCliFreeBattles(client);
    client->flags = 0;
    client->battleState = 0;
    client->m_membershipLockRefCount = 0;
    client->m_partyClient = nullptr;
    client->calledTargetOrder.clear();
    IPartyCliSearchFreeEntries(&context->search);
    context->formation.values.clear();
    context->formation.triples.clear();
    context->formationPresent = 0;
}

void PartyCliReset() {
    IPartyCliResetContext(IPartyCliGetContext());
}

void PartyCliAddMinion(uint32_t partyId, uint32_t agent) {
    if (partyId >= PARTY_ID_LIMIT) {
        LogWrite(LOG_TYPE_ERROR, "PartyCliAddMinion: party %u is beyond the table", partyId);
        return;
    }
    PartyCliParty* party = PartyCliGetParty(partyId);
    if (!party) {
        if (partyId == 0)
            return;  // no own party to hold it
        party = IPartyCliGetOrCreate(partyId);
    }
    if (std::find(party->minions.begin(), party->minions.end(), agent) != party->minions.end())
        return;
    if (party->minions.size() >= PARTY_LIST_MAX) {
        LogWrite(LOG_TYPE_ERROR, "PartyCliAddMinion: party %u holds its most minions, agent %u refused", partyId, agent);
        return;
    }
    party->dirty = true;
    party->minions.push_back(agent);
    PartyCliUiMinion payload = {IPartyCliPayloadId(party), &party->minions.back()};
    Broadcast(UI_MSG_PARTY_MINION_ADDED, &payload);
    AvCharRefresh(agent);
}

void PartyCliRemoveMinion(uint32_t partyId, uint32_t agent) {
    PartyCliParty* party = PartyCliGetParty(partyId);
    if (!party)
        return;
    auto it = std::find(party->minions.begin(), party->minions.end(), agent);
    if (it != party->minions.end()) {
        party->minions.erase(it);
        party->dirty = true;
        PartyCliUiMinionRemoved payload = {IPartyCliPayloadId(party), agent};
        Broadcast(UI_MSG_PARTY_MINION_REMOVED, &payload);
    }
    AvCharRefresh(agent);
}

void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent) {
    PartyClient* client = Client();
    PartyCliParty* own = client->m_partyClient;
    int at = own ? IPartyCliFindPlayer(own, playerId) : -1;
    if (at < 0)
        return;
    PartyCliPlayer& player = own->players[at];
    uint32_t old = player.calledTarget;
    player.calledTarget = agent;
    std::vector<uint32_t>& order = client->calledTargetOrder;
    bool wasLast = false;
    if (old != 0) {
        auto it = std::find(order.begin(), order.end(), (uint32_t)at);
        if (it != order.end()) {
            wasLast = it + 1 == order.end();
            order.erase(it);
        }
    }
    if (agent != 0) {
        order.push_back((uint32_t)at);
        PartyCliUiCalledTarget payload = {playerId, agent, 0};
        Broadcast(UI_MSG_PARTY_CALLED_TARGET, &payload);
        return;
    }
    PartyCliUiCalledTarget payload = {0, 0, playerId};
    if (wasLast && !order.empty()) {
        const PartyCliPlayer& last = own->players[order.back()];
        payload.playerId = last.playerId;
        payload.agent = last.calledTarget;
    }
    Broadcast(UI_MSG_PARTY_CALLED_TARGET, &payload);
}

void PartyCliSetPlayerPartyId(uint32_t partyId) {
    PartyClient* client = Client();
    client->calledTargetOrder.clear();
    client->m_partyClient = partyId ? IPartyCliGetOrCreate(partyId % PARTY_ID_LIMIT) : nullptr;
}

void PartyCliSetPlayerLeader(bool leader) {
    PartyClient* client = Client();
    client->flags = leader ? client->flags | PARTY_FLAG_LEADER : client->flags & ~PARTY_FLAG_LEADER;
}

void PartyCliSetBattleState(uint32_t state) {
    Client()->battleState = state;
}

void PartyCliSetTournamentWord(uint32_t word) {
    Client()->tournamentWord = word;
}

void PartyCliResetMissionValues() {
    PartyClient* client = Client();
    client->m_partyClient = nullptr;
    client->calledTargetOrder.clear();
    client->flags &= ~PARTY_FLAG_LEADER;
    client->battleState = 0;
}
