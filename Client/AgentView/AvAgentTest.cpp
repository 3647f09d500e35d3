#include "Client/AgentView/AvAgent.h"

#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Client/AgentView/AvSelect.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

constexpr float PI = 3.14159265f;
constexpr uint32_t BOX_FILE = 0x6301;

// A gadget view whose name plate has a text, as the derived views' plates do.
class CPlateView : public CGadgetView {
public:
    explicit CPlateView(uint32_t agent) : CGadgetView(agent, 1) {}
    void GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) override {
        *plate = {TEXT, m_full, 0xFF00FF00, 0xFF0000FF, 77};
        if (extra)
            *extra = {{11, 12, 13, 14, 15}};
    }
    uintptr_t m_full = 0;
    static inline const char TEXT[] = "name";
};

class AvAgentTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        TestModelSkeleton skeleton;
        skeleton.cylinders = {{0, 10, 20, 1}, {1, 11, 21, 2}, {2, 12, 22, 3}};
        const TestModelGeometry boxes = ModelTestBoxes(1);
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
    }
    // A registered gadget view of a new agent.
    CAgentView* View(uint32_t agent, float x = 100, float y = 100, Vec2 direction = {1, 0}, uint32_t plane = 0) {
        CreateAgent(agent, x, y, direction, plane);
        AvCreateGadgetView(agent, 1);
        return ManagerFindAgent(agent);
    }
    CPlateView* PlateView(uint32_t agent) {
        CreateAgent(agent, 100, 100);
        auto* view = new CPlateView(agent);
        EXPECT_TRUE(AvManagerAddView(view));
        return view;
    }
    // The default map's terrain falling 2 units a vertex eastward and 1 a row southward (z grows
    // downward).
    static void SlopeTheGround() {
        Terrain* terrain = MapGetCurrent()->terrain;
        ASSERT_TRUE(terrain);
        for (uint32_t y = 0; y <= terrain->dims[1]; ++y)
            for (uint32_t x = 0; x <= terrain->dims[0]; ++x)
                SampleGridAt(terrain->mapMgr.heights, x, y) = -100.0f + 2.0f * (float)x + (float)y;
    }
    static HModel Box() { return ModelCreate(PathOf(BOX_FILE).c_str(), {0, 0, 0}, 0, nullptr); }
};

TEST_F(AvAgentTest, AZeroFacingIsTakenAsTheXAxis) {
    CAgentView* view = View(1, 100, 100, {0, 0});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_facing.x, 1.0f);
    EXPECT_EQ(view->m_facing.y, 0.0f);
    EXPECT_EQ(view->m_facingAngle, 0.0f);
    view->Update(0.1f);
    EXPECT_EQ(view->m_facingAngle, 0.0f);
    EXPECT_FALSE(view->m_flags & (AV_FLAG_TURN_POSITIVE | AV_FLAG_TURN_NEGATIVE));
}

// One update's turn from facing angle 0 towards the agent's new facing.
TEST_F(AvAgentTest, TurnsSnapUnderADegreeAndElseTurnAtLeastFiveRadiansASecondWithoutOvershoot) {
    const struct {
        const char* what;
        float target, dt, expected;
        uint32_t turnFlag;
    } cases[] = {
        {"half a degree snaps", 0.5f * PI / 180, 0.01f, 0.5f * PI / 180, AV_FLAG_TURN_POSITIVE},
        {"a quarter turn at 20/pi of the angle", PI / 2, 0.01f, PI / 2 * 6.3661976f * 0.01f, AV_FLAG_TURN_POSITIVE},
        {"thirty degrees at the least speed", PI / 6, 0.01f, 0.05f, AV_FLAG_TURN_POSITIVE},
        {"a long step stops on the target", PI / 2, 1.0f, PI / 2, AV_FLAG_TURN_POSITIVE},
        {"the other way", -PI / 2, 0.01f, -PI / 2 * 6.3661976f * 0.01f, AV_FLAG_TURN_NEGATIVE},
        {"no turn", 0, 0.01f, 0, 0},
    };
    uint32_t agent = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAgentView* view = View(agent);
        ASSERT_TRUE(view);
        Face(agent, c.target);
        float targetAngle = atan2f(sinf(c.target), cosf(c.target));
        view->Update(c.dt);
        EXPECT_NEAR(view->m_facingAngle, c.expected, 1e-5f);
        if (c.turnFlag) {
            EXPECT_TRUE(view->m_flags & c.turnFlag);
            EXPECT_NEAR(view->m_facing.x, cosf(view->m_facingAngle), 1e-6f);
        }
        if (c.expected == targetAngle) {
            view->Update(c.dt);  // arrived: the turning bits clear
            EXPECT_FALSE(view->m_flags & (AV_FLAG_TURN_POSITIVE | AV_FLAG_TURN_NEGATIVE));
        }
        ++agent;
    }
}

