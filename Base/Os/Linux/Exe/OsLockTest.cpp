#include "Base/Os/Linux/Exe/OsLock.h"

#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

TEST(OsLock, CriticalSectionIsReentrantAndExcludesOtherThreads) {
    CCritSect crit;
    crit.Enter();
    EXPECT_TRUE(crit.TryEnter());
    EXPECT_TRUE(crit.IsOwnedByCurrentThread());
    bool otherGot = true;
    std::thread([&] { otherGot = crit.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);

    crit.Leave();
    EXPECT_TRUE(crit.IsOwnedByCurrentThread());
    crit.Leave();
    EXPECT_FALSE(crit.IsOwnedByCurrentThread());
    std::thread([&] {
        otherGot = crit.TryEnter();
        if (otherGot)
            crit.Leave();
    }).join();
    EXPECT_TRUE(otherGot);
}

// Unprotected read-modify-write of two words: any overlap of holders shows as lost counts.
TEST(OsLock, CriticalSectionSerializesContendedThreads) {
    CCritSect crit;
    uint64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CCritSectLock guard(&crit);
                CCritSectLock again(&crit);
                uint64_t value = counter;
                counter = value + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8u * 20000u);
}

TEST(OsLock, ReadersShareAndWritersExclude) {
    CLock lock;
    std::atomic<int> readersIn{0};
    std::atomic<int> writersIn{0};
    std::atomic<bool> overlap{false};
    std::atomic<int> maxReaders{0};
    uint64_t a = 0, b = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                if ((i + t) % 4 == 0) {
                    lock.WriteLock();
                    if (writersIn.fetch_add(1) || readersIn.load())
                        overlap = true;
                    ++a;
                    ++b;
                    writersIn.fetch_sub(1);
                    lock.WriteUnlock();
                } else {
                    lock.ReadLock();
                    int in = readersIn.fetch_add(1) + 1;
                    int seen = maxReaders.load();
                    while (in > seen && !maxReaders.compare_exchange_weak(seen, in)) {
                    }
                    if (writersIn.load() || a != b)
                        overlap = true;
                    readersIn.fetch_sub(1);
                    lock.ReadUnlock();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(a, 6u * 3000u / 4u);
}

TEST(OsLock, SeveralReadersHoldAtOnce) {
    CLock lock;
    lock.ReadLock();
    bool second = false;
    std::thread([&] {
        lock.ReadLock();
        second = true;
        lock.ReadUnlock();
    }).join();
    EXPECT_TRUE(second);
    lock.ReadUnlock();
}

TEST(OsLock, AWaitingWriterGetsInAfterTheReaders) {
    CLock lock;
    lock.ReadLock();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.WriteLock();
        written = true;
        lock.WriteUnlock();
    });
    // No timing is asserted: the writer can only get in once this reader has left.
    EXPECT_FALSE(written.load());
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(written.load());
    lock.ReadLock();
    lock.ReadUnlock();
}

static void UnlockUnheldReader() {
    CLock lock;
    lock.ReadUnlock();
}

static void DestroyHeld() {
    CLock* lock = new CLock;
    lock->ReadLock();
    delete lock;
}

static void LeaveUnowned() {
    CCritSect crit;
    crit.Leave();
}

TEST(OsLock, MisuseStops) {
    EXPECT_ASSERT(UnlockUnheldReader(), "CLock: reader not owned");
    EXPECT_ASSERT(DestroyHeld(), "!m_status");
    EXPECT_ASSERT(LeaveUnowned(), "IsOwnedByCurrentThread()");
}
