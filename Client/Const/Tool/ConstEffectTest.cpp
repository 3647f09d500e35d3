#include "Client/Const/Tool/ConstEffect.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstEffect, RowsRepeatTheirIndexButTheHole) {
    for (unsigned effect = 0; effect < CONST_EFFECTS; ++effect) {
        const ConstEffectData* row = ConstEffectGetData(effect);
        ASSERT_EQ(row->index, effect == 2036 ? CONST_EFFECTS : effect) << effect;
        ASSERT_EQ(ConstEffectFindData(effect), effect == 2036 ? nullptr : row) << effect;
    }
    EXPECT_EQ(ConstEffectGetData(2036)->model, 0u);
    EXPECT_EQ(ConstEffectFindData(CONST_EFFECTS), nullptr);
    EXPECT_EQ(ConstEffectFindData(0xFFFFFFFF), nullptr);
    EXPECT_ASSERT(ConstEffectGetData(CONST_EFFECTS), "index < arrsize(s_effect)");
}

TEST(ConstEffect, GivenModelsAndRestrictedRegionModels) {
    struct Case {
        unsigned effect;
        uint32_t model, restricted;
    } cases[] = {
        {184, 47251, 32051}, {209, 52380, 61623}, {264, 61641, 14821}, {277, 62090, 42100}, {280, 14888, 47711},
        {885, 156214, 47711}, {0, 78727, 0}, {620, 84214, 0}, {1587, 265520, 0}, {1588, 265521, 0}, {2076, 369351, 0},
    };
    unsigned restricted = 0;
    for (unsigned effect = 0; effect < CONST_EFFECTS; ++effect)
        restricted += ConstEffectGetData(effect)->restricted != 0;
    EXPECT_EQ(restricted, 6u);
    for (const Case& c : cases) {
        EXPECT_EQ(ConstEffectGetData(c.effect)->model, c.model) << c.effect;
        EXPECT_EQ(ConstEffectGetData(c.effect)->restricted, c.restricted) << c.effect;
        EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_EFFECT, c.effect)) << c.effect;
    }
    // The other models are not supplied yet.
    EXPECT_TRUE(ConstFileIdIsPlaceholder(ConstEffectGetData(1)->model));
    EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_EFFECT, 1));
}
