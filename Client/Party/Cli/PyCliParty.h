#pragma once
// The party client: the parties the game server describes, the player's party flags and
// battles, the messages that change them and the requests the party windows send. Party id 0
// names the player's own party everywhere, and every UI payload about it carries 0.

#include "Client/Party/Cli/PyCliContext.h"
#include "Net/Msg/MsgChannel.h"

#include <stdint.h>
#include <vector>

enum : uint32_t {
    PARTY_CODE_PENDING = 2,
    PARTY_CODE_NOT_NOW = 43,
    PARTY_CODE_NOT_LEADER = 56,
    PARTY_CODE_ALLOWED = 81,
};

// Received ids run 434-486 without 474; requests 152-178.
constexpr unsigned PARTY_SC_FIRST = 434;
constexpr unsigned PARTY_SC_COUNT = 52;
constexpr unsigned PARTY_CS_FIRST = 152;
constexpr unsigned PARTY_CS_COUNT = 27;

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
struct PartyCliUiEntry {  // the player, henchman or hero messages
    uint32_t party;
    const void* entry;
};
struct PartyCliUiPair {
    uint32_t party;
    uint32_t value;
};
struct PartyCliUiHeroRemoved {
    uint32_t party;
    uint32_t agentId;
    uint32_t ownerPlayerId;
    uint32_t heroId;
};
struct PartyCliUiCodeText {
    uint32_t code;
    const char16_t* text;  // null: no text
};
struct PartyCliUiError {
    uint32_t code;
    uint32_t kind;  // 8 the general refusals, else the status table's index
    const char16_t* text;
};
struct PartyCliUiWait {
    const char16_t* text;
    uint32_t waiting;
    uint32_t number;
};
struct PartyCliUiBattleStart {
    uint32_t started;
    uint32_t waiting;
    const char16_t* text;
};

void PartyCliRegisterSlot();
void PartyCliRegisterMessages();
const MsgSendDef* PartyCliGetSendTable(unsigned* count);
const MsgRecvDef* PartyCliGetRecvTable(unsigned* count);

// Accessors.
PartyCliParty* PartyCliGetParty(uint32_t partyId);
uint32_t PartyCliGetPlayerPartyId();
unsigned PartyCliGetPlayerCount(uint32_t party);
const PartyCliPlayer* PartyCliGetPlayer(uint32_t party, unsigned index);
unsigned PartyCliGetHenchmanCount(uint32_t party);
const PartyCliHenchman* PartyCliGetHenchman(uint32_t party, unsigned index);
unsigned PartyCliGetPosseCount(uint32_t party);
const PartyCliHero* PartyCliGetPosseMember(uint32_t party, unsigned index);
unsigned PartyCliGetMinionCount(uint32_t party);
const uint32_t* PartyCliGetMinion(uint32_t party, unsigned index);
uint32_t PartyCliGetExtraCount(uint32_t party);
bool PartyCliHasMember(uint32_t party, uint32_t playerId, unsigned* index = nullptr);
bool PartyCliFindHenchman(uint32_t party, uint32_t agentId, unsigned* index = nullptr);
bool PartyCliFindHero(uint32_t party, uint32_t agentId, uint32_t* owner = nullptr);
// Player flag 1; 1 when the party does not exist, 0 for a player not listed.
uint32_t PartyCliIsPlayerFlagSet(uint32_t party, uint32_t playerId);
const PartyCliTeamEntry* PartyCliGetTeamEntry(uint32_t party, unsigned position);
const PartyCliTeamEntry* PartyCliFindMemberByAgent(uint32_t party, uint32_t agentId);
const PartyCliTeamEntry* PartyCliFindMemberByPlayer(uint32_t party, uint32_t playerId);
const PartyCliPlayer* PartyCliGetCalledTargetEntry(unsigned n);
// 0 when none was called or the player is not in the own party.
uint32_t PartyCliGetCalledTarget(uint32_t playerId);
void PartyCliGetInvitesIn(std::vector<uint32_t>* out);
void PartyCliGetInvitesOut(std::vector<uint32_t>* out);
bool PartyCliIsPlayerInvited(uint32_t playerId);
const PartyCliBattle* PartyCliGetBattle(uint32_t slot);
const PartyCliBattle* PartyCliEnumBattles(uint32_t* cookie);
bool PartyCliIsPlayerLeader();
bool PartyCliIsAltMode();
bool PartyCliIsFlag6();
bool PartyCliIsObserving();
bool PartyCliIsMembershipLocked();
bool PartyCliIsInBattle();
bool PartyCliIsBattleBusy();
uint32_t PartyCliGetFlags();
// The coded text of a refusal or server code; empty when the code has no text.
std::vector<char16_t> PartyCliErrorText(uint32_t code);

