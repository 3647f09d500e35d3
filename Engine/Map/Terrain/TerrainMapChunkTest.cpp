#include "Engine/Map/Terrain/TerrainMapChunk.h"

#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

TerrainRect RectFor(const TestTerrain& t) {
    return {-1000, 500, -1000 + 96.0f * t.dims[0], 500 + 96.0f * t.dims[1]};
}

// The Bloated stage the conversion appends after "xyz"; empty when it fails, which must
// leave the buffer as it was.
std::string Convert(const std::string& stripped, const TerrainRect& rect) {
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> out;
    out.Add(reinterpret_cast<const uint8_t*>("xyz"), 3);
    bool ok = TerrainBloat(rect, (uint32_t)stripped.size(), stripped.data(), &progress, &out);
    if (!ok) {
        EXPECT_EQ(out.Count(), 3u);
        return {};
    }
    EXPECT_EQ(memcmp(out.Ptr(), "xyz", 3), 0);
    return std::string(reinterpret_cast<const char*>(out.Ptr()) + 3, out.Count() - 3);
}

Terrain* Import(const std::string& bloated, const TerrainRect& rect, uint32_t flags = 0,
                const std::u16string& deps = std::u16string(1, u'\0')) {
    MsProgress progress(nullptr, nullptr);
    return TerrainCreate(rect, flags, (uint32_t)bloated.size(), bloated.data(), deps.c_str(), &progress);
}

size_t Samples(const TestTerrain& t) {
    return (size_t)t.dims[0] * t.dims[1];
}

// Where the Bloated stage's intensities begin.
size_t IntensityOffset(const TestTerrain& t) {
    size_t at = 8 + 5 + 26 + 5 + 4 * Samples(t) + 5 + Samples(t);
    if (!t.tileTypes.empty())
        at += 5 + 1 + t.tileTypes.size();
    if (!t.groundTypes.empty())
        at += 5 + 1 + t.groundTypes.size();
    return at + 5 + Samples(t) / 4 + 5;
}

std::vector<uint8_t> IntensityOf(const TestTerrain& t, const std::string& bloated) {
    size_t at = IntensityOffset(t);
    return std::vector<uint8_t>(bloated.begin() + at, bloated.begin() + at + Samples(t));
}

size_t GridIndex(const TestTerrain& t, uint32_t x, uint32_t y) {
    return ((y / 32) * (t.dims[0] / 32) + x / 32) * 1024 + (y % 32) * 32 + x % 32;
}

// The intensity formula in double precision.
double Intensity(const TestTerrain& t, uint32_t x, uint32_t y, double elevation) {
    auto h = [&](int64_t sx, int64_t sy) {
        if (sx < 0 || sy < 0 || sx >= t.dims[0] || sy >= t.dims[1])
            return (double)t.heights[GridIndex(t, x, y)];
        return (double)t.heights[GridIndex(t, (uint32_t)sx, (uint32_t)sy)];
    };
    struct V {
        double x, y, z;
    };
    V p[5] = {{0, -96, h(x, (int64_t)y - 1)}, {-96, 0, h((int64_t)x - 1, y)}, {0, 0, h(x, y)}, {96, 0, h(x + 1, y)},
              {0, 96, h(x, y + 1)}};
    auto normal = [](V a, V b, V c) {
        V u = {c.x - b.x, c.y - b.y, c.z - b.z}, v = {a.x - b.x, a.y - b.y, a.z - b.z};
        V n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        double l = sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return V{n.x / l, n.y / l, n.z / l};
    };
    V n[4] = {normal(p[0], p[2], p[1]), normal(p[0], p[3], p[2]), normal(p[1], p[2], p[4]), normal(p[2], p[3], p[4])};
    V s = {n[0].x + n[1].x + n[2].x + n[3].x, 0, n[0].z + n[1].z + n[2].z + n[3].z};
    s.y = n[0].y + n[1].y + n[2].y + n[3].y;
    double l = sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    double d = (s.x / l) * cos(elevation) + (s.z / l) * sin(elevation);
    d = d < 0 ? 0 : d > 1 ? 1 : d;
    return 255 * (1 - pow(1 - d, 4));
}

