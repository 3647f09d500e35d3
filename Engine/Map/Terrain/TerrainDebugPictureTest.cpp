// A 4 x 4-chunk terrain drawn with OpenGL ES on Mesa's llvmpipe: the chunk models installed
// from their plain vertices and decimated index lists, and the debug display's fences along
// the chunk borders and 1.5 chunks inside the map's edges, against a committed picture
// (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Map/Terrain/TerrainChunkModel.h"

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkGeometry.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestTerrainLod.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 192;
constexpr uint32_t BACKGROUND = 0xFF182028;
constexpr uint32_t GROUND = 0xFF806040;

std::string Reference(const std::string& name) {
    return std::string(MG_TERRAIN_TEST_DATA) + "/" + name + ".png";
}

class TerrainDebugPictureTest : public TestGrSceneFixture {
protected:
    TerrainDebugPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void TearDown() override {
        delete m_driver;
        if (m_terrain)
            TerrainDestroy(m_terrain);
        TestGrSceneFixture::TearDown();
    }

    // Every chunk's plain geometry and one ground material pending, as the build task leaves them.
    void Build(TestTerrainShape shape) {
        m_terrain = TestTerrainShaped(shape, 4, 4);
        m_driver = new TestLodDriver(m_terrain);
        HGrTexture texture = GrBuildColorTexture(GROUND);
        const uint32_t op = GR_TEXOP_LOAD, flags = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, GR_SORT_DEFAULT);
        HandleClose(texture);
        for (TerrainChunk* chunk : m_driver->Chunks()) {
            ChunkBuildLowVertices(&m_terrain->update, m_terrain, chunk->coord);
            HGrGeoset geoset = GrGeosetCreate(LOD_VERTEX_COUNT, CHUNK_LOW_FVF, m_terrain->update.scratchVertices, 0,
                                              nullptr, 0);
            ChunkSetPendingGeoset(chunk, geoset);
            ChunkSetPendingMaterial(chunk, material);
            HandleClose(geoset);
        }
        HandleClose(material);
    }

    // From south-west of the map, 2500 above it, looking at its middle; up is -z.
    void LoadView() {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 40000, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        float middle = TERRAIN_XY_DIST * 64;
        GrTransformLookAt(GR_TRANSFORM_VIEW, {-1500, -2500, -2600}, {middle, middle, -100}, {0, 0, -1});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }

    std::vector<HGrModel> Models() {
        std::vector<HGrModel> models;
        for (TerrainChunk* chunk : m_driver->Chunks()) {
            ChunkUpdateDebugModel(chunk, m_terrain);
            for (unsigned which : {(unsigned)CHUNK_MODEL, (unsigned)CHUNK_DEBUG_MODEL})
                if (HGrModel model = chunk->graphics[which]) {
                    GrModelSetFrustum(model);
                    models.push_back(model);
                }
        }
        return models;
    }

    Terrain* m_terrain = nullptr;
    TestLodDriver* m_driver = nullptr;
};

