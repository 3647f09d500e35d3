#pragma once
// The party search: the parties that advertise themselves, the own party's entry and the
// requests between it and the others.

#include "Client/Party/Cli/PyCliContext.h"

#include <stdint.h>

uint32_t PartyCliSearchGetOwnEntry();
const PartySearchEntry* PartyCliSearchGetEntry(uint32_t id);
const PartySearchEntry* PartyCliSearchEnum(uint32_t* cookie);
bool PartyCliSearchHasEntry(uint32_t id);
bool PartyCliSearchTestEntry(uint32_t id);
void PartyCliSearchAdvertise(uint32_t mode, const char16_t* description, uint32_t entryId);
void PartyCliSearchWithdraw();
void PartyCliSearchSendRequest(uint32_t entryId);
void PartyCliSearchSendAnswer(uint32_t entryId);
void PartyCliSearchSetMode(uint32_t mode);
