#include "Engine/Gr/GrDrawList.h"

#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

struct Entry {
    uint32_t fvf;
    int32_t next;
};

struct Slot {
    uint32_t type;
    float color2[4];
};

// Builds a list from (sequence, fvf) items and returns the fvfs in draw order.
std::vector<uint32_t> Order(const std::vector<std::pair<uint32_t, uint32_t>>& items) {
    TArray<Entry> list(8);
    GrDrawChains chains;
    chains.Reset();
    uint32_t sequence = 0;
    for (const auto& [seq, fvf] : items) {
        if (seq != sequence) {
            chains.CloseRun(list);
            sequence = seq;
        }
        const int32_t index = (int32_t)list.Add(Entry{fvf, -1});
        chains.Add(list, index, fvf);
    }
    chains.CloseRun(list);
    std::vector<uint32_t> out;
    for (int32_t e = chains.first; e >= 0; e = list[(unsigned)e].next)
        out.push_back(list[(unsigned)e].fvf);
    return out;
}

TEST(GrDrawList, ChainsGroupFormatsWithinEachRunOnly) {
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> items;
        std::vector<uint32_t> order;
    } cases[] = {
        {{}, {}},
        {{{0, 1}, {0, 2}, {0, 1}, {0, 2}}, {1, 1, 2, 2}},
        // A new sequence number closes the run: its formats do not join the earlier chains.
        {{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 1}}, {1, 2, 1, 1, 2}},
        // Past three formats, the rest share the fourth chain in arrival order.
        {{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 4}, {0, 1}}, {1, 1, 2, 3, 4, 5, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.items), c.order);
}

TEST(GrDrawList, LightsGoHighestSlotFirstAtMostSevenAKind) {
    Slot slots[32] = {};
    for (uint32_t i = 0; i < 32; ++i)
        slots[i] = {i & 1, {1.0f, 2.0f, 0.5f, 9.0f}};
    uint32_t dirCount, pointCount;
    int32_t dir[8], point[8];
    float ambient[4];
    GrDrawGatherLights(slots, 0xFFFFFFFFu, true, &dirCount, dir, &pointCount, point, ambient);
    EXPECT_EQ(dirCount, 7u);
    EXPECT_EQ(pointCount, 7u);
    EXPECT_EQ(dir[0], 30);
    EXPECT_EQ(dir[6], 18);
    EXPECT_EQ(dir[7], -1);
    EXPECT_EQ(point[0], 31);
    EXPECT_EQ(point[6], 19);
    EXPECT_EQ(point[7], -1);
    // The ambient part counts every light of the mask, drawn or not.
    EXPECT_FLOAT_EQ(ambient[0], 32.0f);
    EXPECT_FLOAT_EQ(ambient[1], 64.0f);
    EXPECT_FLOAT_EQ(ambient[2], 16.0f);
    EXPECT_EQ(ambient[3], 0.0f);

    GrDrawGatherLights(slots, 0x6u, false, &dirCount, dir, &pointCount, point, ambient);
    EXPECT_EQ(dirCount, 0u);
    EXPECT_EQ(pointCount, 1u);
    EXPECT_EQ(point[0], 1);
    EXPECT_EQ(dir[0], -1);
    EXPECT_FLOAT_EQ(ambient[0], 2.0f);
}

TEST(GrDrawList, UnknownLightTypeStops) {
    Slot slots[32] = {};
    slots[3].type = 2;
    uint32_t dirCount, pointCount;
    int32_t dir[8], point[8];
    float ambient[4];
    EXPECT_ASSERT(GrDrawGatherLights(slots, 0x8u, true, &dirCount, dir, &pointCount, point, ambient),
                  "(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)");
}

}  // namespace
