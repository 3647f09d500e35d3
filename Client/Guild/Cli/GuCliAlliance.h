#pragma once
// The own guild's alliance: the other guilds in alliance order (the leading guild, rank 3,
// first) in a list found by GUID through a hash, and the own guild's entry, which stands
// apart; from them the leading guild, the player's lead and the alliance's faction.

#include "Client/Guild/Cli/GuCliContext.h"

#include <stdint.h>

constexpr uint32_t GUILD_ALLIANCE_RANK_LEADER = 3;
constexpr uint32_t GUILD_ALLIANCE_RANK_MEMBER = 2;

// The leading guild's index: the first list entry when it leads, else the own entry's; 0 none.
uint32_t GuildCliGetAllyGuildIndex();
// The player leads the own guild (rank 5) and the own guild leads the alliance.
bool GuildCliIsAllianceLeader();
// Null cookie: the own entry while the list is empty, else the first list entry; otherwise the
// list entry after the cookie; null at the end.
const GuildAllianceEntry* GuildCliEnumGuilds(const GuildAllianceEntry* cookie);
// The alliance rank of a guild index (0: the own guild), 0 when it has no entry.
uint32_t GuildCliGetAllianceRank(uint32_t guildIndex);
const uint8_t* GuildCliGetAllianceGuid(uint32_t guildIndex);
// The leading guild's faction (4 none) and the points of the entries of ranks 2 and 3 whose
// guild records have that faction.
void GuildCliGetFaction(uint32_t* faction, uint32_t* points);

// Server messages 278 (UI_MSG_GUILD_ALLIANCE_ADDED {entry}, UI_MSG_GUILD_ALLIANCE_REMOVED
// {guild index}) and 279.
int IGuildCliOnAllianceEntry(const void* record);
int IGuildCliOnAllianceRemoved(const void* record);

// The own entry made again for the current own guild (none for index 0).
void IGuildCliAllianceRebuildOwn(GuildCliContext* context);
// A guild record has arrived: entries with its GUID take its index, and it gets the alliance flag.
void IGuildCliAllianceResolve(GuildCliContext* context, GuildCliGuild* guild);
// The game connection closed: every entry forgets its guild index until the records come again.
void IGuildCliAllianceDropIndexes(GuildCliContext* context);
// Every entry and the own entry freed; UI_MSG_GUILD_ALLIANCE_CLEARED.
void IGuildCliAllianceClear(GuildCliContext* context);