TEST_F(AvAgentTest, TurningFromNearPiToNearMinusPiGoesTheShortWay) {
    CAgentView* view = View(1, 100, 100, {cosf(3.0f), sinf(3.0f)});
    ASSERT_TRUE(view);
    Face(1, -3.0f);
    view->Update(0.01f);
    // 0.283 rad the short way, at the least speed: +0.05, wrapped past pi.
    EXPECT_NEAR(view->m_facingAngle, 3.05f, 1e-5f);
    EXPECT_TRUE(view->m_flags & AV_FLAG_TURN_POSITIVE);
}

// The map is asked only after a move, while a smoothed velocity settles, or every update on a
// plane above the ground; a found ground gives the view its altitude less one, a failed answer
// keeps the altitude and marks the view.
TEST_F(AvAgentTest, TheGroundIsQueriedOnlyAfterAMoveOrOnAPlane) {
    SlopeTheGround();
    CAgentView* ground = View(1);
    CAgentView* plane = View(2, 200, 200, {1, 0}, 3);
    ASSERT_TRUE(ground && plane);
    uint32_t before = IAvMapGetGroundQueries();
    ground->Update(0.1f);
    ground->Update(0.1f);
    EXPECT_EQ(IAvMapGetGroundQueries(), before) << "standing still on the ground";
    plane->Update(0.1f);
    plane->Update(0.1f);
    EXPECT_EQ(IAvMapGetGroundQueries(), before + 2) << "on a plane, every update";
    EXPECT_TRUE(plane->m_flags & AV_FLAG_GROUND_FAILED) << "a prop plane without its prop has no surface";
    EXPECT_EQ(plane->m_groundZ, 0.0f);

    PathPosition target = {{600, 100}, 0, nullptr};
    AgentMove(1, &target, 1.0f, 1, 0);
    Step(100);
    before = IAvMapGetGroundQueries();
    ground->Update(0.1f);
    EXPECT_EQ(IAvMapGetGroundQueries(), before + 1) << "a move";
    EXPECT_GT(ground->m_position.x, 100.0f);
    EXPECT_GT(ground->m_velocity.x, 0.0f);
    EXPECT_FALSE(ground->m_flags & AV_FLAG_GROUND_FAILED);
    const float altitude = MapGetAltitude({{ground->m_position.x, ground->m_position.y}, 0, nullptr}, 0);
    EXPECT_NE(altitude, 0.0f);
    EXPECT_FLOAT_EQ(ground->m_position.z, altitude - 1);
    EXPECT_FLOAT_EQ(ground->m_groundZ, altitude - 1);
    EXPECT_GT(ground->m_groundNormal.x, 0.0f) << "the slope's normal, cached";
    EXPECT_LT(ground->m_groundNormal.z, 0.0f);
}

