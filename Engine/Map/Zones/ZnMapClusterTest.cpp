#include "Engine/Map/Zones/ZnMapCluster.h"

#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnMap.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PackCase {
    const char* name;
    std::vector<ZoneAtlasSize> sizes;
    ZoneAtlasSize atlas;
    std::vector<ZoneAtlasSize> positions;
};

TEST(ZonesAtlas, PackingPlacesLargestFirstInTheSmallestClassThatHoldsThem) {
    const PackCase cases[] = {
        {"one 8 x 8: the top class never goes below 1", {{8, 8}}, {16, 8}, {{0, 0}}},
        {"two 512 x 512: descending keys put the second first", {{512, 512}, {512, 512}}, {1024, 512},
         {{512, 0}, {0, 0}}},
        {"1024 x 1024 counts as 8 x 8", {{1024, 1024}}, {16, 8}, {{0, 0}}},
        {"taller than wide counts as 8 x 8", {{16, 32}, {8, 8}}, {16, 8}, {{8, 0}, {0, 0}}},
        {"mixed sizes: the wide one is a leaf one class up", {{32, 32}, {64, 32}, {32, 32}}, {64, 64},
         {{32, 0}, {0, 32}, {0, 0}}},
        {"no textures, no atlas", {}, {0, 0}, {}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZoneAtlasSize> positions(c.sizes.size());
        ZoneAtlasSize atlas;
        EXPECT_TRUE(ZoneAtlasPack(c.sizes.data(), (unsigned)c.sizes.size(), positions.data(), &atlas));
        EXPECT_EQ(atlas.width, c.atlas.width);
        EXPECT_EQ(atlas.height, c.atlas.height);
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(positions[i].width, c.positions[i].width) << i;
            EXPECT_EQ(positions[i].height, c.positions[i].height) << i;
        }
    }
}

TEST(ZonesAtlas, PackedTexturesNeverOverlap) {
    std::vector<ZoneAtlasSize> sizes;
    for (uint32_t s : {512u, 256u, 128u, 64u, 32u, 16u, 8u})
        for (int k = 0; k < 3; ++k) {
            sizes.push_back({s, s});
            sizes.push_back({s, s / 2 >= 8 ? s / 2 : 8});
        }
    std::vector<ZoneAtlasSize> positions(sizes.size());
    ZoneAtlasSize atlas;
    ASSERT_TRUE(ZoneAtlasPack(sizes.data(), (unsigned)sizes.size(), positions.data(), &atlas));
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(positions[i].width + sizes[i].width, atlas.width);
        EXPECT_LE(positions[i].height + sizes[i].height, atlas.height);
        for (size_t j = 0; j < i; ++j) {
            const bool apart = positions[i].width + sizes[i].width <= positions[j].width ||
                               positions[j].width + sizes[j].width <= positions[i].width ||
                               positions[i].height + sizes[i].height <= positions[j].height ||
                               positions[j].height + sizes[j].height <= positions[i].height;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
}

TEST(ZonesAtlas, SeventeenLargeTexturesExceedTheBudget) {
    TestLogLines log;
    std::vector<ZoneAtlasSize> sizes(17, ZoneAtlasSize{512, 512});
    std::vector<ZoneAtlasSize> positions(sizes.size(), ZoneAtlasSize{1, 1});
    ZoneAtlasSize atlas;
    EXPECT_FALSE(ZoneAtlasPack(sizes.data(), (unsigned)sizes.size(), positions.data(), &atlas));
    EXPECT_EQ(atlas.width, 2048u);
    EXPECT_EQ(atlas.height, 2048u);
    for (const ZoneAtlasSize& p : positions)
        EXPECT_TRUE(p.width == 0 && p.height == 0);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Maximum groundcover texture budget exceeded"});
}

TEST(ZonesClusterFade, AlphaFallsOffBetween1440And2208Units) {
    ZoneMap map = ZoneMap();
    map.detailLevel = 1;
    struct Case {
        float distance;
        uint8_t alpha;
    } cases[] = {{0, 255}, {1440, 255}, {1824, 128}, {2207, 0}, {2208, 0}, {5000, 0}};
    for (const Case& c : cases) {
        ZoneCluster cluster = {};
        cluster.x = c.distance;
        cluster.alpha = 1;
        ZoneClusterFade(&map, &cluster);
        EXPECT_NEAR(cluster.alpha, c.alpha, 3) << c.distance;  // the fast square root
    }
}

}  // namespace

