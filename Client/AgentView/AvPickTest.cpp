// Cursor picking and keyboard targeting over plain views of known cylinders, on the default map
// seen from above.

#include "Client/AgentView/AvManager.h"

#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapVis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t CANDIDATE = 0x800;
constexpr uint32_t CAMERA_KIND = 0x1000;  // the camera's own view stays out of the masks
constexpr float EYE_X = 100, EYE_Y = 100, EYE_HEIGHT = 1000;

class PickView : public CAgentView {
public:
    PickView(uint32_t agent, uint32_t kind, float priority) : CAgentView(agent, kind), m_priority(priority) {}
    bool CollectModels(bool, float, TArray<HGrModel>*) override { return false; }
    uint32_t Matches(uint32_t mask, float* priority) override {
        *priority = m_priority;
        return mask & m_kind;
    }
    float m_priority;
};

class AvPickTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        // Looking straight down from EYE_HEIGHT over (EYE_X, EYE_Y).
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 4000, 1, GR_PERSPECTIVE_VERTICAL);
        GrMatrix view;
        GrMatrixSetIdentity(&view);
        GrMatrixPostTranslate(&view, view, {-EYE_X, -EYE_Y, EYE_HEIGHT});
        GrTransformLoadMatrix(GR_TRANSFORM_VIEW, view);
        AvSetCamera({EYE_X, EYE_Y, -EYE_HEIGHT}, {EYE_X, EYE_Y, 0});
    }
    // A view standing at (x, y) with the cylinder given.
    static PickView* Put(uint32_t agent, float x, float y, float radius = 10, float height = 20, float priority = 0,
                         uint32_t kind = CANDIDATE) {
        if (!AgentIsValid(agent))
            CreateAgent(agent, x, y);
        PickView* view = new PickView(agent, kind, priority);
        view->m_position = AvMapGroundPoint({x, y}, 0);
        view->m_bounds[1] = {radius, height};
        EXPECT_TRUE(AvManagerAddView(view));
        return view;
    }
    // The visibility pass picking relies on.
    static void Collect() {
        uint32_t changed = 0, water = 0;
        MapVisUpdate(EYE_X, EYE_Y, -EYE_HEIGHT, 1e30f, &changed, &water);
        TArray<HGrModel> models;
        unsigned before, added;
        AvCollectModels(0.01f, &models, &before, &added);
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
    }
    // The cursor ray of the screen point: origin and unit direction.
    static void Ray(Vec2 point, Vec3* origin, Vec3* direction) {
        Vec3 end;
        GrTransformUnprojectPoint(origin, point.x, point.y, 0);
        GrTransformUnprojectPoint(&end, point.x, point.y, 1);
        Vec3 d = {end.x - origin->x, end.y - origin->y, end.z - origin->z};
        float length = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        *direction = {d.x / length, d.y / length, d.z / length};
    }
    // The ground point under the ray point at height above the ground.
    static Vec2 Under(Vec2 screen, float height) {
        Vec3 o, d;
        Ray(screen, &o, &d);
        // The ground is flat here: the altitude under the eye stands for it all.
        float t = (AvMapGroundPoint({EYE_X, EYE_Y}, 0).z - height - o.z) / d.z;
        return {o.x + d.x * t, o.y + d.y * t};
    }
    static uint32_t Pick(Vec2 point = {0.3f, 0}) { return AvPick(CANDIDATE, point); }
    static std::vector<uint32_t> Visited() {
        CAgentView* views[16];
        unsigned count = AvManagerGetTargetCycleVisited(views, 16);
        std::vector<uint32_t> ids;
        for (unsigned i = 0; i < count && i < 16; ++i)
            ids.push_back(views[i]->m_agentId);
        return ids;
    }
    static uint32_t Current() {
        CAgentView* view = AvManagerGetTargetCycleCurrent();
        return view ? view->m_agentId : 0;
    }
    // The camera's agent at the eye's ground point facing +x; candidates ahead score their
    // distance.
    static void CameraAgent() {
        Put(1, EYE_X, EYE_Y, 10, 20, 0, CAMERA_KIND);
        AvManagerSetCameraAgent(1);
    }
};

TEST_F(AvPickTest, WhatStandsNearerThanTheCameraAgentIsNeverTheBodyHit) {
    const Vec2 screen = {0.3f, 0};
    Vec2 ground = Under(screen, 10);
    Vec2 high = Under(screen, 300);  // a tall view the ray meets some 360 above the ground
    Put(3, ground.x, ground.y);
    Put(5, high.x, high.y, 10, 2000);
    Put(7, EYE_X + 2000, EYE_Y);  // far off the ray
    Collect();
    EXPECT_EQ(Pick(screen), 5u) << "without a camera agent only the first 500 units are ignored";
    // The camera follows agent 3: 0.9 of its distance from the ray's origin is ignored.
    AvManagerSetCameraAgent(3);
    EXPECT_EQ(Pick(screen), 3u);
    EXPECT_EQ(Pick({-0.9f, 0.9f}), 0u) << "nothing under another point";
}