TEST(TerrainMapChunk, RandomTerrainsConvertAndImportToTheWritersGrids) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        TestTerrain t = TestTerrainRandom(seed, 32 * (1 + seed % 2), 32 * (1 + seed / 2 % 2), 2 + seed);
        t.hasNormalMap = seed % 2;
        t.normalMap[0] = 1.5f, t.normalMap[1] = -200, t.normalMap[2] = 0.25f, t.normalMap[3] = 0.75f;
        std::string bloated = Convert(TestTerrainStripped(t), RectFor(t));
        ASSERT_FALSE(bloated.empty()) << seed;
        std::vector<uint8_t> intensity = IntensityOf(t, bloated);
        ASSERT_EQ(bloated, TestTerrainBloated(t, intensity)) << seed;

        double elevation = TestTerrainElevation(t);

        Terrain* terrain = Import(bloated, RectFor(t));
        ASSERT_TRUE(terrain);
        TerrainMapMgr& mgr = terrain->mapMgr;
        EXPECT_EQ(terrain->bounds.x0, RectFor(t).x0);
        EXPECT_EQ(terrain->bounds.y1, RectFor(t).y1);
        for (uint32_t y = 0; y <= t.dims[1]; ++y)
            for (uint32_t x = 0; x <= t.dims[0]; ++x) {
                // The extra column and row copy their western and northern neighbours.
                uint32_t sx = x < t.dims[0] ? x : x - 1, sy = y < t.dims[1] ? y : y - 1;
                size_t i = GridIndex(t, sx, sy);
                ASSERT_EQ(SampleGridAt(mgr.heights, x, y), (float)t.heights[i]) << x << "," << y;
                ASSERT_EQ(SampleGridAt(mgr.tileIds, x, y), t.tileIds[i]);
                ASSERT_EQ(SampleGridAt(mgr.intensity, x, y), intensity[i]);
            }
        for (uint32_t cy = 0; cy < terrain->chunkDims[1]; ++cy)
            for (uint32_t cx = 0; cx < terrain->chunkDims[0]; ++cx) {
                float lo = INFINITY, hi = -INFINITY;
                for (uint32_t y = cy * 32; y <= cy * 32 + 32; ++y)
                    for (uint32_t x = cx * 32; x <= cx * 32 + 32; ++x) {
                        float h = SampleGridAt(mgr.heights, x, y);
                        lo = fminf(lo, h), hi = fmaxf(hi, h);
                    }
                EXPECT_EQ(mgr.chunkRanges[cx + cy * terrain->chunkDims[0]].minHeight, lo);
                EXPECT_EQ(mgr.chunkRanges[cx + cy * terrain->chunkDims[0]].maxHeight, hi);
            }
        unsigned count;
        const uint8_t* types = TerrainGetTileTypes(terrain, &count);
        ASSERT_EQ(count, t.tileTypes.size());
        EXPECT_EQ(std::vector<uint8_t>(types, types + count), t.tileTypes);
        for (unsigned i = 0; i < count; ++i)
            EXPECT_EQ(mgr.tileGroundTypes[i], t.groundTypes[i] & 0x7F);
        uint8_t westTile = t.tileIds[GridIndex(t, t.dims[0] - 1, 0)];
        EXPECT_EQ(TerrainGetTileType(terrain, t.dims[0], 0), t.groundTypes[westTile] & 0x7F);
        // Variants row-major: a chunk's 32 rows of 8 bytes.
        for (uint32_t y = 0; y < t.dims[1]; ++y)
            for (uint32_t b = 0; b < t.dims[0] / 4; ++b) {
                size_t chunk = (y / 32) * (t.dims[0] / 32) + b / 8;
                ASSERT_EQ(mgr.tileVariants.bytes[y * (t.dims[0] / 4) + b],
                          t.variants[chunk * 256 + (y % 32) * 8 + b % 8]);
            }
        for (unsigned c = 0; c < mgr.m_shadowData.Count(); ++c) {
            const TerrainShadowRecord& r = mgr.m_shadowData[c];
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(r.runs), r.bytes), t.shadowRuns[c]);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(r.cellMask), 128), t.cellMasks[c]);
        }
        uint8_t mask[9248];
        EXPECT_TRUE(TerrainDecodeChunkShadow(&mgr, 0, 0, mask));
        const TerrainTexMgr& tex = terrain->texMgr;
        EXPECT_EQ(tex.m_lightAngle, (float)elevation);
        EXPECT_EQ(tex.m_shadowColor, t.shadowColor * 0x10001u);
        EXPECT_EQ(tex.m_ambientTerm, fmaxf(t.ambientCode * 2.0f / 255.0f, 0.01f));
        EXPECT_EQ(tex.m_diffuseTerm, fmaxf(t.diffuseCode * 2.0f / 255.0f, 0.01f));
        EXPECT_EQ(terrain->update.viewDistance, t.viewChunks * 3072.0f);
        EXPECT_EQ(tex.m_shinyStrength, t.hasNormalMap ? 0.75f : 0.0f);
        EXPECT_EQ(tex.m_normalScale, t.hasNormalMap ? 1.5f : 0.0f);
        EXPECT_EQ(tex.m_shinyHeight, t.hasNormalMap ? -200.0f : 0.0f);

        // The run-time pass over any rectangle gives what the conversion gave.
        TerrainVertexRect rects[] = {{0, 0, t.dims[0] + 1, t.dims[1] + 1}, {0, 0, 33, 33}, {31, 5, 40, 33}};
        for (const TerrainVertexRect& rect : rects) {
            memset(mgr.intensity.storage.Ptr(), 0, mgr.intensity.storage.Count());
            TerrainIntensityUpdateRect(&terrain->texMgr, terrain, rect);
            for (uint32_t y = rect.y0; y < rect.y1 && y < t.dims[1]; ++y)
                for (uint32_t x = rect.x0; x < rect.x1 && x < t.dims[0]; ++x)
                    ASSERT_EQ(SampleGridAt(mgr.intensity, x, y), intensity[GridIndex(t, x, y)]) << x << "," << y;
        }
        TerrainDestroy(terrain);
    }
}