namespace {

using namespace ZnTest;

// Model files that do not exist give no cluster geometry: each becomes the white quad.
TEST(ZonesClusters, BlocksOfLevelZeroPropsBecomeOneModelEachAndFadeOut) {
    TestLogLines log;
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(4, 4, 1, 0, {0, 0})}));
    const ZoneMap& map = f.zones->zoneMap;
    ASSERT_TRUE(map.atlas);
    ASSERT_EQ(map.clusterModels.Count(), 3u);
    // Two 8 x 8 white textures side by side in a 16 x 8 atlas.
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[0] + map.clusterModels[2].uRow[0], 1);
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[2] + map.clusterModels[2].uRow[2], 0.5f);
    MapVisSetAllVisible();
    f.MoveTo(3000, 3000);
    unsigned built = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        built += map.clusters[i].model != nullptr;
    EXPECT_EQ(built, map.clusters.Count());  // the whole window is ground cover
    ASSERT_EQ(map.visibleClusters[0].Count(), built);
    TArray<HandleRec*> models;
    ZonesRender(f.zones, 0, 0.016f, 1, 1, &models);
    // Those beyond 2208 units from the camera are left out.
    unsigned near = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i) {
        const float dx = map.clusters[i].x - 3000, dy = map.clusters[i].y - 3000;
        near += dx * dx + dy * dy < 2200.0f * 2200.0f;
    }
    EXPECT_GE(models.Count(), near);
    EXPECT_LT(models.Count(), built);
    // Moving away releases the blocks that leave the window.
    f.MoveTo(5500, 5500);
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        if (map.clusters[i].model) {
            EXPECT_GT(map.clusters[i].x, 2000);
        }
}

TEST(ZonesClusters, AModelWithoutATextureSizePacksAsEightByEightWithOneLogLine) {
    TestLogLines log;
    Fixture f;
    // Texture sizes for the first model only.
    TestZonesChunk chunk;
    TestZoneDef def;
    def.id = 1;
    def.layers = {Layer(4, 4, 1, 0, {0, 0, 0})};
    chunk.defs = {def};
    chunk.texSizes = {{0}, {6}};  // 64 x 64
    std::string stripped = TestZonesStripped(chunk, {{1, 7, 32768, {{0, 0}, {0, 6144}, {6144, 6144}, {6144, 0}}}});
    TArray<uint8_t> bloated;
    ASSERT_EQ(ZonesBloat(f.rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated), 1);
    f.zones = ZonesCreateFromData(f.rect, 0, bloated.Count(), bloated.Ptr(), TestZonesNames(chunk.defs).c_str());
    ASSERT_TRUE(f.zones);
    const ZoneMap& map = f.zones->zoneMap;
    ASSERT_EQ(map.clusterModels.Count(), 4u);
    // 64 x 64 and two 8 x 8: the small pair needs a second 64 x 64 slot, so 128 x 64.
    EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[0], 0.5f);
    EXPECT_FLOAT_EQ(map.clusterModels[2].uRow[0], 8.0f / 128);
    EXPECT_FLOAT_EQ(map.clusterModels[3].vRow[1], 8.0f / 64);
    unsigned lines = 0;
    for (const std::string& line : log.ReadErrors())
        lines += line == "Zones: ground-cover model has no texture size";
    EXPECT_EQ(lines, 1u);
}

}  // namespace

