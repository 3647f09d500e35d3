#include "Engine/Map/Terrain/TerrainChunkMaterial.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Map/CubeMap/CubeMap.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestDdsCube.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float CHUNK = 3072;

class TerrainMaterials : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        t = TestTerrainShaped(TEST_SHAPE_NOISE, 8, 8);
        TerrainSetViewRadius(&t->update, 3 * CHUNK);
        TerrainTexSetQuality(&t->texMgr, 3);  // near chunks are high-detail
        const float camera[3] = {t->bounds.x0 + CHUNK * 3.5f, t->bounds.y1 - CHUNK * 3.5f, -500};
        const float vector[3] = {0, 0, 1};
        TerrainUpdate(t, camera, vector, true);
        Drain();
    }
    void TearDown() override {
        TerrainDestroy(t);
        TerrainTexSetQuality(&scratch, 0);  // the layer flags are process-wide
        IGrMaterialConstantShutdown();
        TestGrDeviceFixture::TearDown();
    }
    void Drain() {
        for (unsigned i = 0; i < 1000 && t->taskMgr.taskCount; ++i)
            TerrainFlush(&t->update, t);
        ASSERT_EQ(t->taskMgr.taskCount, 0u);
        TerrainStepLoop(&t->update, t, 0);
    }
    TerrainChunk* Record(uint32_t x, uint32_t y) {
        const uint32_t coord[2] = {x, y};
        return ChunkLookup(&t->chunkMgr, coord);
    }
    // The chunk's installed material's textures, in layer order.
    std::vector<CIGrTexture*> Textures(TerrainChunk* chunk) {
        std::vector<CIGrTexture*> out;
        GrMaterial* material = chunk->graphics[CHUNK_MATERIAL] ? IGrMaterialGet(chunk->graphics[CHUNK_MATERIAL]) : nullptr;
        if (material)
            for (unsigned i = 0; i < material->m_textureSet->m_texture.Count(); ++i)
                out.push_back(material->m_textureSet->m_texture[i]);
        return out;
    }
    CIGrTexture* Tex(HandleRec* handle) { return handle ? IGrTextureGet(handle) : nullptr; }
    Terrain* t = nullptr;
    TerrainTexMgr scratch = TerrainTexMgr();
};

TEST_F(TerrainMaterials, NearAndFarChunksDrawTheirColoursUnderTheirLightMaps) {
    TerrainChunk* near = Record(3, 3);
    TerrainChunk* far = Record(0, 0);
    ASSERT_TRUE(near && far);
    ASSERT_TRUE(near->FlagTest(CHUNK_FLAG_HIGH_DETAIL));
    ASSERT_FALSE(far->FlagTest(CHUNK_FLAG_HIGH_DETAIL));
    for (TerrainChunk* c : {near, far}) {
        ASSERT_TRUE(c->graphics[CHUNK_LIGHT_TEXTURE]);
        ASSERT_TRUE(c->graphics[CHUNK_MODEL]);
        auto* light = static_cast<CIGrTexture2dData*>(IGrObjectGetData(Tex(c->graphics[CHUNK_LIGHT_TEXTURE])));
        EXPECT_EQ(light->m_format, GR_FORMAT_DXT5);
        EXPECT_EQ(light->m_dims[0], 256u >> c->activeTextureLevel);
    }
    CIGrTexture* atlas = Tex(t->texMgr.m_atlas.texture);
    ASSERT_TRUE(atlas);
    CIGrTexture* nearLight = Tex(near->graphics[CHUNK_LIGHT_TEXTURE]);
    EXPECT_EQ(Textures(near), (std::vector<CIGrTexture*>{atlas, atlas, atlas, nearLight}));
    std::vector<CIGrTexture*> farTextures = Textures(far);
    ASSERT_EQ(farTextures.size(), 2u);
    auto* low = static_cast<CIGrTexture2dData*>(IGrObjectGetData(farTextures[0]));
    EXPECT_EQ(low->m_format, GR_FORMAT_DXT1);
    EXPECT_EQ(low->m_dims[0], 1024u >> far->activeTextureLevel);
    EXPECT_EQ(farTextures[1], Tex(far->graphics[CHUNK_LIGHT_TEXTURE]));
}

