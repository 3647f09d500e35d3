#pragma once
// Character rules that hold without any state: the packing of a character's appearance into one
// word, attribute-point costs, experience brackets and the skill price schedules.

#include <stdint.h>

constexpr unsigned CHAR_APPEARANCE_SLOTS = 8;
constexpr unsigned CHAR_ATTRIB_RANKS = 13;
constexpr unsigned CHAR_SKILL_PRICE_STEPS = 21;
// The appearance slot that holds the primary profession.
constexpr unsigned CHAR_APPEARANCE_PRIMARY = 3;

// value masked to the slot's width, moved to its place; -1 gives the slot's mask.
uint32_t CharDataAppearanceMake(unsigned slot, int32_t value);
uint32_t CharDataAppearanceGet(unsigned slot, uint32_t bits);
// Points the attribute's rank cost in total to reach (0 for rank 0).
int32_t CharDataAttribGetCost(unsigned rank);
// Points the next rank costs: -1 at the highest rank.
int32_t CharDataAttribGetNextCost(unsigned rank);
// Experience needed for the point count.
uint32_t CharDataExperienceGetSkillRequirement(uint32_t points);
// The bracket [*outStart, *outEnd) that holds the experience.
void CharDataExperienceGetProgress(uint32_t experience, uint32_t* outStart, uint32_t* outEnd);
uint32_t CharDataSkillGetPrice(uint32_t count, bool useA);

class AgTimerNode;

// A character agent's wake-up: the earliest of the deadlines whose bit is set in pending (bit i
// for times[i]), compared by the sign of their difference so the clock's wrap does not matter;
// with no bit set the timer leaves its queue.
void CharCliAgentArmTimer(AgTimerNode* timer, uint32_t pending, unsigned count, const uint32_t* times);
