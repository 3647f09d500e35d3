#pragma once
// The skill statistic icon: one of a skill's costs or times (energy, adrenaline, sacrifice,
// activation, recharge and the like) as a number beside the skill windows and tips.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t GM_CTL_SKILL_STAT_TYPES = 10;

// The create record (the create param points at it).
struct GmCtlSkStatParam {
    uint32_t skillId;
    uint32_t statType;  // below GM_CTL_SKILL_STAT_TYPES
};

struct ConstSkillData;

// The number a skill row shows for a statistic type: adrenaline in whole strikes (1), the
// energy cost (3), the sacrifice (4), the activation in whole seconds (5), the recharge (6,
// none for the special value) and the shown value (9); 0 for a type without a number.
uint32_t GmCtlSkStatValue(const ConstSkillData& row, uint32_t statType);

uint32_t GmCtlSkStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
