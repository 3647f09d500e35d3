#include "Base/Services/Space.h"

#include "Base/Rtl/Mem.h"

#include "Tests/Support/TestSupport.h"

#include <thread>
#include <vector>

TEST(Space, SmallBuffersAreReusedLargestFirst) {
    void* big = SpaceAlloc(4000, false);
    void* small = SpaceAlloc(200, false);
    SpaceFree(small);
    SpaceFree(big);
    // The largest idle buffer serves any request it can hold.
    void* reused = SpaceAlloc(100, false);
    EXPECT_EQ(reused, big);
    void* next = SpaceAlloc(150, false);
    EXPECT_EQ(next, small);
    SpaceFree(next);
    SpaceFree(reused);
}

TEST(Space, AnIdleBufferTooSmallGrowsAndKeepsWorking) {
    void* a = SpaceAlloc(64, false);
    SpaceFree(a);
    uint8_t* grown = (uint8_t*)SpaceAlloc(20000, true);
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(grown[i], 0) << i;
    EXPECT_GE(MemSize(grown), 20000u);
    SpaceFree(grown);  // still known under its new pointer
    void* again = SpaceAlloc(20000, false);
    EXPECT_EQ(again, grown);
    SpaceFree(again);
}

TEST(Space, LargeBuffersGoBackToTheHeap) {
    void* idle = SpaceAlloc(1000, false);
    SpaceFree(idle);
    void* large = SpaceAlloc(70000, false);
    EXPECT_NE(large, idle);  // never served from the idle buffers
    EXPECT_GE(MemSize(large), 70000u);
    SpaceFree(large);
    void* small = SpaceAlloc(10, false);
    EXPECT_EQ(small, idle);  // the large one was not kept
    SpaceFree(small);
}

TEST(Space, ThreadsShareThePool) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                size_t bytes = 1 + (size_t)((i * 7919 + t * 104729) % 90000);
                uint8_t* p = (uint8_t*)SpaceAlloc(bytes, true);
                p[0] = p[bytes - 1] = (uint8_t)t;
                SpaceFree(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

static void FreeForeign() {
    int local;
    SpaceFree(&local);
}

TEST(SpaceDeath, ForeignPointerStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(FreeForeign(), "space");
}
