#include "Engine/Map/MapVis.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestMapFile.h"

#include <float.h>
#include <math.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

bool Bit(const MapVisBitRow* grid, int x, int y) {
    return (grid[y][x >> 5] >> (x & 31)) & 1;
}

// A window of flat ground at z 0 (tops raised by 240) inside the outer ring.
struct Window {
    std::unique_ptr<MapVisHeightRow[]> heights{new MapVisHeightRow[MAP_CY]};
    std::unique_ptr<MapVisBitRow[]> seen{new MapVisBitRow[MAP_CY]}, water{new MapVisBitRow[MAP_CY]};
    float highest = -240;

    Window() {
        for (int y = 0; y < MAP_CY; ++y)
            for (int x = 0; x < MAP_VIS_HEIGHT_COLS; ++x) {
                bool ring = !x || !y || x == MAP_CX - 1 || y == MAP_CY - 1;
                heights[y][x] = ring ? MapVisHeight{-INFINITY, -INFINITY} : MapVisHeight{-240, 0};
            }
    }
    void Sweep(int bx, int by, float eye, float waterZ = FLT_MAX) {
        MapVisSweep(heights.get(), bx, by, eye, highest, waterZ, seen.get(), water.get());
    }
    unsigned CountSeen(int x0, int y0, int x1, int y1) const {
        unsigned n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Bit(seen.get(), x, y);
        return n;
    }
};

TEST(MapVisSweep, FlatGroundIsSeenToTheBorder) {
    Window w;
    w.Sweep(200, 200, -1000);
    EXPECT_EQ(w.CountSeen(1, 1, MAP_CX - 1, MAP_CY - 1), (unsigned)((MAP_CX - 2) * (MAP_CY - 2)));
    for (int y = 0; y < MAP_CY; ++y)
        for (int w2 = 0; w2 < MAP_CX_DWORDS; ++w2)
            EXPECT_EQ(w.water[y][w2], 0u);
}

TEST(MapVisSweep, AWallHidesWhatLiesBehindIt) {
    Window w;
    // Solid high ground across the window, ten blocks east of the eye.
    for (int y = 1; y < MAP_CY - 1; ++y)
        w.heights[y][210] = {-5240, -5000};
    w.highest = -5240;
    w.Sweep(200, 200, -100);
    EXPECT_EQ(w.CountSeen(1, 1, 210, MAP_CY - 1), (unsigned)(209 * (MAP_CY - 2)));  // in front: all
    EXPECT_TRUE(Bit(w.seen.get(), 210, 200));                                        // the wall's face
    EXPECT_EQ(w.CountSeen(212, 150, MAP_CX - 1, 250), 0u);                           // behind: none
}

TEST(MapVisSweep, GroundUnderTheWaterIsAllWaterSeen) {
    Window w;
    w.Sweep(200, 200, -1000, -10);
    for (int y = 1; y < MAP_CY - 1; ++y)
        for (int x = 1; x < MAP_CX - 1; ++x)
            ASSERT_EQ(Bit(w.water.get(), x, y), Bit(w.seen.get(), x, y)) << x << "," << y;
    // Above the water: none.
    w.Sweep(200, 200, -1000, 10);
    for (int y = 1; y < MAP_CY - 1; ++y)
        for (int x = 1; x < MAP_CX - 1; ++x)
            ASSERT_FALSE(Bit(w.water.get(), x, y));
}

