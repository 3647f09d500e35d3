#include "Engine/Model/ModelLink.h"

#include "Engine/Gr/GrCloud.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t HAND = 10, BACK = 20, ABSENT = 30;
constexpr uint32_t PARENT_FILE = 0x6101;
constexpr uint32_t CHILD_FILE = 0x6102;
constexpr uint32_t EMITTING_FILE = 0x6103;
constexpr uint32_t MISSING_FILE = 0x6199;

class ModelLinks : public ModelTestFixture {
protected:
    ModelLinks() : ModelTestFixture("ModelLinkTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        // Two surfaces, and a hand and a back point; the back key twice, the first wins.
        TestModelSkeleton parent;
        parent.actionPoints = {{HAND, {0, 0, 0}, 0, 0}, {BACK, {0, 1, 0}, 0, 0}, {BACK, {0, 2, 0}, 0, 0}};
        const TestModelGeometry two = ModelTestBoxes(2), one = ModelTestBoxes(1);
        ASSERT_TRUE(TestModelWriteArchive(PARENT_FILE, 2, TestModelExpanded(&two, &parent)));
        const TestModelSkeleton plain;
        ASSERT_TRUE(TestModelWriteArchive(CHILD_FILE, 2, TestModelExpanded(&one, &plain)));
        // A cloud fed by a point emitter (kind 0) and a surface emitter (kind 2).
        TestModelGeometry g = ModelTestBoxes(1);
        TestModelCloud cloud;
        cloud.emitters = {TestModelEmitter{0, 0}, TestModelEmitter{0, 2}};
        g.clouds = {cloud};
        std::string chunk = g.Chunk();
        ModelTestLiveClouds(&chunk, g);
        // The emitters sit at the skeleton's first attachment point.
        TestModelSkeleton emitting;
        emitting.actionPoints = {{1, {0, 0, 0}, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(
            EMITTING_FILE, 2,
            TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, chunk}, {MODEL_CHUNK_SKELETON, emitting.Chunk()}})));
    }
    static HModel Create(uint32_t fileId) { return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr); }
    static const TArray<CModel*>* Children(HModel parent, uint32_t point) {
        return IModelGet(parent)->m_actionPoints[point].children;
    }

    TestLogLines m_log;
};

TEST_F(ModelLinks, AKeyTheParentLacksLeavesTheChildUnlinked) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(CHILD_FILE);
    CModel* c = IModelGet(child);
    const int32_t refs = c->GetRefCount();
    ModelLink(parent, ABSENT, child, 0);
    EXPECT_FALSE(c->m_flags & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_EQ(c->GetRefCount(), refs);
    EXPECT_EQ(IModelGet(parent)->m_linkedCount, 0u);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    ModelLink(parent, HAND, child, 0);
    EXPECT_TRUE(c->m_flags & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_EQ(c->GetRefCount(), refs + 1);
    EXPECT_EQ(IModelGet(parent)->m_linkedCount, 1u);
    ModelUnlink(parent, HAND, child);
    EXPECT_EQ(c->GetRefCount(), refs);
    HandleClose(child);
    HandleClose(parent);
}

// The link holds the child alive after its handle closes; the unlink releases it.
TEST_F(ModelLinks, AClosedChildDiesAtItsUnlink) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(CHILD_FILE);
    CModel* c = IModelGet(child);
    ModelLink(parent, HAND, child, 0);
    const uint32_t live = IModelGetLiveCount();
    HandleClose(child);
    EXPECT_EQ(IModelGetLiveCount(), live);
    EXPECT_EQ(c->GetRefCount(), 1);
    IModelUnlink(IModelGet(parent), HAND, c);
    EXPECT_EQ(IModelGetLiveCount(), live - 1);
    EXPECT_EQ(IModelGet(parent)->m_linkedCount, 0u);
    HandleClose(parent);
}

// An unlink at a key the child is not at does nothing, even with the child elsewhere on the
// parent; a key at two points means the first.
TEST_F(ModelLinks, AnUnlinkAtAnotherKeyDoesNothing) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(CHILD_FILE);
    ModelLink(parent, BACK, child, 0);
    ASSERT_NE(Children(parent, 1), nullptr);
    EXPECT_EQ(Children(parent, 1)->Count(), 1u);
    EXPECT_EQ(Children(parent, 2), nullptr);
    for (uint32_t key : {HAND, ABSENT}) {
        ModelUnlink(parent, key, child);
        EXPECT_TRUE(IModelGet(child)->m_flags & MODEL_INSTANCE_FLAG_LINKED) << key;
        EXPECT_EQ(Children(parent, 1)->Count(), 1u) << key;
        EXPECT_EQ(IModelGet(parent)->m_linkedCount, 1u) << key;
    }
    ModelUnlink(parent, BACK, child);
    EXPECT_FALSE(IModelGet(child)->m_flags & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_EQ(Children(parent, 1)->Count(), 0u);
    HandleClose(child);
    HandleClose(parent);
}