// The normals are scaled with the fast reciprocal square root; on ground that folds sharply
// the four triangle normals nearly cancel and its error grows, so the comparison takes
// gentle ground.
TEST(TerrainMapChunk, IntensitiesMatchADoublePrecisionEvaluation) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        TestTerrain t = TestTerrainRandom(seed, 64, 64, 3, true);
        t.elevationCode = (uint8_t)(seed * 60);
        std::string bloated = Convert(TestTerrainStripped(t), RectFor(t));
        ASSERT_FALSE(bloated.empty());
        std::vector<uint8_t> intensity = IntensityOf(t, bloated);
        double elevation = TestTerrainElevation(t);
        for (uint32_t y = 0; y < t.dims[1]; ++y)
            for (uint32_t x = 0; x < t.dims[0]; ++x)
                ASSERT_LE(abs(intensity[GridIndex(t, x, y)] - (int)lround(Intensity(t, x, y, elevation))), 1)
                    << seed << ": " << x << "," << y;
    }
}

TEST(TerrainMapChunk, TheDependencyListNamesTilesAndTheNormalMap) {
    TestTerrain t = TestTerrainRandom(5, 32, 32);
    std::string bloated = Convert(TestTerrainStripped(t), RectFor(t));
    std::u16string deps(u"Normal.dds\0Grass.tex\0Rock.tex\0\0", 31);
    Terrain* terrain = Import(bloated, RectFor(t), TERRAIN_FLAG_NORMAL_MAP, deps);
    ASSERT_TRUE(terrain);
    EXPECT_EQ(terrain->texMgr.normalMap, u"Normal.dds");
    ASSERT_EQ(terrain->texMgr.tiles.Count(), 2u);
    EXPECT_EQ(terrain->texMgr.tiles[1].name, u"Rock.tex");
    TerrainDestroy(terrain);
    terrain = Import(bloated, RectFor(t), 0, deps);
    ASSERT_TRUE(terrain);
    EXPECT_EQ(terrain->texMgr.tiles.Count(), 3u);
    TerrainDestroy(terrain);
}

// The map file's rectangle must measure 96 units a sample.
TEST(TerrainMapChunk, TheMapRectangleMustHoldTheTerrain) {
    TestTerrain t = TestTerrainRandom(2, 64, 32);
    std::string stripped = TestTerrainStripped(t);
    TerrainRect rect = RectFor(t);
    EXPECT_FALSE(Convert(stripped, rect).empty());
    TerrainRect bad[] = {{0, 0, 0, 0}, {0, 0, 3100, 3072}, {0, 0, 6144, 3200}, {0, 0, 100, 100}, {0, 0, 3072, 6144}};
    for (const TerrainRect& r : bad) {
        TestLogLines log;
        EXPECT_TRUE(Convert(stripped, r).empty()) << r.x1 << " x " << r.y1;
        EXPECT_EQ(log.ReadErrors().size(), 1u);
    }
}