TEST_F(TerrainDebugPictureTest, ChunkModelsAndDebugFences) {
    ASSERT_NO_FATAL_FAILURE(Build(TEST_SHAPE_NOISE));
    LoadView();
    float camera[3];
    TestLodCamera(m_terrain, 10, 118, -600, camera);
    m_driver->Step(camera);  // triangulates, builds the index lists and installs
    unsigned fences = 0;
    for (TerrainChunk* chunk : m_driver->Chunks()) {
        ASSERT_NE(chunk->graphics[CHUNK_MODEL], nullptr);
        ASSERT_EQ(chunk->graphics[CHUNK_GEOSET_PENDING], nullptr);
        ASSERT_EQ(chunk->graphics[CHUNK_MATERIAL_PENDING], nullptr);
        EXPECT_FALSE(chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL));
        // The installed geoset draws the decimated list.
        CIGrGeoset* geoset = static_cast<CIGrGeoset*>(HandleGetObject(chunk->graphics[CHUNK_GEOSET], GR_GEOSET_ACCESS_KEY));
        EXPECT_EQ(IGrGeosetGetIndexCount(geoset), 3 * chunk->triangleCount);
        EXPECT_GT(chunk->triangleCount, 1u);
        EXPECT_EQ(chunk->graphics[CHUNK_DEBUG_MODEL], nullptr);
    }
    m_terrain->debugDisplay = 1;
    std::vector<HGrModel> models = Models();
    for (TerrainChunk* chunk : m_driver->Chunks()) {
        ASSERT_NE(chunk->graphics[CHUNK_DEBUG_MODEL], nullptr);
        fences += IGrModelGet(chunk->graphics[CHUNK_DEBUG_MODEL])->m_submodel.Count();
    }
    // Two green fences a chunk, and blue ones on the line inside the border ring: the middle
    // rows of chunks (1, 1), (2, 1), (1, 2), (2, 2) and their middle columns.
    EXPECT_EQ(fences, 2u * 16 + 8);
    DrawModels(models, BACKGROUND);
    std::vector<uint32_t> picture = ReadBack();
    TestExpectPicture(Reference("DebugFences"), picture.data(), WIDTH, HEIGHT, 3, 40);

    // Switched off, the fences go; the chunk models stay.
    m_terrain->debugDisplay = 0;
    for (TerrainChunk* chunk : m_driver->Chunks()) {
        ChunkUpdateDebugModel(chunk, m_terrain);
        EXPECT_EQ(chunk->graphics[CHUNK_DEBUG_MODEL], nullptr);
        EXPECT_NE(chunk->graphics[CHUNK_MODEL], nullptr);
    }
}

TEST_F(TerrainDebugPictureTest, InstallSwapsInANewGeosetAndItsList) {
    ASSERT_NO_FATAL_FAILURE(Build(TEST_SHAPE_RAMP));
    float camera[3];
    TestLodCamera(m_terrain, 60, 60, -300, camera);
    m_driver->Step(camera);
    TerrainChunk* chunk = m_driver->Chunk(3, 3);
    HGrModel model = chunk->graphics[CHUNK_MODEL];
    HGrGeoset before = chunk->graphics[CHUNK_GEOSET];
    ASSERT_NE(model, nullptr);
    // A new geometry of the same form goes into the same model at the next install.
    ChunkBuildLowVertices(&m_terrain->update, m_terrain, chunk->coord);
    HGrGeoset geoset = GrGeosetCreate(LOD_VERTEX_COUNT, CHUNK_LOW_FVF, m_terrain->update.scratchVertices, 0, nullptr, 0);
    ChunkSetPendingGeoset(chunk, geoset);
    HandleClose(geoset);
    chunk->flags |= CHUNK_FLAG_GEOMETRY_BUILT;
    TestLodCamera(m_terrain, 100, 100, -300, camera);
    m_driver->Step(camera);
    EXPECT_EQ(chunk->graphics[CHUNK_MODEL], model);
    EXPECT_NE(chunk->graphics[CHUNK_GEOSET], before);
    EXPECT_EQ(chunk->graphics[CHUNK_GEOSET_PENDING], nullptr);
    CIGrGeoset* installed = static_cast<CIGrGeoset*>(HandleGetObject(chunk->graphics[CHUNK_GEOSET], GR_GEOSET_ACCESS_KEY));
    EXPECT_EQ(IGrGeosetGetIndexCount(installed), 3 * chunk->triangleCount);
    EXPECT_EQ(IGrModelGet(model)->m_category, CHUNK_MODEL_CATEGORY);

    // Display mode 1: the chunk's share of one texture over the whole map.
    m_terrain->texMgr.m_displayMode = 1;
    chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
    ChunkInstall(chunk, m_terrain);
    const GrMatrix& m = IGrModelGet(model)->m_textureTransform[0];
    auto apply = [&](unsigned row, float u, float v) { return m.m[row][0] * u + m.m[row][1] * v + m.m[row][3]; };
    // Texture coordinate (0, 0) lands on the chunk's corner (less 1/64 of a chunk), (1, 1) a
    // chunk further: chunk (3, 3) of 4 x 4.
    const float corner = 3.0f / 4 - 1.0f / 256;
    EXPECT_NEAR(apply(0, 0, 0), corner, 1e-5f);
    EXPECT_NEAR(apply(1, 0, 0), corner, 1e-5f);
    EXPECT_NEAR(apply(0, 1, 1), corner + 0.25f, 1e-5f);
    EXPECT_NEAR(apply(1, 1, 1), corner + 0.25f, 1e-5f);
}

}  // namespace
