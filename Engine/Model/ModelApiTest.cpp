#include "Engine/Model/ModelApi.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelImpostor.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSkelCopy.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

using Chunks = std::vector<std::pair<uint32_t, std::string>>;

constexpr uint32_t BOX_FILE = 0x1234;
constexpr uint32_t COMPOSITE_FILE = 0x1240;
constexpr uint32_t ANIMATION_FILE = 0x1241;

std::string BoxFile(uint32_t boxes) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (uint32_t i = 0; i < boxes; ++i) {
        const float minPoint[3] = {-1, -1, (float)i}, maxPoint[3] = {1, 1, (float)i + 1};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    }
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

// A composite skeleton with two attachment points and one animation file.
std::string CompositeFile() {
    TestModelSkeleton skeleton;
    skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    skeleton.actionPoints = {{10, {0, 0, 0}, 0, 0}, {20, {0, 0, 0}, 0, 0}};
    return TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_ANIM_FILES, TestModelNameList({ModelTestPath(ANIMATION_FILE)})},
                                           {MODEL_CHUNK_SKELETON, skeleton.Chunk()}});
}

class ModelInstances : public ModelTestFixture {
protected:
    ModelInstances() : ModelTestFixture("ModelApiTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, BoxFile(2)));
        ASSERT_TRUE(TestModelWriteArchive(COMPOSITE_FILE, 2, CompositeFile()));
        const TestModelSkeleton animation;
        ASSERT_TRUE(TestModelWriteArchive(ANIMATION_FILE, 2, TestModelExpanded(nullptr, &animation)));
        m_handles = HandleGetLiveCount();
    }

    static HModel Create(uint32_t fileId, uint32_t flags = 0) {
        return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, flags, nullptr);
    }
    static std::vector<HGrModel> Animate(HModel model, float seconds) {
        TArray<HGrModel> models;
        ModelAnimate(model, seconds, &models, 0);
        return std::vector<HGrModel>(models.Ptr(), models.Ptr() + models.Count());
    }

    unsigned m_handles = 0;
    TestLogLines m_log;
};

}  // namespace

// A new instance faces (0, 1, 0) with its up at -z, keeps its creation flags with the
// oriented and transform-dirty bits, and animating appends its one graphics model to the
// list, the same one each time, until the instance goes.
TEST_F(ModelInstances, AnInstanceHoldsItsFlagsOrientationAndGraphicsModel) {
    HModel model = Create(BOX_FILE, 0x32);
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* instance = IModelGet(model);
    EXPECT_EQ(instance->m_forward.y, 1.0f);
    EXPECT_EQ(instance->m_up.z, -1.0f);
    EXPECT_EQ(instance->m_scale, 1.0f);
    EXPECT_EQ(IModelGetFlags(model) & 0x1FFFF, 0x32u);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_ORIENTED);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    const std::vector<HGrModel> first = Animate(model, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Animate(model, 0.1f), first);

    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel other = GrBuildCylinderModel({0, 0}, 1, {0, 1}, 4, material);
    HandleClose(material);
    TArray<HGrModel> list;
    list.Add(other);
    ModelAnimate(model, 0, &list, 0);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], other);
    EXPECT_EQ(list[1], first[0]);
    HandleClose(other);

    // A second instance of the file has a graphics model of its own over the same geosets.
    HModel second = Create(BOX_FILE);
    EXPECT_NE(Animate(second, 0)[0], first[0]);
    HandleClose(second);
    HandleClose(model);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// The instance keeps its own duplicates of the blit textures it was given, and closes them.
