#include "Engine/Services/Partition.h"

#include "Tests/Support/TestSupport.h"

#include <map>
#include <random>
#include <set>
#include <vector>

using IPartition::Tag;

namespace {

struct Obj {
    int id = 0;
    PartitionEntry entry;
};

// A grid of 8 × 4 cells of 192 units (chunks of 2 tiles) over x 1000 to 2536, y -500 to 268.
constexpr float CELL = 192;
constexpr RectF WORLD = {1000, -500, 1000 + 8 * CELL, -500 + 4 * CELL};

struct PartitionFixture : ::testing::Test {
    Partition partition;
    void SetUp() override {
        PartitionInit(&partition, &Obj::entry);
        PartitionCreate(&partition, WORLD, 2);
    }
    // The test's objects are gone by now: none may be left in the grid.
    void TearDown() override {
        for (unsigned i = 0; i < partition.m_cells.Count(); ++i)
            EXPECT_FALSE(partition.m_cells[i].m_tags.Head()) << i;
    }
    // The world rectangle of cells x0..x1, y0..y1 (right and bottom exclusive), shrunk a little.
    static RectF CellsRect(int x0, int y0, int x1, int y1) {
        return {WORLD.x0 + x0 * CELL + 1, WORLD.y1 - y1 * CELL + 1, WORLD.x0 + x1 * CELL - 1, WORLD.y1 - y0 * CELL - 1};
    }
    std::vector<void*> ObjectsIn(unsigned x, unsigned y) {
        std::vector<void*> objects;
        TList<Tag>& tags = partition.m_cells[y * partition.m_dims.x + x].m_tags;
        for (Tag* tag = tags.Head(); tag; tag = tags.Next(tag)) {
            EXPECT_EQ(tag->m_cellX, x);
            EXPECT_EQ(tag->m_cellY, y);
            objects.push_back(tag->m_object);
        }
        return objects;
    }
    // Every cell holds exactly the objects whose rectangles cover it, each once.
    void CheckAgainst(const std::map<Obj*, RectI>& model) {
        for (unsigned y = 0; y < partition.m_dims.y; ++y) {
            for (unsigned x = 0; x < partition.m_dims.x; ++x) {
                std::multiset<void*> got;
                for (void* object : ObjectsIn(x, y))
                    got.insert(object);
                std::multiset<void*> want;
                for (auto& [obj, r] : model) {
                    if ((int)x >= r.x0 && (int)x < r.x1 && (int)y >= r.y0 && (int)y < r.y1)
                        want.insert(obj);
                }
                ASSERT_EQ(got, want) << x << ", " << y;
            }
        }
        for (auto& [obj, r] : model) {
            unsigned tags = 0;
            for (Tag* tag = obj->entry.m_tags.Head(); tag; tag = obj->entry.m_tags.Next(tag))
                ++tags;
            EXPECT_EQ(tags, (unsigned)((r.x1 - r.x0) * (r.y1 - r.y0)));
            EXPECT_EQ(obj->entry.m_cellRect, tags ? PartitionPackRect(r) : 0u);
        }
    }
};

bool SameRect(const RectI& a, const RectI& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

TEST(Partition, CreateLaysOutCellsFromTheTopLeft) {
    struct Case {
        RectF world;
        unsigned chunkTilesXy;
        unsigned dimsX, dimsY;
    };
    const Case cases[] = {
        {{0, 0, 3072, 1536}, 16, 2, 1},
        {{-3072, -1536, 3072, 1536}, 16, 4, 2},
        {{0, 0, 3072 + 700, 1536 + 800}, 16, 2, 2},  // sizes round to whole cells
        {{0, 0, 192 * 255, 192}, 2, 255, 1},
    };
    for (const Case& c : cases) {
        Partition partition;
        PartitionInit(&partition, &Obj::entry);
        PartitionCreate(&partition, c.world, c.chunkTilesXy);
        ASSERT_TRUE(partition.m_created);
        ASSERT_EQ(partition.m_dims.x, c.dimsX) << c.world.x1;
        ASSERT_EQ(partition.m_dims.y, c.dimsY) << c.world.y1;
        ASSERT_EQ(partition.m_cells.Count(), c.dimsX * c.dimsY);
        float size = (float)c.chunkTilesXy * 96;
        for (unsigned y = 0; y < c.dimsY; ++y) {
            for (unsigned x = 0; x < c.dimsX; ++x) {
                const RectF& r = partition.m_cells[y * c.dimsX + x].m_rect;
                EXPECT_FLOAT_EQ(r.x0, c.world.x0 + x * size);
                EXPECT_FLOAT_EQ(r.x1, c.world.x0 + (x + 1) * size);
                EXPECT_FLOAT_EQ(r.y1, c.world.y1 - y * size);
                EXPECT_FLOAT_EQ(r.y0, c.world.y1 - (y + 1) * size);
            }
        }
        EXPECT_TRUE(SameRect(partition.m_queryRange, {0, 0, (int)c.dimsX, (int)c.dimsY}));
    }
}

TEST_F(PartitionFixture, CellRectOfAWorldRectangle) {
    struct Case {
        RectF rect;
        RectI cells;
    };
    const Case cases[] = {
        {CellsRect(0, 0, 1, 1), {0, 0, 1, 1}},
        {CellsRect(2, 1, 5, 3), {2, 1, 5, 3}},
        // Exactly on cell boundaries: the far sides stay exclusive.
        {{WORLD.x0 + CELL, WORLD.y1 - 2 * CELL, WORLD.x0 + 3 * CELL, WORLD.y1 - CELL}, {1, 1, 3, 2}},
        {WORLD, {0, 0, 8, 4}},
        {{-1e6f, -1e6f, 1e6f, 1e6f}, {0, 0, 8, 4}},
        {{WORLD.x0 - 50, WORLD.y1 - 10, WORLD.x0 + 10, WORLD.y1 + 50}, {0, 0, 1, 1}},
        {{WORLD.x1 + 1, 0, WORLD.x1 + 100, 10}, {0, 0, 0, 0}},
        {{WORLD.x0 - 100, 0, WORLD.x0, 10}, {0, 0, 0, 0}},
        {{1500, 0, 1400, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RectI got = PartitionGetCellRect(&partition, c.rect);
        EXPECT_TRUE(SameRect(got, c.cells)) << c.rect.x0 << " " << c.rect.y0 << " " << c.rect.x1 << " " << c.rect.y1
                                            << " -> " << got.x0 << " " << got.y0 << " " << got.x1 << " " << got.y1;
    }
}

// The grid is rounded to whole cells; a world that ends part-way into a cell keeps its
// objects' cells inside the grid.
TEST(Partition, CellsStayInsideAGridShorterThanTheWorld) {
    Partition partition;
    PartitionInit(&partition, &Obj::entry);
    PartitionCreate(&partition, {0, 0, 1536 * 2.4f, 1536 * 1.3f}, 16);
    ASSERT_EQ(partition.m_dims.x, 2u);
    ASSERT_EQ(partition.m_dims.y, 1u);
    Obj a, b;
    EXPECT_EQ(PartitionUpdate(&partition, &a, {3000, 500, 3600, 600}), PartitionPackRect({1, 0, 2, 1}));
    EXPECT_EQ(PartitionUpdate(&partition, &b, {3300, 10, 3600, 20}), 0u);  // beyond the last column
    EXPECT_FALSE(b.entry.m_tags.Head());
    // Below the one row: inside the world but under no cell.
    EXPECT_TRUE(SameRect(PartitionGetCellRect(&partition, {100, 100, 200, 200}), {0, 0, 0, 0}));
    PartitionRemove(&partition, &a);
}

TEST_F(PartitionFixture, MovingOneCellRightKeepsTheSharedTags) {
    Obj before, mover, after;
    PartitionUpdate(&partition, &before, CellsRect(0, 0, 8, 4));
    EXPECT_EQ(PartitionUpdate(&partition, &mover, CellsRect(1, 1, 4, 3)), PartitionPackRect({1, 1, 4, 3}));
    PartitionUpdate(&partition, &after, CellsRect(0, 0, 8, 4));
    std::map<std::pair<unsigned, unsigned>, Tag*> kept;
    for (Tag* tag = mover.entry.m_tags.Head(); tag; tag = mover.entry.m_tags.Next(tag)) {
        if (tag->m_cellX >= 2)
            kept[{tag->m_cellX, tag->m_cellY}] = tag;
    }
    ASSERT_EQ(kept.size(), 4u);

    EXPECT_EQ(PartitionUpdate(&partition, &mover, CellsRect(2, 1, 5, 3)), PartitionPackRect({2, 1, 5, 3}));
    for (auto& [cell, tag] : kept) {
        // Same tag, still between the two others in its cell.
        std::vector<void*> objects = ObjectsIn(cell.first, cell.second);
        EXPECT_EQ(objects, (std::vector<void*>{&before, &mover, &after}));
        TList<Tag>& tags = partition.m_cells[cell.second * 8 + cell.first].m_tags;
        EXPECT_EQ(tags.Next(tags.Head()), tag);
    }
    // The new column's tags went to the tails.
    EXPECT_EQ(ObjectsIn(4, 1), (std::vector<void*>{&before, &after, &mover}));
    EXPECT_EQ(ObjectsIn(1, 1), (std::vector<void*>{&before, &after}));
    CheckAgainst({{&before, {0, 0, 8, 4}}, {&mover, {2, 1, 5, 3}}, {&after, {0, 0, 8, 4}}});

    // The same cells again change nothing.
    EXPECT_EQ(PartitionUpdate(&partition, &mover, CellsRect(2, 1, 5, 3)), PartitionPackRect({2, 1, 5, 3}));
    EXPECT_EQ(ObjectsIn(4, 1), (std::vector<void*>{&before, &after, &mover}));
    for (Obj* obj : {&before, &mover, &after})
        PartitionRemove(&partition, obj);
}

TEST_F(PartitionFixture, LeavingTheWorldRemovesTheObject) {
    struct Case {
        RectF rect;
    };
    const Case cases[] = {
        {{WORLD.x1 + 10, WORLD.y0, WORLD.x1 + 20, WORLD.y1}},
        {{WORLD.x0, WORLD.y1 + 1, WORLD.x1, WORLD.y1 + 2}},
        {{WORLD.x0 - 200, WORLD.y0 - 200, WORLD.x0 - 100, WORLD.y0 - 100}},
    };
    for (const Case& c : cases) {
        Obj obj;
        PartitionUpdate(&partition, &obj, CellsRect(3, 1, 5, 2));
        obj.entry.m_queryWords[0] = 5;
        obj.entry.m_queryWords[1] = 6;
        EXPECT_EQ(PartitionUpdate(&partition, &obj, c.rect), 0u);
        EXPECT_FALSE(obj.entry.m_tags.Head());
        EXPECT_EQ(obj.entry.m_cellRect, 0u);
        EXPECT_EQ(obj.entry.m_queryWords[0], -1);
        EXPECT_EQ(obj.entry.m_queryWords[1], -1);
        CheckAgainst({});
    }
}

TEST_F(PartitionFixture, CircleCoversItsSquare) {
    Obj obj;
    float cx = WORLD.x0 + 2 * CELL;  // on the line between columns 1 and 2
    float cy = WORLD.y1 - 1.5f * CELL;
    EXPECT_EQ(PartitionUpdateCircle(&partition, &obj, cx, cy, 10), PartitionPackRect({1, 1, 3, 2}));
    EXPECT_EQ(PartitionUpdateCircle(&partition, &obj, cx, cy, CELL), PartitionPackRect({1, 0, 3, 3}));
    PartitionRemove(&partition, &obj);
}

TEST_F(PartitionFixture, CollectCellsListsOccupiedCellsTopRowFirst) {
    Obj a, b;
    PartitionUpdate(&partition, &a, CellsRect(1, 0, 3, 1));
    PartitionUpdate(&partition, &b, CellsRect(6, 3, 8, 4));
    PartitionUpdate(&partition, &b, CellsRect(0, 2, 2, 3));
    struct Case {
        RectI cells;
        std::vector<std::pair<unsigned, unsigned>> expected;
    };
    const Case cases[] = {
        {{0, 0, 8, 4}, {{1, 0}, {2, 0}, {0, 2}, {1, 2}}},
        {{-5, -5, 100, 100}, {{1, 0}, {2, 0}, {0, 2}, {1, 2}}},  // clamped to the grid
        {{2, 0, 3, 3}, {{2, 0}}},
        {{3, 0, 8, 4}, {}},
        {{2, 2, 1, 3}, {}},
    };
    for (const Case& c : cases) {
        unsigned count = PartitionCollectCells(&partition, c.cells);
        std::vector<std::pair<unsigned, unsigned>> got;
        for (unsigned i = 0; i < count; ++i) {
            unsigned index = (unsigned)(partition.m_results[i] - partition.m_cells.Ptr());
            got.push_back({index % 8, index / 8});
        }
        EXPECT_EQ(got, c.expected) << c.cells.x0 << " " << c.cells.y0 << " " << c.cells.x1 << " " << c.cells.y1;
    }
    PartitionRemove(&partition, &a);
    PartitionRemove(&partition, &b);
}

// A fixed-seed random run of moves, jumps and exits against a model of covered cells.
TEST_F(PartitionFixture, RandomUpdatesKeepOneTagPerCoveredCell) {
    std::mt19937 random(77);
    std::vector<Obj> objs(12);
    std::map<Obj*, RectI> model;
    std::uniform_real_distribution<float> xs(WORLD.x0 - 300, WORLD.x1 + 300);
    std::uniform_real_distribution<float> ys(WORLD.y0 - 300, WORLD.y1 + 300);
    std::uniform_real_distribution<float> sizes(1, 3 * CELL);
    for (int step = 0; step < 3000; ++step) {
        Obj* obj = &objs[random() % objs.size()];
        if (random() % 10 == 0) {
            PartitionRemove(&partition, obj);
            model.erase(obj);
        } else {
            float x = xs(random), y = ys(random);
            RectF rect = {x, y, x + sizes(random), y + sizes(random)};
            uint32_t packed = PartitionUpdate(&partition, obj, rect);
            RectI cells = PartitionGetCellRect(&partition, rect);
            EXPECT_EQ(packed, PartitionPackRect(cells));
            if (packed)
                model[obj] = cells;
            else
                model.erase(obj);
        }
        if (step % 50 == 0)
            CheckAgainst(model);
    }
    CheckAgainst(model);

    // Clearing resets every owner and frees the tags; the grid can be made again.
    for (Obj& obj : objs)
        obj.entry.m_queryWords[0] = 1;
    PartitionClear(&partition);
    EXPECT_FALSE(partition.m_created);
    EXPECT_FALSE(partition.m_tagPool.m_blockList);
    for (Obj& obj : objs) {
        EXPECT_FALSE(obj.entry.m_tags.Head());
        EXPECT_EQ(obj.entry.m_cellRect, 0u);
        if (model.count(&obj)) {
            EXPECT_EQ(obj.entry.m_queryWords[0], -1);
        }
    }
    PartitionCreate(&partition, WORLD, 2);
    EXPECT_EQ(PartitionUpdate(&partition, &objs[0], CellsRect(0, 0, 1, 1)), PartitionPackRect({0, 0, 1, 1}));
    PartitionRemove(&partition, &objs[0]);
}

TEST(Partition, RebaseRectMovesIntoTheWindowAroundTheOrigin) {
    struct Case {
        RectI rect;
        int originX, originY;
        unsigned level;
        RectI expected;
    };
    const Case cases[] = {
        // Level 0: coarse units of 16; (37 >> 4) = 2, origin 2 → 12 units in: 5 + 192.
        {{37, 40, 50, 45}, 2, 2, 0, {197, 200, 210, 205}},
        {{37, 40, 50, 45}, 0, 1, 0, {229, 216, 242, 221}},
        // Level 4: units of 1.
        {{37, 40, 50, 45}, 30, 35, 4, {19, 17, 32, 22}},
        // Level 2: units of 4.
        {{37, 40, 50, 45}, 9, 10, 2, {49, 48, 62, 53}},
        // Far from the origin the window's start holds at 0.
        {{3, 5, 10, 9}, 40, 40, 4, {0, 0, 7, 4}},
        {{-20, -20, -10, -10}, 0, 0, 4, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        RectI got = PartitionRebaseRect(c.rect, c.originX, c.originY, c.level);
        EXPECT_TRUE(SameRect(got, c.expected)) << c.level << ": " << got.x0 << " " << got.y0 << " " << got.x1 << " " << got.y1;
    }
}

static void CreateWithChunk(unsigned chunkTilesXy) {
    Partition partition;
    PartitionInit(&partition, &Obj::entry);
    PartitionCreate(&partition, {0, 0, 3072, 1536}, chunkTilesXy);
}

static void CreateTooWide() {
    Partition partition;
    PartitionInit(&partition, &Obj::entry);
    PartitionCreate(&partition, {0, 0, 192 * 256, 192}, 2);
}

static void CreateTooHigh() {
    Partition partition;
    PartitionInit(&partition, &Obj::entry);
    PartitionCreate(&partition, {0, 0, 192, 192 * 300}, 2);
}

static void UseUncreated(int use) {
    Partition partition;
    PartitionInit(&partition, &Obj::entry);
    Obj obj;
    if (use == 0)
        PartitionCollectCells(&partition, {0, 0, 1, 1});
    else if (use == 1)
        PartitionUpdate(&partition, &obj, {0, 0, 1, 1});
    else
        PartitionRemove(&partition, &obj);
}

TEST(PartitionDeathTest, BadGridsAndUncreatedUseStop) {
    EXPECT_ASSERT(CreateWithChunk(3), "MathIsPow2(chunkTilesXy)");
    EXPECT_ASSERT(CreateWithChunk(0), "chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY");
    EXPECT_ASSERT(CreateWithChunk(1), "chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY");
    EXPECT_ASSERT(CreateWithChunk(64), "chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS))");
    EXPECT_ASSERT(CreateTooWide(), "m_dims.x < 256");
    EXPECT_ASSERT(CreateTooHigh(), "m_dims.y < 256");
    for (int use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        EXPECT_ASSERT(UseUncreated(use), "m_created");
    }
}
