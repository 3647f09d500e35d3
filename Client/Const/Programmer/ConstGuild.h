#pragma once
// Guild emblems, tabard pieces and the gold costs of the guild-hall services.

#include <stdint.h>

constexpr unsigned GUILD_SERVICES = 15;  // as a service: none

unsigned ConstGuildGetEmblemCount();
// The emblems offered to the player: all but the last two.
unsigned ConstGuildGetValidEmblemCount();
// The emblem, base and pattern lookups never stop: a value out of range gives the first
// entry.
const uint32_t* ConstGuildGetEmblemFile(unsigned emblem);

unsigned ConstGuildGetTabardBaseCount();
// The base texture, and the texture drawn when the tabard's layout value is not 0.
const uint32_t* ConstGuildGetTabardBaseFiles(unsigned piece);
unsigned ConstGuildGetTabardPatternCount();
// 0: no pattern texture.
const uint32_t* ConstGuildGetTabardPatternFile(unsigned pattern);

// second is always 0.
void ConstGuildGetService(unsigned service, uint32_t* cost, uint32_t* second);
// For a service from outside (the servers): false, with nothing written, when it names no
// service.
bool ConstGuildFindService(uint32_t service, uint32_t* cost, uint32_t* second);