TEST_F(AvPickTest, ATieGoesToTheLaterViewAndPriorityPushesBack200) {
    const Vec2 screen = {0.3f, 0};
    struct Case {
        const char* what;
        float heightA, priorityA;  // agent 3
        float heightB, priorityB;  // agent 5
        uint32_t expected;
    };
    // The ray meets a view of height h at about h above the ground; higher is nearer the eye.
    const Case cases[] = {
        {"the same cylinder: the later id", 300, 0, 300, 0, 5},
        {"3 nearer", 350, 0, 300, 0, 3},
        {"3 nearer by 50 units of height but pushed back 200", 350, 1, 300, 0, 5},
        {"3 nearer by far more than 200", 350, 1, 50, 0, 3},
    };
    uint32_t base = 0;
    for (const Case& c : cases) {
        base += 10;
        Vec2 a = Under(screen, c.heightA - 5), b = Under(screen, c.heightB - 5);
        // Thin, so that columns 50 units of height apart stand apart along the ray.
        Put(base + 3, a.x, a.y, 2, c.heightA, c.priorityA);
        Put(base + 5, b.x, b.y, 2, c.heightB, c.priorityB);
        Collect();
        uint32_t expected = c.expected ? base + c.expected : 0;
        EXPECT_EQ(Pick(screen), expected) << c.what;
        AvManagerRemoveView(ManagerFindAgent(base + 3));
        AvManagerRemoveView(ManagerFindAgent(base + 5));
    }
}

TEST_F(AvPickTest, ViewsNearTheRayCarryTheCursorMarkButNotWhileTheInterfaceIsOff) {
    const Vec2 screen = {0.3f, 0};
    Vec2 ground = Under(screen, 10);
    Put(3, ground.x, ground.y);
    Put(5, ground.x + 1500, ground.y + 1500);
    Collect();
    EXPECT_EQ(Pick(screen), 3u);
    EXPECT_TRUE(ManagerFindAgent(3)->m_flags & AV_FLAG_UNDER_CURSOR);
    EXPECT_FALSE(ManagerFindAgent(5)->m_flags & AV_FLAG_UNDER_CURSOR);
    EXPECT_EQ(AvManagerGetCursorCount(), 1u);
    AvDisableDraw();
    EXPECT_EQ(Pick(screen), 3u) << "still answered";
    EXPECT_FALSE(ManagerFindAgent(3)->m_flags & AV_FLAG_UNDER_CURSOR);
    EXPECT_EQ(AvManagerGetCursorCount(), 0u);
    AvEnableDraw();
    Pick(screen);
    EXPECT_TRUE(ManagerFindAgent(3)->m_flags & AV_FLAG_UNDER_CURSOR);
    AvClearCursorList();
    EXPECT_FALSE(ManagerFindAgent(3)->m_flags & AV_FLAG_UNDER_CURSOR);
    EXPECT_EQ(AvManagerGetCursorCount(), 0u);
    // A view the latest visibility pass did not see is not picked, and an area query between
    // the pass and the pick does not make the seen ones unseen.
    float rect[4] = {ground.x - 50, ground.y - 50, ground.x + 50, ground.y + 50};
    TArray<uint32_t> found;
    AvFindAgents(rect, CANDIDATE, &found);
    ASSERT_EQ(found.Count(), 1u);
    EXPECT_EQ(Pick(screen), 3u);
    Put(7, ground.x, ground.y, 10, 100);
    EXPECT_EQ(Pick(screen), 3u) << "7 is not seen before the next collection";
    Collect();
    EXPECT_EQ(Pick(screen), 7u);
}

TEST_F(AvPickTest, NextVisitsEveryCandidateOnceThenStartsAgainDroppingThoseOutOfRange) {
    CameraAgent();
    // Straight ahead at 100 to 500: the scores are the distances.
    for (uint32_t i = 0; i < 5; ++i)
        Put(10 + i, EYE_X + 100 * (i + 1), EYE_Y);
    std::vector<uint32_t> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(AvTargetNext(CANDIDATE));
    EXPECT_EQ(order, (std::vector<uint32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(AvSelectGetManualTarget(), 14u);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 10u) << "from the first visited";
    EXPECT_EQ(Visited(), (std::vector<uint32_t>{11, 12, 13, 14, 10}));
    EXPECT_EQ(AvTargetPrevious(CANDIDATE), 14u);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 10u);
    // 11 walks out of range: the next step passes over it and drops it.
    ManagerFindAgent(11)->m_position.x = EYE_X + 5000;
    EXPECT_EQ(AvTargetNext(CANDIDATE), 12u);
    EXPECT_EQ(Visited(), (std::vector<uint32_t>{13, 14, 10, 12})) << "11 dropped, 12 moved to the end";
    // A score of 4500 exactly still counts.
    ManagerFindAgent(11)->m_position.x = EYE_X + 4500;
    EXPECT_EQ(AvTargetNearest(CANDIDATE), 10u);
    EXPECT_EQ(Visited(), (std::vector<uint32_t>{10}));
}

