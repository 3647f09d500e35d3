#include "Base/Services/IdCache.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <set>
#include <vector>

TEST(IdCache, SizingAndGrowth) {
    IdCache set;
    IdCacheInit(&set, 3);
    EXPECT_EQ(set.m_table.Count(), 8u);
    EXPECT_FALSE(IdCacheContains(&set, 5));

    const uint32_t five[] = {1, 9, 17, 2, 100};  // 1, 9 and 17 share a start cell
    IdCacheAddArray(&set, 5, five);
    EXPECT_EQ(set.m_table.Count(), 8u);
    EXPECT_EQ(set.m_count, 5u);
    for (uint32_t id : five)
        EXPECT_TRUE(IdCacheContains(&set, id)) << id;
    EXPECT_FALSE(IdCacheContains(&set, 25));

    IdCache other;
    IdCacheInit(&other, 3);
    const uint32_t six[] = {1, 2, 3, 4, 5, 6};
    IdCacheAddArray(&other, 6, six);
    EXPECT_EQ(other.m_table.Count(), 16u);
    EXPECT_EQ(other.m_count, 6u);

    // A set that holds ids keeps its table.
    IdCacheInit(&other, 100);
    EXPECT_EQ(other.m_table.Count(), 16u);
}

TEST(IdCache, DuplicatesCountOnceAndClearKeepsTheSize) {
    IdCache set;
    IdCacheInit(&set, 4);
    const uint32_t ids[] = {7, 7, 8, 0, 8};
    IdCacheAddArray(&set, 5, ids);
    EXPECT_EQ(set.m_count, 2u);
    EXPECT_FALSE(IdCacheContains(&set, 0));
    // A rebuild counts the distinct ids of both sides.
    const uint32_t more[] = {8, 9, 10, 11, 12, 13, 9};
    IdCacheAddArray(&set, 7, more);
    EXPECT_EQ(set.m_count, 7u);
    unsigned size = set.m_table.Count();
    IdCacheClear(&set);
    EXPECT_EQ(set.m_count, 0u);
    EXPECT_EQ(set.m_table.Count(), size);
    EXPECT_FALSE(IdCacheContains(&set, 7));
}

TEST(IdCache, AgreesWithAStandardSet) {
    std::mt19937 random(126);
    IdCache set;
    std::set<uint32_t> reference;
    for (int round = 0; round < 50; ++round) {
        std::vector<uint32_t> ids(random() % 40);
        for (uint32_t& id : ids)
            id = random() % 2 ? (uint32_t)random() : 1 + random() % 64;  // collisions on purpose
        IdCacheAddArray(&set, (unsigned)ids.size(), ids.data());
        for (uint32_t id : ids) {
            if (id)
                reference.insert(id);
        }
        ASSERT_EQ(set.m_count, reference.size());
        ASSERT_LT(3 * set.m_count, 2 * set.m_table.Count() + 3);
        for (uint32_t id = 1; id <= 64; ++id)
            ASSERT_EQ(IdCacheContains(&set, id), reference.count(id) == 1) << id;
        for (uint32_t id : reference)
            ASSERT_TRUE(IdCacheContains(&set, id));
    }
}