TEST_F(ModelInstances, TheBlitTexturesAreTheInstancesOwnDuplicates) {
    HGrTexture texture = GrBuildColorTexture(0xFF204080);
    const HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {nullptr, texture, nullptr, nullptr, nullptr, texture};
    const std::u16string path = PathOf(BOX_FILE);
    HModel plain = ModelCreate(path.c_str(), {1, 2, 3}, 0, nullptr);
    const unsigned without = HandleGetLiveCount();
    HModel model = ModelCreate(path.c_str(), {1, 2, 3}, 0, blits);
    // Its handle, its graphics model, two duplicates, and the materials of the two sets
    // built for its blit textures.
    EXPECT_EQ(HandleGetLiveCount(), without + 6);
    HandleClose(texture);
    EXPECT_TRUE(ModelIsBuilt(model));
    EXPECT_NE(IModelGet(model)->m_blitTexs[1], nullptr);
    EXPECT_EQ(IModelGet(model)->m_blitTexs[0], nullptr);
    HandleClose(model);
    HandleClose(plain);
    EXPECT_EQ(HandleGetLiveCount(), m_handles);
}

// An instance of a skeleton alone never has an impostor, shows the placeholder, and has a
// geometry of its own named "" that no lookup finds; its skeleton is a copy of the cached
// record, which the copy holds.
TEST_F(ModelInstances, ASkeletonOnlyInstanceHasNoImpostorAndAGeometryNoLookupFinds) {
    const std::u16string path = PathOf(COMPOSITE_FILE);
    const uint32_t impostors = IImpostorGetLiveCount();
    HModel model = ModelCreateSkeletonOnly(path.c_str(), {0, 0, 0}, 0, nullptr);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_NO_IMPOSTOR);
    EXPECT_FALSE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_IMPOSTOR);
    EXPECT_EQ(IImpostorGetLiveCount(), impostors);
    EXPECT_FALSE(ModelIsBuilt(model));
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(model, &geometry, &skeleton);
    EXPECT_EQ(geometry->name[0], u'\0');
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, u""), nullptr);
    ModelSkeleton* cached = (ModelSkeleton*)ModelFileDataFind(MODEL_FILE_KIND_SKELETON, path.c_str());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(skeleton->m_parent, cached);
    EXPECT_NE(skeleton, cached);
    // The copy shares the source's arrays, and has copies of its animation-file records.
    EXPECT_EQ(skeleton->sequences.get(), cached->sequences.get());
    EXPECT_EQ(skeleton->actionPoints.get(), cached->actionPoints.get());
    ASSERT_EQ(skeleton->lineageCount, 1u);
    EXPECT_EQ(skeleton->m_lineage[0]->m_parent, cached->m_lineage[0]);
    EXPECT_EQ(cached->m_instanceCount, 1u) << "held by the copy";
    EXPECT_EQ(cached->m_lineage[0]->m_instanceCount, 2u) << "held by the source and by the lineage copy";
    HandleClose(model);
    ModelFileDestroyUnused();
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_SKELETON, path.c_str()), nullptr);
}