namespace {

using namespace ZnTest;

// A map edge off the 4-chunk grid clips the level-0 window to blocks that straddle cluster
// records; walking across it keeps every cluster model inside the window and leaks none.
TEST(ZonesClusters, AWalkFromAnUnalignedMapEdgeKeepsClustersInTheWindow) {
    Fixture f({-288, 0, 5856, 6144});
    ASSERT_TRUE(f.Load({Layer(4, 4, 1)}));
    for (float x = -400; x < 3000; x += 150) {
        f.MoveTo(x, 3000);
        const ZoneMap& map = f.zones->zoneMap;
        const RectI& a = map.levels[0].active;
        for (unsigned i = 0; i < map.clusters.Count(); ++i) {
            const ZoneCluster& c = map.clusters[i];
            if (!c.model)
                continue;
            EXPECT_GE(c.x, 96.0f * (float)a.x0) << x;
            EXPECT_LE(c.x, 96.0f * (float)a.x1 + 192) << x;
        }
    }
}

}  // namespace

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Tests/Support/TestGrDevice.h"

namespace {

using namespace ZnTest;

constexpr uint32_t CAPS_SHADERS = 0x8000 | 0x2000000;
constexpr uint32_t CAPS_PROGRAMS = 0x200;

// Ground cover over a fixture terrain whose chunks may carry light maps, on the recording
// device with the capability word each case sets.
class ZonesClusterMaterials : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        if (GrDeviceGetMode(m_device) >= GR_MODES)
            GrDeviceSetMode(m_device, 0);
        mode = GrDeviceGetMode(m_device);
        f = std::make_unique<Fixture>();
    }
    void TearDown() override {
        f.reset();
        IGrMaterialConstantShutdown();
        TestGrDeviceFixture::TearDown();
    }
    void SetCaps(uint32_t caps) { GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, caps); }
    // Every terrain chunk gets a light map of its own.
    void GiveLightMaps() {
        ChunkRectIter iter;
        ChunkRectIterInit(&iter, &f->terrain->chunkMgr, 0, 0, f->terrain->chunkDims[0], f->terrain->chunkDims[1]);
        for (; !ChunkRectIterDone(iter); ChunkRectIterNext(&iter)) {
            TerrainChunk* chunk = ChunkGetOrCreate(&iter);
            HGrTexture light = GrBuildColorTexture(0x80FFFFFF);
            ChunkSetLightTexture(chunk, light);
            lights.push_back(IGrTextureGet(light));
            HandleClose(light);
        }
    }
    // Loads one layer of two models, the second marked animated, and builds the clusters
    // around the map's centre.
    void Build(bool animated) {
        ASSERT_TRUE(f->Load({Layer(4, 4, 1, 0, {0, 0})}));
        if (animated)
            f->zones->zoneMap.clusterModels[2].flags = CLUSTER_FLAG_ANIMATED;
        MapVisSetAllVisible();
        f->MoveTo(3000, 3000);
    }
    const ZoneCluster* FirstBuilt() {
        const ZoneMap& map = f->zones->zoneMap;
        for (unsigned i = 0; i < map.clusters.Count(); ++i)
            if (map.clusters[i].model)
                return &map.clusters[i];
        return nullptr;
    }
    static GrMaterial* MaterialOf(const ZoneCluster* c) { return IGrModelGet(c->model)->m_submodel[0].m_material; }
    std::unique_ptr<Fixture> f;
    std::vector<CIGrTexture*> lights;
    uint32_t mode = 0;
};

