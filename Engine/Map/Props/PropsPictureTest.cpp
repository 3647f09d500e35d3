// Props drawn through the device front end by the OpenGL ES driver on Mesa's llvmpipe into a
// fixed-size pbuffer and checked against committed pictures (MG_UPDATE_PICTURES=1 writes
// them): three boxes in a row seen from above, the middle one hiding the camera's target and
// faded, in display modes 0 and 3.

#include "Engine/Gr/GrLight.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestPropsChunk.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t BOX_FILE = 0xB501;
constexpr TerrainRect MAP_RECT = {0, 0, 1536, 1536};
// The camera's line runs north through the middle box, level with its middle. Each box is 24
// units wide, 12 apart.
constexpr Vec3 EYE = {64, 0, 125};
constexpr Vec3 TARGET = {64, 128, 125};

class PropsPictureTest : public ModelPictureFixture {
protected:
    PropsPictureTest() : ModelPictureFixture("PropsPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        MapVisSetAllVisible();
        PropsSetDetailLevel(1);
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial()};
        const float minPoint[3] = {-12, -12, -50}, maxPoint[3] = {12, 12, 0};
        geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
        TestModelSkeleton skeleton;
        skeleton.cylinders = {ModelFileCylinder{0, 14, 50, 0}, ModelFileCylinder{1, 14, 50, 0},
                              ModelFileCylinder{2, 14, 50, 0}};
        ASSERT_TRUE(TestPropsWriteModel(BOX_FILE, {}, {}, &geometry, &skeleton));
        const std::u16string names = TestPropsNames({ModelTestPath(BOX_FILE)});
        TestPropsChunk chunk;
        for (float x : {28.f, 64.f, 100.f}) {
            TestPropsRecord r;
            r.x = x;
            r.y = 64;
            r.z = 150;
            chunk.props.push_back(r);
        }
        chunk.props[0].flags = PROPS_FLAG_NO_SURFACES;
        const std::string stripped = TestPropsStripped(chunk);
        TArray<uint8_t> out;
        ASSERT_TRUE(PropsBloat((uint32_t)stripped.size(), stripped.data(), names.c_str(), nullptr, &out));
        m_props = PropsCreateFromData(MAP_RECT, out.Count(), out.Ptr(), names.c_str(), 0);
        ASSERT_NE(m_props, nullptr);
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0, 0, 1}, 0);
    }
    void TearDown() override {
        if (m_props)
            PropsDestroy(m_props);
        MapVisReset();
        ModelPictureFixture::TearDown();
    }
    std::vector<HGrModel> Frame(float elapsed) {
        PropsUpdate(m_props, EYE, TARGET, 100000);
        TArray<HGrModel> models;
        PropsRender(m_props, 0, elapsed, ++m_frame, &models, nullptr);
        return std::vector<HGrModel>(models.Ptr(), models.Term());
    }

    Props* m_props = nullptr;
    uint32_t m_frame = 0;
};

}  // namespace

TEST_F(PropsPictureTest, TheMiddlePropFadesInDisplayModes0And3) {
    Frame(0);
    Frame(1.5f);
    const std::vector<HGrModel> models = Frame(0.2f);
    ASSERT_EQ(models.size(), 3u);
    ASSERT_NEAR(m_props->propArray[1]->opacity, 0.6f, 1e-5);
    EXPECT_EQ(m_props->propArray[0]->opacity, 1.f);
    // The model has its opacity; its opaque material draws it whole until the model swaps
    // in translucent materials below full opacity.
    EXPECT_EQ(IModelGet(m_props->propArray[1]->model)->m_alpha, 153u);
    for (unsigned mode : {0u, 3u}) {
        while (m_props->visMode != mode)
            PropsCycleVisMode(m_props);
        const std::vector<uint32_t> shot = Shot(Frame(0), "PropsFadingMode" + std::to_string(mode));
        ModelPictureExpectColor(At(shot, 2, 2), MODEL_PICTURE_BACKGROUND, "the corner");
        ModelPictureExpectColor(At(shot, 28, 64), MODEL_PICTURE_INSTANCE_COLOR, "the left box");
        ModelPictureExpectColor(At(shot, 100, 64), MODEL_PICTURE_INSTANCE_COLOR, "the right box");
        ModelPictureExpectColor(At(shot, 46, 64), MODEL_PICTURE_BACKGROUND, "between the boxes");
    }
}
