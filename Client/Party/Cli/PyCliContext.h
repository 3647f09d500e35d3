#pragma once
// The party client's state in property-context slot 19: every party record the game server
// describes (0 names the player's own), the party flags, battles, formation and party search.
// Party records come from a fixed-size block pool; each keeps a lazily rebuilt display order.

#include "Base/Rtl/Pool.h"

#include <stdint.h>
#include <vector>

enum : uint32_t {
    PARTY_FLAG_REQUEST_PENDING = 0x1,
    PARTY_FLAG_LEAVE_PENDING = 0x2,
    PARTY_FLAG_ENTRY_PENDING = 0x4,
    PARTY_FLAG_WAITING = 0x8,
    PARTY_FLAG_ALT_MODE = 0x10,
    PARTY_FLAG_REDIRECT = 0x20,
    PARTY_FLAG_QUEUED = 0x40,
    PARTY_FLAG_LEADER = 0x80,
    PARTY_FLAG_OBSERVED = 0x100,
    PARTY_FLAGS_PENDING = PARTY_FLAG_REQUEST_PENDING | PARTY_FLAG_LEAVE_PENDING | PARTY_FLAG_ENTRY_PENDING,
};

// Each member list holds at most this many entries; the server sends no larger party.
constexpr unsigned PARTY_LIST_MAX = 64;
// Party ids and search entry ids are 16-bit on the wire.
constexpr uint32_t PARTY_ID_LIMIT = 0x10000;
// The battle table stops taking battles once it spans this many slots.
constexpr uint32_t PARTY_BATTLE_SLOTS_MAX = 20;

struct PartyCliPlayer {
    uint32_t playerId;
    uint32_t calledTarget;  // agent, 0 none
    uint32_t flags;         // bits 0-2: player flags 0-2
};

struct PartyCliHenchman {
    uint32_t agentId;
    char16_t name[20];
    uint32_t value1;
    uint32_t value2;
};

struct PartyCliHero {
    uint32_t agentId;
    uint32_t ownerPlayerId;
    uint32_t heroId;
    uint32_t reserved[2];
    uint32_t value;
};

struct PartyCliTeamEntry {
    uint32_t position;
    uint32_t kind;  // 0 a player, 1 an agent
    uint32_t id;
};

struct PartyCliTeamKey {
    uint32_t key;
    uint32_t position;
};

struct PartyClient {
    struct Party {
        uint32_t partyId = 0;
        std::vector<PartyCliPlayer> players;
        std::vector<PartyCliHenchman> henchmen;
        std::vector<PartyCliHero> heroes;
        std::vector<uint32_t> minions;
        std::vector<PartyCliTeamEntry> teamOrder;
        std::vector<PartyCliTeamKey> teamByAgent;
        std::vector<PartyCliTeamKey> teamByPlayer;
        uint32_t extraCount = 0;
        bool dirty = false;
        uint32_t linkedTo = 0;  // 0 none, 1 invitesIn, 2 invitesOut
    };
    struct Battle {
        uint32_t slot;
        uint32_t type;
        char16_t name[32];
        uint32_t value1;
        uint32_t value2;
        uint32_t tournamentId;
    };

    std::vector<Battle*> battles;
    uint32_t flags = 0;
    uint32_t tournamentWord = 0;
    std::vector<Party*> invitesIn;  // in link order
    std::vector<Party*> invitesOut;
    uint32_t m_membershipLockRefCount = 0;
    std::vector<Party*> parties;  // by party id
    Party* m_partyBuilding = nullptr;
    Party* m_partyClient = nullptr;
    uint32_t battleState = 0;
    Pool partyPool;
    std::vector<uint32_t> calledTargetOrder;  // player positions, oldest first
};

using PartyCliParty = PartyClient::Party;
using PartyCliBattle = PartyClient::Battle;

struct PartySearchEntry {
    uint32_t id;
    uint32_t mode;
    uint32_t flags;
    uint32_t districtNumber;
    uint32_t districtLanguage;
    uint32_t partySize;
    uint32_t otherCount;
    char16_t description[32];
    char16_t leaderName[20];
    uint32_t primaryProfession;
    uint32_t secondaryProfession;
    uint32_t level;
    uint32_t sortKey;
};

struct PartySearchState {
    uint32_t ownEntry = 0;
    std::vector<uint32_t> requestsSent;  // bit sets, bit n in word n / 32
    std::vector<uint32_t> requestsReceived;
    std::vector<PartySearchEntry*> entries;  // by entry id
};

struct PartyCliFormation {
    std::vector<uint32_t> values;
    std::vector<uint32_t> triples;  // three words per item
};

struct PartyCliContext {
    uint32_t formationPresent = 0;
    PartyClient client;
    PartyCliFormation formation;
    PartySearchState search;
};

void* IPartyCliContextCreate();
void IPartyCliContextFree(void* value);
// The current context's party state; outside a registered context one process-wide record.
PartyCliContext* IPartyCliGetContext();
// Frees every search entry and empties the table; the own entry and bit sets stay.
void IPartyCliSearchFreeEntries(PartySearchState* search);
