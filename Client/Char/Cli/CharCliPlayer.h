#pragma once
// The character client's player table: for every player id the game server has named, the
// agent that player's character is (0 while it has none in this world).

#include <stdint.h>

// The entry's agent; the table grows to hold the id.
uint32_t CharCliPlayerGetAgent(uint32_t playerId);

// A player's character joined as the agent. An id past the table's cap is logged and dropped.
void CharCliOnPlayerJoin(uint32_t playerId, uint32_t agent);
// The player left: the entry keeps no agent.
void CharCliOnPlayerLeave(uint32_t playerId);
void CharCliPlayersClear();
