#include "Engine/Model/ModelTime.h"

#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelAnim.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// A track as the files lay it out: the times, then the values.
std::string Track(const std::vector<int32_t>& times, const std::vector<float>& values) {
    std::string bytes((const char*)times.data(), 4 * times.size());
    bytes.append((const char*)values.data(), 4 * values.size());
    return bytes;
}

// The Part's rotation blend in double precision, with the exact root.
glm::dvec4 ReferenceBlend(const glm::dvec4& a, const glm::dvec4& b, double t) {
    const double s = glm::dot(a, b) < 0 ? -1 : 1;
    const glm::dvec4 r = (1 - t) * a + (t * s) * b;
    return r / std::sqrt(glm::dot(r, r));
}

glm::dvec4 Quat(double angle, glm::dvec3 axis) {
    axis = glm::normalize(axis);
    return {axis * std::sin(angle / 2), std::cos(angle / 2)};
}

}  // namespace

// Before the first key, at an inner key, between keys, at and after the last: the pair and its
// fraction; the plain search gives the last key at or before the time.
TEST(ModelKeys, TheSearchFindsThePairAroundATime) {
    const std::vector<int32_t> times = {0, 100, 200, 300};
    const struct {
        int32_t time;
        uint32_t index;
        float fraction;
        uint32_t key;
    } cases[] = {{-5, 0, 0, 0},   {0, 0, 0, 0},   {50, 0, 0.5f, 0}, {100, 1, 0, 1},
                 {250, 2, 0.5f, 2}, {299, 2, 0.99f, 2}, {300, 2, 1, 3}, {400, 2, 1, 3}};
    for (const auto& c : cases) {
        uint32_t index = 99;
        EXPECT_FLOAT_EQ(ModelFindKeyFraction(times.data(), 4, c.time, &index), c.fraction) << c.time;
        EXPECT_EQ(index, c.index) << c.time;
        EXPECT_EQ(ModelFindKey(times.data(), 4, c.time), c.key) << c.time;
    }
    // Equal neighbouring times, which the loader lets through, never make an empty pair.
    const std::vector<int32_t> repeated = {0, 100, 100, 100, 200};
    for (int32_t t : {50, 100, 150}) {
        uint32_t index = 0;
        const float f = ModelFindKeyFraction(repeated.data(), 5, t, &index);
        EXPECT_LT(repeated[index], repeated[index + 1]) << t;
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
    }
    // Keys a whole 32-bit range apart.
    const std::vector<int32_t> wide = {INT32_MIN, INT32_MAX};
    uint32_t index = 9;
    EXPECT_NEAR(ModelFindKeyFraction(wide.data(), 2, 0, &index), 0.5f, 1e-6);
    EXPECT_EQ(index, 0u);
    EXPECT_DEATH(ModelFindKey(times.data(), 1, 0), "keyCount >= 2");
}

// Tracks at unaligned addresses give the first value before it, the last at and after it,
// an inner key's value at it; a single key gives its value at every time.
TEST(ModelKeys, TracksInterpolateTheirValues) {
    const std::string track = Track({1000, 2000, 4000}, {0, 0, 0, 10, 20, 30, 30, 20, 10});
    std::string shifted = "xx" + track;
    const uint8_t* at = (const uint8_t*)shifted.data() + 2;
    const struct {
        int32_t time;
        float value[3];
    } cases[] = {{0, {0, 0, 0}},   {1000, {0, 0, 0}},  {1500, {5, 10, 15}},  {2000, {10, 20, 30}},
                 {3000, {20, 20, 20}}, {4000, {30, 20, 10}}, {90000, {30, 20, 10}}};
    for (const auto& c : cases) {
        float out[3];
        ModelEvalVectorTrack(at, 3, c.time, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out[k], c.value[k]) << c.time;
    }
    const std::string single = Track({5000}, {7});
    for (int32_t t : {0, 5000, 9000}) {
        float v = 0;
        ModelEvalFloatTrack(single.data(), 1, 1, t, &v);
        EXPECT_EQ(v, 7);
    }
    // Colours truncate, and only the alpha takes the scale.
    std::string colours((const char*)std::vector<int32_t>{0, 100}.data(), 8);
    const uint8_t words[8] = {0, 10, 100, 200, 255, 21, 0, 100};
    colours.append((const char*)words, 8);
    uint8_t out[4];
    ModelEvalColorTrack(colours.data(), 2, 50, 0.5f, out);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[1], 15);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[3], 75);
    uint8_t out3[3];
    std::string colours3((const char*)std::vector<int32_t>{0, 100}.data(), 8);
    colours3.append((const char*)words, 6);
    ModelEvalColor3Track(colours3.data(), 2, 100, out3);
    EXPECT_EQ(out3[0], 200);
    EXPECT_EQ(out3[1], 255);
    EXPECT_EQ(out3[2], 21);
}

