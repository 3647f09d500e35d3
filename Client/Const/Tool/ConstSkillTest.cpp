#include "Client/Const/Tool/ConstSkill.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstSkill, ScaleFollowsTheLineThroughLevels0And15) {
    struct Case {
        int32_t level, low, high;
        uint32_t expected;
    } cases[] = {
        {0, 5, 20, 5}, {7, 5, 20, 12}, {15, 5, 20, 20}, {19, 5, 20, 24},
        {11, 10, 0, 3}, {15, 10, 0, 0}, {20, 10, 0, 0},
        {0, 7, 7, 7}, {12, 7, 7, 7}, {30, 7, 7, 7}, {5, -3, -3, 0},
        {1, 0, 15, 1}, {1, 0, 7, 0}, {1, 0, 8, 1},  // 7/15 rounds down, 8/15 up
        {3, 0, -15, 0}, {1, 10, 2, 9},              // 10 - 0.53 rounds to 9
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstSkillScale(c.level, c.low, c.high), c.expected) << c.level << " " << c.low << " " << c.high;
}

TEST(ConstSkill, EnergyTableAndRows) {
    const int32_t energy[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, -1};
    for (unsigned k = 0; k < CONST_SKILL_ENERGIES; ++k)
        EXPECT_EQ(*ConstSkillGetEnergy(k), energy[k]) << k;
    EXPECT_ASSERT(ConstSkillGetEnergy(19), "index < arrsize(s_energyTable)");
    for (unsigned skill = 0; skill < SKILLS; ++skill)
        ASSERT_EQ(ConstSkillGetData(skill)->id, skill);
    EXPECT_ASSERT(ConstSkillGetData(SKILLS), "index < arrsize(s_skill)");
    EXPECT_EQ(ConstSkillFindData(SKILLS), nullptr);
    EXPECT_EQ(ConstSkillFindData(0xFFFFFFFF), nullptr);
    EXPECT_EQ(ConstSkillFindData(814), ConstSkillGetData(814));
    EXPECT_EQ(ConstSkillGetData(799)->profession, 7);
    EXPECT_TRUE(ConstSkillGetData(799)->flags & SKILLFLAG_ELITE);
}

static ConstSkillData Row(uint32_t flags, uint8_t title = 48) {
    ConstSkillData row = {};
    row.flags = flags;
    row.title = title;
    return row;
}

TEST(ConstSkill, BarConflictsFollowTheRulesInOrder) {
    const ConstSkillData empty = Row(0), elite = Row(SKILLFLAG_ELITE), limited = Row(CONST_SKILL_FLAG_LIMITED),
                         multi = Row(CONST_SKILL_FLAG_MULTI_SLOT), title5 = Row(0, 5), title6 = Row(0, 6),
                         limited6 = Row(CONST_SKILL_FLAG_LIMITED, 6), limited5 = Row(CONST_SKILL_FLAG_LIMITED, 5);
    struct Case {
        const char* name;
        unsigned skill;
        const ConstSkillData* own;
        unsigned slot;
        unsigned bar[8];  // skill ids, 0 = empty
        const ConstSkillData* rows[8];
        uint32_t expected;
    };
    const ConstSkillData* e = &empty;
    const Case cases[] = {
        {"elite in slot 3, place into 5", 20, &elite, 5, {0, 0, 0, 10, 0, 0, 0, 0}, {e, e, e, &elite, e, e, e, e}, 1u << 3},
        {"elite in slot 3, place into 3", 20, &elite, 3, {0, 0, 0, 10, 0, 0, 0, 0}, {e, e, e, &elite, e, e, e, e}, 0},
        {"limited in 6, 4, 1, place into 0", 20, &limited, 0, {0, 11, 0, 0, 12, 0, 13, 0},
         {e, &limited, e, e, &limited, e, &limited, e}, 1u << 1},
        {"limited in 7, 6, 4, 1, place into 6", 20, &limited, 6, {0, 11, 0, 0, 12, 0, 13, 14},
         {e, &limited, e, e, &limited, e, &limited, &limited}, 1u << 1},
        {"title 5 against title 6", 20, &title5, 0, {0, 0, 30, 0, 0, 0, 0, 0}, {e, e, &title6, e, e, e, e, e}, 1u << 2},
        {"title 6 against title 5, also in the target slot", 20, &title6, 2, {0, 0, 30, 0, 0, 0, 0, 0},
         {e, e, &title5, e, e, e, e, e}, 1u << 2},
        {"title conflict where the limit is not reached", 20, &limited5, 0, {0, 0, 30, 0, 0, 0, 0, 0},
         {e, e, &limited6, e, e, e, e, e}, 1u << 2},
        {"the same skill", 20, &empty, 0, {0, 0, 0, 0, 20, 0, 0, 0}, {e, e, e, e, e, e, e, e}, 1u << 4},
        {"the same skill, several slots allowed", 20, &multi, 0, {0, 0, 0, 0, 20, 0, 0, 0}, {e, e, e, e, &multi, e, e, e}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstSkillGetRowConflicts(c.skill, *c.own, c.slot, c.bar, c.rows), c.expected) << c.name;
}

TEST(ConstSkill, BarConflictsOnTheTable) {
    // 799 and 781 are elite skills of the sealed-deck pools.
    const uint32_t bar[8] = {0, 0, 0, 781, 0, 0, 0, 0};
    EXPECT_EQ(ConstSkillGetBarConflicts(799, 5, bar), 1u << 3);
    EXPECT_EQ(ConstSkillGetBarConflicts(799, 3, bar), 0u);
    EXPECT_EQ(ConstSkillGetBarConflicts(781, 5, bar), 1u << 3);
    uint32_t mask = 0;
    EXPECT_TRUE(ConstSkillFindBarConflicts(799, 5, bar, &mask));
    EXPECT_EQ(mask, 1u << 3);
    const uint32_t broken[8] = {0, 0, 0, 0, 0, 0, 0, SKILLS};
    EXPECT_FALSE(ConstSkillFindBarConflicts(799, 5, broken, &mask));
    EXPECT_FALSE(ConstSkillFindBarConflicts(SKILLS, 5, bar, &mask));
    EXPECT_ASSERT(ConstSkillGetBarConflicts(799, 5, broken), "hotkeySkills[hotkey] < arrsize(s_skill)");
    EXPECT_ASSERT(ConstSkillGetBarConflicts(SKILLS, 5, bar), "skill < arrsize(s_skill)");
}

TEST(ConstSkill, TypesThatKeepTheAction) {
    for (uint32_t type = 0; type < 32; ++type)
        EXPECT_EQ(ConstSkillTypeKeepsAction(type), type == 3 || type == 15 || type == 16 || type == 20) << type;
}
