#include "Client/Const/Tool/ConstSkill.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstSkill.inc"

static_assert(arrsize(s_skill) == SKILLS && arrsize(s_energyTable) == CONST_SKILL_ENERGIES);

const ConstSkillData* ConstSkillGetData(unsigned skill) {
    unsigned index = skill;
    ASSERT(index < arrsize(s_skill));
    return &s_skill[index];
}

const ConstSkillData* ConstSkillFindData(uint32_t skill) {
    return skill < arrsize(s_skill) ? &s_skill[skill] : nullptr;
}

const int32_t* ConstSkillGetEnergy(unsigned energy) {
    unsigned index = energy;
    ASSERT(index < arrsize(s_energyTable));
    return &s_energyTable[index];
}

uint32_t ConstSkillScale(int32_t level, int32_t valueAt0, int32_t valueAt15) {
    // 32-bit arithmetic that wraps, done unsigned so that the wrap is defined.
    int32_t d = (int32_t)(((uint32_t)valueAt15 - (uint32_t)valueAt0) * (uint32_t)level);
    float q = (float)((double)(float)d / 15.0);
    int32_t r = (int32_t)((uint32_t)valueAt0 + (uint32_t)MathRound(q));
    return r < 0 ? 0 : (uint32_t)r;
}

uint32_t ConstSkillGetRowConflicts(unsigned skill, const ConstSkillData& own, unsigned slot,
                                   const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS],
                                   const ConstSkillData* const rows[CHAR_SKILL_HOTKEYS]) {
    uint32_t mask = 0;
    unsigned limited = 0;
    for (unsigned hotkey = CHAR_SKILL_HOTKEYS; hotkey--;) {
        const ConstSkillData& other = *rows[hotkey];
        bool conflict;
        if (hotkeySkills[hotkey] == skill && !(own.flags & CONST_SKILL_FLAG_MULTI_SLOT))
            conflict = true;
        else if ((own.flags & other.flags & SKILLFLAG_ELITE) && hotkey != slot)
            conflict = true;
        else {
            // The limit counts every such slot met, marking from the third on; a slot below
            // the limit may still conflict by title.
            bool limit = (own.flags & other.flags & CONST_SKILL_FLAG_LIMITED) && hotkey != slot && ++limited >= 3;
            conflict = limit || (own.title == 5 && other.title == 6) || (own.title == 6 && other.title == 5);
        }
        if (conflict)
            mask |= 1u << hotkey;
    }
    return mask;
}

uint32_t ConstSkillGetBarConflicts(unsigned skill, unsigned slot, const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS]) {
    ASSERT(skill < arrsize(s_skill));
    const ConstSkillData* rows[CHAR_SKILL_HOTKEYS];
    for (unsigned hotkey = CHAR_SKILL_HOTKEYS; hotkey--;) {
        ASSERT(hotkeySkills[hotkey] < arrsize(s_skill));
        rows[hotkey] = &s_skill[hotkeySkills[hotkey]];
    }
    return ConstSkillGetRowConflicts(skill, s_skill[skill], slot, hotkeySkills, rows);
}

bool ConstSkillFindBarConflicts(uint32_t skill, unsigned slot, const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS],
                                uint32_t* mask) {
    if (skill >= arrsize(s_skill))
        return false;
    for (unsigned hotkey = 0; hotkey < CHAR_SKILL_HOTKEYS; ++hotkey)
        if (hotkeySkills[hotkey] >= arrsize(s_skill))
            return false;
    *mask = ConstSkillGetBarConflicts(skill, slot, hotkeySkills);
    return true;
}

bool ConstSkillTypeKeepsAction(uint32_t type) {
    return type == 3 || type == 15 || type == 16 || type == 20;
}
