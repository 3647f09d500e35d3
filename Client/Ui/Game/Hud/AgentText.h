#pragma once
// The agents' floating texts over the game view (names, damage numbers, party texts): the
// game view ages them every tick and resets them per map.

#include <stdint.h>

// Drops every text.
void AtReset();
// Drops the party members' texts only.
void AtPartyReset();
// Ages the texts by elapsed seconds; a text past its life goes.
void AtUpdate(float elapsed);
// A text of the agent for seconds; party texts go with AtPartyReset too.
void AtAdd(uint32_t agent, float seconds, bool party);
unsigned AtCount();