// Stripped data that must not convert; the output is left as it was.
TEST(TerrainMapChunk, BadStrippedDataFailsTheConversion) {
    TestTerrain base = TestTerrainRandom(3, 32, 32);
    std::string good = TestTerrainStripped(base);
    size_t tileTypesAt = 8 + 10 + 1 + TestTerrainHeightCode(base.dims, base.heights).size() + 1 + 1024;
    size_t shadowAt = good.size() - 1;
    for (size_t c = 0; c < base.shadowRuns.size(); ++c)
        shadowAt -= 4 + base.shadowRuns[c].size() + 128;
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"bad magic", std::string("\x35", 1) + good.substr(1)},
        {"bad version", good.substr(0, 4) + std::string("\x12", 1) + good.substr(5)},
        {"header marker", good.substr(0, 9) + std::string("\x40", 1) + good.substr(10)},
        {"spacing", good.substr(0, 10) + std::string("\x61", 1) + good.substr(11)},
        {"a list of width 0",
         good.substr(0, tileTypesAt + 1) + std::string("\x03\x00", 2) + good.substr(tileTypesAt + 3)},
        {"a shadow count past the data", good.substr(0, shadowAt) + std::string("\xF0\xFF\xFF\x0F", 4) +
                                             good.substr(shadowAt + 4)},
        {"no end", good.substr(0, good.size() - 1)},
        {"cut in the heights", good.substr(0, 200)},
        {"cut in the header", good.substr(0, 15)},
    };
    ASSERT_EQ(good[tileTypesAt], 4);
    for (const Case& c : cases)
        EXPECT_TRUE(Convert(c.data, RectFor(base)).empty()) << c.what;
    for (size_t cut = 1; cut < good.size(); cut += 97)
        EXPECT_TRUE(Convert(good.substr(0, good.size() - cut), RectFor(base)).empty()) << cut;
}

// The Bloated stage of the writer, one field changed.
TEST(TerrainMapChunk, BadBloatedDataFailsTheImport) {
    TestTerrain base = TestTerrainRandom(4, 32, 32, 3);
    std::vector<uint8_t> intensity(Samples(base), 200);
    auto bloated = [&](TestTerrain t) { return TestTerrainBloated(t, intensity); };
    struct Case {
        const char* what;
        std::string data;
    };
    std::vector<Case> cases;
    TestTerrain t = base;
    t.tileIds[77] = 3;
    cases.push_back({"a tile id at the tile count", bloated(t)});
    t = base;
    t.groundTypes.pop_back();
    cases.push_back({"fewer ground types than tiles", bloated(t)});
    t = base;
    t.tileTypes.assign(64, 1);
    t.groundTypes.assign(64, 1);
    cases.push_back({"64 tiles", bloated(t)});
    t = base;
    t.tileTypes.clear();
    cases.push_back({"an empty tile list", bloated(t)});
    t = base;
    t.elevationCode = 255;
    cases.push_back({"light elevation code 255", bloated(t)});
    std::string nan = bloated(base);
    memcpy(&nan[8 + 31 + 5 + 4 * 100], "\x00\x00\xC0\x7F", 4);
    cases.push_back({"a height that is no number", nan});
    std::string inf = bloated(base);
    memcpy(&inf[8 + 31 + 5], "\x00\x00\x80\xFF", 4);
    cases.push_back({"an infinite height", inf});
    std::string runs = bloated(base);
    size_t shadowAt = runs.size() - 5 - (4 + base.shadowRuns[0].size() + 128);
    memcpy(&runs[shadowAt], "\x00\x10\x00\x00", 4);
    cases.push_back({"shadow runs past their record", runs});
    std::string header = bloated(base);
    memcpy(&header[8 + 5 + 8], "\x00\x00\x80\xBF", 4);
    cases.push_back({"a negative view distance", header});
    cases.push_back({"no end", bloated(base).substr(0, bloated(base).size() - 5)});
    cases.push_back({"nothing", ""});

    // Bit 7 of a ground type is dropped.
    t = base;
    t.groundTypes[1] = 0x85;
    Terrain* good = Import(bloated(t), RectFor(t));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->mapMgr.tileGroundTypes[1], 5);
    TerrainDestroy(good);
    for (const Case& c : cases) {
        TestLogLines log;
        EXPECT_FALSE(Import(c.data, RectFor(base))) << c.what;
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Terrain: Failed to import data."}) << c.what;
    }
    // 63 tiles are allowed.
    t = base;
    t.tileTypes.assign(63, 1);
    t.groundTypes.assign(63, 1);
    good = Import(bloated(t), RectFor(t));
    EXPECT_TRUE(good);
    TerrainDestroy(good);
}