TEST(MapVisReduce, EachLevelIsTheOrOfTheTwoByTwoBelow) {
    std::mt19937 random(7);
    std::vector<uint32_t> levels[MAP_VIS_MIP_LEVELS];
    for (unsigned l = 0; l < MAP_VIS_MIP_LEVELS; ++l)
        levels[l].assign(MapVisGetLevelWords(l) * (MAP_CY >> l), 0xDEADBEEF);
    for (unsigned y = 0; y < (unsigned)MAP_CY; ++y)
        for (unsigned w = 0; w < (unsigned)MAP_CX_DWORDS; ++w) {
            // Sparse bits, so that the ORs are not all ones; nothing past the row's width.
            uint32_t bits = random() & random() & random();
            levels[0][y * MAP_CX_DWORDS + w] = w == MAP_CX_DWORDS - 1 ? bits & 0xFFFF : bits;
        }
    for (unsigned l = 1; l < MAP_VIS_MIP_LEVELS; ++l)
        MapVisReduce(levels[l - 1].data(), MapVisGetLevelWords(l - 1), MAP_CY >> (l - 1), levels[l].data());
    for (unsigned l = 1; l < MAP_VIS_MIP_LEVELS; ++l) {
        unsigned words = MapVisGetLevelWords(l), below = MapVisGetLevelWords(l - 1);
        unsigned width = MAP_CX >> l;
        auto bit = [&](unsigned level, unsigned stride, unsigned x, unsigned y) {
            return (levels[level][y * stride + x / 32] >> (x % 32)) & 1;
        };
        for (unsigned y = 0; y < (unsigned)(MAP_CY >> l); ++y)
            for (unsigned x = 0; x < words * 32; ++x) {
                unsigned expected = 0;
                if (x < width)
                    expected = bit(l - 1, below, 2 * x, 2 * y) | bit(l - 1, below, 2 * x + 1, 2 * y) |
                               bit(l - 1, below, 2 * x, 2 * y + 1) | bit(l - 1, below, 2 * x + 1, 2 * y + 1);
                ASSERT_EQ(bit(l, words, x, y), expected) << "level " << l << " at " << x << "," << y;
            }
    }
}

TEST(MapVisIterSeek, PastTheLastTileRestartsAtTheOrigin) {
    std::vector<uint8_t> tiles[2] = {std::vector<uint8_t>(32 * 32), std::vector<uint8_t>(32 * 32)};
    uint8_t* pointers[2] = {tiles[0].data(), tiles[1].data()};
    MapIter<uint8_t> iter = {};
    iter.bitmap = {2, 2, pointers};
    iter.endX = 64;
    MapVisIterSeek(&iter, 40, 3);
    EXPECT_EQ(iter.tile, (uint8_t* const*)pointers + 1);
    EXPECT_EQ(iter.cur, tiles[1].data() + 3 * 32 + 8);
    EXPECT_EQ(iter.run, 24u);
    MapVisIterSeek(&iter, 10, 40);  // tile row 1: beyond the two tiles
    EXPECT_EQ(iter.x, 0u);
    EXPECT_EQ(iter.y, 0u);
    EXPECT_EQ(iter.cur, tiles[0].data());
    EXPECT_EQ(iter.last, tiles[0].data() + 31);
}

// The grid of the current map, driven as the map's update drives it.
class MapVisGrid : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));  // the default map
    }
    void TearDown() override {
        MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    uint32_t Update(float x, float y, float z, float waterZ = FLT_MAX) {
        uint32_t changed = 0, waterSeen = 0;
        MapVisUpdate(x, y, z, waterZ, &changed, &waterSeen);
        return changed;
    }
};

TEST_F(MapVisGrid, AViewInTheTopLeftChunkHasANegativeOriginAndWaterOffTheMap) {
    Update(-3000, 3000, -1000);
    int bx, by, originX, originY;
    IMapVisGetBlock(&bx, &by, &originX, &originY);
    EXPECT_EQ(originX, -12 * 32);
    EXPECT_EQ(originY, -12 * 32);
    EXPECT_EQ(bx, 192);
    EXPECT_EQ(by, 192);
    const MapVisHeightRow* heights = IMapVisGetHeights();
    EXPECT_EQ(heights[100][100].top, -FLT_MAX);  // above and left of the map
    EXPECT_EQ(heights[100][100].bottom, -FLT_MAX);
    EXPECT_EQ(heights[192][192].top, -340.f);  // the map: 32 x 32 blocks of the empty terrain's ground at -100
    EXPECT_EQ(heights[223][223].bottom, 0.f);
    EXPECT_EQ(heights[224][224].top, -FLT_MAX);
    EXPECT_EQ(heights[0][5].top, -INFINITY);
    // Descending rays end on the blocks off the map, which count as water; no water on it.
    const MapVisBitRow* water = IMapVisGetSweep(1);
    unsigned off = 0, on = 0;
    for (int y = 0; y < MAP_CY; ++y)
        for (int x = 0; x < MAP_CX; ++x) {
            bool inMap = x >= 192 && x < 224 && y >= 192 && y < 224;
            (inMap ? on : off) += Bit(water, x, y);
        }
    EXPECT_GT(off, 0u);
    EXPECT_EQ(on, 0u);
    // The whole map is seen.
    const MapVisBitRow* seen = IMapVisGetSweep(0);
    for (int y = 192; y < 224; ++y)
        for (int x = 192; x < 224; ++x)
            ASSERT_TRUE(Bit(seen, x, y)) << x << "," << y;
}

