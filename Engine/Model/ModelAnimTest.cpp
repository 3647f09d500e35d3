#include "Engine/Model/ModelAnim.h"

#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// ---- The reference: the pose's formulas in double precision.

using dmat = glm::dmat4;

struct RefBone {
    uint32_t flags = 0;
    glm::dvec3 pivot{0};
    std::vector<int32_t> times;  // shared by the bone's tracks
    std::vector<glm::dvec3> t, s;
    std::vector<glm::dvec4> r;
};

double Fraction(const std::vector<int32_t>& times, int32_t t, size_t* i) {
    if (t <= times.front()) {
        *i = 0;
        return 0;
    }
    if (t >= times.back()) {
        *i = times.size() - 2;
        return 1;
    }
    size_t k = 0;
    while (times[k + 1] <= t)
        ++k;
    *i = k;
    return double(t - times[k]) / double(times[k + 1] - times[k]);
}

template <class V>
V Lerp(const std::vector<int32_t>& times, const std::vector<V>& values, int32_t t) {
    size_t i = 0;
    const double f = Fraction(times, t, &i);
    return values[i] + f * (values[i + 1] - values[i]);
}

glm::dvec4 Blend(const glm::dvec4& a, const glm::dvec4& b, double t) {
    const double s = glm::dot(a, b) < 0 ? -1 : 1;
    const glm::dvec4 r = (1 - t) * a + (t * s) * b;
    return r / std::sqrt(glm::dot(r, r));
}

glm::dvec4 Rotation(const RefBone& b, int32_t t) {
    size_t i = 0;
    const double f = Fraction(b.times, t, &i);
    return Blend(b.r[i], b.r[i + 1], f);
}

dmat FromRows(const double rows[3][4]) {
    dmat m(1.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[c][r] = rows[r][c];
    return m;
}

dmat RotationRows(const glm::dvec4& q, const glm::dvec3& p) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double rows[3][4] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), p.x},
                               {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), p.y},
                               {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), p.z}};
    return FromRows(rows);
}

dmat Translation(const glm::dvec3& p) {
    dmat m(1.0);
    m[3] = glm::dvec4(p, 1);
    return m;
}

dmat Scale(const glm::dvec3& s) {
    dmat m(1.0);
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
    return m;
}

dmat BillboardOf(const GrVec4 rows[3]) {
    const double r[3][4] = {{rows[0].x, rows[0].y, rows[0].z, 0},
                            {rows[1].x, rows[1].y, rows[1].z, 0},
                            {rows[2].x, rows[2].y, rows[2].z, 0}};
    return FromRows(r);
}

// The bone's matrix before its pivot step, blended with the other time by x.
dmat BoneMatrix(const dmat& parent, const RefBone& b, int32_t t1, int32_t t2, double x) {
    glm::dvec3 p = b.pivot;
    if (!b.t.empty())
        p += (1 - x) * Lerp(b.times, b.t, t1) + x * Lerp(b.times, b.t, t2);
    dmat m = parent;
    if (!b.r.empty())
        m = m * RotationRows(Blend(Rotation(b, t1), Rotation(b, t2), x), p);
    else
        m = m * Translation(p);
    if (b.flags & MODEL_BONE_BILLBOARD_VERTICAL)
        m = m * BillboardOf(ModelViewGetTop()->verticalBillboard);
    else if (b.flags & MODEL_BONE_BILLBOARD)
        m = m * BillboardOf(ModelViewGetTop()->billboard);
    if (!b.s.empty())
        m = m * Scale((1 - x) * Lerp(b.times, b.s, t1) + x * Lerp(b.times, b.s, t2));
    return m;
}

glm::dvec4 Quat(double angle, glm::dvec3 axis) {
    axis = glm::normalize(axis);
    return {axis * std::sin(angle / 2), std::cos(angle / 2)};
}

