#pragma once
// The player's wishes sent to the game server for the controlled character. Each checks the
// local state first and drops what cannot go: "alive" requests need a controlled character
// that is not dead ("alive, stop" ones stop it first), "char" ones any controlled character.
// The bool ones are true when the request went out; the uint32_t ones 0 when it went out, else
// the reason (the dead-status value, the map kind, or all bits set).

#include "Client/Char/CharMsg.h"

#include <stdint.h>

// The result of a request that found no controlled character or the connection refused.
constexpr uint32_t CHAR_REQUEST_NOT_SENT = 0xFFFFFFFF;

bool CharCliSendMsg38(uint32_t agent, uint32_t value);  // game map and char
bool CharCliSendMsg40();
// Request 44 with byte 1 on a game map: 0 when sent, else the map kind (or all bits set).
uint32_t CharCliSendMsg44(uint32_t value);
bool CharCliSendMsg44Ex(uint32_t value, uint32_t flag);  // game map
// Request 46 only while the controlled character carries a bundle.
bool CharCliDropBundle();
bool CharCliSendMsg41(uint32_t value);  // char
bool CharCliSendMsg51(uint32_t agent);  // alive, stop
bool CharCliSendMsg52(uint32_t value, uint32_t kind, uint32_t count, const uint32_t* values);
bool CharCliSendMsg53(uint32_t value, uint32_t kind, uint32_t value2);
// Texts cut to 31 and 5 characters.
bool CharCliSendMsg54(uint32_t value, const char16_t* name, const char16_t* tag);
bool CharCliSendMsg56(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6,
                      uint32_t v7);
bool CharCliSendMsg57(uint32_t agent, uint32_t value);  // alive, stop
bool CharCliSendMsg59(uint32_t value);
bool CharCliSendMsg60(uint32_t value);
bool CharCliSendMsg63(uint32_t agent, uint32_t value);  // alive, stop
bool CharCliSendMsg73(uint32_t agent);                  // alive, stop
bool CharCliSendMsg75(uint32_t value);
bool CharCliSendMsg78(uint32_t kind, const char16_t* text);
bool CharCliSendMsg81(uint32_t agent, uint32_t value);  // alive, stop
bool CharCliSendMsg82(uint32_t agent, uint32_t value);  // alive, stop
bool CharCliSendMsg83(uint32_t value);
// Request 193: the target the world view shows and the automatic target marked beside it.
bool CharCliReportTarget(uint32_t shown, uint32_t secondary);
// char; at most 256 bytes.
bool CharCliSendPrefs(uint32_t bytes, const uint8_t* data);
bool CharCliSendTransactionQuote(uint32_t flag, uint32_t kind, uint32_t value, uint32_t giveItemCount,
                                 const uint32_t* giveItems, uint32_t gold, uint32_t recvItemCount,
                                 const uint32_t* recvItems);
// Give quantities equal to what the items hold are left out; without quantity lists request
// 74, else 77 (1 for each item of a list given without).
uint32_t CharCliSendTransaction(uint32_t kind, uint32_t value, uint32_t giveItemCount, const uint32_t* giveItems,
                                const uint8_t* giveQuantities, uint32_t gold, uint32_t recvItemCount,
                                const uint32_t* recvItems, const uint8_t* recvQuantities);

// Walking: the direction scaled by speed, the key axes a and b choosing the move code; request
// 61 only with `send`.
bool CharCliMoveDirection(float x, float y, float speed, int32_t a, int32_t b, bool send);
// The point must lie inside the map's rectangle (right and bottom edges outside).
bool CharCliMoveToPoint(const CharCliPathPos& point);
// Request 71 once the character moved by 1 or more on either axis or changed planes.
bool CharCliReportMove();
bool CharCliMapSetPoint(const CharCliPathPos& point);
// Turning by keys, rotation in -1..1 (else the program stops), for a living character; the
// record sends the turn requests.
void CharCliTurnControlled(float rotation);
// The camera's auto-facing of any controlled character.
void CharCliControlledSetAutoFace(bool on);

// Uses the skill on the hot key of the agent's bar: 0 when request 39 or 70 went out; the map
// kind off a game map; the dead-status value while dead; non-zero for no skill or a skill that
// cannot be activated.
uint32_t CharCliSkillBarActivate(uint32_t agent, uint32_t hotKey, uint32_t a, uint32_t b);