TEST_F(ModelLinks, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace) {
    HModel parent = Create(PARENT_FILE);
    HModel children[3] = {Create(CHILD_FILE), Create(CHILD_FILE), Create(CHILD_FILE)};
    for (HModel child : children)
        ModelLink(parent, HAND, child, 0);
    ModelUnlink(parent, HAND, children[0]);
    const TArray<CModel*>& at = *Children(parent, 0);
    ASSERT_EQ(at.Count(), 2u);
    EXPECT_EQ(at[0], IModelGet(children[2]));
    EXPECT_EQ(at[1], IModelGet(children[1]));
    EXPECT_EQ(IModelGet(parent)->m_linkedCount, 2u);
    for (HModel child : children) {
        ModelUnlink(parent, HAND, child);
        HandleClose(child);
    }
    HandleClose(parent);
}

// What each link flag gives the child, and what an unlink takes back.
TEST_F(ModelLinks, FlagsGiveAndUnlinkTakesBack) {
    struct Case {
        uint32_t linkFlags, whileLinked, absent, afterUnlink;
    };
    const uint32_t inherit = MODEL_INSTANCE_FLAG_INHERIT_ALPHA, follow = MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE;
    const Case cases[] = {
        {0, MODEL_INSTANCE_FLAG_LINKED | inherit | follow, MODEL_INSTANCE_FLAG_LINK_OPTION_1, 0},
        {MODEL_LINK_FLAG_OWN_ALPHA, follow, inherit, 0},
        {MODEL_LINK_FLAG_OWN_SEQUENCE, inherit, follow, 0},
        {MODEL_LINK_FLAG_ALWAYS_SHOWN, MODEL_INSTANCE_FLAG_LINK_OPTION_4, 0, MODEL_INSTANCE_FLAG_LINK_OPTION_4},
        {MODEL_LINK_FLAG_WORLD_SPACE, MODEL_INSTANCE_FLAG_LINK_OPTION_8, 0, 0},
        {MODEL_LINK_FLAG_TRANSIENT, MODEL_INSTANCE_FLAG_LINK_OPTION_1, 0, 0},
    };
    const uint32_t cleared = MODEL_INSTANCE_FLAG_LINKED | MODEL_INSTANCE_FLAG_LINK_OPTION_1 |
                             MODEL_INSTANCE_FLAG_LINK_OPTION_8 | follow | inherit;
    for (const Case& k : cases) {
        HModel parent = Create(PARENT_FILE);
        HModel child = Create(CHILD_FILE);
        CModel* c = IModelGet(child);
        IModelGet(parent)->m_alpha = 100;
        c->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        ModelLink(parent, HAND, child, k.linkFlags);
        EXPECT_EQ(c->m_flags & k.whileLinked, k.whileLinked) << k.linkFlags;
        EXPECT_EQ(c->m_flags & k.absent, 0u) << k.linkFlags;
        EXPECT_EQ(c->m_alpha, k.linkFlags & MODEL_LINK_FLAG_OWN_ALPHA ? 255u : 100u) << k.linkFlags;
        EXPECT_TRUE(IModelGet(parent)->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
        ModelUnlink(parent, HAND, child);
        EXPECT_EQ(c->m_flags & cleared, 0u) << k.linkFlags;
        EXPECT_EQ(c->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_4, k.afterUnlink) << k.linkFlags;
        EXPECT_TRUE(c->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
        HandleClose(child);
        HandleClose(parent);
    }
}

TEST_F(ModelLinks, ASecondLinkIsRefusedWithItsLine) {
    HModel parent = Create(PARENT_FILE);
    HModel other = Create(PARENT_FILE);
    HModel child = Create(CHILD_FILE);
    ModelLink(parent, HAND, child, 0);
    const int32_t refs = IModelGet(child)->GetRefCount();
    m_log.ReadErrors();
    ModelLink(other, HAND, child, 0);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"ModelLink(): Trying to link model that is already linked"});
    EXPECT_EQ(IModelGet(child)->GetRefCount(), refs);
    EXPECT_EQ(IModelGet(other)->m_linkedCount, 0u);
    EXPECT_EQ(Children(other, 0), nullptr);
    ModelUnlink(parent, HAND, child);
    HandleClose(child);
    HandleClose(other);
    HandleClose(parent);
}