TEST_F(MapVisGrid, ARiseOfOver50RunsTheSweepAgain) {
    EXPECT_EQ(Update(10, 10, -1000), 1u);
    EXPECT_EQ(Update(10, 10, -1000), 0u);
    EXPECT_EQ(Update(60, 60, -1000), 0u);  // the same block
    EXPECT_EQ(Update(60, 60, -1049), 0u);  // risen by 49
    EXPECT_EQ(Update(60, 60, -1051), 1u);  // by 51
    EXPECT_EQ(Update(60, 60, -900), 0u);   // sinking keeps the sweep
    EXPECT_EQ(Update(300, 60, -900), 1u);  // another block
    EXPECT_EQ(Update(300, 60, -900, 5), 1u);  // another water level
    MapVisReset();
    EXPECT_EQ(Update(300, 60, -900, 5), 1u);
}

TEST_F(MapVisGrid, LevelsAreCutFromTheSweepAndEndClean) {
    Update(10, 10, -1000);
    const uint32_t* end;
    const uint32_t* level0 = MapVisGetLevel(0, 0, &end);
    EXPECT_EQ(end - level0, MAP_CX_DWORDS * MAP_CY);
    const MapVisBitRow* seen = IMapVisGetSweep(0);
    for (int y = 0; y < MAP_CY; ++y)
        for (int w = 0; w < MAP_CX_DWORDS; ++w)
            ASSERT_EQ(level0[y * MAP_CX_DWORDS + w] & ~seen[y][w], 0u);  // within the sweep
    for (unsigned l = 0; l < MAP_VIS_MIP_LEVELS; ++l) {
        const uint32_t* first = MapVisGetLevel(0, l, &end);
        unsigned words = MapVisGetLevelWords(l), width = MAP_CX >> l;
        EXPECT_EQ((unsigned)(end - first), words * (MAP_CY >> l));
        for (unsigned y = 0; y < (unsigned)(MAP_CY >> l); ++y)
            for (unsigned x = width; x < words * 32; ++x)
                ASSERT_FALSE((first[y * words + x / 32] >> (x % 32)) & 1) << "level " << l;
    }
    MapVisSetAllVisible();
    EXPECT_EQ(*MapVisGetLevel(1, 4, nullptr), ~0u);
}

TEST_F(MapVisGrid, VisibilityHeightsRaiseTheTopsOfTheirCells) {
    // A map of one chunk whose first five cells stand 1000 high.
    std::vector<TestMapChunk> chunks = {
        {MAP_COMPONENT_HEADER, TEST_MAP_DATA, TEST_MAP_BLOATED, TestMapHeader()},
        {MAP_COMPONENT_MAP_PARAMETERS, TEST_MAP_DATA, TEST_MAP_BLOATED, TestMapParams(0, 0, 3072, 3072, 0)},
        {MAP_COMPONENT_VIS_DATA, TEST_MAP_DATA, TEST_MAP_BLOATED,
         TestMapVisData(100, TestMapBytes().U32(4).F32(-1000).F32(0).Raw(std::string("\7\7\3\0\0\xf9", 6)))},
    };
    std::string file = TestMapFileMake(3, chunks);
    MapDestroy();
    MapVisReset();  // as a new map has it; its heights' load sets the raise
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(map && map->visData);
    PropSetSlot(PROP_SLOT_MAP, map);
    Update(1500, 1500, -1000);
    int bx, by, originX, originY;
    IMapVisGetBlock(&bx, &by, &originX, &originY);
    int col = -originX / 2, row = -originY / 2;
    const MapVisHeightRow* heights = IMapVisGetHeights();
    EXPECT_EQ(heights[row][col].top, -1000.f);
    EXPECT_EQ(heights[row][col + 4].top, -1000.f);
    EXPECT_EQ(heights[row][col + 5].top, -200.f);  // the raise height above the ground at -100
    EXPECT_EQ(heights[row][col].bottom, -100.f);
    EXPECT_TRUE(Bit(IMapVisGetSweep(0), col, row));
}

}  // namespace