// Four bones: a chain of three, then one that pops two levels (a child of the first). Bone 1
// carries an action point.
std::vector<RefBone> Bones(uint32_t extraFlags1 = 0, uint32_t extraFlags2 = 0, uint32_t extraFlags3 = 0) {
    std::vector<RefBone> bones(4);
    const uint32_t pops[4] = {0, 0, 0, 2};
    const uint32_t extra[4] = {0, extraFlags1, extraFlags2, extraFlags3};
    for (int k = 0; k < 4; ++k) {
        RefBone& b = bones[k];
        b.flags = pops[k] | extra[k];
        b.pivot = {0.5 * k, 1.0 - k, 0.25 * k * k};
        b.times = {0, 100000, 200000};
        b.t = {{0, 0, 0}, {1.0 + k, -2, 0.5}, {-1, 3.0 * k, 2}};
        b.r = {Quat(0.3 * k, {0, 0, 1}), Quat(1.1 + k, {1, 2.0 * k, 0.5}), Quat(-0.7, {k + 1.0, 0, 1})};
        if (k == 1)
            b.s = {{1, 1, 1}, {2, 0.5, 1.5}, {1, 2, 3}};
    }
    bones[1].flags |= (1u << MODEL_BONE_ACTION_POINT_SHIFT) | MODEL_BONE_LIGHT;
    return bones;
}

TestModelBone WriterBone(const RefBone& b) {
    TestModelBone out;
    out.boneFlags = b.flags;
    for (int c = 0; c < 3; ++c)
        out.pivot[c] = (float)b.pivot[c];
    const std::vector<int32_t>& times = b.times;
    if (!b.t.empty()) {
        out.times[0] = times;
        for (const auto& v : b.t)
            out.values[0].insert(out.values[0].end(), {(float)v.x, (float)v.y, (float)v.z});
    }
    if (!b.r.empty()) {
        out.times[1] = times;
        for (const auto& q : b.r)
            out.values[1].insert(out.values[1].end(), {(float)q.x, (float)q.y, (float)q.z, (float)q.w});
    }
    if (!b.s.empty()) {
        out.times[2] = times;
        for (const auto& v : b.s)
            out.values[2].insert(out.values[2].end(), {(float)v.x, (float)v.y, (float)v.z});
    }
    return out;
}

constexpr uint32_t POINT_KEY = 10;
const glm::dvec3 POINT_OFFSET = {1, 2, 3};
const glm::dvec3 LIGHT_AT = {-2, 0.5, 4};
constexpr uint32_t OVERLAY_ID = 7;

// One box per bone slot.
std::string PoseFile(const std::vector<RefBone>& bones, uint32_t classFlags = 0) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (uint32_t k = 0; k < bones.size(); ++k) {
        const float minPoint[3] = {-1, -1, (float)k}, maxPoint[3] = {1, 1, (float)k + 1};
        geometry.geosets.push_back(TestModelBoxOnBone(minPoint, maxPoint, 0, k));
    }
    if (bones.size() > 1)
        geometry.lights = {ModelFileLight{0, 255, 255, 255, 1, 0, 0, {(float)LIGHT_AT.x, (float)LIGHT_AT.y, (float)LIGHT_AT.z}}};
    TestModelSkeleton skeleton;
    skeleton.classFlags = classFlags;
    skeleton.bones.clear();
    uint32_t depth = 0;
    for (const RefBone& b : bones) {
        skeleton.bones.push_back(WriterBone(b));
        depth = depth + 1 - (b.flags & 0xFF);
    }
    skeleton.chunkFlags = depth;
    if (bones.size() > 1)
        skeleton.actionPoints = {{POINT_KEY, {(float)POINT_OFFSET.x, (float)POINT_OFFSET.y, (float)POINT_OFFSET.z}, 1, 0}};
    skeleton.sequences = {{0, 1, 0, 100000, 0, 0, 0, 0},
                          {0, 2, 100000, 200000, 0, 0, 0, 0},
                          {0, OVERLAY_ID, 150000, 200000, 0, 0, 0, 0}};
    if (bones.size() > 1)
        skeleton.deformers = {{OVERLAY_ID, {2}}};
    return TestModelExpanded(&geometry, &skeleton);
}

constexpr uint32_t POSE_FILE = 0x5234;
constexpr uint32_t SLOTLESS_FILE = 0x5235;
constexpr uint32_t CHILD_FILE = 0x5236;
constexpr uint32_t POSITION_CHILD_FILE = 0x5237;
constexpr uint32_t PLACEMENT_CHILD_FILE = 0x5238;

