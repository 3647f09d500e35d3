#pragma once
// The guild client: the game server's guild messages 278-308 kept as the client's copy, read by
// the guild windows, tabard and cape drawing, name labels and the map through accessors, and
// the guild requests 179-191. Guild index 0 means the player's own guild everywhere; an index
// with no record gives each accessor's none result. The members, invitations and history are
// in GuCliMember.h, GuCliInvite.h and GuCliEvent.h, the alliance in GuCliAlliance.h.
//
// A request the client refuses itself does not go out: UI_MSG_GUILD_RESULT {cookie, code} is
// broadcast instead, with GUILD_RESULT_RANK when the player's rank is too low and
// GUILD_RESULT_NO_INVITE when the invitation slot is empty. Every request begins with the
// caller's cookie, which the server's answer (message 306) returns with its code.

#include "Client/Guild/Cli/GuCliContext.h"

#include <stdint.h>

struct MsgSendDef;
struct MsgRecvDef;

constexpr uint32_t GUILD_RESULT_NO_INVITE = 17;
constexpr uint32_t GUILD_RESULT_RANK = 25;

// UI payloads. UI_MSG_GUILD_RECORD and UI_MSG_GUILD_RECORD_FULL carry GuildCliUiRecord,
// UI_MSG_GUILD_INFO GuildCliUiInfo, UI_MSG_GUILD_TEXT GuildCliUiText; UI_MSG_GUILD_RESULT
// {cookie, code}, UI_MSG_GUILD_FACTION {faction, points}, UI_MSG_GUILD_SETTINGS {guild,
// status}; UI_MSG_GUILD_PLAYER_STATUS, UI_MSG_GUILD_HALL_CHANGED and UI_MSG_GUILD_FIELD_*
// one word. UI_MSG_GUILD_CHANGED, _CONNECTED, _MAP_UPDATE and _TABARD_CHANGED carry nothing.
struct GuildCliUiRecord {
    uint32_t guild;
    const GuildCliGuild* record;
};
struct GuildCliUiInfo {
    const char16_t* name;
    const char16_t* tag;
    uint32_t cape[GUILD_CAPE_WORDS];
};
struct GuildCliUiText {
    const char16_t* motd;
    const char16_t* author;  // empty while the message of the day is
};

// Start-up, before the first game connection.
void GuildCliRegisterSlot();
void GuildCliRegisterMessages();
const MsgSendDef* GuildCliGetSendTable(unsigned* count);
const MsgRecvDef* GuildCliGetRecvTable(unsigned* count);

// The mission client's calls: a game connection succeeded; the game connection closed (no
// broadcast); before a reconnect (UI_MSG_GUILD_CHANGED); every connect passes the value on.
void GuildCliClearPlayerGuild();
void GuildCliResetOnLeave();
void GuildCliResetAll();
uint32_t GuildCliGetConnectValue();
// The body of the server's connect-value message: 0 forgets the value, anything else raises
// it to the larger one.
void GuildCliOnConnectValue(uint32_t value);

uint32_t GuildCliGetPlayerGuildIndex();
const uint8_t* GuildCliGetPlayerGuildGuid();
uint32_t GuildCliGetPlayerRank();
// The character the guild data was sent for; null while empty.
const char16_t* GuildCliGetContextName();
uint32_t GuildCliIsConnected();
const char16_t* GuildCliGetName(uint32_t guild);
const char16_t* GuildCliGetTag(uint32_t guild);
uint32_t GuildCliGetRecordState(uint32_t guild);
// The cape design once the guild's status makes it valid, else null.
const uint32_t* GuildCliGetGuild(uint32_t guild);
// 4 and 0 without a record.
void GuildCliGetGuildFaction(uint32_t guild, uint32_t* faction, uint32_t* points);
uint32_t GuildCliGetValue1(uint32_t guild);
uint32_t GuildCliGetValue2(uint32_t guild);
uint32_t GuildCliGetValue3(uint32_t guild);
uint32_t GuildCliGetCategory(uint32_t guild);
uint32_t GuildCliIsInAlliance(uint32_t guild);
uint32_t GuildCliTestFlag2(uint32_t guild);
uint32_t GuildCliGetHostGuildIndex();
// The own hall's map id while the own guild's status allows it, else 880.
uint32_t GuildCliGetHallMapId();
const char16_t* GuildCliGetMotd();
const char16_t* GuildCliGetMotdAuthor();
// The holder of a map id, null when none holds it.
const GuildMapHolder* GuildCliFindEntry(uint32_t mapId);
uint32_t GuildCliGetMapHolderValue();
uint32_t GuildCliGetMapHolderCount(uint32_t side);

// Requests, with the rank they need.
void GuildCliRequest179(const char16_t* name, uint32_t cookie);  // 5 and above
void GuildCliRequest180(const char16_t* name, uint32_t cookie);  // exactly 5
void GuildCliInviteGuild(const char16_t* name, uint32_t cookie);  // 5 and above
void GuildCliInviteMember(const char16_t* name, uint32_t cookie);  // 4 and above
void GuildCliInviteGuest(const char16_t* name, uint32_t cookie);  // 4 and above
// The invitation of the slot must be held.
void GuildCliAcceptInvite(uint32_t slot, uint32_t cookie);
void GuildCliDeclineInvite(uint32_t slot, uint32_t cookie);
void GuildCliRequest184(const char16_t* name, uint32_t cookie);  // 4 and above
void GuildCliRequest185(uint32_t value, uint32_t cookie);  // 5 and above
void GuildCliRequest186(const char16_t* name, uint32_t cookie);  // 4 and above
void GuildCliRequest187(uint32_t cookie);
// Only while the own guild does not lead its alliance; otherwise nothing is sent or broadcast.
void GuildCliRequest188(uint32_t cookie);
void GuildCliRequest189(const char16_t* name, uint32_t cookie);  // 4 and above
void GuildCliSetMotd(const char16_t* text, uint32_t cookie);  // 4 and above
void GuildCliRequest191Kind0(const char16_t* text, uint32_t cookie);  // 4 and above
void GuildCliRequest191Kind2(const char16_t* text, uint32_t cookie);  // 4 and above

// The guild windows' transaction types 1-18: the request and kind each selects (the message
// of the day has no type; it goes through GuildCliSetMotd).
struct GuildCliTransaction {
    uint32_t requestId;  // 0: no such type
    uint32_t kind;       // of requests 181 and 191
};
GuildCliTransaction GuildCliGetTransaction(uint32_t type);
// Sends a transaction's request with the argument its request takes (a name or text, an
// invitation slot or a value); false for a type that names none.
struct GuildCliTransactionArgs {
    const char16_t* text;
    uint32_t slot;
    uint32_t value;
};
bool GuildCliSendTransaction(uint32_t type, uint32_t cookie, const GuildCliTransactionArgs& args);