TEST_F(TerrainMaterials, DisplayModesRebuildTheMaterialsOnlyWhenTheyChange) {
    HGrTexture overlay = GrBuildColorTexture(0xFF00FF00);
    TerrainSetOverlayTexture(t, overlay);
    Drain();
    TerrainChunk* near = Record(3, 3);
    TerrainChunk* far = Record(0, 0);
    struct Case {
        uint32_t mode;
        int top;  // the last texture: 0 the light map, 1 the overlay, 2 the black texture
        bool shiny;
    } cases[] = {{1, 1, false}, {3, 2, false}, {2, 0, false}, {2, 2, true}, {4, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        t->texMgr.m_shinyStrength = c.shiny ? 1.0f : 0.0f;
        t->texMgr.m_shinyHeight = c.shiny ? 1e6f : 0.0f;
        // Mode 2 twice: the second, with the look changed, is forced through a rebuild.
        if (t->texMgr.m_displayMode == c.mode) {
            TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
            Drain();
        } else {
            TerrainSetDisplayMode(t, c.mode);
            EXPECT_EQ(t->texMgr.m_displayMode, c.mode);
            Drain();
        }
        for (TerrainChunk* chunk : {near, far}) {
            std::vector<CIGrTexture*> textures = Textures(chunk);
            ASSERT_FALSE(textures.empty());
            CIGrTexture* want = c.top == 0   ? Tex(chunk->graphics[CHUNK_LIGHT_TEXTURE])
                                : c.top == 1 ? Tex(overlay)
                                             : Tex(t->texMgr.m_blackTexture);
            EXPECT_EQ(textures.back(), want);
            EXPECT_EQ(textures.size(), chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? 4u : 2u);
        }
    }
    // The current mode again: no rebuild is asked for.
    HandleRec* before = near->graphics[CHUNK_MATERIAL];
    TerrainSetDisplayMode(t, 0);
    EXPECT_EQ(t->taskMgr.taskCount, 0u);
    EXPECT_EQ(near->graphics[CHUNK_MATERIAL], before);
    HandleClose(overlay);
}

TEST_F(TerrainMaterials, ShadowColoursAreCappedInBrightness) {
    struct Case {
        uint8_t red, green, blue;
        uint16_t want;
    } cases[] = {
        {0, 0, 0, 0},
        {20, 10, 0, 2 << 11 | 2 << 5},        // below 0.15: kept
        {255, 255, 255, 5 << 11 | 9 << 5 | 5},  // scaled to 38
        {255, 0, 0, 5 << 11},
        {0, 0, 200, 5},  // 200 x 0.15 / (200 / 255) = 38.25
    };
    for (const Case& c : cases) {
        const uint8_t bgr[3] = {c.blue, c.green, c.red};
        TerrainTexSetShadowColorRgb(&t->texMgr, t, bgr);
        EXPECT_EQ(t->texMgr.m_shadowColor, (uint32_t)c.want | (uint32_t)c.want << 16)
            << (int)c.red << " " << (int)c.green << " " << (int)c.blue;
    }
}

TEST_F(TerrainMaterials, LightingSetsTheAmbientAndTheLitColour) {
    TerrainSetLighting(t, 0x00404080, 1.0f, 0x00FF8000, 1.0f, {0.6f, 0, 0.8f});
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    IGrDeviceGetConstants(GrDeviceGetDefaultId(), &count, &values);
    uint32_t ambient = GrMaterialConstantGet("lightAmbient"), lit = GrMaterialConstantGet("lightDiffusePlusAmbient");
    ASSERT_LT(ambient, count);
    ASSERT_LT(lit, count);
    EXPECT_FLOAT_EQ(values[ambient].x, 1);
    EXPECT_FLOAT_EQ(values[ambient].y, 128.0f / 255);
    EXPECT_FLOAT_EQ(values[ambient].z, 0);
    EXPECT_FLOAT_EQ(values[ambient].w, 1);
    EXPECT_FLOAT_EQ(values[lit].x, 1);  // capped
    EXPECT_FLOAT_EQ(values[lit].y, 128.0f / 255 + 64.0f / 255 * 0.8f);
    EXPECT_FLOAT_EQ(values[lit].z, 128.0f / 255 * 0.8f);
    EXPECT_FLOAT_EQ(values[lit].w, 1);
}

}  // namespace

