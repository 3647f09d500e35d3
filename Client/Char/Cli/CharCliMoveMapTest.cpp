// The controlled character's clicks and keyboard moves on a map's walkable plan: the path the
// map finds is trimmed of the points at the start, its first point handed to the agent model
// and the rest kept, at the speed the move type and the first leg's direction give.

#include "Client/Char/Cli/CharCliAgent.h"

#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

const bool s_registered = CharTestRegisterModule();

constexpr uint32_t PLAYER = 2;
constexpr uint32_t AGENT = 30;
constexpr float MAX_SPEED = 100;

PathPosition At(float x, float y) {
    return {{x, y}, 0, nullptr};
}

// The empty default map with two corridors up and one across (the U plan): from one foot to
// the other the walk bends twice.
class CharCliMoveMap : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        // The map's environment is made for an interactive context.
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        MapObject* map = MapGetCurrent();
        ASSERT_TRUE(map);
        PathDestroy(map->path);
        RectF rect = {map->params.left, map->params.top, map->params.right, map->params.bottom};
        map->path = path_test::Load(path_test::UPlan(), rect).release();
        ASSERT_TRUE(map->path);
        const float dims[4] = {-3000, -3000, 3000, 3000};
        AgentSetWorldDims(dims);
        IMissionCliGetContext()->playerId = PLAYER;
        AgentCreateInfo info = {};
        info.agent = AGENT;
        info.classData = CHAR_CLASS_PLAYER_BASE + PLAYER;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = At(50, 50);
        info.direction = {0, 1};
        info.facing = 1;
        info.maxSpeed = MAX_SPEED;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        m_own = ICharCliGetContext()->playerControlledChar;
        ASSERT_TRUE(m_own);
    }
    void TearDown() override {
        AgentDestroyAll(true);
        CharDataShutdown();  // the character views' data the agent left
        MapDestroy();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TestGrDeviceFixture::TearDown();
    }
    static float Speed() {
        float velocity[2];
        AgentGetVelocity(velocity, AGENT);
        return sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
    }
    unsigned Stored() const {
        unsigned count = 0;
        while (count < CHAR_AGENT_PATH_POINTS && !isinf(m_own->m_path[count].x))
            ++count;
        return count;
    }

    PropContext* m_context = nullptr;
    CharCliAgent* m_own = nullptr;
};

TEST_F(CharCliMoveMap, AClickRoundTheCornersHandsOverTheFirstBendAndKeepsTheRest) {
    ASSERT_TRUE(CharCliAgentMoveToPoint(m_own, At(250, 50)));
    EXPECT_EQ(m_own->m_moveId, 1u);
    EXPECT_EQ(m_own->m_pathMode, 1u);
    unsigned stored = Stored();
    ASSERT_GE(stored, 2u) << "two bends before the goal";
    EXPECT_NEAR(m_own->m_path[stored - 1].x, 250, 0.01f);
    EXPECT_NEAR(m_own->m_path[stored - 1].y, 50, 0.01f);
    EXPECT_NEAR(Speed(), MAX_SPEED, 0.01f);
    EXPECT_TRUE(m_own->m_timerBits & CHAR_AGENT_TIMER_REPORT) << "a click counts as movement";

    // The agent model's arrival at the first point sends the next one.
    CharCliAgentMoveStep(m_own, m_own->m_moveId);
    EXPECT_EQ(m_own->m_moveId, 2u);
    EXPECT_EQ(Stored(), stored - 1);
}

TEST_F(CharCliMoveMap, AClickWithinAUnitMovesNothing) {
    ASSERT_TRUE(CharCliAgentMoveToPoint(m_own, At(50.5f, 50)));
    EXPECT_EQ(m_own->m_moveId, 0u);
    EXPECT_EQ(Speed(), 0);
}

TEST_F(CharCliMoveMap, KeyboardMovesTakeTheTypesFactorAndTheFirstLegsDirection) {
    struct Case {
        const char* what;
        float key[2];
        uint32_t type;
        float factor;
    };
    const Case cases[] = {
        {"type 2 along the keys", {0, 1}, 2, 1.0f},
        {"type 5 along the keys", {0, 1}, 5, 0.66f},
        {"type 5 across the keys", {1, 0}, 5, 0.66f * 0.33f},
        {"type 8 along the keys", {0, 1}, 8, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t moveId = m_own->m_moveId;
        ASSERT_TRUE(CharCliAgentMoveKeys(m_own, At(50, 50), c.key, Vec2{50, 250}, c.type));
        EXPECT_EQ(m_own->m_moveId, moveId + 1);
        EXPECT_EQ(m_own->m_pathMode, 0u);
        EXPECT_EQ(m_own->m_keyMoveType, c.type);
        EXPECT_NEAR(Speed(), MAX_SPEED * c.factor, 0.05f);
    }
}

}  // namespace
