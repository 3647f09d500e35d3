#include "Engine/Model/ModelQuery.h"

#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t POINTS_FILE = 0x6201;
constexpr uint32_t IMPOSTOR_FILE = 0x6202;
constexpr uint32_t MISSING_FILE = 0x6299;
constexpr uint32_t KEY = 5;

class ModelQueries : public ModelTestFixture {
protected:
    ModelQueries() : ModelTestFixture("ModelQueryTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton points;
        points.classFlags = 0x80;
        points.attachKey = 77;
        points.cylinders = {{0, 10, 20, 1}, {1, 11, 21, 2}, {2, 12, 22, 3}};
        points.actionPoints = {{KEY, {0, 0, 0}, 0, 0},
                               {MODEL_ANCHOR_KEY, {0, 0, 0}, 0, 0},
                               {KEY, {0, 0, 1}, 0, 0},
                               {MODEL_ANCHOR_KEY, {0, 0, 2}, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(POINTS_FILE, 2, TestModelExpanded(&boxes, &points)));
        TestModelSkeleton impostor;
        impostor.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
        impostor.cylinders = {{0, 36, 72, 0}};
        impostor.impostorDistance = 500;
        const TestModelGeometry two = ModelTestBoxes(2);
        ASSERT_TRUE(TestModelWriteArchive(IMPOSTOR_FILE, 2, TestModelExpanded(&two, &impostor)));
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
};

TEST_F(ModelQueries, TheSkeletonsRecordsAnswer) {
    HModel model = Create(POINTS_FILE);
    EXPECT_EQ(ModelGetSkeletonFlags(model), 0x80u);
    EXPECT_EQ(ModelGetAttachKey(model), 77u);
    float r = 0, top = 0, bottom = 0;
    ModelGetBounds(model, 2, &r, &top, &bottom);
    EXPECT_EQ(r, 12.0f);
    EXPECT_EQ(top, 22.0f);
    EXPECT_EQ(bottom, 3.0f);
    TArray<uint32_t> keys;
    keys.Add(1);
    ModelGetAttachKeys(model, &keys);
    ASSERT_EQ(keys.Count(), 5u);
    EXPECT_EQ(keys[1], KEY);
    EXPECT_EQ(keys[2], MODEL_ANCHOR_KEY);
    char16_t name[4];
    ModelGetFileName(model, 4, name);
    EXPECT_EQ(std::u16string(name), PathOf(POINTS_FILE).substr(0, 3));
    HandleClose(model);
}

// A skeleton that failed stands as the default cylinder in all three places.
TEST_F(ModelQueries, AFailedSkeletonGivesTheDefaultCylinders) {
    HModel model = Create(MISSING_FILE);
    for (uint32_t c = 0; c < 3; ++c) {
        float r = 0, top = 0, bottom = 1;
        ModelGetBounds(model, c, &r, &top, &bottom);
        EXPECT_EQ(r, 36.0f) << c;
        EXPECT_EQ(top, 72.0f) << c;
        EXPECT_EQ(bottom, 0.0f) << c;
    }
    // Unbuilt: no action points, no anchor.
    TArray<Vec3> found;
    ModelFindActionPoints(model, KEY, &found, nullptr);
    EXPECT_EQ(found.Count(), 0u);
    HandleClose(model);
}

// Before the first pose the instance's own position and forward vector stand in, once per
// matching point.
TEST_F(ModelQueries, ActionPointsBeforeTheFirstPose) {
    HModel model = Create(POINTS_FILE);
    ASSERT_FALSE(ModelIsPosed(model));
    ModelSetPosition(model, {3, 4, 5}, {1, 0, 0});
    TArray<Vec3> positions, directions;
    ModelFindActionPoints(model, KEY, &positions, &directions);
    ASSERT_EQ(positions.Count(), 2u);
    ASSERT_EQ(directions.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(positions[i].x, 3.0f);
        EXPECT_EQ(positions[i].z, 5.0f);
        EXPECT_EQ(directions[i].x, 1.0f);
        EXPECT_EQ(directions[i].y, 0.0f);
    }
    positions.Clear();
    ModelFindActionPoints(model, 999, &positions, nullptr);
    EXPECT_EQ(positions.Count(), 0u);
    HandleClose(model);
}

TEST_F(ModelQueries, AnchorsAnswerOnlyForKindTwoAndOnePoint) {
    HModel two = Create(POINTS_FILE);
    Vec3 at = {9, 9, 9};
    float radius = 7;
    EXPECT_FALSE(ModelGetAnchorPoint(two, 2, &at, &radius)) << "two anchors";
    EXPECT_EQ(radius, 7.0f);

    TestModelSkeleton one;
    one.cylinders = {{0, 1, 2, 0}, {1, 1, 2, 0}, {2, 40, 2, 0}};
    one.actionPoints = {{MODEL_ANCHOR_KEY, {0, 0, 0}, 0, 0}};
    const TestModelGeometry boxes = ModelTestBoxes(1);
    ASSERT_TRUE(TestModelWriteArchive(0x6203, 2, TestModelExpanded(&boxes, &one)));
    HModel single = Create(0x6203);
    ModelSetPosition(single, {1, 2, 3}, {0, 1, 0});
    EXPECT_FALSE(ModelGetAnchorPoint(single, 1, &at, &radius));
    ASSERT_TRUE(ModelGetAnchorPoint(single, 2, &at, &radius));
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(radius, 40.0f);
    HandleClose(single);
    HandleClose(two);
}

TEST_F(ModelQueries, ImpostorDistances) {
    HModel model = Create(IMPOSTOR_FILE);
    CModel* m = IModelGet(model);
    ASSERT_NE(m->m_impostor, 0u);
    ModelSetImpostorDistance(model, 30);
    EXPECT_EQ(m->m_impostorDistSq, 900.0f);
    ModelSetImpostorDistance(model, -30);
    EXPECT_EQ(m->m_impostorDistSq, -900.0f);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_IMPOSTOR);
    ModelSetImpostorDistance(model, 0);
    EXPECT_EQ(m->m_impostorDistSq, 250000.0f) << "the skeleton's own";
    m->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    ModelSetImpostorDistance(model, INFINITY);
    EXPECT_EQ(m->m_impostorDistSq, INFINITY);
    EXPECT_FALSE(m->m_flags & MODEL_INSTANCE_FLAG_IMPOSTOR);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    ModelSetImpostorDistance(model, 30);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_IMPOSTOR) << "back on";

