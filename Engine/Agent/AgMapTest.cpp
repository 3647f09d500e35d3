#include "Engine/Agent/AgMap.h"

#include "Tests/Support/TestSupport.h"

namespace {

std::vector<uint32_t> Ids(const AgentBitSet& set) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 0; id < 32 * set.Count(); ++id)
        if (AgentBitSetHas(set, id))
            ids.push_back(id);
    return ids;
}

class AgMapTest : public ::testing::Test {
protected:
    AgMapTest() { m_map.SetDims({-2, -2, 4, 4}); }
    std::vector<uint32_t> Query(AgentCellRect rect, unsigned link = 0) {
        AgentBitSet out;
        m_map.Query(&out, link, rect);
        return Ids(out);
    }
    CAgMap m_map;
};

TEST_F(AgMapTest, QueriesFindTheAgentsOfTheCellsTheyCover) {
    AgentCellRect a = {}, b = {}, c = {};
    EXPECT_TRUE(m_map.Move(0, 3, &a, {-2, -2, 0, 0}));
    EXPECT_TRUE(m_map.Move(0, 70, &b, {1, 1, 3, 3}));
    EXPECT_TRUE(m_map.Move(1, 5, &c, {-2, -2, 4, 4}));
    EXPECT_FALSE(m_map.Move(0, 70, &b, {1, 1, 3, 3}));
    struct Case {
        AgentCellRect rect;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{-2, -2, 4, 4}, {3, 70}},
        {{-1, -1, 0, 0}, {3}},
        {{0, 0, 1, 1}, {}},
        {{2, 2, 3, 3}, {70}},
        {{-10, -10, 10, 10}, {3, 70}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Query(c.rect), c.ids) << (int)c.rect.x0 << "," << (int)c.rect.y0;
    EXPECT_EQ(Query({0, 0, 1, 1}, 1), (std::vector<uint32_t>{5}));
    // Moving off drops the high word: the cell needs none for what is left.
    EXPECT_TRUE(m_map.Move(0, 70, &b, {}));
    EXPECT_EQ(Query({-2, -2, 4, 4}), (std::vector<uint32_t>{3}));
    AgentBitSet out;
    m_map.Query(&out, 0, {1, 1, 3, 3});
    EXPECT_EQ(out.Count(), 0u);
}

// A rectangle partly outside links its part inside; one fully outside links nothing.
TEST_F(AgMapTest, RectanglesOutsideAreClamped) {
    AgentCellRect partly = {}, outside = {};
    m_map.Move(0, 1, &partly, {-6, 2, -1, 9});
    EXPECT_EQ(partly, (AgentCellRect{-2, 2, -1, 4}));
    m_map.Move(0, 2, &outside, {5, 5, 8, 8});
    EXPECT_TRUE(outside.IsEmpty());
    EXPECT_EQ(Query({-2, -2, 4, 4}), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Query({5, 5, 8, 8}), (std::vector<uint32_t>{}));
}

TEST_F(AgMapTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    TestUseErrorLogFolder();
    EXPECT_ASSERT(m_map.Link(2, 1, {0, 0, 1, 1}), "link < LINKS");
    EXPECT_ASSERT(m_map.Link(0, 1, {0, 0, 5, 1}), "rect.x1 <= m_dims.x1");
    EXPECT_ASSERT(m_map.Link(0, 1, {1, 0, 0, 1}), "rect.x1 >= rect.x0");
    EXPECT_ASSERT(m_map.CheckPoint({{-4097, 0}, 0, nullptr}), "point.position.x >= m_dims.x0 * CELL_SIZE");
    EXPECT_ASSERT(m_map.CheckPoint({{0, 8193}, 0, nullptr}), "point.position.y <= m_dims.y1 * CELL_SIZE");
}

}  // namespace