// A transient link of an unbuilt child is logged and undone whole: nothing of it stays.
TEST_F(ModelLinks, ATransientLinkOfAnUnbuiltChildIsUndone) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(MISSING_FILE);
    ASSERT_FALSE(ModelIsBuilt(child));
    CModel* c = IModelGet(child);
    const int32_t refs = c->GetRefCount();
    m_log.ReadErrors();
    ModelLink(parent, HAND, child, MODEL_LINK_FLAG_TRANSIENT);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("invalid model file cannot be linked"), std::string::npos) << errors[0];
    EXPECT_EQ(c->m_flags & (MODEL_INSTANCE_FLAG_LINKED | MODEL_INSTANCE_FLAG_LINK_OPTION_1), 0u);
    EXPECT_EQ(c->GetRefCount(), refs);
    EXPECT_EQ(IModelGet(parent)->m_linkedCount, 0u);
    ASSERT_NE(Children(parent, 0), nullptr);
    EXPECT_EQ(Children(parent, 0)->Count(), 0u);
    // Not transient, the unbuilt child links.
    ModelLink(parent, HAND, child, 0);
    EXPECT_TRUE(c->m_flags & MODEL_INSTANCE_FLAG_LINKED);
    ModelUnlink(parent, HAND, child);
    HandleClose(child);
    HandleClose(parent);
}

// Only the surface emitter takes the parent's surfaces, over all its geosets, and gives them
// up at the unlink.
TEST_F(ModelLinks, SurfaceEmittersFollowTheLink) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(EMITTING_FILE);
    ASSERT_TRUE(ModelIsBuilt(child)) << ::testing::PrintToString(m_log.ReadErrors());
    const CModel* c = IModelGet(child);
    ASSERT_EQ(c->m_clouds.Count(), 1u);
    const CGrCloud* cloud = IGrCloudGet(c->m_clouds[0].cloud);
    ASSERT_EQ(cloud->m_emitters.Count(), 2u);
    ModelLink(parent, HAND, child, 0);
    EXPECT_EQ(cloud->m_emitters[0]->model, nullptr);
    EXPECT_EQ(cloud->m_emitters[1]->model, (CRefObject*)IGrModelGet(IModelGet(parent)->m_grModel));
    EXPECT_EQ(cloud->m_emitters[1]->submodels.Count(), 2u);
    EXPECT_TRUE(m_log.ReadErrors().empty());
    ModelUnlink(parent, HAND, child);
    EXPECT_EQ(cloud->m_emitters[1]->model, nullptr);
    HandleClose(child);
    HandleClose(parent);
}

// The parent's opacity reaches an inheriting child at the link and at every later change,
// and through it the child's own inheriting children; a child with its own opacity keeps it.
TEST_F(ModelLinks, OpacityIsInheritedAtOnceAndLater) {
    HModel parent = Create(PARENT_FILE);
    HModel child = Create(PARENT_FILE);
    HModel grandchild = Create(CHILD_FILE);
    HModel own = Create(CHILD_FILE);
    ModelSetAlpha(parent, 0x180);  // the low byte
    EXPECT_EQ(IModelGet(parent)->m_alpha, 0x80u);
    ModelLink(child, HAND, grandchild, 0);
    ModelLink(parent, HAND, child, 0);
    ModelLink(parent, BACK, own, MODEL_LINK_FLAG_OWN_ALPHA);
    EXPECT_EQ(IModelGet(child)->m_alpha, 0x80u);
    EXPECT_EQ(IModelGet(grandchild)->m_alpha, 0x80u);
    EXPECT_TRUE(IModelGet(grandchild)->m_flags & MODEL_INSTANCE_FLAG_ALPHA_DIRTY);

    ModelSetAlpha(parent, 40);
    for (HModel m : {parent, child, grandchild})
        EXPECT_EQ(IModelGet(m)->m_alpha, 40u);
    EXPECT_EQ(IModelGet(own)->m_alpha, 255u);

    // An unchanged value touches nothing, not even the children.
    for (HModel m : {parent, child, grandchild})
        IModelGet(m)->m_flags &= ~(MODEL_INSTANCE_FLAG_ALPHA_DIRTY | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    IModelGet(grandchild)->m_alpha = 7;
    ModelSetAlpha(parent, 40);
    EXPECT_EQ(IModelGet(grandchild)->m_alpha, 7u);
    for (HModel m : {parent, child, grandchild})
        EXPECT_EQ(IModelGet(m)->m_flags & (MODEL_INSTANCE_FLAG_ALPHA_DIRTY | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY), 0u);

    ModelUnlink(parent, BACK, own);
    ModelUnlink(parent, HAND, child);
    ModelUnlink(child, HAND, grandchild);
    // Unlinked, the child no longer follows.
    ModelSetAlpha(parent, 200);
    EXPECT_EQ(IModelGet(child)->m_alpha, 40u);
    for (HModel m : {own, grandchild, child, parent})
        HandleClose(m);
}

TEST_F(ModelLinks, AnUnbuiltInstanceIgnoresItsOpacity) {
    HModel unbuilt = Create(MISSING_FILE);
    ASSERT_FALSE(ModelIsBuilt(unbuilt));
    const uint32_t flags = IModelGet(unbuilt)->m_flags;
    ModelSetAlpha(unbuilt, 10);
    EXPECT_EQ(IModelGet(unbuilt)->m_alpha, 255u);
    EXPECT_EQ(IModelGet(unbuilt)->m_flags, flags);
    HandleClose(unbuilt);
}

}  // namespace