TEST_F(AvPickTest, AMaskChangeRestartsAndPriorityPushesTheScoreBack750) {
    CameraAgent();
    Put(10, EYE_X + 100, EYE_Y, 10, 20, 1);  // 100 + 750
    Put(11, EYE_X + 800, EYE_Y);
    Put(12, EYE_X + 900, EYE_Y, 10, 20, 0, CANDIDATE | 0x2);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 11u);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 10u);
    EXPECT_EQ(AvTargetNext(0x2), 12u) << "another mask starts again";
    EXPECT_EQ(Visited(), (std::vector<uint32_t>{12}));
    EXPECT_EQ(AvTargetNext(CANDIDATE), 11u) << "and back: the nearest unvisited again";
    // Bearing counts 3.18 a radian: 12 behind the camera agent scores its distance + 10.
    ManagerFindAgent(12)->m_position.x = EYE_X - 791;
    EXPECT_EQ(AvTargetNearest(CANDIDATE | 0x2), 11u);
    ManagerFindAgent(12)->m_position.x = EYE_X - 789;
    EXPECT_EQ(AvTargetNearest(CANDIDATE | 0x2), 12u);
    // Without a view for the camera's agent nothing is chosen.
    AvManagerRemoveView(ManagerFindAgent(1));
    EXPECT_EQ(AvTargetNext(CANDIDATE | 0x2), 0u);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
}

TEST_F(AvPickTest, RightAndLeftMoveAcrossTheScreenAndWrap) {
    CameraAgent();
    // Across the screen at y = EYE_Y + 50; 14 lies off screen though in range.
    const float xs[] = {-200, -100, 100, 200, 3000};
    for (uint32_t i = 0; i < 5; ++i)
        Put(10 + i, EYE_X + xs[i], EYE_Y + 50);
    EXPECT_EQ(AvTargetRight(CANDIDATE), 12u) << "from the middle, the nearest to the right";
    EXPECT_EQ(AvTargetRight(CANDIDATE), 13u);
    EXPECT_EQ(AvTargetRight(CANDIDATE), 10u) << "nothing further right: the leftmost";
    EXPECT_EQ(AvTargetLeft(CANDIDATE), 13u) << "nothing further left: the rightmost";
    EXPECT_EQ(AvTargetLeft(CANDIDATE), 12u);
    EXPECT_EQ(AvSelectGetManualTarget(), 12u);
    for (uint32_t agent : {10u, 11u, 13u})
        AvManagerRemoveView(ManagerFindAgent(agent));
    EXPECT_EQ(AvTargetRight(CANDIDATE), 12u) << "alone on screen: kept";
    EXPECT_EQ(AvTargetLeft(CANDIDATE), 12u);
}

TEST_F(AvPickTest, RemovingTheCurrentTargetMovesTheCycleOnWithoutSelecting) {
    CameraAgent();
    for (uint32_t i = 0; i < 3; ++i)
        Put(10 + i, EYE_X + 100 * (i + 1), EYE_Y);
    AvTargetNext(CANDIDATE);
    AvTargetNext(CANDIDATE);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 12u);
    AvTargetPrevious(CANDIDATE);
    EXPECT_EQ(Current(), 11u);
    AvManagerRemoveView(ManagerFindAgent(11));
    EXPECT_EQ(Current(), 12u) << "the next in the list";
    EXPECT_EQ(AvSelectGetManualTarget(), 0u) << "the removed one was selected; nothing is now";
    AvManagerRemoveView(ManagerFindAgent(12));
    EXPECT_EQ(Current(), 10u) << "else the previous";
    AvManagerRemoveView(ManagerFindAgent(10));
    EXPECT_EQ(Current(), 0u);
    EXPECT_TRUE(Visited().empty());
    Put(20, EYE_X + 100, EYE_Y);
    EXPECT_EQ(AvTargetNext(CANDIDATE), 20u);
    AvSelectSetHoverAgent(20);
    AvTargetClear();
    EXPECT_EQ(Current(), 0u);
    EXPECT_TRUE(Visited().empty());
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
    EXPECT_EQ(AvSelectGetHoverAgent(), 0u);
}

}  // namespace
