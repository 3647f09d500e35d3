#include "Client/Ui/Game/Skill/SkillList.h"

static SkillListContext s_context;

void SkillListResetContext() { s_context = SkillListContext(); }

SkillListContext* SkillListGetContext() { return &s_context; }

void SkillListOnUiMessage(uint32_t value, const void* data) {
    (void)value;
    (void)data;
}
