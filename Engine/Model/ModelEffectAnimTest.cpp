#include "Engine/Model/ModelEffectAnim.h"

#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelAnim.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t COLOUR_FILE = 0x6101;
constexpr uint32_t VIS_FILE = 0x6102;
constexpr uint32_t CLOUD_FILE = 0x6103;
constexpr uint32_t CLOTH_FILE = 0x6104;
constexpr uint32_t PARENT_FILE = 0x6105;
constexpr uint32_t HAND = 0x68616e64;

std::string Bytes(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A cloth triangle hanging from one locked vertex.
std::string ClothRecord() {
    ModelFileClothHead h = {};
    h.groupCount = 1;
    h.transCount = 1;
    h.clothFlags = MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    h.weight = 1;
    h.rigidness = 4;
    h.uvSetCount = 1;
    h.vertexCount = 3;
    h.indexCount = 3;
    h.lockCount = 1;
    h.constraintCount = 2;
    TestModelBytes b;
    b.Raw(std::string((const char*)&h, sizeof(h)));
    b.Put(1u).Put(0u).Put(0u);
    const float vertices[3][5] = {{0, 0, 0, 0, 0}, {10, 0, 0, 1, 0}, {0, 10, 0, 0, 1}};
    for (const auto& v : vertices)
        for (float f : v)
            b.Put(f);
    b.Put((uint16_t)0).Put((uint16_t)1).Put((uint16_t)2);
    b.Put((uint16_t)0).Put((uint16_t)1).Put((uint16_t)1).Put((uint16_t)2).Put(10.0f).Put(14.142f);
    return b.bytes;
}

class ModelEffects : public ModelTestFixture {
protected:
    ModelEffects() : ModelTestFixture("ModelEffectAnimTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        {
            // A colour track on the model clock: blue, green and red from 0 to 200 over a second.
            TestModelGeometry g = ModelTestBoxes(1);
            g.layered[0].mtlKey = 7;
            TestModelSkeleton s;
            s.keyLists[0] = {{7, {0, 100000}, Bytes({0, 0, 0, 255, 200, 200, 200, 255})}};
            ASSERT_TRUE(TestModelWriteArchive(COLOUR_FILE, 2, TestModelExpanded(&g, &s)));
        }
        {
            // Track 0 (gated by a bit no track clears) shows geoset 0 between its keys; track 1,
            // gated by track 0's bit, would show geoset 1 from its first key on.
            TestModelGeometry g = ModelTestBoxes(2);
            g.visTables = {{{MODEL_VIS_GEOSET, 0}}, {{MODEL_VIS_GEOSET, 1}}};
            TestModelSkeleton s;
            TestModelKeyed track0{31, {20000, 60000}}, track1{0, {0, 90000}};
            s.visTracks = {track0, track1};
            ASSERT_TRUE(TestModelWriteArchive(VIS_FILE, 2, TestModelExpanded(&g, &s)));
        }
        {
            TestModelGeometry g = ModelTestBoxes(1);
            g.clouds = {TestModelCloud{0, 0, 1, {TestModelEmitter{0, 0}}, 0}};
            std::string chunk = g.Chunk();
            ModelTestLiveClouds(&chunk, g);
            TestModelSkeleton s;
            s.actionPoints = {{1, {0, 0, 0}, 0, 0}};
            ASSERT_TRUE(TestModelWriteArchive(
                CLOUD_FILE, 2,
                TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, chunk}, {MODEL_CHUNK_SKELETON, s.Chunk()}})));
        }
        {
            TestModelGeometry g = ModelTestBoxes(1);
            g.cloths = {ClothRecord()};
            TestModelSkeleton s;
            ASSERT_TRUE(TestModelWriteArchive(CLOTH_FILE, 2, TestModelExpanded(&g, &s)));
        }
        {
            TestModelGeometry g = ModelTestBoxes(1);
            TestModelSkeleton s;
            s.actionPoints = {{HAND, {0, 0, 0}, 0, 0}};
            s.bones[0].boneFlags = 1 << MODEL_BONE_ACTION_POINT_SHIFT;
            ASSERT_TRUE(TestModelWriteArchive(PARENT_FILE, 2, TestModelExpanded(&g, &s)));
        }
    }
    void TearDown() override {
        IGrTransformResetStacks();
        ModelTestFixture::TearDown();
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
    static void Animate(HModel model, float seconds) {
        TArray<HGrModel> queue;
        IModelGet(model)->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        ModelAnimate(model, seconds, &queue, 0);
    }
    static const GrSubmodel& Sub(HModel model, uint32_t i) {
        return IGrModelGet(IModelGet(model)->m_grModel)->m_submodel[i];
    }
};

}  // namespace