// The map's query zeroes its outputs on a miss; the views' query leaves them as they were.
TEST_F(AvAgentTest, TheGroundQueryAnswersTheTerrainAndLeavesAMissUntouched) {
    SlopeTheGround();
    float altitude = 7;
    Vec3 normal = {1, 2, 3};
    EXPECT_FALSE(AvMapQueryAltitude({{0, 0}, 2, nullptr}, 0, &altitude, &normal));
    EXPECT_EQ(altitude, 7.0f);
    EXPECT_EQ(normal.x, 1.0f);
    ASSERT_TRUE(AvMapQueryAltitude({{0, 0}, 0, nullptr}, 0, &altitude, nullptr));
    EXPECT_FLOAT_EQ(altitude, MapGetAltitude({{0, 0}, 0, nullptr}, 0));
    EXPECT_EQ(AvMapGroundPoint({0, 0}, 0).z, altitude);
    EXPECT_EQ(AvMapGroundPoint({0, 0}, 2).z, 0.0f) << "no ground found reads 0";
}

TEST_F(AvAgentTest, FadeFollowsTheCameraDistance) {
    const struct {
        float distance;
        uint8_t maxAlpha;
        bool cinematic, keepAlpha;
        uint8_t expected;
    } cases[] = {
        {100, 255, false, false, 255},  {4750, 255, false, false, 255}, {4875, 255, false, false, 127},
        {4875, 100, false, false, 50},  {5000, 255, false, false, 0},   {5001, 255, false, false, 0},
        {4000, 100, true, false, 255},  {4000, 100, true, true, 100},
    };
    CAgentView* view = View(1);
    ASSERT_TRUE(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        view->m_alpha = 200;
        view->SetMaxAlpha(c.maxAlpha);
        view->SetKeepAlpha(c.keepAlpha);
        if (c.cinematic)
            AvCinematicBegin();
        AvSetCamera({view->m_position.x + c.distance, view->m_position.y, view->m_position.z}, view->m_position);
        view->UpdateFade();
        EXPECT_EQ(view->m_alpha, c.expected);
        if (c.cinematic)
            AvCinematicEnd();
    }
}

