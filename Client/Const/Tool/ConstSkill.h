#pragma once
// The skill definitions, the energy costs, the scaling of a skill's values with its attribute
// and the slots of a skill bar that conflict with placing a skill.

#include <stdint.h>

constexpr unsigned SKILLS = 3436;  // as a skill id: no skill
constexpr unsigned CHAR_SKILL_HOTKEYS = 8;
constexpr unsigned CONST_SKILL_ENERGIES = 19;

constexpr uint32_t SKILLFLAG_TOUCH = 0x2;
constexpr uint32_t SKILLFLAG_ELITE = 0x4;
constexpr uint32_t SKILLFLAG_HALF_RANGE = 0x8;
constexpr uint32_t CONST_SKILL_FLAG_SHOW_VALUE9 = 0x1;
constexpr uint32_t CONST_SKILL_FLAG_MULTI_SLOT = 0x10;
constexpr uint32_t CONST_SKILL_FLAG_LIMITED = 0x80000;          // at most three on a bar
constexpr uint32_t CONST_SKILL_FLAG_DECK_RELATED = 0x400000;    // the related skill stands in on deck maps
constexpr uint32_t CONST_SKILL_FLAG_KEEPS_ACTION = 0x800000;
constexpr uint32_t CONST_SKILL_FLAG_MAP_BARRED = 0x2000000;

constexpr uint32_t CONST_SKILL_RECHARGE_SPECIAL = 0x7fffffff;

struct ConstSkillData {
    uint32_t id;
    uint32_t reserved;
    uint32_t chapter;
    uint32_t type;
    uint32_t flags;
    uint32_t combo;
    uint32_t flagWords[3];
    uint32_t weapon;
    uint8_t profession;
    uint8_t attribute;  // 51: none
    uint8_t title;      // 48: none
    uint8_t spare1;
    uint32_t related;  // skill id
    uint8_t imageKind;
    uint8_t target;
    uint8_t spareKind;
    uint8_t group;
    uint8_t value9;
    uint8_t energy;  // index into the energy table
    uint8_t healthSacrifice;
    uint8_t spare2;
    uint16_t adrenaline;  // 1/25 strike
    uint16_t spare3;
    float activation;  // seconds
    float secondTime;
    int32_t durationAt0;
    int32_t durationAt15;
    int32_t recharge;  // seconds
    uint32_t reserved2[3];
    int32_t scaleAt0;
    int32_t scaleAt15;
    int32_t bonusAt0;
    int32_t bonusAt15;
    float reserved3[2];
    uint32_t effects[6];
    uint32_t icon;  // file ids
    uint32_t altIcon;
    uint32_t largeIcon;
    uint32_t name;  // text ids
    uint32_t conciseDescription;
    uint32_t description;
};

const ConstSkillData* ConstSkillGetData(unsigned skill);
// For a skill id from outside (the servers): null when it names no skill.
const ConstSkillData* ConstSkillFindData(uint32_t skill);
const int32_t* ConstSkillGetEnergy(unsigned energy);

// The value at an attribute level on the line through the values at levels 0 and 15; never
// below 0.
uint32_t ConstSkillScale(int32_t level, int32_t valueAt0, int32_t valueAt15);

// One bit per slot of the bar that conflicts with placing skill into slot.
uint32_t ConstSkillGetBarConflicts(unsigned skill, unsigned slot, const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS]);
// The same rules over rows given by the caller: own is the row of skill, rows[i] that of
// hotkeySkills[i].
uint32_t ConstSkillGetRowConflicts(unsigned skill, const ConstSkillData& own, unsigned slot,
                                   const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS],
                                   const ConstSkillData* const rows[CHAR_SKILL_HOTKEYS]);
// A bar from outside (the servers): false, with no mask, when a slot names no skill.
bool ConstSkillFindBarConflicts(uint32_t skill, unsigned slot, const uint32_t hotkeySkills[CHAR_SKILL_HOTKEYS],
                                uint32_t* mask);

bool ConstSkillTypeKeepsAction(uint32_t type);