namespace {

TEST_F(TerrainMaterials, ShinySettingsReachTheProgramsConstants) {
    TerrainTexSetShiny(&t->texMgr, nullptr, 0.5f, 4.0f, 2.0f, 100.0f);
    EXPECT_FALSE(t->texMgr.m_normalMap);
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    IGrDeviceGetConstants(GrDeviceGetDefaultId(), &count, &values);
    struct Expect {
        const char* name;
        GrVec4 value;
    } expects[] = {
        {"trnShinyScale", {0.25f, 0.25f, 0.25f, 0.25f}}, {"trnShinyStrength", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"trnShinyHeight", {-0.005f, 0, 0, 0}},           {"trnNScale", {2, 0, 0, 0}},
        {"trnConst0", {1, 0, 0, 0}},                      {"trnShinyStep", {-0.472f, 17.857141f, -2, 3}},
    };
    for (const Expect& e : expects) {
        uint32_t id = GrMaterialConstantGet(e.name);
        ASSERT_LT(id, count) << e.name;
        EXPECT_FLOAT_EQ(values[id].x, e.value.x) << e.name;
        EXPECT_FLOAT_EQ(values[id].y, e.value.y) << e.name;
        EXPECT_FLOAT_EQ(values[id].z, e.value.z) << e.name;
        EXPECT_FLOAT_EQ(values[id].w, e.value.w) << e.name;
    }
    // Scale and height 0: no division by either.
    TerrainTexSetShiny(&t->texMgr, nullptr, 1.0f, 0, 1.0f, 0);
    IGrDeviceGetConstants(GrDeviceGetDefaultId(), &count, &values);
    EXPECT_EQ(values[GrMaterialConstantGet("trnShinyScale")].x, 0);
    EXPECT_EQ(values[GrMaterialConstantGet("trnShinyHeight")].x, 0);
}

TEST_F(TerrainMaterials, AChunkIsShinyWhereItReachesTheShinyHeight) {
    TerrainChunk chunk{};
    chunk.heightExtremes[0] = -300;  // the largest height value: 300 above z = 0
    struct Case {
        float strength, height;
        bool shiny;
    } cases[] = {{0, 1000, false}, {1, 300, true}, {1, 299, false}, {0.5f, 400, true}};
    for (const Case& c : cases) {
        t->texMgr.m_shinyStrength = c.strength;
        t->texMgr.m_shinyHeight = c.height;
        EXPECT_EQ(TerrainChunkIsShiny(&t->texMgr, &chunk), c.shiny) << c.strength << " " << c.height;
    }
}

}  // namespace

namespace {

// A device reporting programmable materials: the program paths are chosen and checked once.
TEST_F(TerrainMaterials, ProgramPathsAreChosenWithTheCapabilityAndAFailedPathIsNeverRetried) {
    if (GrDeviceGetMode(m_device) >= GR_MODES)
        GrDeviceSetMode(m_device, 0);
    uint32_t mode = GrDeviceGetMode(m_device);
    struct Case {
        const char* name;
        uint32_t caps;
        uint32_t presetLayers, presetStages;
        size_t nearTextures;  // 4: the program's, with the light map; 3 the atlas's alone
        bool nearLight;
        uint32_t nearFlags;  // the program's and the explicit stages' material flags, 0 for layers
        uint32_t wantLayers, wantStages, wantLow;
    } cases[] = {
        {"programs", 0x200 | 0x8000 | 0x1000000, 1, 1, 4, true, 0x1000400, 2, 1, 2},
        {"no program passes", 0x200, 1, 1, 3, false, 0x1000000, 1, 2, 1},
        {"layer program shut", 0x200 | 0x8000 | 0x1000000, 0, 1, 3, false, 0x1000000, 0, 2, 2},
        {"both shut", 0x200 | 0x8000 | 0x1000000, 0, 0, 3, false, 0, 0, 0, 2},
    };
    TerrainChunk* near = Record(3, 3);
    TerrainChunk* far = Record(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, c.caps);
        t->texMgr.m_shaderPathState[0] = c.presetLayers;
        t->texMgr.m_shaderPathState[1] = c.presetStages;
        t->texMgr.m_shaderPathState[2] = 1;
        TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
        Drain();
        std::vector<CIGrTexture*> textures = Textures(near);
        ASSERT_EQ(textures.size(), c.nearTextures);
        if (c.nearLight) {
            EXPECT_EQ(textures.back(), Tex(near->graphics[CHUNK_LIGHT_TEXTURE]));
        }
        EXPECT_EQ(t->texMgr.m_shaderPathState[0], c.wantLayers);
        EXPECT_EQ(t->texMgr.m_shaderPathState[1], c.wantStages);
        EXPECT_EQ(t->texMgr.m_shaderPathState[2], c.wantLow);
        std::vector<CIGrTexture*> farTextures = Textures(far);
        ASSERT_FALSE(farTextures.empty());
        if (c.wantLow == 2 && (c.caps & 0x1000000)) {
            EXPECT_EQ(farTextures.back(), Tex(far->graphics[CHUNK_LIGHT_TEXTURE]));
        }
        GrMaterial* material = IGrMaterialGet(near->graphics[CHUNK_MATERIAL]);
        EXPECT_EQ(material->m_flags & 0x1000400, c.nearFlags);
    }
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, 0);
}

