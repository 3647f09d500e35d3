#include "Base/Rtl/RefObject.h"

#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CCounted : public CRefObject {
public:
    explicit CCounted(std::atomic<int>* deletions) : m_deletions(deletions) {}
    ~CCounted() override { ++*m_deletions; }

private:
    std::atomic<int>* m_deletions;
};

}  // namespace

TEST(RefObject, LastReleaseDeletesOnce) {
    std::atomic<int> deletions{0};
    CCounted* object = new CCounted(&deletions);
    object->IncRef();
    object->IncRef();
    object->DecRef();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->DecRef();
    EXPECT_EQ(deletions, 1);
}

TEST(RefObject, CountsStayExactAcrossThreads) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 100000;
    std::atomic<int> deletions{0};
    CCounted* object = new CCounted(&deletions);
    object->IncRef();  // the test's own reference
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([object] {
            for (int r = 0; r < ROUNDS; ++r) {
                object->IncRef();
                object->IncRef();
                object->DecRef();
                object->DecRef();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deletions, 0);
    object->DecRef();
    EXPECT_EQ(deletions, 1);
}

// Whichever thread drops the last reference deletes the object, exactly once.
TEST(RefObject, LastReferenceOnAnyThreadDeletes) {
    constexpr int THREADS = 8;
    std::atomic<int> deletions{0};
    for (int round = 0; round < 200; ++round) {
        CCounted* object = new CCounted(&deletions);
        for (int i = 0; i < THREADS; ++i)
            object->IncRef();
        std::vector<std::thread> threads;
        for (int i = 0; i < THREADS; ++i)
            threads.emplace_back([object] { object->DecRef(); });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(deletions, 200);
}

static void ReleaseUnreferenced() {
    std::atomic<int> deletions{0};
    CCounted* object = new CCounted(&deletions);
    object->DecRef();
}

static void DestroyReferenced() {
    std::atomic<int> deletions{0};
    CCounted object(&deletions);
    object.IncRef();
}

TEST(RefObjectDeathTest, MisuseStops) {
    EXPECT_ASSERT(ReleaseUnreferenced(), "prevCount");
    EXPECT_ASSERT(DestroyReferenced(), "!m_refCount");
}
