#include "Net/Msg/MsgPerf.h"

#include "Tests/Support/TestSupport.h"

namespace {

constexpr uint32_t T0 = 100 * 512;

class MsgPerfTest : public ::testing::Test {
protected:
    void SetUp() override { IMsgPerfReset(); }
    void TearDown() override { IMsgPerfReset(); }
};

// The rate is taken against the oldest bucket no older than 4,096 ms.
TEST_F(MsgPerfTest, RateAgainstTheOldestRecentBucket) {
    IMsgPerfAddAt(MSG_PERF_RECV, 100, T0 - 8192);
    IMsgPerfAddAt(MSG_PERF_RECV, 100, T0);
    IMsgPerfAddAt(MSG_PERF_RECV, 2048, T0 + 1024 + 100);
    struct {
        uint32_t now;
        unsigned rate;
    } cases[] = {
        {T0 + 1024, 2000},       // 2,048 bytes over 1,024 ms
        {T0 + 1024 + 511, 2000},  // the same 512 ms bucket
        {T0 + 2048, 1000},
        {T0 + 4096, 500},
        {T0 + 4096 + 512, 0},  // every other bucket is too old
    };
    for (const auto& c : cases)
        EXPECT_EQ(IMsgPerfGetRateAt(MSG_PERF_RECV, c.now), c.rate) << c.now - T0;
    EXPECT_EQ(IMsgPerfGetRateAt(MSG_PERF_SEND, T0 + 1024), 0u) << "the counters are separate";
}

TEST_F(MsgPerfTest, OnlyTheCurrentBucketGivesNoRate) {
    IMsgPerfAddAt(MSG_PERF_SEND, 500, T0);
    IMsgPerfAddAt(MSG_PERF_SEND, 500, T0 + 100);
    // The older bucket of the same stamp ends the search.
    IMsgPerfAddAt(MSG_PERF_SEND, 1, T0 + 4096);
    for (unsigned k = 1; k < 8; ++k)
        IMsgPerfAddAt(MSG_PERF_SEND, 1, T0 + 4096 + 512 * k);
    EXPECT_EQ(IMsgPerfGetRateAt(MSG_PERF_SEND, T0 + 4096 + 512 * 7), 1000u * 7 / 3584);
}

TEST_F(MsgPerfTest, EightBucketsWrap) {
    for (unsigned k = 0; k < 20; ++k)
        IMsgPerfAddAt(MSG_PERF_RECV, 512, T0 + 512 * k);
    // Eight buckets back is 3,584 ms: 7 × 512 bytes since then.
    EXPECT_EQ(IMsgPerfGetRateAt(MSG_PERF_RECV, T0 + 512 * 19), 1000u);
}

TEST_F(MsgPerfTest, CounterOutOfRangeStops) {
    EXPECT_ASSERT(MsgPerfGetRate(2), "counter < arrsize(s_tables)");
}

}  // namespace
