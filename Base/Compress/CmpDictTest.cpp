#include "Base/Compress/CmpDict.h"

#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <string.h>
#include <unordered_map>
#include <vector>

// Every length above the minimum and every distance value falls in its code's range.
TEST(CmpDict, LengthAndDistanceCodesCoverTheirRanges) {
    for (unsigned value = 0; value < CMP_LENGTH_RANGE; ++value) {
        unsigned c = CmpDictLengthCode(value);
        ASSERT_LT(c, CMP_LENGTH_CODES);
        EXPECT_GE(value, CMP_LENGTH_BASE[c]) << value;
        EXPECT_LT(value, CMP_LENGTH_BASE[c] + (1u << CMP_LENGTH_EXTRA[c])) << value;
    }
    EXPECT_EQ(CmpDictLengthCode(255), 28u);  // the longest match has a code of its own
    EXPECT_EQ(CmpDictLengthCode(254), 27u);

    const uint32_t probes[] = {0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 255, 256, 32767, 65535, 1u << 20, 0x7FFFFFFF};
    for (uint32_t value : probes) {
        unsigned d = CmpDictDistCode(value);
        ASSERT_LT(d, CMP_DIST_CODES);
        EXPECT_GE(value, CMP_DIST_BASE[d]) << value;
        EXPECT_LE(value - CMP_DIST_BASE[d], (1u << CMP_DIST_EXTRA[d]) - 1) << value;
    }
    EXPECT_EQ(CmpDictDistCode(32767), 29u);  // the window's farthest match
    EXPECT_EQ(CmpDictDistCode(0x7FFFFFFF), 61u);
}

TEST(CmpDict, CodeTablesFollowTheFormat) {
    struct Case {
        unsigned code, extra, base;
    };
    const Case lengths[] = {{0, 0, 0}, {7, 0, 7}, {8, 1, 8}, {11, 1, 14}, {12, 2, 16}, {19, 3, 56},
                            {20, 4, 64}, {24, 5, 128}, {27, 5, 224}, {28, 0, 255}};
    for (const Case& c : lengths) {
        EXPECT_EQ(CMP_LENGTH_EXTRA[c.code], c.extra) << c.code;
        EXPECT_EQ(CMP_LENGTH_BASE[c.code], c.base) << c.code;
    }
    const Case distances[] = {{0, 0, 0}, {3, 0, 3}, {4, 1, 4}, {5, 1, 6}, {6, 2, 8}, {7, 2, 12},
                              {28, 13, 16384}, {29, 13, 24576}, {60, 29, 1u << 30}, {61, 29, 3u << 29}};
    for (const Case& c : distances) {
        EXPECT_EQ(CMP_DIST_EXTRA[c.code], c.extra) << c.code;
        EXPECT_EQ(CMP_DIST_BASE[c.code], c.base) << c.code;
    }
}

// A delta match near the last source moves the prediction there; a far one does not.
TEST(CmpDict, PredictedPositionAfterDeltaMatches) {
    struct Case {
        int64_t position, lastSource, source;
        unsigned length;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 10},           // in place
        {100, 0, 261, 6, 267},       // a jump of 261 = 6 + 255: still near
        {100, 0, 262, 6, 106},       // one further: the prediction runs on
        {500, 1000, 739, 20, 759},   // near, backwards
        {500, 1000, 738, 20, 520},
    };
    for (const Case& c : cases) {
        CmpDeltaPredict predict = {c.position, c.lastSource};
        CmpDictPredictDelta(&predict, c.source, c.length, CMP_DELTA_MIN_MATCH);
        EXPECT_EQ(predict.m_position, c.expected) << c.source;
        EXPECT_EQ(predict.m_lastSource, c.source);
    }
}

// On data whose chains are short (random bytes with planted repeats) the bounded walk sees
// every candidate, so it must find what a full search finds: the longest match of at least
// four bytes within the window (any of at least CMP_WINDOW_NICE_MATCH bytes once one is
// found), the nearest among equals, never past the data's end.
TEST(CmpDict, WindowFinderMatchesAFullSearch) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(90000);
    for (uint8_t& b : data)
        b = (uint8_t)random();
    struct Plant {
        size_t to, from, bytes;
    };
    const Plant plants[] = {
        {40000, 40000 - CMP_WINDOW_BYTES, 20},      // the farthest distance
        {45000, 45000 - CMP_WINDOW_BYTES - 1, 20},  // one beyond the window
        {50000, 49000, 4},                          // the shortest match found
        {51000, 50900, 63},
        {52000, 51800, 64},
        {53000, 52000, 300},                        // longer than the longest match
        {60000, 59999, 600},                        // a run of one byte: distance 1, overlapping
        {70000, 60000, 9}, {70100, 60000, 12},      // the same start, longer nearer
        {data.size() - 5, data.size() - 5000, 5},   // ends the data
    };
    for (const Plant& p : plants) {
        for (size_t i = 0; i < p.bytes; ++i)
            data[p.to + i] = data[p.from + i];
    }

    std::unordered_map<uint32_t, std::vector<size_t>> starts;
    CmpWindowFinder* finder = new CmpWindowFinder;
    CmpDictWindowReset(finder);
    size_t bytes = data.size();
    for (size_t pos = 0; pos < bytes; ++pos) {
        unsigned expected = 0;
        size_t expectedDistance = 0;
        if (pos + CMP_WINDOW_HASH_BYTES <= bytes) {
            size_t limit = std::min<size_t>(CMP_WINDOW_MAX_MATCH, bytes - pos);
            std::vector<size_t>& list = starts[MemLoad32(&data[pos])];
            for (size_t k = list.size(); k-- > 0 && pos - list[k] <= CMP_WINDOW_BYTES;) {
                unsigned length = 0;
                while (length < limit && data[list[k] + length] == data[pos + length])
                    ++length;
                if (length > expected) {
                    expected = length;
                    expectedDistance = pos - list[k];
                }
            }
            list.push_back(pos);
        }
        unsigned distance = 0;
        unsigned found = CmpDictWindowFind(finder, data.data(), bytes, pos, CMP_WINDOW_CHAIN_STEPS, &distance);
        if (expected >= CMP_WINDOW_NICE_MATCH) {
            ASSERT_GE(found, CMP_WINDOW_NICE_MATCH) << pos;
            ASSERT_LE(found, expected) << pos;
            ASSERT_EQ(memcmp(&data[pos], &data[pos - distance], found), 0) << pos;
        } else {
            ASSERT_EQ(found, expected) << pos;
            if (found) {
                ASSERT_EQ(distance, expectedDistance) << pos;
            }
        }
        CmpDictWindowInsert(finder, data.data(), bytes, pos);
    }
    delete finder;
}
