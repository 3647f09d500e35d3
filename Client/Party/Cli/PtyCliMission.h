#pragma once
// The party client's values the mission client reads: the player's own party and its battle
// state. The party messages that change them (the own party named, the leader changed, the
// battle state and the tournament word) set them here; leaving the game server clears them.

#include <stdint.h>

// partyId of the own party; 0 when there is none.
uint32_t PartyCliGetPlayerPartyId();
bool PartyCliIsPlayerLeader();
// The party battle state is not 0.
bool PartyCliIsInBattle();
// Battle state 3, or bit 0 of the tournament word.
bool PartyCliIsBattleBusy();

void PartyCliSetPlayerPartyId(uint32_t partyId);
void PartyCliSetPlayerLeader(bool leader);
void PartyCliSetBattleState(uint32_t state);
void PartyCliSetTournamentWord(uint32_t word);
// Leaving the game server: the own party, the leader flag and the battle state go; the
// tournament word stays until the server sends the next one.
void PartyCliResetMissionValues();
