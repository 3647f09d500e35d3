#include "Base/Rtl/Random.h"

#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <random>
#include <vector>

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    RandomState* State() { return (RandomState*)PropGetSlot(PROP_SLOT_RANDOM); }
    PropContext* m_context = nullptr;
};

static std::vector<uint32_t> Draw(unsigned count) {
    std::vector<uint32_t> values;
    for (unsigned i = 0; i < count; ++i)
        values.push_back(RandomU32());
    return values;
}

TEST_F(RandomTest, AFreshContextStartsFromTheDefaultSeeds) {
    uint32_t z = 36969 * 0x55E5 + 0x159A;
    uint32_t w = 18000 * 0x3BB5 + 0x1F12;
    std::vector<uint32_t> fresh = Draw(100);
    EXPECT_EQ(fresh[0], (z << 16) + w);

    // Zero seeds mean the defaults.
    RandomSetSeeds(0, 0);
    EXPECT_EQ(Draw(100), fresh);
    EXPECT_EQ(State()->seed1, RANDOM_DEFAULT_SEED1);
    EXPECT_EQ(State()->seed2, RANDOM_DEFAULT_SEED2);
}

TEST_F(RandomTest, SeedsRepeatTheirSequence) {
    RandomSetSeeds(1234, 5678);
    EXPECT_EQ(State()->w, 1234u);
    EXPECT_EQ(State()->z, 5678u);
    std::vector<uint32_t> first = Draw(50);
    RandomSetSeeds(1234, 5678);
    EXPECT_EQ(Draw(50), first);
    RandomSetSeeds(1234, 5679);
    EXPECT_NE(Draw(50), first);
}

TEST_F(RandomTest, AHalfThatReachesZeroRestartsFromItsDefault) {
    // 36969 * 0 + 0 = 0 for z, 18000 * 0 + 0 for w: both halves restart.
    State()->z = 0;
    State()->w = 0;
    EXPECT_EQ(RandomU32(), (RANDOM_DEFAULT_SEED2 << 16) + RANDOM_DEFAULT_SEED1);
}

TEST_F(RandomTest, EachContextHasItsOwnSequence) {
    std::vector<uint32_t> alone = Draw(20);
    RandomSetSeeds(0, 0);

    PropContext* other = PropContextCreate(0);
    std::vector<uint32_t> mine, theirs;
    for (int i = 0; i < 20; ++i) {
        mine.push_back(RandomU32());
        PropContextSet(other);
        theirs.push_back(RandomU32());
        PropContextSet(m_context);
    }
    EXPECT_EQ(mine, alone);
    EXPECT_EQ(theirs, alone);
    PropContextDestroy(other);
}