// The blend takes the short way between opposite quaternions and, inside the band where it
// uses Newton's steps, stays within their error of the exact root.
TEST(ModelKeys, RotationsBlendAlongTheShortWay) {
    const glm::dvec4 a = Quat(0.3, {0, 0, 1});
    const glm::dvec4 b = -Quat(1.9, {1, 2, 0.5});
    const float fa[4] = {(float)a.x, (float)a.y, (float)a.z, (float)a.w};
    const float fb[4] = {(float)b.x, (float)b.y, (float)b.z, (float)b.w};
    ASSERT_LT(glm::dot(a, b), 0);
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
        float out[4];
        ModelQuatBlend(fa, fb, (float)t, out);
        const glm::dvec4 ref = ReferenceBlend(a, b, t);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[c], ref[c], 1e-4) << t;
        // The short way keeps the result on a's side.
        EXPECT_GT(out[0] * fa[0] + out[1] * fa[1] + out[2] * fa[2] + out[3] * fa[3], 0) << t;
    }
    // Squared lengths across the band and beyond it: Newton's two steps from 1 against the
    // exact root, and the exact root outside.
    for (double w : {0.5, 0.89, 0.9, 0.95, 1.0, 1.05, 1.1, 1.11, 2.0}) {
        const float q[4] = {(float)std::sqrt(w), 0, 0, 0};
        float out[4];
        ModelQuatBlend(q, q, 0.5f, out);
        const double exact = 1 / std::sqrt(w);
        const double k = out[0] / q[0];
        if (w >= 0.9 && w <= 1.1) {
            const double y = 3 - (double)(q[0] * q[0]);
            EXPECT_NEAR(k, y * (12 - (double)(q[0] * q[0]) * y * y) / 16, 1e-6) << w;
            EXPECT_NEAR(k, exact, 4e-5) << w;
        } else {
            EXPECT_NEAR(k, exact, 1e-6) << w;
        }
    }
}

// The rows of a rotation and translation, against the formula in double precision.
TEST(ModelKeys, QuaternionRowsMatchTheReference) {
    const glm::dvec4 q = Quat(2.2, {-1, 0.4, 3});
    const float fq[4] = {(float)q.x, (float)q.y, (float)q.z, (float)q.w};
    const float t[3] = {5, -6, 7};
    GrVec4 rows[3];
    ModelQuatToRows(fq, t, rows);
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const glm::dmat3x4 ref(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), t[0],
                           2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), t[1],
                           2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), t[2]);
    for (int r = 0; r < 3; ++r) {
        const float* row = &rows[r].x;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(row[c], ref[r][c], 1e-6) << r << "," << c;
    }
    GrVec4 blended[3];
    ModelQuatBlendToRows(fq, fq, 0.3f, blended);
    EXPECT_EQ(blended[0].w, 0);
    EXPECT_NEAR(blended[1].y, rows[1].y, 1e-5);
}

namespace {

constexpr uint32_t BOX_FILE = 0x2234;
constexpr uint32_t TEXTURE_FILE = 0x2235;

std::string BoxFile(const TestModelSkeleton& skeleton) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, 0}, maxPoint[3] = {1, 1, 1};
    geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    return TestModelExpanded(&geometry, &skeleton);
}