class ModelPose : public ModelTestFixture {
protected:
    ModelPose() : ModelTestFixture("ModelAnimTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(POSE_FILE, 2, PoseFile(Bones())));
        ASSERT_TRUE(TestModelWriteArchive(
            SLOTLESS_FILE, 2,
            PoseFile(Bones(MODEL_BONE_BILLBOARD, MODEL_BONE_SLOTLESS, MODEL_BONE_BILLBOARD_VERTICAL))));
        const std::vector<RefBone> still(1);
        ASSERT_TRUE(TestModelWriteArchive(CHILD_FILE, 2, PoseFile(still)));
        ASSERT_TRUE(TestModelWriteArchive(POSITION_CHILD_FILE, 2, PoseFile(still, MODEL_ATTACH_POSITION_ONLY)));
        ASSERT_TRUE(TestModelWriteArchive(PLACEMENT_CHILD_FILE, 2, PoseFile(still, MODEL_ATTACH_PLACEMENT)));
        ModelViewSet({100, -50, -20}, {0.6f, 0.8f, 0.3f});
    }
    void TearDown() override {
        IGrTransformResetStacks();
        ModelTestFixture::TearDown();
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
    // Places the model and returns its world matrix.
    static dmat Place(HModel model) {
        const float s = sqrtf(0.5f);
        ModelSetPosition(model, {10, 20, 30}, {s, s, 0});
        const CModel* m = IModelGet(model);
        float rows[3][4];
        ModelMakeTransform(&m->m_position.x, &m->m_forward.x, &m->m_up.x, 1, rows[0], rows[1], rows[2]);
        double d[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                d[r][c] = rows[r][c];
        return FromRows(d);
    }
    static void ExpectSlot(HGrModel model, uint32_t slot, const dmat& expected, const char* what) {
        ASSERT_LT(slot, IGrModelGet(model)->m_worldToCombined.Count()) << what;
        const GrMatrix* m = IGrModelGetPartTransform(IGrModelGet(model), slot);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m->m[r][c], expected[c][r], 2e-4 * (1 + fabs(expected[c][r])))
                    << what << " slot " << slot << " row " << r << " column " << c;
    }
    static void Animate(HModel model, float seconds, uint32_t flags = 0) {
        TArray<HGrModel> queue;
        ModelAnimate(model, seconds, &queue, flags);
    }
};

}  // namespace

// The pose of a chain of three bones and one that pops two levels, at three times of its
// tracks, against the reference.
TEST_F(ModelPose, BonesFollowTheirTracksAndPopCounts) {
    HModel model = Create(POSE_FILE);
    const dmat world = Place(model);
    const std::vector<RefBone> bones = Bones();
    const CModel* m = IModelGet(model);
    for (int32_t t : {25000, 50000, 75000}) {
        Animate(model, 0.25f);
        ASSERT_EQ(m->m_seqState.time, t);
        dmat pre[4], full[4];
        const int parent[4] = {-1, 0, 1, 0};
        for (int k = 0; k < 4; ++k) {
            pre[k] = BoneMatrix(parent[k] < 0 ? world : full[parent[k]], bones[k], t, t, 0);
            full[k] = pre[k] * Translation(-bones[k].pivot);
            ExpectSlot(m->m_grModel, k, full[k], "chain");
        }
        EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_POSED);
        // The action point sits on bone 1 before its pivot step, facing along its y.
        const glm::dvec4 point = pre[1] * glm::dvec4(POINT_OFFSET, 1);
        const glm::dvec4 facing = pre[1] * glm::dvec4(0, 1, 0, 0);
        EXPECT_NEAR(m->m_actionPoints[0].position.x, point.x, 1e-3);
        EXPECT_NEAR(m->m_actionPoints[0].position.z, point.z, 1e-3);
        EXPECT_NEAR(m->m_actionPoints[0].direction.y, facing.y, 1e-4);
        EXPECT_EQ(m->m_actionPoints[0].key, POINT_KEY);
    }
    HandleClose(model);
}

// A slotless bone takes no slot; billboard bones turn by the top view's matrices.
TEST_F(ModelPose, SlotlessAndBillboardBones) {
    HModel model = Create(SLOTLESS_FILE);
    const dmat world = Place(model);
    const std::vector<RefBone> bones = Bones(MODEL_BONE_BILLBOARD, MODEL_BONE_SLOTLESS, MODEL_BONE_BILLBOARD_VERTICAL);
    const CModel* m = IModelGet(model);
    Animate(model, 0.4f);
    const int32_t t = 40000;
    dmat full[4];
    const int parent[4] = {-1, 0, 1, 0};
    for (int k = 0; k < 4; ++k)
        full[k] = BoneMatrix(parent[k] < 0 ? world : full[parent[k]], bones[k], t, t, 0) *
                  Translation(-bones[k].pivot);
    ExpectSlot(m->m_grModel, 0, full[0], "root");
    ExpectSlot(m->m_grModel, 1, full[1], "billboard");
    ExpectSlot(m->m_grModel, 2, full[3], "after the slotless bone");
    HandleClose(model);
}