// A colour track that is not sequence-locked loops on the model clock: two models made at
// different times show the same colour, and pulse on together.
TEST_F(ModelEffects, AClockColourTrackPulsesTwoModelsInStep) {
    HModel first = Create(COLOUR_FILE);
    ASSERT_TRUE(ModelIsBuilt(first));
    Animate(first, 0.25f);
    ModelUpdateTime(0.3f);
    HModel second = Create(COLOUR_FILE);
    Animate(first, 0);
    Animate(second, 0.1f);
    // The clock within the one-second track, of the way from 0 to 200.
    const auto expected = [] {
        const float f = (float)(ModelGetClock() % 100000) / 100000.0f;
        const uint32_t b = (uint32_t)(f * 200.0f);
        return 0xFF000000u | b << 16 | b << 8 | b;
    };
    EXPECT_EQ(Sub(first, 0).m_color, expected());
    EXPECT_EQ(Sub(second, 0).m_color, Sub(first, 0).m_color);
    const uint32_t before = Sub(first, 0).m_color;
    ModelUpdateTime(0.25f);
    Animate(first, 0);
    Animate(second, 0);
    EXPECT_NE(Sub(first, 0).m_color, before);
    EXPECT_EQ(Sub(first, 0).m_color, expected());
    EXPECT_EQ(Sub(second, 0).m_color, expected());
    HandleClose(first);
    HandleClose(second);
}

// Without colour lists the track gives white with the alpha scale.
TEST_F(ModelEffects, AMissingColourListIsWhite) {
    EXPECT_EQ(EvalSkelColorTrack(nullptr, 1, 0, 0, 0.5f), 0x7FFFFFFFu);
}

