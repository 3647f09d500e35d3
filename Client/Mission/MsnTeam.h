#pragma once
// The teams of the current game: one record per party that takes part, found by party id or by
// the token its agents carry (several teams may share one).

#include <stdint.h>
#include <vector>

enum : uint32_t {
    TEAM_PARTY_FLAG_ACCOUNT = 0x1,
    TEAM_PARTY_FLAG_GUILD = 0x2,
    TEAM_PARTY_FLAG_EMBLEM = 0x4,
};
constexpr uint32_t TEAM_VALUE_NONE = 7;
constexpr unsigned TEAM_NAME_CHARS = 20;
constexpr unsigned TEAM_GUILD_NAME_CHARS = 32;
constexpr unsigned TEAM_GUILD_TAG_CHARS = 5;

struct MsnTeamAccount {
    uint32_t value1;
    uint32_t value2;
    char16_t name[TEAM_NAME_CHARS];
};

struct MsnTeamGuild {
    uint32_t value1;
    uint32_t value2;
    uint32_t emblem[7];
    char16_t name[TEAM_GUILD_NAME_CHARS];
    char16_t tag[TEAM_GUILD_TAG_CHARS + 1];
};

struct MsnTeamRecord {
    uint32_t key;
    uint32_t partyId;
    uint32_t flags;
    uint32_t colour;
    uint32_t value;
    char16_t name[TEAM_NAME_CHARS];
    MsnTeamAccount* accountInfo;
    MsnTeamGuild* guildInfo;
};

struct MsnTeamTable {
    std::vector<MsnTeamRecord*> byPartyId;  // null where no team
    std::vector<MsnTeamRecord*> all;        // insertion order
};

void MsnTeamClear(MsnTeamTable* table);
MsnTeamRecord* MsnTeamFind(const MsnTeamTable* table, uint32_t partyId);
// The n-th team (from 0) with the key, or null.
MsnTeamRecord* MsnTeamFindByKey(const MsnTeamTable* table, uint32_t key, unsigned n);

// The server's team messages; each drops (logged) what does not fit the table.
int MsnTeamOnAdded(uint32_t partyId, uint32_t key, uint32_t flags, uint32_t colour, uint32_t value,
                   const char16_t* name);
int MsnTeamOnAccount(uint32_t partyId, uint32_t value1, uint32_t value2, const char16_t* name);
int MsnTeamOnGuild(uint32_t partyId, const uint32_t emblem[7], uint32_t value1, uint32_t value2,
                   const char16_t* name, const char16_t* tag);
// The server's notice about a team (key 0: none), shown as an agent label; a key no team
// carries and numbers beyond the notice table show nothing.
int MsnTeamOnNotice(uint32_t notice, uint32_t key);

// The windows' questions, in a game map only (any other map kind is the caller's mistake).
unsigned MissionCliGetTeamCount();
uint32_t MissionCliGetTeamColor(uint32_t partyId);
uint32_t MissionCliGetTeamInfo(uint32_t partyId);
uint32_t MissionCliGetTeamInfoExtra(uint32_t partyId);
const uint32_t* MissionCliGetTeamEmblem(uint32_t partyId);
uint32_t MissionCliGetTeamValue(uint32_t partyId);
uint32_t MissionCliFindTeamEntry(uint32_t key, unsigned n);
void MissionCliGetTeams(std::vector<uint32_t>* keys);
// Any map kind: true when a team carries the key.
bool MissionCliValidateTeam(uint32_t key);
