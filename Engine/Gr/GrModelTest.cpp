#include "Engine/Gr/GrModel.h"

#include "Tests/Support/TestSupport.h"

namespace {

class GrModelTest : public ::testing::Test {
protected:
    void TearDown() override { IGrIdShutdown(); }

    float m_stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> m_groups[GR_SORTS];
};

}  // namespace

// Every queued model holds a render reference until its device's list is released, even
// one whose category the mask leaves out.
TEST_F(GrModelTest, QueueingHoldsARenderReferenceUntilTheDeviceReleases) {
    CGrModel shown;
    CGrModel masked;
    IGrModelSetCategory(&masked, 5);
    IGrModelQueueForRender(3, &shown, m_stats, 0xFFFFFFFF, 0, m_groups);
    IGrModelQueueForRender(3, &masked, m_stats, ~(1u << 5), 0, m_groups);
    IGrModelQueueForRender(1, &shown, m_stats, 0xFFFFFFFF, 0, m_groups);
    EXPECT_EQ(shown.m_renderRefCount, 2u);
    EXPECT_EQ(masked.m_renderRefCount, 1u);
    EXPECT_EQ(IGrModelGetQueuedCount(3), 2u);
    EXPECT_EQ(IGrModelGetQueuedCount(2), 0u);

    IGrModelReleaseRenderRefs(3);
    EXPECT_EQ(shown.m_renderRefCount, 1u);
    EXPECT_EQ(masked.m_renderRefCount, 0u);
    EXPECT_EQ(IGrModelGetQueuedCount(3), 0u);
    IGrModelReleaseRenderRefs(3);  // an empty list releases nothing
    IGrModelReleaseRenderRefs(9);  // nor does a device that never queued
    IGrModelReleaseRenderRefs(1);
    EXPECT_EQ(shown.m_renderRefCount, 0u);
    for (const TArray<GrSubmodel*>& group : m_groups)
        EXPECT_EQ(group.Count(), 0u);
    for (float stat : m_stats)
        EXPECT_EQ(stat, 0.0f);
}

TEST_F(GrModelTest, TheDriverReadsDebugIdsByModelId) {
    CGrModel* model = new CGrModel;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    GrModelSetDebugId(handle, 0x5A5A);
    GrModelSetCategory(handle, 31);
    EXPECT_EQ(IGrModelIdGetDebugId(model->m_id), 0x5A5Au);
    EXPECT_EQ(IGrModelGetDebugId(model), 0x5A5Au);
    EXPECT_EQ(model->m_category, 31u);
    EXPECT_EQ(model->m_type, DDI_ID_MODEL);
    HandleClose(handle);
}

static void CloseWhileQueued() {
    CGrModel* model = new CGrModel;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    float stats[GR_MODEL_CATEGORIES];
    TArray<GrSubmodel*> groups[GR_SORTS];
    IGrModelQueueForRender(1, model, stats, 0xFFFFFFFF, 0, groups);
    HandleClose(handle);
}

static void CloseWhileCached() {
    CGrModel* model = new CGrModel;
    model->m_cachedCount = 1;
    HandleClose(HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY));
}

TEST(GrModelDeathTest, MisuseStops) {
    EXPECT_ASSERT(CloseWhileQueued(), "Model closed while in render queue");
    EXPECT_ASSERT(CloseWhileCached(), "Model closed while cached");
    EXPECT_ASSERT(GrModelSetDebugId(nullptr, 1), "ptr");
    EXPECT_ASSERT(IGrModelSetCategory(new CGrModel, GR_MODEL_CATEGORIES), "category < GR_MODEL_CATEGORIES");
}
