#include "Client/Party/Cli/PtyCliApi.h"

#include "Base/Rtl/Log.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>
#include <memory>

// Party ids come from the server; the table never grows past this.
constexpr uint32_t PARTY_CLI_MAX_ID = 0x10000;

static std::vector<std::unique_ptr<PartyCliParty>> s_parties;

PartyCliParty* PartyCliGetParty(uint32_t partyId) {
    return partyId < s_parties.size() ? s_parties[partyId].get() : nullptr;
}

void PartyCliAddMinion(uint32_t partyId, uint32_t agent) {
    if (partyId >= PARTY_CLI_MAX_ID) {
        LogWrite(LOG_TYPE_ERROR, "PartyCliAddMinion: party %u is beyond the table", partyId);
        return;
    }
    if (partyId >= s_parties.size())
        s_parties.resize(partyId + 1);
    if (!s_parties[partyId]) {
        s_parties[partyId] = std::make_unique<PartyCliParty>();
        s_parties[partyId]->partyId = partyId;
    }
    PartyCliParty* party = s_parties[partyId].get();
    if (std::find(party->minions.begin(), party->minions.end(), agent) != party->minions.end())
        return;
    party->dirty = true;
    party->minions.push_back(agent);
    PartyCliUiMinion payload = {partyId, &party->minions.back()};
    FrameBroadcastMessage(UI_MSG_PARTY_MINION_ADDED, (uintptr_t)&payload, 0);
}

void PartyCliRemoveMinion(uint32_t partyId, uint32_t agent) {
    PartyCliParty* party = PartyCliGetParty(partyId);
    if (!party)
        return;
    auto found = std::find(party->minions.begin(), party->minions.end(), agent);
    if (found == party->minions.end())
        return;
    party->minions.erase(found);
    party->dirty = true;
    PartyCliUiMinionRemoved payload = {partyId, agent};
    FrameBroadcastMessage(UI_MSG_PARTY_MINION_REMOVED, (uintptr_t)&payload, 0);
}

static PartyCliPlayer* FindPlayer(PartyCliParty* party, uint32_t playerId, uint32_t* position) {
    for (uint32_t i = 0; i < party->players.size(); ++i) {
        if (party->players[i].playerId == playerId) {
            *position = i;
            return &party->players[i];
        }
    }
    return nullptr;
}

void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent) {
    PartyCliParty* party = PartyCliGetParty(0);
    uint32_t position;
    PartyCliPlayer* player = party ? FindPlayer(party, playerId, &position) : nullptr;
    if (!player)
        return;
    uint32_t old = player->calledTarget;
    player->calledTarget = agent;
    bool wasLast = false;
    if (old) {
        std::vector<uint32_t>& order = party->calledTargetOrder;
        auto found = std::find(order.begin(), order.end(), position);
        if (found != order.end()) {
            wasLast = found + 1 == order.end();
            order.erase(found);
        }
    }
    PartyCliUiCalledTarget payload = {playerId, agent, 0};
    if (agent) {
        party->calledTargetOrder.push_back(position);
    } else {
        payload = {0, 0, playerId};
        if (wasLast && !party->calledTargetOrder.empty()) {
            const PartyCliPlayer& last = party->players[party->calledTargetOrder.back()];
            payload.playerId = last.playerId;
            payload.agent = last.calledTarget;
        }
    }
    FrameBroadcastMessage(UI_MSG_PARTY_CALLED_TARGET, (uintptr_t)&payload, 0);
}

uint32_t PartyCliGetCalledTarget(uint32_t playerId) {
    PartyCliParty* party = PartyCliGetParty(0);
    uint32_t position;
    PartyCliPlayer* player = party ? FindPlayer(party, playerId, &position) : nullptr;
    return player ? player->calledTarget : 0;
}

void PartyCliReset() {
    s_parties.clear();
}