class ModelPlacement : public ModelTestFixture {
protected:
    ModelPlacement() : ModelTestFixture("ModelTimeTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, BoxFile(TestModelSkeleton())));
        // A texture animation on the clock: its translation runs 0 to 1 over a second.
        TestModelSkeleton skeleton;
        TestModelBone anim;
        anim.boneFlags = MODEL_TEX_ANIM_CLOCK;
        anim.times[0] = {0, 100000};
        anim.values[0] = {0, 0, 0, 1, 0, 0};
        skeleton.texAnims = {anim};
        ASSERT_TRUE(TestModelWriteArchive(TEXTURE_FILE, 2, BoxFile(skeleton)));
    }
    void TearDown() override {
        IGrTransformResetStacks();
        ModelTestFixture::TearDown();
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
    static GrMatrix WorldOf(HModel model) {
        IModelLoadWorldTransform(IModelGet(model));
        return *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    }

    TestLogLines m_log;
};

}  // namespace

// A forward of length 1.02 is logged; ModelSetPosition keeps it, ModelSetPositionAndUp puts
// the default basis in place of both vectors.
TEST_F(ModelPlacement, InvalidVectorsAreLoggedAndPlacementGoesOn) {
    HModel model = Create(BOX_FILE);
    CModel* m = IModelGet(model);
    m->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    ModelSetPosition(model, {1, 2, 3}, {0, 1.02f, 0});
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"ModelSetPosition: Invalid forward(0.000000,1.020000,0.000000)"});
    EXPECT_EQ(m->m_forward.y, 1.02f);
    EXPECT_EQ(m->m_up.z, -1.0f);
    EXPECT_EQ(m->m_position.z, 3.0f);
    EXPECT_EQ(m->m_flags & 0x4020000u, 0x4020000u);

    ModelSetPositionAndUp(model, {4, 5, 6}, {0, 1.02f, 0}, {0, 0, -1});
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ModelSetPosition: Invalid forward(0.000000,1.020000,0.000000) mag 1.0404", 0), 0u)
        << errors[0];
    EXPECT_EQ(m->m_forward.y, 1.0f);
    EXPECT_EQ(m->m_up.z, -1.0f);
    EXPECT_EQ(m->m_position.x, 4.0f);

    const float s = sqrtf(0.5f);
    ModelSetPositionAndUp(model, {0, 0, 0}, {s, s, 0}, {0, 0, -1});
    EXPECT_TRUE(m_log.ReadErrors().empty());
    EXPECT_EQ(m->m_forward.x, s);
    HandleClose(model);
}

// After ModelSetPosition, ModelSetPositionOnly makes the world transform a pure translation;
// a scale of exactly 1 adds no step, the next float above 1 one.
TEST_F(ModelPlacement, TheWorldTransformFollowsThePlacement) {
    HModel model = Create(BOX_FILE);
    const float s = sqrtf(0.5f);
    ModelSetPosition(model, {10, 20, 30}, {s, s, 0});
    GrMatrix m = WorldOf(model);
    EXPECT_TRUE(m.flags & GR_MATRIX_ROTATION);
    EXPECT_NEAR(m.m[0][0], s, 1e-6);

    ModelSetPositionOnly(model, {7, 8, 9});
    EXPECT_FALSE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_ORIENTED);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    m = WorldOf(model);
    const float expected[3][4] = {{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], expected[r][c]);
    EXPECT_FALSE(m.flags & (GR_MATRIX_ROTATION | GR_MATRIX_SCALE));

    ModelSetScale(model, 1.0f);
    EXPECT_FALSE(WorldOf(model).flags & GR_MATRIX_SCALE);
    ModelSetScale(model, 1.0000001f);
    EXPECT_EQ(ModelGetScale(model), 1.0000001f);
    EXPECT_TRUE(WorldOf(model).flags & GR_MATRIX_SCALE);
    ModelSetScale(model, 2);
    EXPECT_EQ(WorldOf(model).m[1][1], 2.0f);
    EXPECT_DEATH(ModelSetScale(model, 0), "scale>0");
    EXPECT_DEATH(ModelSetScale(model, 10000), "scale<10000.0f");
    HandleClose(model);
}

