#include "Client/Char/CharData.h"
#include "Client/Char/CharPool.h"

#include <gtest/gtest.h>

namespace {

TEST(CharData, AppearanceSlots) {
    EXPECT_EQ(CharDataAppearanceMake(3, 5), 0x00500000u);
    EXPECT_EQ(CharDataAppearanceGet(3, 0x00500000), 5u);
    EXPECT_EQ(CharDataAppearanceMake(4, -1), 0xC0000000u);
    // Values wider than their slot are cut to it; the masks of all slots cover the word once.
    EXPECT_EQ(CharDataAppearanceMake(6, 3), 1u);
    uint32_t all = 0;
    for (unsigned slot = 0; slot < CHAR_APPEARANCE_SLOTS; ++slot) {
        uint32_t mask = CharDataAppearanceMake(slot, -1);
        EXPECT_EQ(all & mask, 0u) << slot;
        all |= mask;
        EXPECT_EQ(CharDataAppearanceGet(slot, mask), mask >> __builtin_ctz(mask)) << slot;
    }
    EXPECT_EQ(all, 0xFFFFFFFFu);
}

TEST(CharData, AttributeCostsAndPrices) {
    EXPECT_EQ(CharDataAttribGetCost(0), 0);
    EXPECT_EQ(CharDataAttribGetCost(1), 1);
    EXPECT_EQ(CharDataAttribGetCost(12), 20);
    EXPECT_EQ(CharDataAttribGetNextCost(0), 1);
    EXPECT_EQ(CharDataAttribGetNextCost(12), -1);
    EXPECT_EQ(CharDataSkillGetPrice(25, true), 500u);
    EXPECT_EQ(CharDataSkillGetPrice(0, false), 50u);
    EXPECT_EQ(CharDataSkillGetPrice(20, false), 1000u);
    EXPECT_EQ(CharDataSkillGetPrice(1, true), 30u);
}

TEST(CharData, ExperienceBrackets) {
    struct Case {
        uint32_t experience, start, end;
    };
    const Case cases[] = {
        {0, 0, 2000},
        {1999, 0, 2000},
        {2000, 2000, 4600},
        {182599, 168000, 182600},
        {182600, 182600, 197600},
        {197599, 182600, 197600},
        // Far past the quadratic rule: no 32-bit overflow in the bracket.
        {4294900000u, 4294892600u, 4294907600u},
    };
    for (const Case& c : cases) {
        uint32_t start = 1, end = 1;
        CharDataExperienceGetProgress(c.experience, &start, &end);
        EXPECT_EQ(start, c.start) << c.experience;
        EXPECT_EQ(end, c.end) << c.experience;
    }
}

TEST(CharDataDeathTest, ProgrammingErrorsStop) {
    EXPECT_DEATH(CharDataAppearanceMake(8, 0), "slot < arrsize");
    EXPECT_DEATH(CharDataAttribGetCost(13), "level < arrsize");
    CharPool pool;
    CharPoolInit(&pool);
    EXPECT_DEATH(CharPoolSetFraction(&pool, 0, 1.5f), "fraction <= 1.0f");
    EXPECT_DEATH(CharPoolSetRange(&pool, 0, 0, false), "range > 0");
}

CharPool Pool(float value, float range, float rate, uint32_t time = 1000) {
    return CharPool{value, range, rate, time};
}

TEST(CharPool, AdvanceStaysInside) {
    struct Case {
        CharPool pool;
        uint32_t time;
        float expected;
    };
    const Case cases[] = {
        {Pool(10, 100, -5), 4000, 0},      // falls to zero, not below
        {Pool(-3, 100, -5), 4000, -3},     // already below zero: stays
        {Pool(10, 100, 5), 4000, 25},      // rises at its rate
        {Pool(90, 100, 5), 4000, 100},     // stops at the maximum
        {Pool(50, 100, 5), 999, 100},      // 1 ms before the stamp: the clock wrapped
        {Pool(50, 100, -5), 999, 0},
    };
    for (const Case& c : cases) {
        CharPool pool = c.pool;
        EXPECT_FLOAT_EQ(CharPoolGetValue(&pool, c.time), c.expected);
        EXPECT_EQ(pool.time, c.pool.time);
        EXPECT_FLOAT_EQ(CharPoolAdvance(&pool, c.time), c.expected);
        EXPECT_EQ(pool.time, c.time);
    }
    CharPool fresh;
    CharPoolInit(&fresh);
    EXPECT_FLOAT_EQ(fresh.value, 1);
    EXPECT_FLOAT_EQ(fresh.range, 1);
}

TEST(CharPool, RangeChanges) {
    struct Case {
        float value;
        uint32_t range;
        bool keepDistance;
        bool changed;
        float expected;
    };
    const Case cases[] = {
        {90, 120, true, true, 110}, {95, 120, true, true, 115}, {90, 80, true, true, 70},
        {90, 120, false, true, 90}, {90, 100, true, false, 90},
    };
    for (const Case& c : cases) {
        CharPool pool = Pool(c.value, 100, 0);
        EXPECT_EQ(CharPoolSetRange(&pool, 2000, c.range, c.keepDistance), c.changed);
        EXPECT_FLOAT_EQ(pool.value, c.expected) << c.value << " to " << c.range;
    }
}

TEST(CharPool, ChangesValueAndRate) {
    CharPool pool = Pool(50, 100, 0);
    EXPECT_FLOAT_EQ(CharPoolApplyChange(&pool, 2000, 50, 80, true), 100);
    EXPECT_FLOAT_EQ(CharPoolApplyChange(&pool, 2000, 50, -80, true), 0);
    EXPECT_FLOAT_EQ(CharPoolApplyChange(&pool, 2000, 50, -80, false), -30);
    EXPECT_FLOAT_EQ(CharPoolApplyChange(&pool, 2000, -10, -5, true), -10);
    CharPoolSetValue(&pool, 3000, 150);
    EXPECT_FLOAT_EQ(pool.value, 100);
    CharPoolSetFraction(&pool, 3000, 0.25f);
    EXPECT_FLOAT_EQ(pool.value, 25);
    EXPECT_FALSE(CharPoolSetRate(&pool, 4000, 0));
    EXPECT_EQ(pool.time, 3000u);
    EXPECT_TRUE(CharPoolSetRate(&pool, 4000, 10));
    EXPECT_EQ(pool.time, 4000u);
    EXPECT_FLOAT_EQ(CharPoolGetValue(&pool, 5000), 35);
}

}  // namespace