// The device refuses the layer program once: that path is shut, the explicit stages take over,
// and later chunks never offer the program again.
TEST_F(TerrainMaterials, ARefusedProgramPathIsNeverTriedAgain) {
    if (GrDeviceGetMode(m_device) >= GR_MODES)
        GrDeviceSetMode(m_device, 0);
    uint32_t mode = GrDeviceGetMode(m_device);
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, 0x200 | 0x8000 | 0x1000000);
    t->texMgr.m_shaderPathState[2] = 2;  // the low program known good: the first check is the layers'
    m_driver->Script(DDI_CMD_VALIDATE_MATERIAL, DDI_RESULT_FAILED);
    TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
    Drain();
    EXPECT_EQ(t->texMgr.m_shaderPathState[0], 0u);
    EXPECT_EQ(t->texMgr.m_shaderPathState[1], 2u);
    size_t validations = m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size();
    TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
    Drain();
    // Both paths now known: nothing is validated again.
    EXPECT_EQ(m_driver->OfType(DDI_CMD_VALIDATE_MATERIAL).size(), validations);
    EXPECT_EQ(IGrMaterialGet(Record(3, 3)->graphics[CHUNK_MATERIAL])->m_flags & 0x1000400, 0x1000000u);
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, 0);
}

}  // namespace

namespace {

const uint32_t kFaces[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};

// Shiny chunks with the map's cube maps at the near and the far chunk: the bump reflection at
// texture quality 3, the reflection below it, as programs with programmable materials and
// from the blocks on a device that runs shaders; without those, without a map or without a
// shiny strength the plain shading.
TEST_F(TerrainMaterials, ShinyChunksTakeTheNearestCubeMapByTheLadder) {
    if (GrDeviceGetMode(m_device) >= GR_MODES)
        GrDeviceSetMode(m_device, 0);
    uint32_t mode = GrDeviceGetMode(m_device);
    TerrainChunk* near = Record(3, 3);
    TerrainChunk* far = Record(0, 0);
    ASSERT_TRUE(near && far && near->FlagTest(CHUNK_FLAG_HIGH_DETAIL) && !far->FlagTest(CHUNK_FLAG_HIGH_DETAIL));
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_CUBE_MAP, TEST_MAP_DATA, TEST_MAP_BLOATED,
                      TestMapCubeMaps({{far->origin[0], far->origin[1], 0, 1, TestDdsCube(4, kFaces)},
                                       {near->origin[0], near->origin[1], 0, 1, TestDdsCube(4, kFaces)}})});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    CIGrTexture* farCube = IGrTextureCubeGet(map->cubeMap->samples[0].texture);
    CIGrTexture* nearCube = IGrTextureCubeGet(map->cubeMap->samples[1].texture);

    enum Top { LIGHT, CUBE };
    struct Case {
        const char* name;
        uint32_t caps, quality;
        bool withMap;
        float strength;
        size_t nearTextures, farTextures;
        Top top;
        bool programs;  // the near chunk's material is program-built
    } cases[] = {
        {"bump programs", 0x200 | 0x8000 | 0x1000000 | 0x2000000, 3, true, 0.5f, 8, 6, CUBE, true},
        {"reflection programs", 0x200 | 0x8000 | 0x1000000 | 0x2000000, 2, true, 0.5f, 5, 3, CUBE, true},
        {"bump blocks", 0x8000 | 0x2000000, 3, true, 0.5f, 6, 4, CUBE, false},
        {"reflection blocks", 0x8000 | 0x2000000, 2, true, 0.5f, 5, 3, CUBE, false},
        {"no shaders", 0x8000, 3, true, 0.5f, 4, 2, LIGHT, false},
        {"no map", 0x8000 | 0x2000000, 3, false, 0.5f, 4, 2, LIGHT, false},
        {"no strength", 0x8000 | 0x2000000, 3, true, 0, 4, 2, LIGHT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, c.caps);
        PropSetSlot(PROP_SLOT_MAP, c.withMap ? map : nullptr);
        t->texMgr.m_texQuality = c.quality;
        t->texMgr.m_shinyStrength = c.strength;
        t->texMgr.m_shinyHeight = 1e6f;
        TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
        Drain();
        for (TerrainChunk* chunk : {near, far}) {
            std::vector<CIGrTexture*> textures = Textures(chunk);
            ASSERT_EQ(textures.size(), chunk == near ? c.nearTextures : c.farTextures);
            CIGrTexture* want = c.top == CUBE ? (chunk == near ? nearCube : farCube)
                                              : Tex(chunk->graphics[CHUNK_LIGHT_TEXTURE]);
            EXPECT_EQ(textures.back(), want);
            if (c.nearTextures == 8 || c.nearTextures == 6) {  // the normal map, flat without a file
                EXPECT_EQ(textures[textures.size() - 2], Tex(t->texMgr.m_normalMap));
            }
        }
        GrMaterial* material = IGrMaterialGet(near->graphics[CHUNK_MATERIAL]);
        EXPECT_EQ(material->m_flags & 0x1000400, c.programs ? 0x1000400u : 0u);
    }
    PropSetSlot(PROP_SLOT_MAP, map);
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, 0);
    // The chunks let go of the map's cube maps before the map goes.
    t->texMgr.m_shinyStrength = 0;
    TerrainTexRequestRebuild(t, TERRAIN_REFRESH_GEOMETRY);
    Drain();
    MapDestroy();
}

}  // namespace