// A Stripped list of no tiles writes no record, so its Bloated stage does not import.
TEST(TerrainMapChunk, AnEmptyTileListConvertsButDoesNotImport) {
    TestTerrain t = TestTerrainRandom(6, 32, 32);
    t.tileTypes.clear();
    std::string bloated = Convert(TestTerrainStripped(t), RectFor(t));
    ASSERT_FALSE(bloated.empty());
    EXPECT_EQ(bloated, TestTerrainBloated(t, IntensityOf(t, bloated)));
    EXPECT_FALSE(Import(bloated, RectFor(t)));
}

TEST(TerrainMapChunk, LightElevationCodes) {
    EXPECT_EQ(TerrainLightElevation(254), 1.5707963705062866f);
    EXPECT_EQ(TerrainLightElevation(255), (float)(255 * 282.74334716796875 / 45720));
    for (auto [code, imports] : {std::pair{254, true}, std::pair{255, false}, std::pair{0, true}}) {
        TestTerrain t = TestTerrainRandom(7, 32, 32);
        t.elevationCode = (uint8_t)code;
        std::string bloated = Convert(TestTerrainStripped(t), RectFor(t));
        ASSERT_FALSE(bloated.empty());
        Terrain* terrain = Import(bloated, RectFor(t));
        EXPECT_EQ(terrain != nullptr, imports) << code;
        if (terrain)
            TerrainDestroy(terrain);
    }
}

TEST(TerrainMapChunk, HeaderLimits) {
    struct Case {
        uint32_t x, y;
        float view, elevation;
        bool ok;
    } cases[] = {
        {4096, 4096, 0, 0, true},
        {4096, 4128, 0, 0, false},
        {4128, 32, 0, 0, false},
        {0, 32, 0, 0, false},
        {48, 32, 0, 0, false},
        {32, 32, -1, 0, false},
        {32, 32, NAN, 0, false},
        {32, 32, 0, -0.01f, false},
        {32, 32, 0, 1.5707963705062866f, true},
        {32, 32, 0, 1.5707965f, false},
        {32, 32, 0, NAN, false},
    };
    for (const Case& c : cases) {
        TestMapBytes bytes;
        bytes.U32(c.x).U32(c.y).F32(c.view).F32(c.elevation).U16(0xF800).F32(0.5f).F32(0.25f);
        TerrainHeader header;
        EXPECT_EQ(TerrainHeaderRead(reinterpret_cast<const uint8_t*>(bytes.Str().data()), &header), c.ok)
            << c.x << " x " << c.y << " " << c.view << " " << c.elevation;
        if (c.ok) {
            EXPECT_EQ(header.shadowColor, 0xF800);
            EXPECT_EQ(header.ambientTerm, 0.5f);
            EXPECT_EQ(header.diffuseTerm, 0.25f);
        }
    }
}

TEST(TerrainLightDeath, ALightWithANorthComponentStops) {
    uint32_t dims[2] = {32, 32};
    std::vector<float> heights(1024);
    TArray<uint8_t> out;
    EXPECT_DEATH(TerrainIntensityBuild(dims, Vec3{0.5f, 0.5f, 0.5f}, heights.data(), &out), "lightDir.y == 0");
}

TEST(TerrainLight, LevelGroundUnderAnElevation) {
    for (float a : {0.0f, 0.3f, 0.6981317f, 1.2f, 1.5707964f}) {
        double expected = 255 * (1 - pow(1 - sin((double)a), 4));
        EXPECT_LE(abs(TerrainIntensity(5, 5, 5, 5, 5, Vec3{cosf(a), 0, sinf(a)}) - (int)lround(expected)), 1) << a;
    }
}

}  // namespace
