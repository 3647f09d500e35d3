// Impostor pictures on the OpenGL ES driver on Mesa's llvmpipe: a model's impostor quad
// against the model itself seen from the same camera, and the quad at half fade over the
// model at the other half.

#include "Engine/Model/ModelImpostor.h"

#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <math.h>

namespace {

constexpr uint32_t TOWER_FILE = 0x6501;
constexpr float DISTANCE = 500;
// The picture is 64 x 64 texels stretched over about 45 x 80 pixels and filtered, and the
// quad stands upright through the model's middle where the model itself leans back with the
// view's pitch: the silhouettes differ by a few pixels along the top and bottom edges (about
// a fifth of the covered pixels here), the colours by the filter's rounding.
constexpr int PICTURE_CHANNEL_TOLERANCE = 12;
constexpr double MAX_SILHOUETTE_MISMATCH = 0.25;

bool IsBackground(uint32_t pixel) {
    for (unsigned shift : {0u, 8u, 16u})
        if (abs((int)(pixel >> shift & 255) - (int)(MODEL_PICTURE_BACKGROUND >> shift & 255)) > 24)
            return false;
    return true;
}

class ModelImpostorPictures : public ModelPictureFixture {
protected:
    ModelImpostorPictures() : ModelPictureFixture("ModelImpostorPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        // A tower of two boxes (a model of one small geoset keeps no impostor), its sides
        // facing the axes, lit from the side so that the faces differ.
        TestModelGeometry g;
        g.layered = {TestModelPlainMaterial()};
        const float lowMin[3] = {-25, -25, -50}, lowMax[3] = {25, 25, 0};
        const float highMin[3] = {-15, -15, -100}, highMax[3] = {15, 15, -50};
        g.geosets.push_back(TestModelBox(lowMin, lowMax, 0));
        g.geosets.push_back(TestModelBox(highMin, highMax, 0));
        TestModelSkeleton s;
        s.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
        s.cylinders = {{0, 30, 100, 0}};
        s.impostorDistance = DISTANCE;
        ASSERT_TRUE(TestModelWriteArchive(TOWER_FILE, 2, TestModelExpanded(&g, &s)));
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, Normalise({-1, -0.3f, 0.5f}), 0);
        ModelImpostorConfigure();
    }
    void TearDown() override {
        ModelImpostorFlush();
        ModelPictureFixture::TearDown();
    }
    static Vec3 Normalise(const Vec3& v) {
        const float l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
        return {v.x / l, v.y / l, v.z / l};
    }
    HModel Tower(uint32_t flags) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, TOWER_FILE);
        HModel model = ModelCreate(path, {0, 0, 0}, flags, nullptr);
        m_models.push_back(model);
        return model;
    }
    // The view from the set's camera of the angle, through a window a little wider than the
    // picture's so that the whole silhouette shows.
    void LookFromCamera(const ModelImpostorSet& set, uint32_t angle) {
        const Vec3 eye = set.targets[angle].camera;
        const Vec3 target = {set.position.x, set.position.y, set.position.z - 76};
        const float cx = (set.window[0] + set.window[2]) / 2, cy = (set.window[1] + set.window[3]) / 2;
        const float half = fmaxf(set.window[2] - set.window[0], set.window[3] - set.window[1]) * 0.75f;
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {cx - half, cy - half, cx + half, cy + half}, set.depth);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        ModelViewSet(eye, Normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z}));
    }
    std::vector<uint32_t> Frame(HModel model, const std::string& name, std::vector<HGrModel>* drawn = nullptr) {
        TArray<HGrModel> queue;
        ModelAnimate(model, 0, &queue, 0);
        std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
        if (drawn)
            *drawn = models;
        return Shot(models, name);
    }
};

}  // namespace

