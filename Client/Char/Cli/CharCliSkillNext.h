#pragma once
// Walks the skills of one campaign and profession that the game offers (the rows of group 1),
// in id order, over the skill rows the character client reads.

#include <stdint.h>

// The next skill id after *cursor (start at 0: id 0 is never given); false when none is
// left. *cursor moves to the id given.
bool CharCliSkillNext(uint32_t campaign, uint32_t profession, uint32_t* cursor, uint32_t* skillId);
