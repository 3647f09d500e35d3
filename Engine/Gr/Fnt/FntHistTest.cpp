#include "Engine/Gr/Fnt/FntHist.h"

#include "Tests/Support/TestFontRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Histogram {
    uint32_t counts[FNT_HIST_LEVELS] = {};
    Histogram(std::initializer_list<std::pair<uint32_t, uint32_t>> levelCounts) {
        for (auto [level, count] : levelCounts)
            counts[level] = count;
    }
};

TEST(FntHistTest, BuildCountsEveryRecordUpToTheEnd) {
    std::vector<uint8_t> data = TestFontRecordEncode(0, 3, 2, {0, 15, 15, 5, 5, 0});
    std::vector<uint8_t> second = TestFontRecordEncode(2, 2, 1, {15, 15});
    data.insert(data.end(), second.begin(), second.end());
    const size_t firstEnd = data.size() - second.size();
    uint32_t hist[FNT_HIST_LEVELS];
    FntHistBuild(hist, data.data(), data.data() + data.size());
    EXPECT_EQ(hist[0], 2u);
    EXPECT_EQ(hist[255], 4u);
    EXPECT_EQ(hist[165], 2u);
    FntHistBuild(hist, data.data(), data.data() + firstEnd);
    EXPECT_EQ(hist[255], 2u);
    // A cut-off record ends the walk instead of being read past the end.
    FntHistBuild(hist, data.data(), data.data() + data.size() - 1);
    EXPECT_EQ(hist[255], 2u);
    FntHistBuild(hist, data.data(), data.data());
    EXPECT_EQ(hist[0], 0u);
}

struct PercentileCase {
    const char* name;
    uint32_t first, last, percent;
    uint32_t expected;
};

TEST(FntHistTest, Percentiles) {
    // 10 pixels at 1, 30 at 2, 60 at 200: 100 in [1, 254].
    Histogram h({{1, 10}, {2, 30}, {200, 60}, {255, 1000}});
    const std::vector<PercentileCase> cases = {
        {"below the first count", 1, 254, 5, 1},
        {"exactly the first count moves on", 1, 254, 10, 2},
        {"within the second", 1, 254, 39, 2},
        {"the zeros between are passed", 1, 254, 40, 200},
        {"90th", 1, 254, 90, 200},
        {"everything passes the last level", 1, 254, 100, 254},
        {"empty interval gives first", 3, 199, 50, 3},
        {"one level", 255, 255, 95, 255},
    };
    for (const PercentileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FntHistPercentile(h.counts, c.first, c.last, c.percent), c.expected);
    }
}

TEST(FntHistTest, PercentileOfLargeTotalsDoesNotOverflow) {
    // 4e8 pixels: percent x total would overflow 32 bits.
    Histogram h({{10, 200000000}, {20, 200000000}});
    EXPECT_EQ(FntHistPercentile(h.counts, 0, 255, 49), 10u);
    EXPECT_EQ(FntHistPercentile(h.counts, 0, 255, 51), 20u);
}

TEST(FntHistTest, ModeTakesTheLowestOfEqualCounts) {
    Histogram h({{3, 5}, {7, 9}, {9, 9}, {12, 2}});
    EXPECT_EQ(FntHistMode(h.counts, 1, 254), 7u);
    EXPECT_EQ(FntHistMode(h.counts, 8, 254), 9u);
    EXPECT_EQ(FntHistMode(h.counts, 10, 254), 12u);
    EXPECT_EQ(FntHistMode(h.counts, 13, 254), 13u);  // nothing counted: the first level
}

TEST(FntHistDeathTest, IntervalsOutOfOrderAreRefused) {
    Histogram h({});
    EXPECT_DEATH(FntHistMode(h.counts, 5, 4), "first <= last");
    EXPECT_DEATH(FntHistPercentile(h.counts, 5, 4, 50), "first <= last");
}

}  // namespace
