// The party client's server messages of any shape, mixed with the windows' requests and the
// character client's minion and called-target calls: every list keeps its cap, the team order
// matches the lists once re-indexed, the membership lock never goes below zero, and nothing
// stops the program.

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Party/Cli/PyCliSearch.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    PartyCliRegisterSlot();
    PartyCliRegisterMessages();
}

// Selector: bits 0-2 the call, the rest its argument.
static void Between(uint8_t selector) {
    const uint32_t argument = selector >> 3;
    switch (selector & 7) {
        case 0:
            PartyCliAddMinion(argument & 7, 100 + argument);
            break;
        case 1:
            PartyCliRemoveMinion(argument & 7, 100 + (argument >> 1));
            break;
        case 2:
            PartyCliSetCalledTarget(argument & 3, argument);
            break;
        case 3:
            PartyCliSendEnter();
            PartyCliSendLeave();
            break;
        case 4:
            PartyCliJoinBattle(argument, u"fuzz");
            PartyCliEnterMission(argument, 1, 2);
            break;
        case 5:
            PartyCliAcceptRedirect();
            PartyCliShowFormation();
            PartyCliSearchSendRequest(argument);
            break;
        case 6:
            PartyCliFindMemberByAgent(argument & 7, 100 + argument);
            PartyCliGetCalledTargetEntry(argument & 3);
            break;
        default:
            if (argument == 31)
                PartyCliReset();
            break;
    }
}

static void CheckParty(uint32_t id) {
    PartyCliParty* party = PartyCliGetParty(id);
    if (!party)
        return;
    FuzzModuleCheck(party->players.size() <= PARTY_LIST_MAX && party->henchmen.size() <= PARTY_LIST_MAX &&
                    party->heroes.size() <= PARTY_LIST_MAX && party->minions.size() <= PARTY_LIST_MAX);
    PartyCliReindex(party);
    FuzzModuleCheck(party->teamByPlayer.size() == party->players.size());
    for (const PartyCliTeamEntry& entry : party->teamOrder)
        FuzzModuleCheck(entry.position < party->teamOrder.size() && &party->teamOrder[entry.position] == &entry);
}

static void Check() {
    PartyClient* client = &IPartyCliGetContext()->client;
    for (uint32_t id = 0; id < 8; ++id)
        CheckParty(id);
    for (uint32_t position : client->calledTargetOrder)
        FuzzModuleCheck(client->m_partyClient && position < client->m_partyClient->players.size());
    FuzzModuleCheck(client->m_membershipLockRefCount < 0x80000000u);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
