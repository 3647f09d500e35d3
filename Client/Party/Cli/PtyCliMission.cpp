#include "Client/Party/Cli/PtyCliMission.h"

constexpr uint32_t PARTY_BATTLE_STATE_BUSY = 3;

namespace {
struct PartyMissionValues {
    uint32_t partyId = 0;
    bool leader = false;
    uint32_t battleState = 0;
    uint32_t tournamentWord = 0;
};
}  // namespace

static PartyMissionValues s_values;

uint32_t PartyCliGetPlayerPartyId() {
    return s_values.partyId;
}

bool PartyCliIsPlayerLeader() {
    return s_values.leader;
}

bool PartyCliIsInBattle() {
    return s_values.battleState != 0;
}

bool PartyCliIsBattleBusy() {
    return s_values.battleState == PARTY_BATTLE_STATE_BUSY || (s_values.tournamentWord & 1);
}

void PartyCliSetPlayerPartyId(uint32_t partyId) {
    s_values.partyId = partyId;
}

void PartyCliSetPlayerLeader(bool leader) {
    s_values.leader = leader;
}

void PartyCliSetBattleState(uint32_t state) {
    s_values.battleState = state;
}

void PartyCliSetTournamentWord(uint32_t word) {
    s_values.tournamentWord = word;
}

void PartyCliResetMissionValues() {
    uint32_t word = s_values.tournamentWord;
    s_values = PartyMissionValues();
    s_values.tournamentWord = word;
}