    // A skeleton that is not impostor-capable keeps its distance.
    HModel plain = Create(POINTS_FILE);
    const float before = IModelGet(plain)->m_impostorDistSq;
    ModelSetImpostorDistance(plain, 30);
    EXPECT_EQ(IModelGet(plain)->m_impostorDistSq, before);
    HandleClose(plain);
    HandleClose(model);
}

// An unknown key keeps the defaults; a known one is evaluated (its one value key is 0).
TEST_F(ModelQueries, CamerasAnswerTheirKeyOrTheDefaults) {
    TestModelSkeleton skeleton;
    const TestModelGeometry boxes = ModelTestBoxes(1);
    const std::string file = TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, boxes.Chunk()},
                                                             {MODEL_CHUNK_SKELETON, skeleton.Chunk()},
                                                             {MODEL_CHUNK_CAMERAS, TestModelCameras({{7, {{}, {}, {0.0f}}}})}});
    ASSERT_TRUE(TestModelWriteArchive(0x6204, 2, file));
    HModel model = Create(0x6204);
    float position[3] = {5, 5, 5}, rotation[4] = {5, 5, 5, 5}, value = 5;
    ModelGetCamera(model, 8, position, rotation, &value);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_EQ(rotation[0], -0.70710677f);
    EXPECT_EQ(rotation[1], 0.0f);
    EXPECT_EQ(rotation[2], 0.0f);
    EXPECT_EQ(rotation[3], 0.70710677f);
    EXPECT_EQ(value, 1.0f);
    ModelGetCamera(model, 7, position, rotation, &value);
    EXPECT_EQ(value, 0.0f);
    HandleClose(model);
}

// A model whose file is gone by the camera query logs it and keeps the defaults.
TEST_F(ModelQueries, CamerasOfAnUnreadableFileLogAndKeepTheDefaults) {
    TestLogLines log;
    HModel model = Create(MISSING_FILE);
    log.ReadErrors();
    float position[3] = {5, 5, 5}, rotation[4] = {}, value = 5;
    ModelGetCamera(model, 1, position, rotation, &value);
    const std::vector<std::string> errors = log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Model: invalid model file '"), std::string::npos) << errors.back();
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(rotation[3], 0.70710677f);
    EXPECT_EQ(value, 1.0f);
    HandleClose(model);
}

