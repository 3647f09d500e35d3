#include "Client/Const/Tool/ConstCostume.h"

#include "Client/Const/Programmer/ConstChar.h"
#include "Tests/Support/TestSupport.h"

#include <functional>

TEST(ConstCostume, GivenFiles) {
    const uint32_t hats[] = {2543, 2555, 2567, 2579, 2591, 2627, 2639, 2603, 2615, 2536};
    for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
        EXPECT_EQ(ConstCostumeGetHatFile(1, profession), hats[profession - 1]);
        EXPECT_EQ(ConstCostumeFindHatSet(hats[profession - 1], profession), 1u);
    }
    const uint32_t body[] = {2544, 2547, 2546, 2545};
    for (unsigned slot = 0; slot < COSTUME_BODY_SLOTS; ++slot)
        EXPECT_EQ(ConstCostumeGetBodyFile(1, slot, 1), body[slot]);
    // Body sets are found by their slot-3 file.
    EXPECT_EQ(ConstCostumeFindBodySet(2545, 1), 1u);
    EXPECT_EQ(ConstCostumeFindBodySet(2544, 1), 0u);
    // A hat's file for another profession is not found.
    EXPECT_EQ(ConstCostumeFindHatSet(2543, 2), 0u);
    EXPECT_EQ(ConstCostumeFindHatSet(12345, 1), 0u);
    for (unsigned set : {22u, 23u})
        for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession)
            for (unsigned slot = 0; slot < COSTUME_BODY_SLOTS; ++slot)
                EXPECT_EQ(ConstCostumeGetBodyFile(set, slot, profession), 0u);
}

TEST(ConstCostume, Auras) {
    for (unsigned set = 1; set <= COSTUME_BODY_COUNT; ++set)
        EXPECT_EQ(ConstCostumeGetBodyAura(set), COSTUME_AURA_NONE);
    for (unsigned set = 1; set <= COSTUME_HAT_COUNT; ++set) {
        uint32_t want = set == 12 ? 41 : set == 49 ? 43 : set == 50 ? 42 : COSTUME_AURA_NONE;
        EXPECT_EQ(ConstCostumeGetHatAura(set), want) << set;
    }
}

// The tables start at profession 1: profession 0 has no files and finds no set.
TEST(ConstCostume, ProfessionZeroHasNoCostumes) {
    EXPECT_EQ(ConstCostumeGetBodyFile(1, 0, 0), 0u);
    EXPECT_EQ(ConstCostumeGetBodyFile(2, 3, 0), 0u);
    EXPECT_EQ(ConstCostumeGetHatFile(1, 0), 0u);
    EXPECT_EQ(ConstCostumeGetHatFile(2, 0), 0u);
    // The files of profession 10 of the previous set, once read for profession 0.
    EXPECT_EQ(ConstCostumeFindHatSet(ConstCostumeGetHatFile(1, 10), 0), 0u);
    EXPECT_EQ(ConstCostumeFindBodySet(ConstCostumeGetBodyFile(1, 3, 10), 0), 0u);
    EXPECT_EQ(ConstCostumeFindHatSet(0, 0), 0u);
}

TEST(ConstCostume, ChecksItsArguments) {
    struct Case {
        std::function<void()> call;
        const char* expression;
    } cases[] = {
        {[] { ConstCostumeGetBodyAura(0); }, "set - 1 < COSTUME_BODY_COUNT"},
        {[] { ConstCostumeGetBodyAura(24); }, "set - 1 < COSTUME_BODY_COUNT"},
        {[] { ConstCostumeGetHatAura(60); }, "set - 1 < COSTUME_HAT_COUNT"},
        {[] { ConstCostumeGetBodyFile(24, 4, 11); }, "set - 1 < COSTUME_BODY_COUNT"},
        {[] { ConstCostumeGetBodyFile(23, 4, 11); }, "slot < 4"},
        {[] { ConstCostumeGetBodyFile(23, 3, 11); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCostumeGetHatFile(0, 11); }, "set - 1 < COSTUME_HAT_COUNT"},
        {[] { ConstCostumeGetHatFile(59, 11); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCostumeFindBodySet(2545, 11); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCostumeFindHatSet(2543, 11); }, "profession < CHAR_PROFESSIONS"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.call(), c.expression);
}
