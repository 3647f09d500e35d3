#include "Engine/Model/ModelLod.h"

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

// The thresholds of a = d² × 72 / size.
TEST(ModelLod, TheLevelFollowsTheScaledDistance) {
    const struct {
        float a;
        uint32_t level;
    } cases[] = {{0, 1}, {249999, 1}, {250000, 2}, {1562499, 2}, {1562500, 4}, {1e12f, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelLodLevel(c.a), c.level) << c.a;
}

// Nine views fit on the stack; a push to ten or a pop of the last stops. A view along the
// vertical keeps the billboards of the one before.
TEST(ModelLod, TheViewStackHoldsNineViews) {
    ASSERT_EQ(IModelViewGetCount(), 1u);
    ModelViewSet({1, 2, 3}, {0, 1, 0});
    const ModelView* top = ModelViewGetTop();
    EXPECT_EQ(top->position.z, 3.0f);
    EXPECT_FLOAT_EQ(top->billboard[0].x, -1);
    EXPECT_FLOAT_EQ(top->billboard[1].y, -1);
    EXPECT_FLOAT_EQ(top->verticalBillboard[0].x, -1);
    EXPECT_FLOAT_EQ(top->verticalBillboard[2].z, 1);
    const GrVec4 before = top->billboard[1];
    ModelViewSet({4, 5, 6}, {0, 0, -1});
    EXPECT_EQ(ModelViewGetTop()->position.x, 4.0f);
    EXPECT_EQ(ModelViewGetTop()->billboard[1].y, before.y);
    for (int i = 0; i < 8; ++i)
        ModelViewPush();
    EXPECT_EQ(IModelViewGetCount(), 9u);
    EXPECT_EQ(ModelViewGetTop()->position.y, 5.0f);
    EXPECT_DEATH(ModelViewPush(), "s_modelView.Count\\(\\)<MODEL_VIEW_ABUSE");
    for (int i = 0; i < 8; ++i)
        ModelViewPop();
    EXPECT_DEATH(ModelViewPop(), "s_modelView.Count\\(\\)");
}

namespace {

constexpr uint32_t LOD_FILE = 0x4234;

// Two box geosets with their own lower levels; the second has marker 1. The skeleton's
// size is 72.
std::string LodFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (int i = 0; i < 2; ++i) {
        const float minPoint[3] = {-1, -1, (float)i}, maxPoint[3] = {1, 1, (float)i + 1};
        TestModelGeoset box = TestModelBox(minPoint, maxPoint, 0);
        box.lod1 = std::vector<uint16_t>(box.indices.begin(), box.indices.begin() + 24);
        box.lod2 = std::vector<uint16_t>(box.indices.begin(), box.indices.begin() + 12);
        box.marker = (uint16_t)i;
        geometry.geosets.push_back(box);
    }
    TestModelSkeleton skeleton;
    skeleton.cylinders = {{0, 20, 72, 0}};
    return TestModelExpanded(&geometry, &skeleton);
}

class ModelLevels : public ModelTestFixture {
protected:
    ModelLevels() : ModelTestFixture("ModelLodTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(LOD_FILE, 2, LodFile()));
        ModelViewSet({0, 0, 0}, {0, 1, 0});
        m_handle = ModelCreate(PathOf(LOD_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        m = IModelGet(m_handle);
        ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    }
    void TearDown() override {
        HandleClose(m_handle);
        ModelTestFixture::TearDown();
    }
    // Places the model at distance d, updates its level and reports whether it became dirty.
    bool UpdateAt(float d, uint32_t animFlags = 0) {
        m->m_position = {0, d, 0};
        m->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        UpdateLod(m, animFlags);
        return (m->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY) != 0;
    }
    uint32_t Level() const { return m->m_stateFlags & MODEL_LOD_BITS; }
    const CIGrGeoset* Geoset(uint32_t i) const {
        return (const CIGrGeoset*)IGrModelGetSubmodelGeometry(IGrModelGet(m->m_grModel), i);
    }
    const CIGrGeoset* FileGeoset(uint32_t run, uint32_t i) const {
        return (const CIGrGeoset*)HandleGetObject(m->m_geom->m_grGeosets[run * 2 + i], GR_GEOSET_ACCESS_KEY);
    }
    uint32_t Shown(uint32_t i) const { return IGrModelGet(m->m_grModel)->m_submodel[i].m_shown; }

    HModel m_handle = nullptr;
    CModel* m = nullptr;
};

}  // namespace

// A size-72 model switches at 500 and 1250 units; the marker-1 geoset hides at the lowest
// level and comes back closer; an unchanged level touches nothing.
TEST_F(ModelLevels, DistanceChoosesTheGeosetsOfALevel) {
    EXPECT_EQ(Level(), 1u);
    EXPECT_FALSE(UpdateAt(499.9f));
    EXPECT_EQ(Geoset(0), FileGeoset(0, 0));
    EXPECT_TRUE(UpdateAt(500));
    EXPECT_EQ(Level(), 2u);
    EXPECT_EQ(Geoset(0), FileGeoset(1, 0));
    EXPECT_EQ(Geoset(1), FileGeoset(1, 1));
    EXPECT_FALSE(UpdateAt(600));
    EXPECT_TRUE(UpdateAt(1250));
    EXPECT_EQ(Level(), 4u);
    EXPECT_EQ(Geoset(1), FileGeoset(2, 1));
    EXPECT_EQ(Shown(0), 1u);
    EXPECT_EQ(Shown(1), 0u);
    EXPECT_TRUE(UpdateAt(10));
    EXPECT_EQ(Level(), 1u);
    EXPECT_EQ(Shown(1), 1u);
    EXPECT_EQ(Geoset(1), FileGeoset(0, 1));
    // Animate flag 0x2 leaves the level alone.
    EXPECT_FALSE(UpdateAt(5000, MODEL_ANIM_NO_LOD));
    EXPECT_EQ(Level(), 1u);
}

// Full detail nests: after two calls with true, one with false still forces level 1; an
// inherited model is always at full detail.
TEST_F(ModelLevels, FullDetailCountsNest) {
    ModelForceFullDetail(true);
    ModelForceFullDetail(true);
    ModelForceFullDetail(false);
    EXPECT_EQ(ModelGetFullDetailCount(), 1);
    EXPECT_FALSE(UpdateAt(5000));
    EXPECT_EQ(Level(), 1u);
    ModelForceFullDetail(false);
    EXPECT_EQ(ModelGetFullDetailCount(), 0);
    EXPECT_TRUE(UpdateAt(5000));
    EXPECT_EQ(Level(), 4u);
    m->m_flags |= MODEL_INSTANCE_FLAG_INHERITED;
    EXPECT_TRUE(UpdateAt(5000));
    EXPECT_EQ(Level(), 1u);
    ModelSuppressImpostors(true);
    EXPECT_EQ(ModelGetImpostorSuppressCount(), 1);
    ModelSuppressImpostors(false);
}

// Animate flag 0x10 hides every geoset submodel for that update only; a model whose emission
// stopped keeps them hidden.
TEST_F(ModelLevels, HiddenGeosetsComeBackOnTheNextUpdate) {
    TArray<HGrModel> queue;
    ModelAnimate(m_handle, 0, &queue, MODEL_ANIM_HIDE_GEOSETS);
    EXPECT_EQ(Shown(0), 0u);
    EXPECT_EQ(Shown(1), 0u);
    EXPECT_TRUE(m->m_stateFlags & MODEL_STATE_FLAG_GEOSETS_HIDDEN);
    ModelAnimate(m_handle, 0, &queue, 0);
    EXPECT_EQ(Shown(0), 1u);
    EXPECT_EQ(Shown(1), 1u);
    EXPECT_FALSE(m->m_stateFlags & MODEL_STATE_FLAG_GEOSETS_HIDDEN);
    m->m_flags |= MODEL_INSTANCE_FLAG_EMISSION_STOPPED;
    ModelAnimate(m_handle, 0, &queue, 0);
    ModelAnimate(m_handle, 0, &queue, 0);
    EXPECT_EQ(Shown(0), 0u);
}