// Two keys with initial parity 0: off before the first key and after the second, on between.
// Every bit starts set, so the first update runs only off actions; the gated track is off
// whenever its gate is.
TEST_F(ModelEffects, VisibilityTracksSwitchTheirGeosets) {
    HModel model = Create(VIS_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    CModel* m = IModelGet(model);
    EXPECT_EQ(m->m_visTrackMask, ~0u);
    struct {
        float step;
        uint32_t shown0, shown1, mask;
    } const steps[] = {
        {0.1f, 0, 0, ~0u & ~3u},  // 10000: track 0 before its keys; track 1 gated off
        {0.3f, 1, 1, ~0u},        // 40000: both on
        {0.4f, 0, 0, ~0u & ~3u},  // 80000: track 0 past its second key
    };
    for (const auto& s : steps) {
        Animate(model, s.step);
        EXPECT_EQ(Sub(model, 0).m_shown, s.shown0) << m->m_seqState.time;
        EXPECT_EQ(Sub(model, 1).m_shown, s.shown1) << m->m_seqState.time;
        EXPECT_EQ(m->m_visTrackMask, s.mask) << m->m_seqState.time;
    }
    HandleClose(model);
}

// A cloud at a hidden action point stops emitting but its particles go on ageing.
TEST_F(ModelEffects, ACloudAtAHiddenPointStillUpdatesItsParticles) {
    HModel model = Create(CLOUD_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    CModel* m = IModelGet(model);
    for (int i = 0; i < 10; ++i)
        Animate(model, 0.05f);
    const CGrCloud* cloud = IGrCloudGet(m->m_clouds[0].cloud);
    ASSERT_GT(cloud->m_particleArray.Count(), 0u);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_PARTICLES_ALIVE);
    m->m_actionPoints[0].shown = 0;
    const unsigned count = cloud->m_particleArray.Count();
    const float age = cloud->m_particleArray[0].age;
    Animate(model, 0.1f);
    EXPECT_LE(cloud->m_particleArray.Count(), count) << "no new particles";
    EXPECT_GT(cloud->m_particleArray[0].age, age);
    // Steps below 500 ticks gather until there are enough.
    const float later = cloud->m_particleArray[0].age;
    Animate(model, 0.002f);
    EXPECT_EQ(cloud->m_particleArray[0].age, later);
    Animate(model, 0.003f);
    EXPECT_GT(cloud->m_particleArray[0].age, later);
    EXPECT_GT(ModelGetEmitterTimeLeft(model, false), 0.0f);
    HandleClose(model);
}

// A stopped model without particles answers 0 and keeps emission stopped; a transient child
// with nothing left is unlinked by its parent's next update, one with live particles stays.
TEST_F(ModelEffects, AStoppedModelWithoutParticlesAnswersZero) {
    HModel model = Create(CLOUD_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ(ModelGetEmitterTimeLeft(model, true), 0.0f);
    EXPECT_TRUE(IModelGet(model)->m_flags & MODEL_INSTANCE_FLAG_EMISSION_STOPPED);
    for (int i = 0; i < 5; ++i)
        Animate(model, 0.05f);
    EXPECT_EQ(IGrCloudGet(IModelGet(model)->m_clouds[0].cloud)->m_particleArray.Count(), 0u);
    HandleClose(model);

    HModel parent = Create(PARENT_FILE);
    HModel idle = Create(CLOUD_FILE);
    HModel live = Create(CLOUD_FILE);
    // Played once to their ends, the sequences are over: the children wait only for their
    // particles. The idle one never emits.
    EXPECT_EQ(ModelGetEmitterTimeLeft(idle, true), 0.0f);
    for (HModel child : {idle, live}) {
        ModelPlaySequenceIndex(child, 0, MODEL_SEQ_ONCE);
        for (int i = 0; i < 11; ++i)
            Animate(child, 0.1f);
    }
    ASSERT_GT(ModelGetEmitterTimeLeft(live, false), 0.0f);
    ASSERT_EQ(ModelGetEmitterTimeLeft(idle, false), 0.0f);
    ModelLink(parent, HAND, idle, MODEL_LINK_FLAG_TRANSIENT | MODEL_LINK_FLAG_OWN_SEQUENCE);
    ModelLink(parent, HAND, live, MODEL_LINK_FLAG_TRANSIENT | MODEL_LINK_FLAG_OWN_SEQUENCE);
    CModel* p = IModelGet(parent);
    ASSERT_EQ(p->m_actionPoints[0].children->Count(), 2u);
    // The children finish their first update dirty; the next finds them done.
    for (int i = 0; i < 3 && p->m_actionPoints[0].children && p->m_actionPoints[0].children->Count() == 2; ++i) {
        IModelGet(idle)->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        IModelGet(live)->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        Animate(parent, 0.01f);
    }
    ASSERT_NE(p->m_actionPoints[0].children, nullptr);
    ASSERT_EQ(p->m_actionPoints[0].children->Count(), 1u);
    EXPECT_EQ((*p->m_actionPoints[0].children)[0], IModelGet(live));
    EXPECT_TRUE(IModelGet(live)->m_flags & MODEL_INSTANCE_FLAG_EMISSION_STOPPED);
    ModelUnlink(parent, HAND, live);
    HandleClose(live);
    HandleClose(idle);
    HandleClose(parent);
}

// Level 1 to 2 switches the cloths to their reduced form, and back at level 1; an update that
// may not reset leaves them as they are.
TEST_F(ModelEffects, ClothsTakeTheirReducedFormOnce) {
    HModel model = Create(CLOTH_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    CModel* m = IModelGet(model);
    ASSERT_EQ(m->m_iCloths.Count(), 1u);
    CGrCloth* cloth = IGrClothGet(m->m_iCloths[0]);
    const auto at = [&](uint32_t level) { m->m_stateFlags = (m->m_stateFlags & ~MODEL_LOD_BITS) | level; };
    at(MODEL_LOD_FULL);
    UpdateCloth(m, 1000, true);
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED);
    at(MODEL_LOD_MEDIUM);
    UpdateCloth(m, 1000, false);
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED) << "no reset allowed";
    UpdateCloth(m, 1000, true);
    EXPECT_TRUE(m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED);
    UpdateCloth(m, 1000, true);
    at(MODEL_LOD_LOW);
    UpdateCloth(m, 1000, true);
    EXPECT_TRUE(m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED);
    at(MODEL_LOD_FULL);
    UpdateCloth(m, 1000, true);
    EXPECT_EQ(cloth->m_lodLevel, 0u);
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED);
    HandleClose(model);
}