TEST_F(AvAgentTest, FloatingTextsReachExactly5000Units) {
    CAgentView* view = View(1);
    ASSERT_TRUE(view);
    const char text[] = "hit";
    const uint32_t colour = 0xFFFF0000;
    const struct {
        const char* what;
        float distance;
        uint8_t maxAlpha;
        bool drawOff;
        size_t sent;
    } cases[] = {
        {"near", 10, 255, false, 1},
        {"at 5000", 5000, 255, false, 1},
        {"past 5000", 5000.5f, 255, false, 0},
        {"nearly transparent", 10, 1, false, 0},
        {"interface off", 10, 255, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetMaxAlpha(c.maxAlpha);
        AvSetCamera({view->m_position.x, view->m_position.y + c.distance, view->m_position.z}, view->m_position);
        if (c.drawOff)
            AvDisableDraw();
        view->FloatText(3, text, &colour, 4, 5);
        if (c.drawOff)
            AvEnableDraw();
        std::vector<Sent> sent = Take(UI_MSG_AGENT_FLOAT_TEXT);
        ASSERT_EQ(sent.size(), c.sent);
        if (c.sent) {
            AvFloatTextMsg msg = As<AvFloatTextMsg>(sent[0]);
            EXPECT_EQ(msg.agent, 1u);
            EXPECT_EQ(msg.a, 3u);
            EXPECT_EQ(msg.text, text);
            EXPECT_EQ(msg.colour, &colour);
            EXPECT_EQ(msg.b, 4u);
            EXPECT_EQ(msg.c, 5u);
        }
    }
    EXPECT_ASSERT(view->FloatText(0, nullptr, nullptr, 0, 0), "text");
}

TEST_F(AvAgentTest, APlainFloatingNumberLeavesTheSkillWordsZero) {
    CAgentView* view = View(1);
    ASSERT_TRUE(view);
    AvSetCamera({view->m_position.x, view->m_position.y + 10, view->m_position.z}, view->m_position);
    view->FloatNumber(-40, 9, 6);
    AvSetNumberStyle(1);
    view->FloatSkillNumber(321, 25, 9, 8);
    AvSetNumberStyle(0);
    view->FloatSkillNumber(321, 25, 9, 8);
    std::vector<Sent> sent = Take(UI_MSG_AGENT_FLOAT_NUMBER);
    ASSERT_EQ(sent.size(), 3u);
    AvFloatNumberMsg plain = As<AvFloatNumberMsg>(sent[0]);
    EXPECT_EQ(plain.agent, 1u);
    EXPECT_EQ(plain.c, 6u);
    EXPECT_EQ(plain.skillName, nullptr);
    EXPECT_EQ(plain.zero, 0u);
    EXPECT_EQ(plain.skillKind, 0u);
    EXPECT_EQ(plain.skillId, 0u);
    EXPECT_EQ(plain.style, 1u);
    EXPECT_EQ(plain.source, 9u);
    EXPECT_EQ(plain.amount, -40);
    AvFloatNumberMsg skill = As<AvFloatNumberMsg>(sent[1]);
    EXPECT_EQ(skill.c, 8u);
    EXPECT_EQ(skill.skillKind, 7u);
    EXPECT_EQ(skill.skillId, 321u);
    EXPECT_EQ(skill.style, 2u);
    EXPECT_EQ(skill.amount, 25);
    EXPECT_EQ(As<AvFloatNumberMsg>(sent[2]).style, 1u);
}

TEST_F(AvAgentTest, NamePlatesShowUpdateAndHideOnlyWhenWhatTheyShowChanges) {
    CPlateView* view = PlateView(1);
    view->SetFlag(AV_FLAG_NAME_FILTER, true);
    std::vector<Sent> shown = Take(UI_MSG_AGENT_NAMEPLATE_SHOW);
    ASSERT_EQ(shown.size(), 1u);
    AvNamePlateMsg msg = As<AvNamePlateMsg>(shown[0]);
    EXPECT_EQ(msg.agent, 1u);
    EXPECT_EQ(msg.full[0], 1u);
    EXPECT_EQ(msg.full[1], 1u);
    EXPECT_EQ(msg.text, CPlateView::TEXT);
    EXPECT_EQ(msg.style, 0u);
    EXPECT_EQ(msg.colour, 0xFF00FF00u);
    EXPECT_EQ(msg.plateWord, 77u);
    EXPECT_EQ(msg.hover, 0u);

    view->SetHover(true);  // a style change only
    EXPECT_TRUE(Take(UI_MSG_AGENT_NAMEPLATE_SHOW).empty());
    std::vector<Sent> updated = Take(UI_MSG_AGENT_NAMEPLATE_UPDATE);
    ASSERT_EQ(updated.size(), 1u);
    msg = As<AvNamePlateMsg>(updated[0]);
    EXPECT_EQ(msg.style, 2u);
    EXPECT_EQ(msg.hover, 0x100u);
    EXPECT_EQ(msg.extra[0], 11u);
    EXPECT_EQ(msg.extra[1], 13u);
    EXPECT_EQ(msg.extra[2], 15u);

    view->SetFlag(AV_FLAG_NAME_FILTER, false);  // the hover mark still shows it, same style
    view->SetFlag(AV_FLAG_NAME_FILTER, false);
    EXPECT_TRUE(m_sent.empty());
    view->SetHover(false);  // the last showing flag
    EXPECT_EQ(Take(UI_MSG_AGENT_NAMEPLATE_HIDE).size(), 1u);
    EXPECT_TRUE(m_sent.empty());
}

// Near the view point with the near-name filter the plate shows in its near colour and, unless
// the plate asks for it, not in full; selecting the view makes it full again.
TEST_F(AvAgentTest, NearOnlyPlatesUseTheNearColour) {
    CPlateView* view = PlateView(1);
    view->SetFlag(AV_FLAG_NEAR_NAME_FILTER, true);
    EXPECT_TRUE(m_sent.empty());
    AvManagerSetViewPoint(view->m_position);
    view->Update(0.1f);
    EXPECT_TRUE(view->m_flags & AV_FLAG_NEAR);
    std::vector<Sent> shown = Take(UI_MSG_AGENT_NAMEPLATE_SHOW);
    ASSERT_EQ(shown.size(), 1u);
    AvNamePlateMsg msg = As<AvNamePlateMsg>(shown[0]);
    EXPECT_EQ(msg.full[0], 0u);
    EXPECT_EQ(msg.colour, 0xFF0000FFu);
    view->SetSelected(true);
    std::vector<Sent> updated = Take(UI_MSG_AGENT_NAMEPLATE_UPDATE);
    ASSERT_EQ(updated.size(), 1u);
    msg = As<AvNamePlateMsg>(updated[0]);
    EXPECT_EQ(msg.full[0], 1u);
    EXPECT_EQ(msg.style, 1u);
    EXPECT_EQ(msg.colour, 0xFF00FF00u);
    // An item reserved for another agent than the camera's keeps out of the near-name rule.
    CreateAgent(2, 100, 100);
    CreateAgent(3, 100, 100);
    AvCreateItemView(2, 5);
    CreateAgent(4, 100, 100);
    AvCreateGadgetView(4, 1);
    auto* item = static_cast<CItemView*>(ManagerFindItem(2));
    ASSERT_TRUE(item);
    AvItemSetAssigned(2, 3);
    item->SetFlag(AV_FLAG_NEAR | AV_FLAG_NEAR_NAME_FILTER, true);
    EXPECT_FALSE(item->IsNamePlateShown());
    AvCreateCharView(3, 0x20000001);
    AvSetCameraAgent(3);
    EXPECT_TRUE(item->IsNamePlateShown()) << "the camera's own reserved item is as unreserved";
    AvSetCameraAgent(4);
    EXPECT_FALSE(item->IsNamePlateShown());
    AvItemSetAssigned(2, 0);
    EXPECT_TRUE(item->IsNamePlateShown());
}

TEST_F(AvAgentTest, AShownPlateIsHiddenWhenTheViewGoesAndWhileTheInterfaceIsOff) {
    CPlateView* view = PlateView(1);
    view->SetSelected(true);
    Take(UI_MSG_AGENT_NAMEPLATE_SHOW);
    AvDisableDraw();
    EXPECT_EQ(Take(UI_MSG_AGENT_NAMEPLATE_HIDE).size(), 1u);
    EXPECT_FALSE(view->IsNamePlateShown());
    AvEnableDraw();
    EXPECT_EQ(Take(UI_MSG_AGENT_NAMEPLATE_SHOW).size(), 1u);
    AvManagerRemoveView(view);
    std::vector<Sent> hidden = Take(UI_MSG_AGENT_NAMEPLATE_HIDE);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].param, 1u);
}

