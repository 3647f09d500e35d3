// Ground cover drawn through the device front end by the OpenGL ES driver on Mesa's llvmpipe
// into a fixed-size pbuffer and checked against a committed picture (MG_UPDATE_PICTURES=1
// writes it): a patch of level-0 clusters (white quads: their model files give no cluster
// geometry) and level-1 boxes, seen from the west with the camera outside the map, so that
// the clusters fade out first and the farther boxes fade with distance.

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/Terrain/TerrainChunkMgr.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnMapCluster.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestPropsChunk.h"

#include <string>
#include <vector>

namespace {

using namespace ZnTest;

constexpr uint32_t BOX_FILE = 0xB511;

class ZonesPictureTest : public ModelPictureFixture {
protected:
    ZonesPictureTest() : ModelPictureFixture("ZonesPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        MapVisSetAllVisible();
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial()};
        const float minPoint[3] = {-20, -20, -60}, maxPoint[3] = {20, 20, 0};
        geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
        TestModelSkeleton skeleton;
        skeleton.cylinders = {ModelFileCylinder{0, 20, 60, 0}, ModelFileCylinder{1, 20, 60, 0}};
        ASSERT_TRUE(TestPropsWriteModel(BOX_FILE, {}, {}, &geometry, &skeleton));
        m_map = new Fixture({0, 0, 3072, 3072});
        m_map->SetHeights([](uint32_t, uint32_t) { return 0.0f; });
        TestZoneLayer boxes = Layer(12, 4, 1);
        boxes.fadeKind = 2;
        TestZonesChunk chunk;
        TestZoneDef def;
        def.id = 1;
        def.layers = {Layer(4, 0, 1), boxes};
        chunk.defs = {def};
        chunk.texSizes = {{0}, {0}};
        const uint16_t above = (uint16_t)lroundf((100 + 25000) / 0.76293945f);
        std::string stripped =
            TestZonesStripped(chunk, {{1, 3, above, {{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}}}});
        TArray<uint8_t> bloated;
        ASSERT_EQ(ZonesBloat(m_map->rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated), 1);
        std::u16string names = u"grass.mdl";
        names.push_back(0);
        const std::u16string box = ModelTestPath(BOX_FILE);
        names += box;
        names.push_back(0);
        names.push_back(0);
        m_map->zones = ZonesCreateFromData(m_map->rect, 0, bloated.Count(), bloated.Ptr(), names.c_str());
        ASSERT_TRUE(m_map->zones);
        ZonesSetTerrain(m_map->zones, m_map->terrain);
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0, 0.6f, 0.8f}, 0);
    }
    void TearDown() override {
        delete m_map;
        MapVisReset();
        ModelPictureFixture::TearDown();
    }
    Fixture* m_map = nullptr;
};

// A DXT5 light map of the fixture's one terrain chunk (3072 units, 192 a block): full shadow
// (alpha 255) west of x = 576 and south of y = 384, none elsewhere; the patch covers the
// chunk's south-west ninth, so its shadow is an L along its west and south edges.
HGrTexture CornerShadowedLightMap() {
    constexpr unsigned SIZE = 64, BLOCKS = SIZE / 4;
    std::vector<uint8_t> bits(BLOCKS * BLOCKS * 16, 0);
    for (unsigned by = 0; by < BLOCKS; ++by)
        for (unsigned bx = 0; bx < BLOCKS; ++bx) {
            uint8_t* block = &bits[(by * BLOCKS + bx) * 16];
            block[0] = block[1] = bx < 3 || by >= BLOCKS - 2 ? 255 : 0;
        }
    void* data = bits.data();
    return GrTextureCreate(&data, GR_FORMAT_DXT5, {SIZE, SIZE}, 1, 0);
}

}  // namespace

TEST_F(ZonesPictureTest, APatchOfClustersAndPropsFadingWithDistance) {
    ZonesUpdate(m_map->zones, Vec3{-1800, 512, -300}, Vec3{0, 512, 0});
    TArray<HandleRec*> queued;
    ZonesRender(m_map->zones, 0, 0.016f, 1, 1, &queued);
    ASSERT_GT(queued.Count(), 0u);
    std::vector<HGrModel> models(queued.Ptr(), queued.Term());
    // The patch from above and to the south, eight world units a pixel.
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1024, 1024}, 4000);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 200, 2000});
    GrTransformRotate(GR_TRANSFORM_VIEW, 0.7f, {1, 0, 0});
    Shot(models, "ZonesPatch");
}

// The same patch, on a terrain chunk whose light map shadows the patch's west and south
// edges: the clusters take the light-mapped material, the grass marked as swaying (its quads
// carry no sway weights, so they stand still), and are lit by the lighting constants less the
// shadow (the shadowed quads at the ambient level only).
TEST_F(ZonesPictureTest, LightMappedClustersDarkenUnderTheShadow) {
    ChunkRectIter iter;
    ChunkRectIterInit(&iter, &m_map->terrain->chunkMgr, 0, 0, 1, 1);
    TerrainChunk* chunk = ChunkGetOrCreate(&iter);
    HGrTexture light = CornerShadowedLightMap();
    ChunkSetLightTexture(chunk, light);
    HandleClose(light);
    GrDeviceSetConstant(nullptr, GrMaterialConstantGet("lightAmbient"), {0.25f, 0.25f, 0.4f, 1});
    GrDeviceSetConstant(nullptr, GrMaterialConstantGet("lightDiffusePlusAmbient"), {1, 0.9f, 0.6f, 1});
    m_map->zones->zoneMap.clusterModels[1].flags = CLUSTER_FLAG_ANIMATED;
    ZonesUpdate(m_map->zones, Vec3{512, 512, -1500}, Vec3{512, 520, 0});
    // The view first: the light-map transform starts from the camera space of the frame.
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1024, 1024}, 4000);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 200, 2000});
    GrTransformRotate(GR_TRANSFORM_VIEW, 0.7f, {1, 0, 0});
    TArray<HandleRec*> queued;
    ZonesRender(m_map->zones, 0, 0.25f, 1, 1, &queued);
    const ZoneMap& map = m_map->zones->zoneMap;
    unsigned lit = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        lit += map.clusters[i].model && (map.clusters[i].flags & CLUSTER_FLAG_MULTITEXTURED);
    ASSERT_GT(lit, 0u);
    std::vector<HGrModel> models(queued.Ptr(), queued.Term());
    Shot(models, "ZonesPatchLit");
}
