#pragma once
// The invitations offered to the player: records by slot (slot 0 never used), with a count per
// kind (0 to an alliance, 1 as a member, 2 as a guest).

#include "Client/Guild/Cli/GuCliContext.h"

#include <stdint.h>

// The invitation of a slot, null when empty or beyond.
const GuildInvite* GuildCliGetInvite(uint32_t slot);
const uint8_t* GuildCliGetInviteGuid(uint32_t slot);
// The next present invitation at or after *cookie (start 0), *cookie moved past it; null at the end.
const GuildInvite* GuildCliEnumInvites(uint32_t* cookie);
uint32_t GuildCliGetInviteCount(uint32_t kind);

// Server messages 291 (UI_MSG_GUILD_INVITE_ADDED {record}) and 292 (UI_MSG_GUILD_INVITE_REMOVED
// {slot}).
int IGuildCliOnInviteAdd(const void* record);
int IGuildCliOnInviteRemove(const void* record);

// Drops every invitation of a kind, each announced as removed when notify is set.
void IGuildCliInvitesDropKind(GuildCliContext* context, uint32_t kind, bool notify);
void IGuildCliInvitesClear(GuildCliContext* context);
