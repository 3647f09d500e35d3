#include "Base/Rtl/IdMgr.h"

#include "Tests/Support/TestSupport.h"

#include <set>
#include <thread>
#include <vector>

static int s_objects[64];

TEST(IdMgrTest, IdsStartAtOneAndFreedIdsComeBackMostRecentFirst) {
    IdMgr mgr;
    for (uint32_t i = 1; i <= 8; ++i)
        EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[i]), i);
    IdMgrRemove(&mgr, 5);
    EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[20]), 5u);
    EXPECT_EQ(IdMgrGet(&mgr, 5), &s_objects[20]);
    EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[21]), 9u);

    IdMgrRemove(&mgr, 2);
    IdMgrRemove(&mgr, 7);
    EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[22]), 7u);
    EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[23]), 2u);
    EXPECT_EQ(IdMgrAdd(&mgr, &s_objects[24]), 10u);
}

TEST(IdMgrTest, ExistsAndGetOnEveryKindOfId) {
    IdMgr mgr;
    IdMgrAdd(&mgr, &s_objects[1]);
    IdMgrAdd(&mgr, &s_objects[2]);
    IdMgrRemove(&mgr, 1);
    struct Case {
        uint32_t id;
        bool exists;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {1000, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IdMgrExists(&mgr, c.id), c.exists) << c.id;
    EXPECT_EQ(IdMgrGet(&mgr, 0), nullptr);
    EXPECT_EQ(IdMgrGet(&mgr, 2), &s_objects[2]);
}

TEST(IdMgrTest, ManyThreadsNeverShareAnId) {
    IdMgr mgr;
    constexpr int THREADS = 4, ROUNDS = 2000;
    std::vector<std::vector<uint32_t>> kept(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < ROUNDS; ++i) {
                uint32_t id = IdMgrAdd(&mgr, &s_objects[t]);
                if (i % 3)
                    IdMgrRemove(&mgr, id);
                else
                    kept[t].push_back(id);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint32_t> seen;
    for (int t = 0; t < THREADS; ++t)
        for (uint32_t id : kept[t]) {
            EXPECT_TRUE(seen.insert(id).second) << id;
            EXPECT_EQ(IdMgrGet(&mgr, id), &s_objects[t]);
        }
    EXPECT_FALSE(seen.count(0));
}

static void AddNull() {
    IdMgr mgr;
    IdMgrAdd(&mgr, nullptr);
}
static void GetBeyond() {
    IdMgr mgr;
    IdMgrGet(&mgr, 1);
}
static void GetFree() {
    IdMgr mgr;
    IdMgrRemove(&mgr, IdMgrAdd(&mgr, &s_objects[1]));
    IdMgrGet(&mgr, 1);
}
static void RemoveBeyond() {
    IdMgr mgr;
    IdMgrRemove(&mgr, 3);
}
static void RemoveTwice() {
    IdMgr mgr;
    IdMgrRemove(&mgr, IdMgrAdd(&mgr, &s_objects[1]));
    IdMgrRemove(&mgr, 1);
}
static void RemoveZero() {
    IdMgr mgr;
    IdMgrRemove(&mgr, 0);
}

TEST(IdMgrDeathTest, MisuseStops) {
    EXPECT_ASSERT(AddNull(), "object");
    EXPECT_ASSERT(GetBeyond(), "index < m_refArray.Count()");
    EXPECT_ASSERT(GetFree(), "!index || m_refArray[index]");
    EXPECT_ASSERT(RemoveBeyond(), "index < m_refArray.Count()");
    EXPECT_ASSERT(RemoveTwice(), "m_refArray[index]");
    EXPECT_ASSERT(RemoveZero(), "m_refArray[index]");
}
