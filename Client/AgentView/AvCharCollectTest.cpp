// A character's model step in the model collection: the elapsed time at the animation's
// scale, with out-of-range steps logged and taken as 0.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvCharEffect.h"
#include "Client/AgentView/AvCharStatusBar.h"
#include "Client/AgentView/AvShadow.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

class AvCharCollectTest : public AvTestWorld {
protected:
    // A character view at (100 * agent, 100) wearing the box model of the file id, written
    // into the test's archive.
    static CCharView* BoxCharacter(uint32_t agent, uint32_t fileId) {
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        EXPECT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&boxes, &skeleton)));
        CreateAgent(agent, 100.0f * agent, 100);
        AvCreateCharView(agent, 0x20000001);
        CCharView* view = static_cast<CCharView*>(AvGetCharView(agent));
        if (!view)
            return nullptr;
        HModel model = ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr);
        EXPECT_TRUE(model);
        view->SetModel(model);
        HandleCloseOptional(model);
        return view;
    }
};

TEST_F(AvCharCollectTest, AnimationStepsOutOfRangeAreLoggedAndTakenAsZero) {
    CreateAgent(1, 100, 100);
    AvCreateCharView(1, 0x20000001);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(1));
    ASSERT_TRUE(view);
    m_log.Read();
    struct Case {
        float scale, dt, step;
        bool logged;
    } const cases[] = {
        {1, 0.1f, 0.1f, false},
        {0, 0.1f, 0.1f, false},       // no scale set: 1
        {2, 0.5f, 1.0f, false},
        {50, 199.0f, 9950, false},    // just below the limit
        {50, 200.0f, 0, true},        // a long stall at a large scale reaches it
        {1, -0.1f, 0, true},
        {1, NAN, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " x " << c.dt);
        view->m_play.animScale = c.scale;
        EXPECT_FLOAT_EQ(CharViewAnimationStep(view, c.dt), c.step);
        bool logged = false;
        for (const std::string& line : m_log.ReadErrors())
            logged |= line.find("scale=") != std::string::npos;
        EXPECT_EQ(logged, c.logged);
    }
    view->m_play.animScale = 1;
}

}  // namespace

namespace {

// A character 2000 units from the camera keeps its shadow at quality 4 only; a view not drawn
// last frame has none.
TEST_F(AvCharCollectTest, TheShadowFollowsTheQualitysDistance) {
    CCharView* view = BoxCharacter(1, 0x6750);
    ASSERT_TRUE(view && view->m_model);
    Vec3 at = view->m_position;
    AvManagerSetCamera({at.x + 2000, at.y, at.z}, at);
    ASSERT_NEAR(AvCameraDistance(at), 2000, 1);
    uint32_t quality = AvShadowGetQuality();
    for (uint32_t q : {4u, 3u}) {
        SCOPED_TRACE(q);
        AvShadowSetQuality(q);
        view->m_modelRange[0] = 1;
        CharViewUpdateShadow(view, false, 0.01f, 0.01f);
        EXPECT_EQ(view->m_shadow != nullptr, q == 4);
    }
    AvShadowSetQuality(4);
    view->m_modelRange[0] = 0;
    CharViewUpdateShadow(view, false, 0.01f, 0.01f);
    EXPECT_EQ(view->m_shadow, nullptr) << "nothing drawn last frame";
    view->m_modelRange[0] = 1;
    CharViewUpdateShadow(view, true, 0.01f, 0.01f);
    EXPECT_EQ(view->m_shadow, nullptr) << "culled";
    AvShadowSetQuality(quality);
}

// When the death's last animation (62) ends, the body's shadow fades out over five seconds.
TEST_F(AvCharCollectTest, TheShadowFadesOutOnceTheDeathIsOver) {
    CCharView* view = BoxCharacter(1, 0x6750);
    ASSERT_TRUE(view && view->m_model);
    Vec3 at = view->m_position;
    AvManagerSetCamera({at.x + 500, at.y, at.z}, at);
    view->m_modelRange[0] = 1;
    CharViewUpdateShadow(view, false, 0.01f, 0.01f);
    ASSERT_TRUE(view->m_shadow);
    EXPECT_EQ(AvShadowGetRate(view->m_shadow), 0.0f);
    CharAnimSchedule(view, 0, IAgentView::TRIGGER_TYPE_ANIM_END, 62, 0);
    AvTriggerTick(0.01f);
    EXPECT_FLOAT_EQ(AvShadowGetAlpha(view->m_shadow), 1.0f);
    EXPECT_FLOAT_EQ(AvShadowGetRate(view->m_shadow), 1.0f / 5);
    // Risen, the shadow is whole again.
    AvShadowStep(view->m_shadow, view->m_position, 2.0f, 500);
    EXPECT_LT(AvShadowGetAlpha(view->m_shadow), 1.0f);
    for (uint32_t status : {CHAR_STATUS_DEAD, 0u}) {
        IAgentView::EffectChar* effect = EffectCreate(view, IAgentView::EFFECT_SET_STATUS);
        effect->args[0] = status;
        EffectShow(view, effect);
    }
    EXPECT_FLOAT_EQ(AvShadowGetAlpha(view->m_shadow), 1.0f);
    EXPECT_EQ(AvShadowGetRate(view->m_shadow), 0.0f);
}

// A wound flashes the model with material effect 8 for 0.15 s.
TEST_F(AvCharCollectTest, AWoundFlashesTheModelForItsMoment) {
    CCharView* view = BoxCharacter(1, 0x6750);
    ASSERT_TRUE(view && view->m_model);
    const float delta = -0.2f;
    uint32_t bits;
    memcpy(&bits, &delta, sizeof(bits));
    IAgentView::EffectChar* effect = EffectCreate(view, IAgentView::EFFECT_STAT_CHANGE);
    effect->args[0] = 1;
    effect->args[1] = AV_CHAR_STAT_HEALTH;
    effect->args[2] = bits;
    EffectShow(view, effect);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_DAMAGE_FLASH, 0u);
    EXPECT_EQ(IModelGet(view->m_model)->m_effectIds[0], 8);
    AvTriggerTick(0.1f);
    EXPECT_EQ(IModelGet(view->m_model)->m_effectIds[0], 8) << "still within its moment";
    AvTriggerTick(0.1f);
    EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_DAMAGE_FLASH, 0u);
    EXPECT_EQ(IModelGet(view->m_model)->m_effectIds[0], 0);
}

