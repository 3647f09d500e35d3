#pragma once
// The own guild's member roster: records by slot (slot 0 never used), found by name through a
// hash of StrHash, with a count per rank; and the member update that several server messages
// assemble before one applies it.

#include "Client/Guild/Cli/GuCliContext.h"

#include <stdint.h>

// UI_MSG_GUILD_MEMBER_UPDATE; UI_MSG_GUILD_MEMBER_ADDED carries {address of the name} and
// UI_MSG_GUILD_MEMBER_REMOVED {slot}.
struct GuildCliUiMemberUpdate {
    const char16_t* name;
    uint32_t oldStatusTime;
    uint32_t oldStatus;
};

// The address of the member's name (its handle), null when the slot is empty or beyond.
const char16_t* GuildCliFindMember(uint32_t slot);
// The next present member at or after *cookie (start 0), *cookie moved past it; null at the end.
const char16_t* GuildCliNextMember(uint32_t* cookie);
// The member record of a name (whole string, case-sensitive), null when there is none.
const GuildMemberRec* GuildCliFindMemberByName(const char16_t* name);
uint32_t GuildCliGetMemberTotal();
// Members of ranks 3, 4 and 5.
uint32_t GuildCliCountSeniorMembers();
uint32_t GuildCliGetRankCount(uint32_t rank);

// Server messages 295-301.
int IGuildCliOnMemberAdd(const void* record);
int IGuildCliOnMemberRemove(const void* record);
int IGuildCliOnMemberPart(unsigned msgId, const void* record);
int IGuildCliOnMemberApply(const void* record);

// Every member freed and the pending update with them; only the reserved slot stays.
void IGuildCliMembersClear(GuildCliContext* context);