TEST_F(AvAgentTest, BoundsComeFromTheModelAndScaleWithZeroCountingAsOne) {
    CAgentView* view = View(1);
    ASSERT_TRUE(view);
    HModel model = Box();
    view->SetModel(model);
    HandleClose(model);
    EXPECT_EQ(view->Radius(), 11.0f);
    EXPECT_EQ(view->Height(), 19.0f);
    EXPECT_EQ(view->m_bounds[2].radius, 12.0f);
    view->SetScale(2, true);
    EXPECT_EQ(view->Radius(), 22.0f);
    EXPECT_EQ(view->m_bounds[0].height, 38.0f);
    EXPECT_EQ(ModelGetScale(view->m_model), 2.0f);
    view->SetScale(0, true);
    EXPECT_EQ(view->m_scale, 1.0f);
    EXPECT_EQ(view->Radius(), 11.0f);
    EXPECT_EQ(ModelGetScale(view->m_model), 1.0f);
}

TEST_F(AvAgentTest, AReleasedModelIsClosedAtTheNextTick) {
    CAgentView* view = View(1);
    ASSERT_TRUE(view);
    HModel model = Box();
    view->SetModel(model);
    HandleClose(model);
    uint32_t live = IModelGetLiveCount();
    view->ReleaseModel();
    EXPECT_EQ(view->m_model, nullptr);
    EXPECT_EQ(IModelGetLiveCount(), live);
    AvTick(0.01f);
    EXPECT_EQ(IModelGetLiveCount(), live - 1);
    EXPECT_ASSERT(view->ReleaseModel(), "m_model");
}

