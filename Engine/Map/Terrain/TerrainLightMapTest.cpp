#include "Engine/Map/Terrain/TerrainLightMap.h"

#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Engine/Map/Terrain/TerrainShadow.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

struct TerrainPtr {
    Terrain* t;
    explicit TerrainPtr(Terrain* terrain) : t(terrain) {}
    ~TerrainPtr() { TerrainDestroy(t); }
    Terrain* operator->() const { return t; }
    Terrain* get() const { return t; }
};

// The alpha of texel k of a DXT5 block (eight-alpha form when alpha0 > alpha1).
unsigned BlockAlpha(const uint8_t* block, unsigned k) {
    uint64_t bits = 0;
    for (unsigned b = 0; b < 6; ++b)
        bits |= (uint64_t)block[2 + b] << (8 * b);
    unsigned index = bits >> (3 * k) & 7, a0 = block[0], a1 = block[1];
    if (index == 0)
        return a0;
    if (index == 1)
        return a1;
    return ((8 - index) * a0 + (index - 1) * a1) / 7;
}

void SetMaskBit(uint8_t* mask, unsigned x, unsigned y) {
    mask[y * SHADOW_MASK_STRIDE + x / 8] |= (uint8_t)(0x80 >> (x % 8));
}

TEST(TerrainLightMap, BlocksKeepTheLightRangeAndTheShadowColour) {
    struct Case {
        const char* name;
        uint8_t texels[16];
    } cases[] = {
        {"equal", {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90}},
        {"ramp", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
        {"two values", {10, 200, 10, 200, 200, 10, 200, 10, 10, 10, 10, 10, 200, 200, 200, 200}},
        {"dark", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    const uint32_t shadow = 0x12341234;
    for (const Case& c : cases) {
        uint8_t block[16], avg[4];
        LightBlockEncode(c.texels, 4, shadow, block, avg);
        unsigned mn = 255, mx = 0;
        for (uint8_t x : c.texels) {
            mn = x < mn ? x : mn;
            mx = x > mx ? x : mx;
        }
        EXPECT_EQ(block[0], 255 - mn) << c.name;
        EXPECT_EQ(block[1], 255 - mx) << c.name;
        uint32_t color;
        memcpy(&color, block + 8, 4);
        EXPECT_EQ(color, shadow) << c.name;
        for (unsigned b = 12; b < 16; ++b)
            EXPECT_EQ(block[b], 0) << c.name;
        for (unsigned k = 0; k < 16; ++k) {
            // Eight levels over the range: each texel within half a step of its shadow.
            int want = 255 - c.texels[k], got = (int)BlockAlpha(block, k);
            EXPECT_LE(abs(want - got), (int)(mx - mn) / 14 + 1) << c.name << " texel " << k;
        }
        for (unsigned q = 0; q < 4; ++q) {
            const uint8_t* at = c.texels + (q / 2) * 8 + (q % 2) * 2;
            EXPECT_EQ(avg[q], (at[0] + at[1] + at[4] + at[5]) >> 2) << c.name;
        }
    }
    // Equal light: both ends equal and every index 0.
    uint8_t flat[16], block[16];
    memset(flat, 77, 16);
    LightBlockEncode(flat, 4, 0, block, nullptr);
    EXPECT_EQ(block[0], block[1]);
    for (unsigned b = 2; b < 8; ++b)
        EXPECT_EQ(block[b], 0);
}

TEST(TerrainLightMap, CellsFillTheirTwoTrianglePlanes) {
    struct Case {
        unsigned level, tl, tr, bl, br, i, j, want;
    } cases[] = {
        {0, 0, 80, 0, 80, 0, 0, 0},    {0, 0, 80, 0, 80, 7, 0, 70},  {0, 0, 80, 0, 80, 7, 7, 70},
        {0, 0, 0, 80, 80, 3, 5, 50},   {0, 200, 200, 200, 200, 6, 6, 200},
        {0, 0, 0, 0, 255, 7, 7, 191},  // the lower-right plane: (8 x 255 + 4 - 255 - 255) >> 3
        {0, 0, 0, 0, 255, 4, 4, 0},    // on the diagonal: still the upper-left plane
        {1, 0, 40, 0, 40, 3, 0, 30},   {2, 100, 0, 0, 0, 0, 0, 100}, {2, 100, 0, 0, 0, 1, 0, 50},
        {3, 123, 0, 0, 255, 0, 0, 123},  // one texel: the top-left intensity
    };
    for (const Case& c : cases) {
        uint8_t texels[64] = {};
        TerrainLightFillCell(c.level, c.tl, c.tr, c.bl, c.br, texels, 8);
        EXPECT_EQ(texels[c.j * 8 + c.i], c.want)
            << "level " << c.level << " texel " << c.i << "," << c.j << " corners " << c.tl << " " << c.tr << " "
            << c.bl << " " << c.br;
    }
}

TEST(TerrainLightMap, ShadowBitsDarkenByTheirWeightedShare) {
    struct Case {
        const char* name;
        unsigned level;
        std::vector<std::pair<unsigned, unsigned>> bits;  // mask bits relative to the cell's first
        unsigned i, j, want;                              // texel of 200
    } cases[] = {
        {"own bit", 0, {{3, 3}}, 3, 3, 200 * 12 / 16},
        {"side bit", 0, {{3, 3}}, 2, 3, 200 * 14 / 16},
        {"corner bit", 0, {{3, 3}}, 2, 2, 200 * 15 / 16},
        {"margin bit", 0, {{-1u, 0}}, 0, 0, 200 * 14 / 16},
        {"full tent", 0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 1, 1, 0},
        {"own group", 1, {{2, 2}, {3, 3}}, 1, 1, 200 * (64 - 8) / 64},
        {"neighbour group", 1, {{4, 2}}, 1, 1, 200 * (64 - 2) / 64},
        {"own block", 2, {{0, 0}, {3, 3}, {4, 0}}, 0, 0, 200 * 14 / 16},
        {"whole cell", 3, {{0, 0}, {7, 7}, {3, 4}, {8, 8}}, 0, 0, 200 * 61 / 64},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mask(SHADOW_MASK_BYTES, 0);
        const unsigned cellX = 5, cellY = 7, x0 = 8 + 8 * cellX, y0 = 8 + 8 * cellY;
        for (auto [x, y] : c.bits)
            SetMaskBit(mask.data(), x0 + x, y0 + y);
        uint8_t texels[64];
        memset(texels, 200, sizeof texels);
        TerrainLightShadowCell(c.level, mask.data(), cellX, cellY, texels, 8);
        EXPECT_EQ(texels[c.j * 8 + c.i], c.want) << c.name;
    }
}

struct LightRun {
    std::vector<int64_t> charges;
    unsigned calls = 0;
};

// The shadow and light phases of one chunk with ample allowance, as the step loop runs them.
LightRun RunLightPhases(Terrain* t, TerrainChunk* chunk) {
    ITerrain::TextureTask task{};
    task.phase = 1;
    LightRun run;
    while (task.phase == 1 || task.phase == 2) {
        int64_t allowance = 100000;
        bool out = task.phase == 1 ? TerrainShadowPhase(&t->texMgr, t, chunk, &task, &allowance)
                                   : TerrainLightPhase(&t->texMgr, t, chunk, &task, &allowance);
        EXPECT_FALSE(out);
        run.charges.push_back(100000 - allowance);
        ++run.calls;
        if (run.calls > 10)
            break;
    }
    EXPECT_EQ(task.phase, chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? 5u : 3u);
    return run;
}

struct LightFixture : ::testing::Test {
    void SetUp() override {
        t = TestTerrainShaped(TEST_SHAPE_NOISE, 2, 2);
        chunk = TerrainChunk{};
        chunk.coord[0] = 1;
        chunk.coord[1] = 0;
    }
    void TearDown() override {
        TerrainTexFreeImages(&t->texMgr);
        TerrainDestroy(t);
    }
    uint8_t Intensity(uint32_t x, uint32_t y) { return SampleGridAt(t->mapMgr.intensity, 32 + x, y); }
    uint8_t* CellMask() { return t->mapMgr.m_shadowData[1].cellMask; }
    Terrain* t = nullptr;
    TerrainChunk chunk;
};

TEST_F(LightFixture, PhasesRunInTheirStepsAndCosts) {
    struct Case {
        int level;
        bool high;
        std::vector<int64_t> charges;
    } cases[] = {
        {0, false, {300, 1000, 1000, 1000}},  // level 0: two steps of 16 cell rows, then the encoding
        {0, true, {300, 1000, 1000, 1000}},
        {1, false, {300, 1000, 601}},
        {2, false, {300, 210, 151}},
        {3, false, {300, 125, 38}},
    };
    for (const Case& c : cases) {
        chunk.activeTextureLevel = c.level;
        chunk.flags = c.high ? CHUNK_FLAG_HIGH_DETAIL : 0;
        LightRun run = RunLightPhases(t, &chunk);
        EXPECT_EQ(run.charges, c.charges) << "level " << c.level;
        ASSERT_TRUE(t->texMgr.m_lightMap);
        TerrainTexFreeImages(&t->texMgr);
    }
    // Too little allowance: nothing changes and the step is tried again.
    ITerrain::TextureTask task{};
    task.phase = 2;
    chunk.activeTextureLevel = 0;
    int64_t allowance = 999;
    EXPECT_TRUE(TerrainLightPhase(&t->texMgr, t, &chunk, &task, &allowance));
    EXPECT_EQ(allowance, 999);
    EXPECT_EQ(task.step, 0u);
    task.phase = 1;
    allowance = 299;
    EXPECT_TRUE(TerrainShadowPhase(&t->texMgr, t, &chunk, &task, &allowance));
    EXPECT_EQ(task.phase, 1u);
}

TEST_F(LightFixture, LevelThreeIsEachCellsTopLeftAndShadowedCellsAreDark) {
    memset(CellMask(), 0, 128);
    CellMask()[4 * 3] = 0x80;  // cell (0, 3)
    CellMask()[4 * 9 + 3] = 0x01;  // cell (31, 9)
    chunk.activeTextureLevel = 3;
    RunLightPhases(t, &chunk);
    const uint8_t* light = t->texMgr.m_lightBuffer;
    // The buffer now holds the last mip; re-run the rows alone to read level 3's texels.
    ITerrain::TextureTask task{};
    task.phase = 2;
    int64_t allowance = 100000;
    TerrainLightPhase(&t->texMgr, t, &chunk, &task, &allowance);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            bool dark = (x == 0 && y == 3) || (x == 31 && y == 9);
            ASSERT_EQ(light[y * 32 + x], dark ? 0 : Intensity(x, y)) << x << "," << y;
        }
    // A dark cell's light map block is all shadow at level 0 too.
    TerrainTexFreeImages(&t->texMgr);
    chunk.activeTextureLevel = 0;
    RunLightPhases(t, &chunk);
    const uint8_t* blocks = (const uint8_t*)t->texMgr.m_lightMap[0];
    for (unsigned b = 0; b < 4; ++b) {
        const uint8_t* block = blocks + 16 * ((3 * 2 + b / 2) * 64 + b % 2);
        EXPECT_EQ(block[0], 255);
        EXPECT_EQ(block[1], 255);
    }
}

TEST_F(LightFixture, MipsAverageTheLevelAbove) {
    // A light buffer of known texels encoded alone: every level's block ends are the min and
    // max of the 2 x 2 averages of the level above.
    chunk.activeTextureLevel = 3;
    memset(CellMask(), 0, 128);
    RunLightPhases(t, &chunk);
    void** map = t->texMgr.m_lightMap;
    ASSERT_TRUE(map);
    // Rebuild the level-3 image and average it on the side.
    ITerrain::TextureTask task{};
    task.phase = 2;
    int64_t allowance = 100000;
    TerrainLightPhase(&t->texMgr, t, &chunk, &task, &allowance);
    std::vector<unsigned> image(t->texMgr.m_lightBuffer, t->texMgr.m_lightBuffer + 32 * 32);
    for (unsigned level = 0, side = 32; level < 6; ++level, side /= 2) {
        const uint8_t* block = (const uint8_t*)map[level];
        unsigned mn = 255, mx = 0;
        for (unsigned j = 0; j < (side < 4 ? side : 4); ++j)
            for (unsigned i = 0; i < (side < 4 ? side : 4); ++i) {
                mn = image[j * side + i] < mn ? image[j * side + i] : mn;
                mx = image[j * side + i] > mx ? image[j * side + i] : mx;
            }
        EXPECT_EQ(block[0], 255 - mn) << "level " << level;
        EXPECT_EQ(block[1], 255 - mx) << "level " << level;
        if (side == 1)
            break;
        std::vector<unsigned> next(side * side / 4);
        for (unsigned y = 0; y < side / 2; ++y)
            for (unsigned x = 0; x < side / 2; ++x)
                next[y * side / 2 + x] = (image[2 * y * side + 2 * x] + image[2 * y * side + 2 * x + 1] +
                                          image[(2 * y + 1) * side + 2 * x] + image[(2 * y + 1) * side + 2 * x + 1]) >>
                                         2;
        image = next;
    }
}

TEST_F(LightFixture, ShadowRunsThatDoNotDecodeLeaveTheChunkUnshadowed) {
    static const uint8_t broken[1] = {5};
    t->mapMgr.m_shadowData[1].runs = broken;
    t->mapMgr.m_shadowData[1].bytes = 1;
    memset(t->texMgr.m_shadowBits, 0xFF, sizeof t->texMgr.m_shadowBits);
    ITerrain::TextureTask task{};
    task.phase = 1;
    int64_t allowance = 300;
    EXPECT_FALSE(TerrainShadowPhase(&t->texMgr, t, &chunk, &task, &allowance));
    EXPECT_EQ(task.phase, 2u);
    for (uint8_t b : t->texMgr.m_shadowBits)
        ASSERT_EQ(b, 0);
}

TEST_F(LightFixture, ABorderVertexLightsAlikeFromBothChunks) {
    // The light task of either chunk recomputes the shared column; the later one agrees.
    std::vector<uint8_t> before(33);
    for (uint32_t y = 0; y <= 32; ++y)
        before[y] = SampleGridAt(t->mapMgr.intensity, 32, y);
    const TerrainVertexRect west = {0, 0, 33, 33}, east = {32, 0, 65, 33};
    TerrainIntensityUpdateRect(&t->texMgr, t, east);
    std::vector<uint8_t> fromEast(33);
    for (uint32_t y = 0; y <= 32; ++y)
        fromEast[y] = SampleGridAt(t->mapMgr.intensity, 32, y);
    TerrainIntensityUpdateRect(&t->texMgr, t, west);
    for (uint32_t y = 0; y <= 32; ++y)
        EXPECT_EQ(SampleGridAt(t->mapMgr.intensity, 32, y), fromEast[y]) << y;
}

}  // namespace