// During a cross-fade the bones blend the old pose in, except a bone with an overlay, which
// blends only its primary and the overlay.
TEST_F(ModelPose, OverlaysTakeTheirBonesOutOfACrossFade) {
    HModel model = Create(POSE_FILE);
    const dmat world = Place(model);
    const std::vector<RefBone> bones = Bones();
    CModel* m = IModelGet(model);
    Animate(model, 0.5f);
    ModelPlaySequence(model, 2, 0);
    ModelPlaySequenceBlend(model, OVERLAY_ID, 0.4f, 0);
    Animate(model, 0.05f);
    ASSERT_EQ(m->m_seqState.time, 105000);
    ASSERT_EQ(m->m_prevSeqState.time, 55000);
    ASSERT_EQ(m->m_activeSeqs.Count(), 1u);
    ASSERT_EQ(m->m_activeSeqs[0].play.time, 155000);
    const double x = 0.75;
    dmat full[4];
    full[0] = BoneMatrix(world, bones[0], 105000, 55000, x) * Translation(-bones[0].pivot);
    full[1] = BoneMatrix(full[0], bones[1], 105000, 155000, 0.4) * Translation(-bones[1].pivot);
    full[2] = BoneMatrix(full[1], bones[2], 105000, 55000, x) * Translation(-bones[2].pivot);
    full[3] = BoneMatrix(full[0], bones[3], 105000, 55000, x) * Translation(-bones[3].pivot);
    for (int k = 0; k < 4; ++k)
        ExpectSlot(m->m_grModel, k, full[k], "cross-fade");
    HandleClose(model);
}

// Children at the action point: carried in the point's space, placed in world space, or
// following only the parent's position or placement.
TEST_F(ModelPose, ChildrenFollowTheirActionPoints) {
    HModel parent = Create(POSE_FILE);
    const dmat world = Place(parent);
    HModel carried = Create(CHILD_FILE);
    HModel placed = Create(CHILD_FILE);
    HModel positioned = Create(POSITION_CHILD_FILE);
    HModel oriented = Create(PLACEMENT_CHILD_FILE);
    for (HModel child : {carried, placed, positioned, oriented})
        ASSERT_TRUE(ModelIsBuilt(child));
    ModelLink(parent, POINT_KEY, carried, 0);
    ModelLink(parent, POINT_KEY, placed, MODEL_LINK_FLAG_WORLD_SPACE);
    ModelLink(parent, POINT_KEY, positioned, 0);
    ModelLink(parent, POINT_KEY, oriented, 0);
    TArray<HGrModel> queue;
    ModelAnimate(parent, 0.25f, &queue, 0);
    // The parent and the three children drawn with it; the world-space child is its own.
    EXPECT_EQ(queue.Count(), 4u);

    const std::vector<RefBone> bones = Bones();
    const dmat b0 = BoneMatrix(world, bones[0], 25000, 25000, 0) * Translation(-bones[0].pivot);
    const dmat pre1 = BoneMatrix(b0, bones[1], 25000, 25000, 0);
    ExpectSlot(IModelGet(carried)->m_grModel, 0, pre1 * Translation(POINT_OFFSET), "carried");
    EXPECT_EQ(IModelGet(carried)->m_position.x, 10.0f);

    const CModel* p = IModelGet(placed);
    const glm::dvec4 at = pre1 * glm::dvec4(POINT_OFFSET, 1);
    const glm::dvec4 forward = pre1 * glm::dvec4(0, 1, 0, 0);
    const glm::dvec4 up = pre1 * glm::dvec4(0, 0, -1, 0);
    EXPECT_NEAR(p->m_position.y, at.y, 1e-3);
    EXPECT_NEAR(p->m_forward.x, forward.x, 1e-4);
    EXPECT_NEAR(p->m_up.z, up.z, 1e-4);
    EXPECT_TRUE(p->m_flags & MODEL_INSTANCE_FLAG_ORIENTED);
    EXPECT_TRUE(p->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);

    // The geometry's light sits on bone 1 too.
    const CModel* pm = IModelGet(parent);
    ASSERT_EQ(pm->m_lights.Count(), 1u);
    const CGrLight* light = (const CGrLight*)HandleGetObject(pm->m_lights[0], GR_LIGHT_ACCESS_KEY);
    const glm::dvec4 lit = pre1 * glm::dvec4(LIGHT_AT, 1);
    EXPECT_NEAR(light->m_vector.x, lit.x, 1e-3);
    EXPECT_NEAR(light->m_vector.y, lit.y, 1e-3);
    EXPECT_NEAR(light->m_vector.z, lit.z, 1e-3);

    ExpectSlot(IModelGet(positioned)->m_grModel, 0, Translation({10, 20, 30}), "position only");
    ExpectSlot(IModelGet(oriented)->m_grModel, 0, world, "placement");

    // A start passes on to the children that follow their parent's sequence.
    ModelPlaySequence(parent, 2, 0);
    EXPECT_EQ(IModelGet(carried)->m_seqState.sequence->sequenceId, 2u);
    EXPECT_EQ(IModelGet(carried)->m_seqState.time, 100000);
    EXPECT_EQ(IModelGet(placed)->m_seqState.sequence->sequenceId, 2u);

    // Unchanged, the family is queued again as it stands.
    queue.Clear();
    ModelAnimate(parent, 0, &queue, 0);
    EXPECT_EQ(queue.Count(), 4u);
    for (HModel child : {carried, placed, positioned, oriented}) {
        ModelUnlink(parent, POINT_KEY, child);
        HandleClose(child);
    }
    HandleClose(parent);
}

