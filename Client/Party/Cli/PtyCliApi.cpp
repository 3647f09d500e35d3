#include "Client/Party/Cli/PtyCliApi.h"

#include <unordered_map>

static std::unordered_map<uint32_t, uint32_t> s_calledTargets;

void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent) {
    if (agent)
        s_calledTargets[playerId] = agent;
    else
        s_calledTargets.erase(playerId);
}

uint32_t PartyCliGetCalledTarget(uint32_t playerId) {
    auto found = s_calledTargets.find(playerId);
    return found == s_calledTargets.end() ? 0 : found->second;
}

void PartyCliRemoveMinion(uint32_t partyEntry, uint32_t agent) {
    (void)partyEntry;
    (void)agent;
}

void PartyCliReset() {
    s_calledTargets.clear();
}