// Copies and resets balance their references: after any number of resets, and after the
// copy goes, the source and its animation-file records are held as before, and each
// array the copy was given of its own is freed by the reset (the sanitizer build checks that
// no shared array is freed).
TEST_F(ModelInstances, CopiesAndResetsBalanceTheirReferences) {
    const std::u16string path = PathOf(COMPOSITE_FILE);
    ModelSkeleton* source = nullptr;
    ModelFileLoad(path.c_str(), nullptr, &source, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->IsValid());
    ModelFileDataAddRef(source);
    ModelSkeleton* lineage = source->m_lineage[0];
    const uint32_t sourceCount = source->m_instanceCount, lineageCount = lineage->m_instanceCount;

    ModelSkeleton* copy = ModelSkeletonCopy(source);
    ModelFileDataAddRef(copy);
    EXPECT_EQ(source->m_instanceCount, sourceCount + 1);
    EXPECT_EQ(lineage->m_instanceCount, lineageCount + 1);
    for (int round = 0; round < 3; ++round) {
        // As a combine would: arrays of the copy's own.
        copy->actionPoints.release();
        copy->actionPoints.reset(new ModelFileActionPoint[2]{{99, {0, 0, 0}, 0, 0}, {20, {0, 0, 0}, 0, 0}});
        copy->m_lineage[0]->sequences.release();
        copy->m_lineage[0]->sequences.reset(new ModelSequence[1]{});
        ModelSkeletonReset(copy);
        EXPECT_EQ(copy->actionPoints.get(), source->actionPoints.get());
        EXPECT_EQ(copy->m_lineage[0]->sequences.get(), lineage->sequences.get());
        EXPECT_EQ(copy->m_parent, source);
        EXPECT_EQ(copy->m_lineage[0]->m_parent, lineage);
        EXPECT_EQ(source->m_instanceCount, sourceCount + 1);
        EXPECT_EQ(lineage->m_instanceCount, lineageCount + 1);
        EXPECT_EQ(copy->m_lineage[0]->m_instanceCount, 1u);
    }
    ModelFileDataRelease(copy, true);
    // The lineage copies wait on the unused list with the references on their sources.
    ModelFileDestroyUnused();
    EXPECT_EQ(source->m_instanceCount, sourceCount);
    EXPECT_EQ(lineage->m_instanceCount, lineageCount);
    EXPECT_TRUE(source->IsValid()) << "the source keeps its data";
    ModelFileDataRelease(source, false);
    ModelFileDestroyUnused();
}

// An impostor-capable skeleton gives each instance an impostor record at the skeleton's
// distance, unless the instance asks for none; the record goes with the instance.
TEST_F(ModelInstances, AnImpostorCapableSkeletonGivesAnImpostorUnlessAskedNot) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -1}, maxPoint[3] = {1, 1, 1};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0), TestModelBox(minPoint, maxPoint, 0)};
    TestModelSkeleton skeleton;
    skeleton.sectionFlags = MODEL_SKEL_SECTION_IMPOSTOR_A;
    skeleton.cylinders = {{0, 36, 72, 0}};
    skeleton.impostorDistance = 500;
    ASSERT_TRUE(TestModelWriteArchive(0x1250, 2, TestModelExpanded(&geometry, &skeleton)));
    const uint32_t impostors = IImpostorGetLiveCount();
    HModel far = Create(0x1250);
    EXPECT_TRUE(IModelGetFlags(far) & MODEL_INSTANCE_FLAG_IMPOSTOR);
    EXPECT_NE(IModelGet(far)->m_impostor, 0u);
    EXPECT_EQ(IModelGet(far)->m_impostorDistSq, 250000.0f);
    EXPECT_EQ(IImpostorGetLiveCount(), impostors + 1);
    HModel near = Create(0x1250, MODEL_INSTANCE_FLAG_NO_IMPOSTOR);
    EXPECT_FALSE(IModelGetFlags(near) & MODEL_INSTANCE_FLAG_IMPOSTOR);
    EXPECT_EQ(IModelGet(near)->m_impostor, 0u);
    EXPECT_EQ(IModelGet(near)->m_impostorDistSq, INFINITY);
    EXPECT_EQ(IImpostorGetLiveCount(), impostors + 1);
    HandleClose(far);
    HandleClose(near);
    EXPECT_EQ(IImpostorGetLiveCount(), impostors);
}

// Material sets are cached with their geometry after their last instance: retained until
// the data go, or freed with the last instance when unused data are not retained.
TEST_F(ModelInstances, TheLastCloseFreesTheMaterialSetsUnlessRetained) {
    const bool retained = ModelGetRetainUnused();
    ModelSetRetainUnused(1);
    HandleClose(Create(BOX_FILE));
    EXPECT_EQ(IModelMtlsGetLiveCount(), 2u) << "the plain and the translucent set, idle";
    HModel again = Create(BOX_FILE);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 2u) << "taken back";
    ModelSetRetainUnused(0);
    HandleClose(again);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 0u);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, ModelTestPath(BOX_FILE).c_str()), nullptr);
    ModelSetRetainUnused(retained);
}