// From the camera of the picture's angle, the quad (the first decision is beyond the
// distance: only the quad is drawn) covers what the model covers and shows its colours.
TEST_F(ModelImpostorPictures, TheImpostorLooksLikeItsModel) {
    TestLogLines log;
    HModel full = Tower(MODEL_INSTANCE_FLAG_NO_IMPOSTOR), impostor = Tower(0);
    ASSERT_TRUE(ImpostorsConfigured());
    const uint32_t id = IModelGet(impostor)->m_impostor;
    ASSERT_NE(id, 0u);
    const ModelImpostorSet& set = *IImpostorGetSet(id);
    const uint32_t angle = 1;
    LookFromCamera(set, angle);
    const std::vector<uint32_t> model = Frame(full, "ImpostorModel");
    std::vector<HGrModel> drawn;
    const std::vector<uint32_t> picture = Frame(impostor, "ImpostorQuad", &drawn);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], IImpostorGetQuad(id));
    EXPECT_EQ(set.targets[angle].status, (uint32_t)IMP_STATUS_READY);
    EXPECT_EQ(IImpostorGetRenderCount(), 1u);

    size_t covered = 0, mismatched = 0, compared = 0;
    double channelError = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        const bool a = !IsBackground(model[i]), b = !IsBackground(picture[i]);
        covered += a;
        mismatched += a != b;
        if (a && b) {
            ++compared;
            for (unsigned shift : {0u, 8u, 16u})
                channelError += abs((int)(model[i] >> shift & 255) - (int)(picture[i] >> shift & 255));
        }
    }
    ASSERT_GT(covered, 1000u) << "the model fills a good part of the picture";
    EXPECT_LE((double)mismatched / (double)covered, MAX_SILHOUETTE_MISMATCH);
    ASSERT_GT(compared, 0u);
    EXPECT_LE(channelError / (double)(compared * 3), (double)PICTURE_CHANNEL_TOLERANCE) << "mean channel error";
    // The middle of the tower in both.
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    const uint32_t middle = At(model, 64, 64);
    ModelPictureExpectColor(At(picture, 64, 64) | 0xFF000000, middle, "the middle");
}

// 0.75 s of model clock after the model went beyond its distance, the quad shows at half its
// opacity and the model at the other half; drawn over each other they make up the model.
TEST_F(ModelImpostorPictures, HalfWayThroughTheFadeBothShowAtHalf) {
    HModel full = Tower(MODEL_INSTANCE_FLAG_NO_IMPOSTOR), tower = Tower(0);
    const uint32_t id = IModelGet(tower)->m_impostor;
    const ModelImpostorSet& set = *IImpostorGetSet(id);
    LookFromCamera(set, 1);
    const std::vector<uint32_t> model = Frame(full, "ImpostorModel");
    // A first decision near the model: drawn in full, no picture taken.
    ModelViewSet({0, -50, -50}, {0, 1, 0});
    TArray<HGrModel> queue;
    ModelAnimate(tower, 0, &queue, 0);
    EXPECT_EQ(ImpostorGetFade(id), 0);
    EXPECT_EQ(IImpostorGetQuad(id), nullptr);
    EXPECT_EQ(IImpostorGetRenderCount(), 0u);

    ModelUpdateTime(0.75f);
    LookFromCamera(set, 1);
    std::vector<HGrModel> drawn;
    const std::vector<uint32_t> both = Frame(tower, "ImpostorHalfFade", &drawn);
    EXPECT_EQ(ImpostorGetFade(id), MODEL_IMPOSTOR_FADE_TICKS / 2);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], IImpostorGetQuad(id));
    EXPECT_EQ(drawn[1], IModelGet(tower)->m_grModel);
    EXPECT_EQ(IImpostorGetQuadAlpha(id), 127);
    EXPECT_EQ(IModelGet(tower)->m_drawAlpha, 128u);
    // Where both cover the tower, the two halves add up to it.
    ModelPictureExpectColor(At(both, 64, 64) | 0xFF000000, At(model, 64, 64), "the middle");

    // Back near, the fade runs down and the model gets its full opacity back.
    ModelUpdateTime(2);
    ModelViewSet({0, -50, -50}, {0, 1, 0});
    queue.Clear();
    ModelAnimate(tower, 0, &queue, 0);
    EXPECT_EQ(ImpostorGetFade(id), 0);
    EXPECT_EQ(IModelGet(tower)->m_drawAlpha, 255u);
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue[0], IModelGet(tower)->m_grModel);
}