// Operations of other modules.
void PartyCliReset();
void PartyCliAddMinion(uint32_t partyId, uint32_t agent);
void PartyCliRemoveMinion(uint32_t partyId, uint32_t agent);
void PartyCliSetCalledTarget(uint32_t playerId, uint32_t agent);
void IPartyCliResetContext(PartyCliContext* context);

// Requests; the refusable ones give the code (81 sent).
uint32_t PartyCliSendEnter();
uint32_t PartyCliSendStateChange();
void PartyCliShowFormation();
void PartyCliSetAltMode(bool flag);
void PartyCliAcceptInvite(uint32_t party);
void PartyCliCancelInvite(uint32_t party);
void PartyCliDeclineInvite(uint32_t party);
void PartyCliInviteAgent(uint32_t agentId);
void PartyCliInvitePlayer(uint32_t playerId);
void PartyCliInviteByName(const char16_t* name);
void PartyCliSendButtonRequest();
uint32_t PartyCliSendLeave();
uint32_t PartyCliJoinBattle(uint32_t slot, const char16_t* text);
uint32_t PartyCliJoinTournamentBattle(uint32_t tournamentId);
uint32_t PartyCliEnterMap(uint32_t value);
uint32_t PartyCliEnterMission(uint32_t mapId, uint32_t value, uint32_t byte);
bool PartyCliAcceptRedirect();
void PartyCliSendDismissHenchman(uint32_t agentId);
void PartyCliSendKickPlayer(uint32_t playerId);
void PartyCliSetPlayerFlag(uint32_t flag);
void PartyCliTravelGuildHall(const uint8_t guid[16], uint32_t byte);
void PartyCliTravelMap(uint32_t mapId, uint32_t region, uint32_t district, uint32_t language, uint32_t byte);
void PartyCliTravelReturn(uint32_t byte);

// The values the mission client's tests set directly.
void PartyCliSetPlayerPartyId(uint32_t partyId);
void PartyCliSetPlayerLeader(bool leader);
void PartyCliSetBattleState(uint32_t state);
void PartyCliSetTournamentWord(uint32_t word);
// Leaving the game server: PartyCliReset covers it; kept for the mission client's callers.
void PartyCliResetMissionValues();

// Shared by the party client's own files.
PartyCliParty* IPartyCliNewRecord(PartyClient* client, uint32_t partyId);
void IPartyCliFreeRecord(PartyClient* client, PartyCliParty* party);
PartyCliParty* IPartyCliGetOrCreate(uint32_t partyId);
uint32_t IPartyCliPayloadId(const PartyCliParty* party);
int IPartyCliFindPlayer(const PartyCliParty* party, uint32_t playerId);
bool IPartyCliBattlePasses(const PartyCliBattle* battle);
void IPartyCliLock();
bool IPartyCliUnlock();
void IPartyCliFreeBattles(PartyClient* client);
void PartyCliReindex(PartyCliParty* party);
// Party search (PyCliSearch.cpp).
int IPartyCliSearchRecv(unsigned msgId, const void* record);