// Without a queue the sequences advance, but the draw alpha, the readiness and the graphics
// transforms stay as they were; ready materials show the model at once at full opacity.
TEST_F(ModelPose, ANullQueueOnlyAdvancesTheSequences) {
    HModel model = Create(POSE_FILE);
    CModel* m = IModelGet(model);
    Place(model);
    const GrMatrix before = *IGrModelGetPartTransform(IGrModelGet(m->m_grModel), 1);
    const uint32_t state = m->m_stateFlags, flags = m->m_flags;
    ModelAnimate(model, 0.3f, nullptr, 0);
    EXPECT_EQ(m->m_seqState.time, 30000);
    // A step back in time leaves the animation where it stands.
    ModelAnimate(model, -3, nullptr, 0);
    EXPECT_EQ(m->m_seqState.time, 30000);
    EXPECT_EQ(m->m_stateFlags, state);
    EXPECT_EQ(m->m_flags & MODEL_INSTANCE_FLAG_NO_FADE_IN, flags & MODEL_INSTANCE_FLAG_NO_FADE_IN);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    EXPECT_EQ(memcmp(IGrModelGetPartTransform(IGrModelGet(m->m_grModel), 1), &before, sizeof(before)), 0);

    TArray<HGrModel> queue;
    ModelAnimate(model, 0, &queue, 0);
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_TRUE(m->m_stateFlags & MODEL_STATE_FLAG_SHOWN);
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_FADE_PENDING);
    EXPECT_EQ(m->m_drawAlpha, 255u);
    EXPECT_NE(memcmp(IGrModelGetPartTransform(IGrModelGet(m->m_grModel), 1), &before, sizeof(before)), 0);
    // Animate flag 0x8 animates without queuing.
    queue.Clear();
    m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    ModelAnimate(model, 0, &queue, MODEL_ANIM_NO_QUEUE);
    EXPECT_EQ(queue.Count(), 0u);
    HandleClose(model);
}

// A skeleton whose final pop count falls short of its depth leaves no stack levels behind: a
// frame of many such models still poses; mirroring scale keys do not stop it.
TEST_F(ModelPose, AShortFinalPopLeavesNoLevelsBehind) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {0, 0, 0}, maxPoint[3] = {1, 1, 1};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    TestModelSkeleton skeleton;
    skeleton.bones = {TestModelBone{}, TestModelBone{}, TestModelBone{}};
    skeleton.chunkFlags = 1;
    // A scale key that mirrors an axis leaves its bone unscaled.
    skeleton.bones[1].times[2] = {0, 100000};
    skeleton.bones[1].values[2] = {1, -1, 1, 0, 0, 0};
    constexpr uint32_t SHORT_FILE = 0x5239;
    ASSERT_TRUE(TestModelWriteArchive(SHORT_FILE, 2, TestModelExpanded(&geometry, &skeleton)));
    HModel model = Create(SHORT_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    for (int i = 0; i < 40; ++i)
        Animate(model, 0.01f);
    EXPECT_TRUE(IModelGet(model)->m_flags & MODEL_INSTANCE_FLAG_POSED);
    HandleClose(model);
}
