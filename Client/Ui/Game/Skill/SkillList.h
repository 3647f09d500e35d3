#pragma once
// The skill lists' shared context: the skill being dragged between lists and the profession
// filter the lists open with. Reset for every map.

#include <stdint.h>

struct SkillListContext {
    uint32_t dragSkill;   // 0 none
    uint32_t profession;  // 0 all
};

void SkillListResetContext();
SkillListContext* SkillListGetContext();

// The UI root hands the skill lists the interface messages they follow. The lists themselves
// belong to the skill windows; with none built there is nothing to update yet.
void SkillListOnUiMessage(uint32_t value, const void* data);
