#include "Net/GameLib/Entropy.h"

#include "Tests/Support/TestSupport.h"

#include <mutex>
#include <set>
#include <string.h>
#include <thread>
#include <vector>

TEST(Entropy, DrawsDiffer) {
    uint8_t a[20] = {}, b[20] = {};
    EntropyRandom(sizeof(a), a);
    EntropyRandom(sizeof(b), b);
    EXPECT_NE(memcmp(a, b, 20), 0);
    uint32_t x = 0, y = 0;
    EntropyRandom32(&x);
    EntropyRandom32(&y);
    EXPECT_NE(x, y);
}

// One digest of 20 bytes is laid over the whole buffer: past 20 bytes it repeats, so a
// zeroed buffer shows the same bytes every 20.
TEST(Entropy, TheDigestCyclesOverLongBuffers) {
    uint8_t buffer[45] = {};
    EntropyRandom(sizeof(buffer), buffer);
    EXPECT_EQ(memcmp(buffer, buffer + 20, 20), 0);
    EXPECT_EQ(memcmp(buffer, buffer + 40, 5), 0);
    // The buffer's own bytes are part of the input and stay in the output's mix.
    uint8_t patterned[45];
    for (int i = 0; i < 45; ++i)
        patterned[i] = (uint8_t)i;
    EntropyRandom(sizeof(patterned), patterned);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(patterned[i] ^ i, patterned[i + 20] ^ (i + 20)) << i;
}

TEST(Entropy, ThreadsDrawDistinctValues) {
    std::mutex lock;
    std::set<uint64_t> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::vector<uint64_t> mine(5000);
            for (uint64_t& v : mine) {
                v = 0;
                EntropyRandom(sizeof(v), &v);
            }
            std::lock_guard<std::mutex> guard(lock);
            seen.insert(mine.begin(), mine.end());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(seen.size(), 40000u);
}
