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
