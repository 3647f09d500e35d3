#pragma once
// The party client's state: parties by id (0 the player's own), each with its players and its
// minions, the agents the game server counts as the party's on a game map. The party messages
// fill in players; until they do, a party holds minions only and called targets find no player.

#include <stdint.h>
#include <vector>

struct PartyCliPlayer {
    uint32_t playerId;
    uint32_t calledTarget;  // agent, 0 none
};

struct PartyCliParty {
    uint32_t partyId = 0;
    bool dirty = false;
    std::vector<PartyCliPlayer> players;
    std::vector<uint32_t> minions;
    std::vector<uint32_t> calledTargetOrder;  // positions in players, oldest call first
};

struct PartyCliUiMinion {
    uint32_t party;  // 0 the own party
    const uint32_t* minion;
};

struct PartyCliUiMinionRemoved {
    uint32_t party;
    uint32_t agent;
};

struct PartyCliUiCalledTarget {
    uint32_t playerId;
    uint32_t agent;
    uint32_t clearedPlayerId;
};

// The party of the id, null when there is none.
PartyCliParty* PartyCliGetParty(uint32_t partyId);
// The agent joins the party's minions (the party is made when it is new).
void PartyCliAddMinion(uint32_t partyId, uint32_t agent);
// A minion of the party left the game.
void PartyCliRemoveMinion(uint32_t partyId, uint32_t agent);
// The player calls the agent as the own party's target (agent 0: no target).
void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent);
// 0 when none was called or the player is not in the own party.
uint32_t PartyCliGetCalledTarget(uint32_t playerId);
void PartyCliReset();