// The picking cylinder of radius 11 and height 19, its feet moved from the ground it found to z 0
// (its top at -19) to keep the rays plain.
TEST_F(AvAgentTest, TheRayMeetsTheCylinderBetweenItsTopAndBottom) {
    CAgentView* view = View(1, 100, 100);
    ASSERT_TRUE(view);
    HModel model = Box();
    view->SetModel(model);
    HandleClose(model);
    // The model stands on the ground; the rays below are taken about its feet.
    const float z = view->m_position.z;
    view->m_position.z = 0;
    const struct {
        const char* what;
        Vec3 origin, direction;
        float distance;
        bool hit;
        float at;
    } cases[] = {
        {"level through the middle", {0, 100, -10}, {1, 0, 0}, 1000, true, 89},
        {"too short", {0, 100, -10}, {1, 0, 0}, 50, false, 50},
        {"over the top", {0, 100, -30}, {1, 0, 0}, 1000, false, 1000},
        {"under the feet", {0, 100, 5}, {1, 0, 0}, 1000, false, 1000},
        {"beside it", {0, 150, -10}, {1, 0, 0}, 1000, false, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float distance = c.distance;
        EXPECT_EQ(view->IntersectRay(c.origin, c.direction, &distance), c.hit);
        EXPECT_NEAR(distance, c.at, 1e-3f);
    }
    view->m_alpha = 0;
    float distance = 1000;
    EXPECT_FALSE(view->IntersectRay({0, 100, -10}, {1, 0, 0}, &distance)) << "faded out";
    EXPECT_TRUE(view->NearRay({0, 100, -10}, {1, 0, 0}, 1000, 0));
    EXPECT_FALSE(view->NearRay({0, 100, -10}, {1, 0, 0}, 50, 0));
    EXPECT_FALSE(view->NearRay({0, 115, -10}, {1, 0, 0}, 1000, 0));
    EXPECT_TRUE(view->NearRay({0, 115, -10}, {1, 0, 0}, 1000, 0.1f));
    EXPECT_ASSERT(view->NearRay({0, 100, -10}, {0, 0, 1}, 1000, 0), "denom");
    EXPECT_EQ(z, MapGetAltitude({{100, 100}, 0, nullptr}, 0) - 1) << "SetModel found the ground";
}

}  // namespace