TEST_F(ZonesClusterMaterials, TheLightMappedMaterialNeedsTheLightMapAndADeviceThatRunsShaders) {
    struct Case {
        const char* name;
        uint32_t caps;
        bool lightMaps, animated;
        uint8_t flags;        // the clusters' flags
        unsigned textures;    // 2: light map and atlas; 1: the atlas alone
        uint32_t validations;
    } cases[] = {
        {"no shaders: the atlas alone", 0, true, true, 0, 1, 0},
        {"the stored block", CAPS_SHADERS, true, false, CLUSTER_FLAG_MULTITEXTURED, 2, 0},
        {"the swaying stored block", CAPS_SHADERS, true, true, CLUSTER_FLAG_MULTITEXTURED | CLUSTER_FLAG_ANIMATED, 2,
         0},
        {"no light map", CAPS_SHADERS, false, true, 0, 1, 0},
        {"half the shader bits", 0x8000, true, true, 0, 1, 0},
        {"the programs, checked once", CAPS_PROGRAMS | CAPS_SHADERS, true, true,
         CLUSTER_FLAG_MULTITEXTURED | CLUSTER_FLAG_ANIMATED, 2, 1},
        {"the pixel program alone", CAPS_PROGRAMS | CAPS_SHADERS, true, false, CLUSTER_FLAG_MULTITEXTURED, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f = std::make_unique<Fixture>();
        lights.clear();
        if (c.lightMaps)
            GiveLightMaps();
        SetCaps(c.caps);
        const size_t before = m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size();
        Build(c.animated);
        const ZoneMap& map = f->zones->zoneMap;
        unsigned built = 0;
        for (unsigned i = 0; i < map.clusters.Count(); ++i) {
            const ZoneCluster& cluster = map.clusters[i];
            if (!cluster.model)
                continue;
            ++built;
            EXPECT_EQ(cluster.flags, c.flags);
            GrMaterial* material = MaterialOf(&cluster);
            ASSERT_EQ(material->m_textureSet->m_texture.Count(), c.textures);
            CIGrTexture* last = material->m_textureSet->m_texture[c.textures - 1];
            EXPECT_EQ(last, IGrTextureGet((HGrTexture)map.atlas));
            if (c.textures == 2) {
                EXPECT_NE(std::find(lights.begin(), lights.end(), material->m_textureSet->m_texture[0]), lights.end());
                // The stored blocks read the light map's coordinates from texture transform 0.
                if (!c.validations) {
                    ASSERT_EQ(material->m_shader->m_transformTableCount, 1u);
                    EXPECT_EQ(material->m_shader->m_transforms[0], 0u);
                } else {
                    // The programs' light map: the camera-space position through transform 0.
                    GrStageRecord records[8];
                    uint32_t stages = 8, last = 0;
                    ASSERT_TRUE(material->m_shader->GetPass(0, &stages, records, &last));
                    ASSERT_GE(stages, 2u);
                    EXPECT_LT(records[0].texArray, 0);
                    EXPECT_EQ(records[0].texTransform, 0);
                }
            }
        }
        EXPECT_GT(built, 0u);
        EXPECT_EQ(m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size() - before, c.validations);
        if (c.validations) {
            EXPECT_EQ(map.materialState, 2u);
        }
    }
    SetCaps(0);
}

// A device that refuses the program material: every cluster takes the atlas alone, and the
// programs are never offered again for the component's life.
TEST_F(ZonesClusterMaterials, ARefusedProgramMaterialFallsBackToThePlainOneForGood) {
    GiveLightMaps();
    SetCaps(CAPS_PROGRAMS | CAPS_SHADERS);
    m_driver->Script(DDI_CMD_VALIDATE_MATERIAL, DDI_RESULT_FAILED);
    Build(true);
    const ZoneMap& map = f->zones->zoneMap;
    EXPECT_EQ(map.materialState, 0u);
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        if (map.clusters[i].model) {
            EXPECT_EQ(map.clusters[i].flags, 0u);
            EXPECT_EQ(MaterialOf(&map.clusters[i])->m_textureSet->m_texture.Count(), 1u);
        }
    const size_t validations = m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size();
    f->MoveTo(6000, 6000);  // a jump: every block rebuilt
    f->MoveTo(3000, 3000);
    EXPECT_EQ(m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size(), validations);
    ASSERT_TRUE(FirstBuilt());
    EXPECT_EQ(FirstBuilt()->flags, 0u);
    SetCaps(0);
}

// After the check the sway constants hold their values, and every pass of every frame writes
// the phase into "znAfs".
TEST_F(ZonesClusterMaterials, TheSwayConstantsAreSetAndThePhaseWrittenEachFrame) {
    GiveLightMaps();
    SetCaps(CAPS_PROGRAMS | CAPS_SHADERS);
    Build(true);
    auto constant = [&](const char* name) {
        const TArray<GrVec4>& values = IGrDeviceGet(m_device)->m_constants;
        const uint32_t id = GrMaterialConstantGet(name);
        return id < values.Count() ? values[id] : GrVec4{-1, -1, -1, -1};
    };
    const GrVec4 c1 = constant("znConst1"), c3 = constant("znConst3");
    EXPECT_FLOAT_EQ(c1.x, 6.2831855f);
    EXPECT_FLOAT_EQ(c1.w, -0.5f);
    EXPECT_FLOAT_EQ(c3.x, 0.15915494f);
    EXPECT_FLOAT_EQ(c3.z, 0.001f);
    EXPECT_FLOAT_EQ(constant("znConst2").w, 0.041666642f);
    TArray<HandleRec*> models;
    float phase = 0;
    for (unsigned frame = 1; frame <= 3; ++frame)
        for (unsigned pass = 0; pass < 2; ++pass) {
            models.Trim(0);
            ZonesRender(f->zones, pass, 0.5f, 2, frame, &models);
            phase = fmodf(phase + 1.0f, 6.2831854820251465f);
            const GrVec4 afs = constant("znAfs");
            EXPECT_FLOAT_EQ(afs.x, 16.0f);
            EXPECT_FLOAT_EQ(afs.y, 0.2f);
            EXPECT_FLOAT_EQ(afs.z, 0.0f);
            EXPECT_NEAR(afs.w, phase, 1e-5f);
        }
    SetCaps(0);
}

// The light-map transform takes a world point, seen through the view, to its place in the
// light map of the cluster's terrain chunk: the chunk's west edge at u 0, its north edge at v 0.
TEST_F(ZonesClusterMaterials, TheLightMapTransformMapsTheTerrainChunkOntoItsLightMap) {
    GiveLightMaps();
    SetCaps(CAPS_SHADERS);
    Build(false);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Vec3{3000, 3000, -800}, Vec3{3100, 3050, 0}, Vec3{0, 0, -1});
    const ZoneMap& map = f->zones->zoneMap;
    unsigned checked = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i) {
        ZoneCluster* cluster = const_cast<ZoneCluster*>(&map.clusters[i]);
        if (!cluster->model)
            continue;
        ZoneClusterLightTransform(cluster);
        unsigned count = 0;
        const GrMatrix* matrices = nullptr;
        IGrModelGetTextureTransforms(IGrModelGet(cluster->model), &count, &matrices);
        ASSERT_GE(count, 1u);
        // The chunk's corners from the cluster's offset; 3072 units per chunk.
        const float west = -cluster->u, south = -cluster->v;
        const struct {
            float x, y, u, v;
        } points[] = {{west, south + 3072, 0, 0}, {west + 3072, south, 1, 1}, {west + 1536, south + 768, 0.5f, 0.75f}};
        for (const auto& p : points) {
            Vec3 camera = {p.x, p.y, -100};
            GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 0, 1, &camera);
            const GrMatrix& m = matrices[0];
            const float u = m.m[0][0] * camera.x + m.m[0][1] * camera.y + m.m[0][2] * camera.z + m.m[0][3];
            const float v = m.m[1][0] * camera.x + m.m[1][1] * camera.y + m.m[1][2] * camera.z + m.m[1][3];
            EXPECT_NEAR(u, p.u, 1e-3f) << p.x << " " << p.y;
            EXPECT_NEAR(v, p.v, 1e-3f) << p.x << " " << p.y;
        }
        // The cluster's centre lies inside its chunk.
        EXPECT_GE(cluster->x, west);
        EXPECT_LT(cluster->x, west + 3072);
        EXPECT_GE(cluster->y, south);
        EXPECT_LT(cluster->y, south + 3072);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    SetCaps(0);
}

TEST(ZonesClusterMaterialsDeathTest, ALightTransformOfAPlainClusterStops) {
    ZoneCluster cluster{};
    EXPECT_DEATH(ZoneClusterLightTransform(&cluster), "CLUSTER_FLAG_MULTITEXTURED");
}

TEST(ZonesRenderDeathTest, ANullRenderListStops) {
    Fixture f;
    ASSERT_TRUE(f.Load({Layer(4, 4, 1)}));
    f.MoveTo(3000, 3000);
    EXPECT_DEATH(ZonesRender(f.zones, 0, 0.016f, 1, 1, nullptr), "models");
}

}  // namespace
