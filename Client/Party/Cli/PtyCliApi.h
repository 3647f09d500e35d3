#pragma once
// The party client's entry points the character client calls. The party's own state comes
// with the party client; until then the called target is the one value kept.

#include <stdint.h>

// The player calls the agent as the party's target (agent 0: no target).
void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent);
// 0 when none was called.
uint32_t PartyCliGetCalledTarget(uint32_t playerId);
// A minion of the party entry left the game.
void PartyCliRemoveMinion(uint32_t partyEntry, uint32_t agent);
void PartyCliReset();