TEST_F(RandomTest, RangesAndFloatsComeFromTheSameValues) {
    RandomSetSeeds(77, 99);
    std::vector<uint32_t> values = Draw(200);
    RandomSetSeeds(77, 99);
    for (uint32_t value : values) {
        uint32_t ranged = RandomRange(10, 17);
        EXPECT_EQ(ranged, 10 + value % 7);
    }
    RandomSetSeeds(77, 99);
    for (uint32_t value : values) {
        float f = RandomFloat();
        EXPECT_EQ(f, (float)((double)(float)value * (0x1p-32 - 0x1p-56)));
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    RandomSetSeeds(77, 99);
    for (uint32_t value : values) {
        float f = (float)((double)(float)value * (0x1p-32 - 0x1p-56));
        EXPECT_EQ(RandomFloatRange(-2.5f, 4.0f), (float)(-2.5 + (double)f * 6.5));
    }
}

TEST_F(RandomTest, TheLargestValueStaysBelowOne) {
    // States whose next halves are 0xFFFF each: the value is 0xFFFFFFFF.
    State()->z = (28566u << 16) | 1;
    State()->w = (11535u << 16) | 3;
    RandomState saved = *State();
    EXPECT_EQ(RandomU32(), 0xFFFFFFFFu);
    *State() = saved;
    EXPECT_EQ(RandomFloat(), 1.0f - 0x1p-24f);
}

TEST_F(RandomTest, WithoutAStateItStops) {
    PropContextSet(nullptr);
    EXPECT_ASSERT(RandomU32(), "context");
    PropContext* empty = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContextSet(empty);
    EXPECT_ASSERT(RandomSetSeeds(1, 2), "context");
    PropContextSet(m_context);
    PropContextDestroy(empty);
}

static std::vector<uint32_t> DrawPm(RandomPm* pm, unsigned count) {
    std::vector<uint32_t> values;
    for (unsigned i = 0; i < count; ++i)
        values.push_back(RandomPmNext(pm));
    return values;
}

TEST(RandomPm, FollowsItsOwn32BitStep) {
    RandomPm pm;
    RandomPmInit(&pm, 0);
    EXPECT_EQ(pm.seed, RANDOM_PM_DEFAULT_SEED);
    EXPECT_EQ(pm.x, RANDOM_PM_DEFAULT_SEED);
    EXPECT_EQ(DrawPm(&pm, 5), (std::vector<uint32_t>{0x0FC4C5F3, 0x50491DF7, 0x0AD9973E, 0x5A9D139D, 0x7825C62E}));

    RandomPm same;
    RandomPmInit(&same, 123459876);
    RandomPmInit(&pm, 0);
    EXPECT_EQ(DrawPm(&same, 100), DrawPm(&pm, 100));

    // Where the step's result has its top bit set, clearing it lands one above the exact
    // Lehmer value, so this is not the minimal standard generator.
    RandomPmInit(&pm, 0x537F1E);
    std::minstd_rand exact(0x537F1E);
    EXPECT_EQ(exact(), 0x7FFE0A3Cu);
    EXPECT_EQ(RandomPmNext(&pm), 0x7FFE0A3Du);

    // A seed with the top bit set is taken as it is.
    RandomPmInit(&pm, 0xDEADBEEF);
    EXPECT_EQ(RandomPmNext(&pm), 0x7B467389u);
}

TEST(RandomPm, RangeIncludesItsTopAndFloatScalesBy2ToTheMinus31) {
    RandomPm pm, copy;
    RandomPmInit(&pm, 42);
    RandomPmInit(&copy, 42);
    bool sawTop = false;
    for (int i = 0; i < 500; ++i) {
        uint32_t x = RandomPmNext(&copy);
        uint32_t ranged = RandomPmNextRange(&pm, 3, 6);
        EXPECT_EQ(ranged, 3 + x % 4);
        sawTop |= ranged == 6;
    }
    EXPECT_TRUE(sawTop);

    for (int i = 0; i < 100; ++i) {
        uint32_t x = RandomPmNext(&copy);
        EXPECT_EQ(RandomPmNextFloat(&pm), (float)(x * 0x1p-31));
    }

    // The whole 32-bit range is every value.
    uint32_t x = RandomPmNext(&copy);
    EXPECT_EQ(RandomPmNextRange(&pm, 0, 0xFFFFFFFF), x);
}

TEST(RandomRand, StaysWithinFifteenBitsAndRepeatsAfterASeed) {
    RandomRandSeed(12345);
    std::vector<uint32_t> first;
    uint32_t low = RANDOM_RAND_MAX, high = 0;
    for (int i = 0; i < 100000; ++i) {
        uint32_t v = RandomRand();
        ASSERT_LE(v, RANDOM_RAND_MAX);
        low = std::min(low, v);
        high = std::max(high, v);
        if (i < 16)
            first.push_back(v);
    }
    // The whole range is reached, both ends.
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, RANDOM_RAND_MAX);
    RandomRandSeed(12345);
    for (uint32_t v : first)
        EXPECT_EQ(RandomRand(), v);
}

TEST(RandomRand, FollowsTheStandardsExampleStep) {
    // next = next * 1103515245 + 12345; value = (next / 65536) % 32768.
    RandomRandSeed(1);
    EXPECT_EQ(RandomRand(), 16838u);
    EXPECT_EQ(RandomRand(), 5758u);
    EXPECT_EQ(RandomRand(), 10113u);
}