// The skeleton's scale as the file stores its bits; none, or one that no placement takes,
// stands as 1.
TEST_F(ModelQueries, SkeletonScales) {
    struct {
        float stored;
        float expected;
    } const CASES[] = {{0, 1}, {2.5f, 2.5f}, {-1, 1}, {NAN, 1}, {INFINITY, 1}, {20000, 1}};
    uint32_t fileId = 0x6210;
    for (const auto& c : CASES) {
        TestModelSkeleton skeleton;
        memcpy(&skeleton.attachScale, &c.stored, 4);
        const TestModelGeometry boxes = ModelTestBoxes(1);
        ASSERT_TRUE(TestModelWriteArchive(++fileId, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = Create(fileId);
        EXPECT_EQ(ModelGetSkeletonScale(model), c.expected) << c.stored;
        HandleClose(model);
    }
}

// The keyed sound table by binary search: every entry of the key, in order; an entry naming
// a path beyond the list is left out.
TEST_F(ModelQueries, FilesOfAKey) {
    TestModelSkeleton skeleton;
    skeleton.soundTable = {{0, 0, 5}, {2, 0, 7}, {1, 0, 7}, {9, 0, 7}, {0, 0, 9}};
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelNames names;
    names.sounds = {u"a.wav", u"b.wav", u"c.wav"};
    ASSERT_TRUE(TestModelWriteArchive(0x6220, 2, TestModelExpanded(&boxes, &skeleton, names)));
    HModel model = Create(0x6220);
    ASSERT_TRUE(ModelIsBuilt(model));
    struct {
        uint32_t key;
        std::vector<std::u16string> files;
    } const CASES[] = {{7, {u"c.wav", u"b.wav"}}, {5, {u"a.wav"}}, {9, {u"a.wav"}}, {6, {}}, {10, {}}, {0, {}}};
    for (const auto& c : CASES) {
        TArray<const char16_t*> files;
        ModelGetFiles(model, c.key, &files);
        std::vector<std::u16string> got;
        for (unsigned i = 0; i < files.Count(); ++i)
            got.push_back(files[i]);
        EXPECT_EQ(got, c.files) << c.key;
    }
    EXPECT_ASSERT(ModelGetFiles(model, 7, nullptr), "files");
    HandleClose(model);
}

// A modifiable ARGB 8888 texture of one colour.
HGrTexture SolidTexture(uint32_t colour) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {4, 4}, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        ((uint32_t*)slots[0])[i] = colour;
    return GrTextureCreate(slots, GR_FORMAT_ARGB_8888, {4, 4}, 1,
                           GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_TRANSFER_OWNERSHIP);
}

uint32_t FirstPixel(HGrTexture texture) {
    return ((const uint32_t*)IGrTextureGet(texture)->m_data->m_bits[0])[0];
}

// New references to the slot's blit texture and the geometry's second source, null where
// there is none; an update copies the slot's source over the instance's texture.
TEST_F(ModelQueries, BlitTextures) {
    HGrTexture given[MODEL_NUM_TEX_BLITIDS] = {};
    given[2] = SolidTexture(0xFF0000FF);
    HModel model = ModelCreate(PathOf(POINTS_FILE).c_str(), {0, 0, 0}, 0, given);
    ModelGeometry* geometry = IModelGet(model)->m_geom;
    HGrTexture blit = nullptr, second = given[2];
    ModelGetBlitTexture(model, 1, &blit, &second);
    EXPECT_EQ(blit, nullptr);
    EXPECT_EQ(second, nullptr);
    ModelGetBlitTexture(model, 2, &blit, nullptr);
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(IGrTextureGet(blit), IGrTextureGet(given[2]));
    HandleClose(blit);

    // The geometry's sources of slot 2, which it closes with its data.
    geometry->m_blitSources[2] = SolidTexture(0xFF00FF00);
    geometry->m_blitSources2[2] = SolidTexture(0xFFFF0000);
    ModelGetBlitTexture(model, 2, nullptr, &second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(IGrTextureGet(second), IGrTextureGet(geometry->m_blitSources2[2]));
    HandleClose(second);
    EXPECT_EQ(FirstPixel(given[2]), 0xFF0000FFu);
    ModelUpdateBlitTexture(model, 2);
    EXPECT_EQ(FirstPixel(given[2]), 0xFF00FF00u);
    // No blit texture in the slot: nothing to copy over.
    geometry->m_blitSources[3] = SolidTexture(0xFF00FF00);
    ModelUpdateBlitTexture(model, 3);
    ModelGetBlitTexture(model, 3, &blit, nullptr);
    EXPECT_EQ(blit, nullptr);

    EXPECT_ASSERT(ModelGetBlitTexture(model, 6, &blit, &second), "blitTexId < MODEL_NUM_TEX_BLITIDS");
    EXPECT_ASSERT(ModelUpdateBlitTexture(model, 6), "blitTexId < MODEL_NUM_TEX_BLITIDS");
    HandleClose(model);
    HandleClose(given[2]);
}

// A skeleton with cameras that lacks the key keeps the defaults (its trace goes nowhere).
TEST_F(ModelQueries, AnUnknownCameraOfASkeletonWithCamerasKeepsTheDefaults) {
    TestModelSkeleton skeleton;
    const TestModelGeometry boxes = ModelTestBoxes(1);
    const std::string file = TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, boxes.Chunk()},
                                                             {MODEL_CHUNK_SKELETON, skeleton.Chunk()},
                                                             {MODEL_CHUNK_CAMERAS, TestModelCameras({{7, {{0.0f}, {}, {}}}})}});
    ASSERT_TRUE(TestModelWriteArchive(0x6230, 2, file));
    HModel model = Create(0x6230);
    TestLogLines log;
    float position[3] = {5, 5, 5}, rotation[4] = {5, 5, 5, 5}, value = 5;
    ModelGetCamera(model, 8, position, rotation, &value);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(rotation[0], -0.70710677f);
    EXPECT_EQ(rotation[3], 0.70710677f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(log.ReadErrors().empty());
    HandleClose(model);
}

// The debug view passes to the instance's debug model; leaving a view closes its model.
TEST_F(ModelQueries, DebugViewsPassThrough) {
    HModel model = Create(POINTS_FILE);
    ModelSetDebugView(model, 4);
    EXPECT_EQ(IModelGet(model)->m_debugViewType, 4u);
    ModelSetDebugView(model, 0);
    EXPECT_EQ(IModelGet(model)->m_debugViewType, 0u);
    EXPECT_EQ(IModelGet(model)->m_grEffectModel, nullptr);
    HandleClose(model);
}

}  // namespace