namespace {

// A gadget's ring: the pulsing art in faint green, on the ground under the agent, facing with
// it, full green once selected; selection and hover share one ring, and none is drawn while the
// interface is off.
TEST_F(AvAgentTest, SelectionRingsAreGroundOverlaysUnderTheView) {
    CAgentView* view = View(1, 100, 100, {0, 1});
    ASSERT_TRUE(view);
    view->SetHover(true);
    ASSERT_TRUE(view->m_ring);
    MapOverlay* ring = MapOverlayGet(view->m_ring);
    EXPECT_EQ(ring->m_layerArray.Count(), 2u) << "the pulsing art";
    EXPECT_EQ(ring->color, 0x6000FF00u);
    EXPECT_EQ(ring->position.position.x, 100);
    EXPECT_EQ(ring->position.position.y, 100);
    EXPECT_NEAR(ring->direction[1], 1, 1e-6f);

    view->SetSelected(true);
    ASSERT_TRUE(view->m_ring);
    EXPECT_EQ(MapOverlayGet(view->m_ring)->color, 0xFF00FF00u);
    view->SetHover(false);
    EXPECT_TRUE(view->m_ring) << "the selected ring stays";
    PathPosition target = {{600, 100}, 0, nullptr};
    AgentMove(1, &target, 1.0f, 1, 0);
    Step(100);
    view->Update(0.1f);
    EXPECT_EQ(MapOverlayGet(view->m_ring)->position.position.x, view->m_position.x) << "the ring follows";
    view->SetSelected(false);
    EXPECT_FALSE(view->m_ring);

    AvDisableDraw();
    view->SetHover(true);
    EXPECT_FALSE(view->m_ring);
    EXPECT_TRUE(view->m_flags & AV_FLAG_HOVER);
    AvEnableDraw();
}

TEST_F(AvAgentTest, TheRingArtsLayTheirLayersAndSettings) {
    HAvMark dashed = AvSelectCreateMark(20, SELECT_ART_DASHED, {5, 6}, 0, {1, 0});
    ASSERT_TRUE(dashed);
    MapOverlay* o = MapOverlayGet(dashed);
    ASSERT_EQ(o->m_layerArray.Count(), 1u);
    EXPECT_EQ(o->m_layerArray[0].flags, MAP_OVERLAY_LAYER_TURN | MAP_OVERLAY_LAYER_BLEND2);
    EXPECT_NEAR(o->m_layerArray[0].params[MAP_OVERLAY_TURN_SPEED], PI / 4, 1e-6f);
    EXPECT_EQ(o->radius, 20);
    AvSelectMarkClose(dashed);

    HAvMark pulse = AvSelectCreateMark(20, SELECT_ART_PULSE, {5, 6}, 0, {1, 0});
    ASSERT_TRUE(pulse);
    o = MapOverlayGet(pulse);
    ASSERT_EQ(o->m_layerArray.Count(), 2u);
    for (unsigned layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(o->m_layerArray[layer].flags, MAP_OVERLAY_LAYER_SIZE | MAP_OVERLAY_LAYER_BLEND2);
        EXPECT_FLOAT_EQ(o->m_layerArray[layer].params[MAP_OVERLAY_SIZE_DEPTH], 0.25f);
        EXPECT_FLOAT_EQ(o->m_layerArray[layer].params[MAP_OVERLAY_SIZE_FREQUENCY], 1.0f / 3);
    }
    EXPECT_FLOAT_EQ(o->m_layerArray[1].params[MAP_OVERLAY_SIZE_PHASE], 1.5f);
    AvSelectMarkClose(pulse);

    HAvMark plain = AvSelectCreateMark(20, SELECT_ART_PLAIN, {5, 6}, 0, {1, 0});
    ASSERT_TRUE(plain);
    o = MapOverlayGet(plain);
    ASSERT_EQ(o->m_layerArray.Count(), 1u);
    EXPECT_EQ(o->m_layerArray[0].flags, MAP_OVERLAY_LAYER_BLEND2);
    AvSelectMarkClose(plain);

    EXPECT_EQ(AvSelectCreateMark(20, SELECT_ART, {5, 6}, 0, {1, 0}), nullptr);
    bool logged = false;
    for (const std::string& line : m_log.ReadErrors())
        logged |= line.find("Selection ring art 3 unknown") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Hovering marks the model with effect 5, except on the camera's own agent.
TEST_F(AvAgentTest, HoverAddsTheModelEffectExceptOnTheCameraAgent) {
    CAgentView* view = View(1);
    CAgentView* camera = View(2, 300, 100);
    ASSERT_TRUE(view && camera);
    for (CAgentView* v : {view, camera}) {
        HModel model = Box();
        v->SetModel(model);
        HandleClose(model);
        CModel* m = IModelGet(v->m_model);
        if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
            ModelBuild(m);
        ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    }
    AvSetCameraAgent(2);
    view->SetHover(true);
    camera->SetHover(true);
    EXPECT_EQ(IModelGet(view->m_model)->m_effectIds[0], AV_HOVER_EFFECT);
    EXPECT_EQ(IModelGet(camera->m_model)->m_effectIds[0], 0) << "the camera's agent";
    EXPECT_TRUE(camera->m_ring) << "the ring all the same";
    view->SetHover(false);
    EXPECT_EQ(IModelGet(view->m_model)->m_effectIds[0], 0);
}

}  // namespace