// The camera agent's shadow takes the pool's texture and draws the model as its silhouette:
// the update says so, and the view does not animate the model a second time; a blob leaves
// the model to the view.
TEST_F(AvCharCollectTest, AProjectedShadowAnimatesTheModelForTheView) {
    uint32_t quality = AvShadowGetQuality();
    AvShadowSetRenderTargets(true);
    AvShadowSetQuality(2);
    for (uint32_t agent : {1u, 2u}) {
        CCharView* view = BoxCharacter(agent, 0x6751);
        ASSERT_TRUE(view);
        view->m_modelRange[0] = 1;
    }
    AvSetCameraAgent(1);
    CCharView* camera = static_cast<CCharView*>(AvGetCharView(1));
    CCharView* other = static_cast<CCharView*>(AvGetCharView(2));
    AvManagerSetCamera({camera->m_position.x + 300, camera->m_position.y, camera->m_position.z}, camera->m_position);
    EXPECT_TRUE(CharViewUpdateShadow(camera, false, 0.016f, 0.016f)) << "projected: animated by the shadow";
    ASSERT_TRUE(camera->m_shadow);
    EXPECT_EQ(AvShadowGetGroup(camera->m_shadow), 0);
    EXPECT_FALSE(CharViewUpdateShadow(other, false, 0.016f, 0.016f)) << "a blob";
    ASSERT_TRUE(other->m_shadow);
    EXPECT_EQ(AvShadowGetGroup(other->m_shadow), -1);
    AvSetCameraAgent(0);
    AvShadowSetQuality(quality);
    AvShadowUseDeviceRenderTargets();
}

}  // namespace

namespace {

TEST(AvCharStatusBarPointer, ShownWhenSelectedOutsideGamepadModeAndBobbing) {
    EXPECT_TRUE(StatusBarPointerShown(AV_FLAG_SELECTED, false));
    EXPECT_FALSE(StatusBarPointerShown(AV_FLAG_SELECTED, true));
    EXPECT_FALSE(StatusBarPointerShown(AV_FLAG_HOVER | AV_FLAG_SECONDARY, false));
    float start = CharViewGetBobbingPhase();
    CharViewAdvanceBobbing(0.1f);
    EXPECT_NEAR(CharViewGetBobbingPhase(), fmodf(start + 0.8f, 6.2831853f), 1e-4);
    for (int i = 0; i < 100; ++i)
        CharViewAdvanceBobbing(0.37f);
    EXPECT_GE(CharViewGetBobbingPhase(), 0);
    EXPECT_LT(CharViewGetBobbingPhase(), 6.2831853f) << "kept within a turn";
    float z = StatusBarPointerZ(-100);
    EXPECT_NEAR(z, -129 + 2.5f * sinf(CharViewGetBobbingPhase()), 1e-4);
    EXPECT_LE(fabsf(z + 129), 2.5f);
}

// At fill 0.01 the caps are 0.005 wide each and the middle is empty.
TEST(AvCharStatusBarPointer, ASmallFillGivesHalfCapsAndNoMiddle) {
    StatusBarVertex v[STATUS_BAR_VERTICES];
    StatusBarFill(0.01f, false, v);
    auto width = [&](unsigned quad) {
        float lo = v[quad * 4].position.y, hi = lo;
        for (unsigned i = 0; i < 4; ++i) {
            lo = fminf(lo, v[quad * 4 + i].position.y);
            hi = fmaxf(hi, v[quad * 4 + i].position.y);
        }
        return (hi - lo) / STATUS_BAR_LENGTH;
    };
    EXPECT_NEAR(width(0), 0.005f, 1e-5);
    EXPECT_NEAR(width(1), 0, 1e-5);
    EXPECT_NEAR(width(2), 0.005f, 1e-5);
    EXPECT_NEAR(width(3), 0.99f, 1e-5);
}

}  // namespace