// Each kind of animated constant at the same sequence time: byte, scalar, colour (red, green,
// blue, alpha) and 4-vector lists, and id 0 giving zeros, applied to the submodels whose
// material lists them.
TEST_F(ModelEffects, MaterialConstantsOfEveryKind) {
    auto floats = [](std::initializer_list<float> v) { return std::string((const char*)v.begin(), 4 * v.size()); };
    TestModelGeometry g = ModelTestBoxes(1);
    TestModelSkeleton s;
    s.keyLists[0] = {{1, {0, 100000}, Bytes({0, 0, 0, 0, 200, 100, 50, 250})}};
    s.keyLists[1] = {{1, {0, 100000}, floats({0, 2})}};
    s.keyLists[2] = {{1, {0, 100000}, floats({0, 0, 0, 0, 2, 4, 6, 8})}};
    s.keyLists[3] = {{1, {0, 100000}, Bytes({0, 255})}};
    constexpr uint32_t CONSTANT_FILE = 0x6106;
    ASSERT_TRUE(TestModelWriteArchive(CONSTANT_FILE, 2, TestModelExpanded(&g, &s)));
    HModel model = Create(CONSTANT_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    CModel* m = IModelGet(model);
    ASSERT_NE(m->m_iOpaqueMtls, nullptr);
    ASSERT_EQ(m->m_iOpaqueMtls->mtlCount, 1u);
    // The constants as the binding leaves them: flags, key, track position, constant id.
    ModelBinaryMtls& binary = m->m_geom->m_binaryMtls;
    binary.consts.reset(new ModelBinaryConst[5]{{0x7, 0, 1, 10, nullptr},
                                                {0x3, 0, 1, 11, nullptr},
                                                {0x5, 0, 1, 12, nullptr},
                                                {0x1, 0, 1, 13, nullptr},
                                                {0x1, 0, 0, 14, nullptr}});
    binary.constCount = 5;
    CModelMtls* set = m->m_iOpaqueMtls;
    const uint32_t start = set->animStart[0], end = set->animEnd[0];
    const std::vector<uint32_t> indices = set->animIndices;
    set->animIndices = {0, 1, 2, 3, 4};
    set->animStart[0] = 0;
    set->animEnd[0] = 5;
    m->m_seqState.time = 50000;
    UpdateMaterialConstants(m);
    const float expected[5][4] = {{0.5f, 0.5f, 0.5f, 0.5f},
                                  {1, 1, 1, 1},
                                  {25 / 255.0f, 50 / 255.0f, 100 / 255.0f, 125 / 255.0f},
                                  {1, 2, 3, 4},
                                  {0, 0, 0, 0}};
    const auto& constants = Sub(model, 0).m_constants;
    ASSERT_EQ(constants.Count(), 5u);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(constants[k].id, 10 + k);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(constants[k].value[c], expected[k][c], 0.003f) << "constant " << k << " component " << c;
    }
    set->animStart[0] = start;
    set->animEnd[0] = end;
    set->animIndices = indices;
    binary.constCount = 0;
    binary.consts.reset();
    HandleClose(model);
}

// A lightning system that follows the model's points takes its source and target from
// material parameters 1 and 2, in the model's space; one that does not starts at its action
// point. Its mode words above 2 count as 0.
TEST_F(ModelEffects, LightningFollowsTheModelsPoints) {
    for (uint32_t follow : {0u, 2u}) {
        ModelFileLightning record = {};
        record.word0 = follow;
        const float lifetime[2] = {0.5f, 1.0f};
        memcpy(record.rest, lifetime, sizeof(lifetime));
        const float flicker = 10, values[4] = {1, 10, 2, 1};
        const uint32_t segments = 8;
        memcpy(record.rest + 8, &flicker, 4);
        memcpy(record.rest + 12, &segments, 4);
        memcpy(record.rest + 16, values, sizeof(values));
        record.pointCount = 1;
        record.entryCount = 1;
        TestModelBytes points;
        points.Put(0u).Put(1u).Put(0.5f).Put(0.0f).Put(1.0f).Put(1u);
        points.Put(0u).Put(7u).Put(0.0f).Put(1.0f);
        TestModelGeometry g = ModelTestBoxes(1);
        g.lightning = {{record, points.bytes}};
        TestModelSkeleton s;
        s.actionPoints = {{HAND, {1, 2, 3}, 0, 0}};
        s.bones[0].boneFlags = 1 << MODEL_BONE_ACTION_POINT_SHIFT;
        const uint32_t file = 0x6110 + follow;
        ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&g, &s)));
        HModel model = Create(file);
        ASSERT_TRUE(ModelIsBuilt(model));
        CModel* m = IModelGet(model);
        ModelSetPositionOnly(model, {100, 0, 0});
        const float source[3] = {110, 20, 30}, target[3] = {90, -20, 5};
        memcpy(m->m_materialParams[1], source, sizeof(source));
        memcpy(m->m_materialParams[2], target, sizeof(target));
        Animate(model, 0.05f);
        const CGrLightning* lightning = IGrLightningGet(m->m_iLightnings[0]);
        const Vec3 s0 = lightning->m_sources[0].position, t0 = lightning->m_targets[0].position;
        if (follow) {
            EXPECT_NEAR(s0.x, 10, 1e-3f);
            EXPECT_NEAR(s0.y, 20, 1e-3f);
            EXPECT_NEAR(t0.x, -10, 1e-3f);
            EXPECT_NEAR(t0.z, 5, 1e-3f);
        } else {
            EXPECT_NEAR(s0.x, 101, 1e-3f) << "the action point in the world";
            EXPECT_NEAR(s0.z, 3, 1e-3f);
        }
        EXPECT_EQ(lightning->m_targets[0].shape, 0u);
        HandleClose(model);
    }
}