// 9 µs is no tick; 15 s in one step purges once and leaves nothing over.
TEST_F(ModelPlacement, TheClockCountsWholeTicksAndPurgesEveryTenSeconds) {
    const int64_t start = ModelGetClock();
    ModelUpdateTime(0.000009f);
    EXPECT_EQ(ModelGetClock(), start);
    ModelUpdateTime(0.00001f);
    EXPECT_EQ(ModelGetClock(), start + 1);
    ModelUpdateTime(-1);
    EXPECT_EQ(ModelGetClock(), start + 1);
    ModelUpdateTime(15);
    EXPECT_EQ(ModelGetClock(), start + 1500001);
    EXPECT_EQ(IModelGetPurgeAccumulator(), 0);
    ModelUpdateTime(9.5f);
    EXPECT_EQ(IModelGetPurgeAccumulator(), 950000);
    ModelUpdateTime(0.5f);
    EXPECT_EQ(IModelGetPurgeAccumulator(), 0);
    EXPECT_EQ(ModelSecondsToTicks(1e9f), INT32_MAX);
    EXPECT_EQ(ModelSecondsToTicks(NAN), 0);
    EXPECT_EQ(ModelSecondsToTicks(-0.000019f), -1);
}

// Past 2^31 ticks, a model whose materials came late still fades in over 0.4 s, and a
// texture animation on the clock still moves.
TEST_F(ModelPlacement, PastTwoToTheThirtyFirstTicksModelsFadeInAndTexturesAnimate) {
    while (ModelGetClock() <= (int64_t)INT32_MAX + 1000000)
        ModelUpdateTime(20000);
    // Bring the clock to a whole second, so that the texture's time is known.
    ModelUpdateTime((float)(100000 - ModelGetClock() % 100000 - 100) * MODEL_TICK_SECONDS);
    while (ModelGetClock() % 100000)
        ModelUpdateTime(0.00001f);
    ASSERT_EQ(ModelGetClock() % 100000, 0);

    HModel model = Create(TEXTURE_FILE);
    CModel* m = IModelGet(model);
    ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    // As if the first readiness check had found the materials missing.
    m->m_stateFlags = (m->m_stateFlags & ~MODEL_STATE_FLAG_SHOWN) | MODEL_STATE_FLAG_FADE_PENDING;
    m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    TArray<HGrModel> queue;
    ModelAnimate(model, 0, &queue, 0);
    EXPECT_EQ(m->m_fadeStart, ModelGetClock());
    EXPECT_EQ(m->m_drawAlpha, 0u);
    EXPECT_EQ(queue.Count(), 0u);

    const float translations[] = {0.1f, 0.2f, 0.3f, 0.4f};
    const uint32_t alphas[] = {63, 127, 191, 255};
    for (int step = 0; step < 4; ++step) {
        ModelUpdateTime(0.1f);
        m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        queue.Clear();
        ModelAnimate(model, 0, &queue, 0);
        EXPECT_NEAR((float)m->m_drawAlpha, (float)alphas[step], 1.0f) << step;
        unsigned count = 0;
        const GrMatrix* transforms = nullptr;
        IGrModelGetTextureTransforms(IGrModelGet(m->m_grModel), &count, &transforms);
        ASSERT_GE(count, 1u);
        EXPECT_NEAR(transforms[0].m[0][3], translations[step] - 0.5f, 1e-5) << step;
    }
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_FADE_PENDING);
    EXPECT_EQ(queue.Count(), 1u);
    HandleClose(model);
}

// A camera takes its defaults, each replaced by its track at the primary time when the track
// has keys.
TEST_F(ModelPlacement, CamerasFollowTheirTracksAtThePrimaryTime) {
    HModel model = Create(BOX_FILE);
    CModel* m = IModelGet(model);
    m->m_seqState.time = 50000;
    ModelFileCameraHead head = {};
    const float defaults[8] = {1, 2, 3, 0, 0, 0, 1, 0.7f};
    memcpy(head.words, defaults, sizeof(defaults));
    head.positionKeys = 2;
    head.fovKeys = 1;
    std::string record((const char*)&head, sizeof(head));
    record += Track({0, 100000}, {0, 0, 0, 10, 20, 30});
    record += Track({0}, {1.5f});
    float position[3], rotation[4], value = 0;
    EvalCamera(m, (const uint8_t*)record.data(), position, rotation, &value);
    EXPECT_FLOAT_EQ(position[0], 5);
    EXPECT_FLOAT_EQ(position[2], 15);
    EXPECT_EQ(rotation[3], 1.0f);
    EXPECT_EQ(value, 1.5f);
    // The sequences were advanced by nothing: still running, the model is dirty.
    EXPECT_EQ(m->m_seqState.time, 50000);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    HandleClose(model);
}
