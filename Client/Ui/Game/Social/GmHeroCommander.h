#pragma once
// The hero commander slots at their least: each hero of the local player takes the first free
// of seven slots (dialogs 0 to 6 of the game view) when it joins and frees it when it leaves.
// The commanders' panels, their skill use and commands come with their own module.

#include <stdint.h>

constexpr unsigned GM_HERO_COMMANDER_SLOTS = 7;
constexpr int32_t GM_HERO_COMMANDER_NONE = -1;

// The agent's slot, GM_HERO_COMMANDER_NONE when it has none.
int32_t GmHeroCommanderFind(uint32_t agent);
// The first free slot for the agent (its own when it has one); none (logged) when all are taken.
int32_t GmHeroCommanderAssign(uint32_t agent);
void GmHeroCommanderFree(uint32_t agent);
// The agent in a slot, 0 for a free slot or one past the last.
uint32_t GmHeroCommanderAgent(unsigned slot);
void GmHeroCommanderReset();
