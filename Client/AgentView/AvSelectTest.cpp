#include "Client/AgentView/AvSelect.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/avmap.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelPreload.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

bool operator==(const AvSelectedMsg& a, const AvSelectedMsg& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

std::ostream& operator<<(std::ostream& out, const AvSelectedMsg& m) {
    return out << "{" << m.shown << "," << m.shownChanged << "," << m.automatic << "," << m.automaticChanged << ","
               << m.manual << "," << m.manualChanged << "}";
}

namespace {

// A kind bit both automatic picks enumerate (one of the filter bits ORed into their masks).
constexpr uint32_t PICKED_KIND = 0x800;

// A view whose Matches is the plain kind test.
class TestView : public CAgentView {
public:
    TestView(uint32_t agent, uint32_t kind) : CAgentView(agent, kind) {}
    bool CollectModels(bool, float, TArray<HGrModel>*) override { return false; }
};

class AvSelectTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        // The switches that outlive a shutdown start each test alike.
        AvSelectSetAutoTargetMode(AV_AUTO_TARGET_MODE_CAMERA);
        AvSelectSetDynamicTargeting(false);
        AvSelectSetFilterFlags(0xFFFFFFFF, 0xFFFFFFFF);
        AvSelectSetSteerDirection({1, 0});
        AvManagerSetViewPoint({0, 0, 0});
        AvManagerSetCamera({-100, 0, -100}, {0, 0, 0});  // looking along +x
    }
    // An agent keeps its place once made: ids stay apart where places matter.
    static CAgentView* Put(uint32_t agent, float x, float y, uint32_t kind = PICKED_KIND) {
        if (!AgentIsValid(agent))
            CreateAgent(agent, x, y);
        TestView* view = new TestView(agent, kind);
        EXPECT_TRUE(AvManagerAddView(view));
        return view;
    }
    static CCharView* PutChar(uint32_t agent, float x, float y, uint8_t allegiance) {
        CreateAgent(agent, x, y);
        AvCreateCharView(agent, 0x20000001);
        CCharView* view = static_cast<CCharView*>(ManagerFindChar(agent));
        EXPECT_TRUE(view);
        if (view)
            view->m_allegiance = allegiance;
        return view;
    }
    static void Remove(uint32_t agent) {
        if (CAgentView* view = ManagerFindAgent(agent))
            AvManagerRemoveView(view);
    }
    std::vector<AvSelectedMsg> Selected() {
        std::vector<AvSelectedMsg> out;
        for (const Sent& sent : Take(UI_MSG_AGENT_SELECTED))
            out.push_back(As<AvSelectedMsg>(sent));
        return out;
    }
    static bool Has(uint32_t agent, uint32_t flag) {
        CAgentView* view = ManagerFindAgent(agent);
        return view && (view->m_flags & flag);
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(AvSelectTest, TheNearestPickTakesTheFirstOfEqualsWithinTwoHundredUnits) {
    struct Case {
        const char* what;
        Vec2 a, b;  // agents 3 and 5
        uint32_t expected;
    };
    const Case cases[] = {
        {"equal distances: the first enumerated", {100, 0}, {0, 100}, 3},
        {"the nearer one", {0, 150}, {120, 0}, 5},
        {"200 exactly still counts", {0, 200}, {300, 0}, 3},
        {"beyond 200 nobody", {0, 201}, {300, 0}, 0},
    };
    uint32_t base = 0;
    for (const Case& c : cases) {
        base += 10;
        uint32_t a = base + 3, b = base + 5;
        uint32_t expected = c.expected == 3 ? a : c.expected == 5 ? b : 0;
        Put(a, c.a.x, c.a.y);
        Put(b, c.b.x, c.b.y);
        Selected();
        AvSelectSetNearestPick(1);
        EXPECT_EQ(AvSelectGetAutoTarget(), expected) << c.what;
        EXPECT_EQ(AvSelectGetTarget(), expected) << c.what;
        if (expected) {
            std::vector<AvSelectedMsg> seen = Selected();
            ASSERT_EQ(seen.size(), 1u) << c.what;
            EXPECT_EQ(seen[0], (AvSelectedMsg{expected, 1, expected, 1, 0, 0})) << c.what;
            EXPECT_TRUE(Has(expected, AV_FLAG_SELECTED)) << c.what;
        }
        AvSelectSetNearestPick(0);
        EXPECT_EQ(AvSelectGetAutoTarget(), 0u) << c.what;
        Remove(a);
        Remove(b);
    }
}

// Agent 3 at 150 units straight ahead, agent 5 at 125: 5 scores about 4.9 % more.
TEST_F(AvSelectTest, AFreshAutomaticTargetCountsTenPercentMoreFadingOverAFifthOfASecond) {
    Put(3, 150, 0);
    AvSelectSetFacingPick(1);
    ASSERT_EQ(AvSelectGetAutoTarget(), 3u);
    EXPECT_FLOAT_EQ(AvSelectBiasFactor(), 1.1f);
    Put(5, 125, 0);
    AvSelectFrame(0.05f);  // bias 0.15 s: 7.5 % more holds 3
    EXPECT_EQ(AvSelectGetAutoTarget(), 3u);
    AvSelectFrame(0.1f);  // no evaluation on this frame
    EXPECT_EQ(AvSelectGetAutoTarget(), 3u);
    AvSelectFrame(0.1f);  // the bias has run out
    EXPECT_EQ(AvSelectGetAutoTarget(), 5u);
    // The switch gave 5 the bias in turn.
    EXPECT_FLOAT_EQ(AvSelectBiasFactor(), 1.1f);
}

TEST_F(AvSelectTest, APickSwitchReevaluatesOnlyWhenItsTruthChanges) {
    Put(3, 150, 0);
    AvSelectSetFacingPick(1);
    ASSERT_EQ(AvSelectGetAutoTarget(), 3u);
    Put(5, 20, 0);  // would win now
    Selected();
    AvSelectSetFacingPick(5);  // still on: not stored, not evaluated
    EXPECT_EQ(AvSelectGetAutoTarget(), 3u);
    EXPECT_TRUE(Selected().empty());
    AvSelectSetFacingPick(0);
    EXPECT_EQ(AvSelectGetAutoTarget(), 0u) << "off: evaluated at once";
}

TEST_F(AvSelectTest, AShortSteeringVectorKeepsTheDirectionAndTheTimerRunsDown) {
    AvSelectSetAutoTargetMode(AV_AUTO_TARGET_MODE_STEER);
    Put(3, 150, 0);
    Put(5, 0, 150);
    AvSelectSetSteerDirection({0, 3});
    EXPECT_NEAR(AvSelectGetSteerDirection().y, 1.0f, 0.005f) << "stored as a unit (by the fast square root)";
    AvSelectSetFacingPick(1);
    ASSERT_EQ(AvSelectGetAutoTarget(), 5u);
    EXPECT_TRUE(AvSelectIsAutoTargetActive());
    AvSelectSetSteerDirection({0.19f, 0});
    EXPECT_NEAR(AvSelectGetSteerDirection().y, 1.0f, 0.005f) << "kept";
    AvSelectFrame(0.1f);  // evaluated with the kept direction; the timer 0.5 - 0.1
    EXPECT_EQ(AvSelectGetAutoTarget(), 5u);
    EXPECT_TRUE(AvSelectIsAutoTargetActive());
    AvSelectFrame(0.2f);
    AvSelectFrame(0.25f);  // 0.45 more seconds at the next evaluation: the timer at -0.05
    EXPECT_EQ(AvSelectGetAutoTarget(), 5u);
    EXPECT_FALSE(AvSelectIsAutoTargetActive());
}

TEST_F(AvSelectTest, WhileSuspendedNothingChangesAndNothingIsSent) {
    Put(3, 100, 0);
    Put(5, 300, 0);
    AvSelectAgent(3);
    AvSelectSetHoverAgent(5);
    Selected();
    AvDisableDraw();
    EXPECT_EQ(Selected(), (std::vector<AvSelectedMsg>{{0, 1, 0, 0, 0, 1}}));
    EXPECT_FALSE(Has(5, AV_FLAG_HOVER));
    EXPECT_TRUE(AvSelectIsSuspended());
    AvSelectSetTargets(5, 3);
    AvSelectAgent(5);
    AvSelectSetHoverAgent(3);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
    EXPECT_EQ(AvSelectGetAutoTarget(), 0u);
    EXPECT_EQ(AvSelectGetHoverAgent(), 0u);
    EXPECT_TRUE(Selected().empty());
    AvEnableDraw();
    EXPECT_EQ(AvSelectGetManualTarget(), 3u) << "given back on a game map";
    EXPECT_EQ(AvSelectGetHoverAgent(), 5u);
    EXPECT_TRUE(Has(5, AV_FLAG_HOVER));

    // On an outpost nothing is given back.
    IMissionCliGetContext()->map = AV_MAP_OUTPOST;
    AvMapShutdown();
    AvMapInit();
    AvDisableDraw();
    AvEnableDraw();
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
    EXPECT_EQ(AvSelectGetHoverAgent(), 0u);
}

TEST_F(AvSelectTest, AManualTargetNearerThan2168HoldsTheSteeredPickBackUnlessDynamic) {
    AvSelectSetAutoTargetMode(AV_AUTO_TARGET_MODE_STEER);
    struct Case {
        float distance;
        bool dynamic;
        uint32_t expected;
    };
    const Case cases[] = {{3000, false, 5}, {2000, false, 0}, {2000, true, 5}, {2167, false, 0}, {2169, false, 5}};
    Put(5, 100, 0);
    uint32_t manual = 20;
    for (const Case& c : cases) {
        ++manual;
        Put(manual, 0, c.distance);
        AvSelectAgent(manual);
        AvSelectSetDynamicTargeting(c.dynamic);
        AvSelectSetSteerDirection({1, 0});
        AvSelectSetFacingPick(1);
        EXPECT_EQ(AvSelectGetAutoTarget(), c.expected) << c.distance << (c.dynamic ? " dynamic" : "");
        EXPECT_EQ(AvSelectGetManualTarget(), manual);
        EXPECT_EQ(Has(5, AV_FLAG_SECONDARY), c.expected == 5);
        AvSelectSetDynamicTargeting(false);
        AvSelectSetFacingPick(0);
        AvSelectAgent(0);
        Remove(manual);
    }
}

TEST_F(AvSelectTest, AFoeAsManualTargetHidesTheSecondMarkOnlyInCameraMode) {
    PutChar(3, 100, 0, 3);
    Put(5, 200, 0);
    Put(7, 300, 0);
    struct Case {
        uint32_t mode;
        uint32_t manual, automatic;
        bool secondary;
    };
    const Case cases[] = {
        {AV_AUTO_TARGET_MODE_CAMERA, 3, 5, false}, {AV_AUTO_TARGET_MODE_STEER, 3, 5, true},
        {AV_AUTO_TARGET_MODE_CAMERA, 7, 5, true},  {AV_AUTO_TARGET_MODE_CAMERA, 5, 5, false},
        {AV_AUTO_TARGET_MODE_CAMERA, 0, 5, false},
    };
    for (const Case& c : cases) {
        AvSelectSetAutoTargetMode(c.mode);
        AvSelectSetTargets(c.manual, c.automatic);
        EXPECT_EQ(Has(5, AV_FLAG_SECONDARY), c.secondary) << c.mode << " " << c.manual;
        EXPECT_TRUE(Has(c.manual ? c.manual : c.automatic, AV_FLAG_SELECTED));
        AvSelectSetTargets(0, 0);
        EXPECT_FALSE(Has(5, AV_FLAG_SECONDARY | AV_FLAG_SELECTED));
    }
}

TEST_F(AvSelectTest, EveryChangeBroadcastsTheSixWordRecordAndMovesTheMarks) {
    Put(3, 100, 0);
    Put(5, 200, 0);
    Put(7, 300, 0);
    struct Step {
        uint32_t manual, automatic;
        std::vector<AvSelectedMsg> expected;
    };
    const Step steps[] = {
        {0, 5, {{5, 1, 5, 1, 0, 0}}}, {3, 5, {{3, 1, 5, 0, 3, 1}}}, {3, 7, {{3, 0, 7, 1, 3, 0}}},
        {0, 7, {{7, 1, 7, 0, 0, 1}}}, {0, 7, {}},
    };
    for (const Step& s : steps) {
        AvSelectSetTargets(s.manual, s.automatic);
        EXPECT_EQ(Selected(), s.expected) << s.manual << "/" << s.automatic;
        uint32_t shown = s.manual ? s.manual : s.automatic;
        for (uint32_t agent : {3u, 5u, 7u}) {
            EXPECT_EQ(Has(agent, AV_FLAG_SELECTED), agent == shown) << agent;
            EXPECT_EQ(Has(agent, AV_FLAG_SECONDARY), s.manual && agent == s.automatic) << agent;
        }
    }
}

// Server messages name agents the views may not show yet.
TEST_F(AvSelectTest, AgentsWithoutViewsAreLoggedAndIgnored) {
    Put(3, 100, 0);
    Put(5, 100, 100);
    AvSelectAgent(3);
    AvSelectSetHoverAgent(5);
    AvSelectAgent(99);
    EXPECT_TRUE(Logged("Selection of agent 99 ignored"));
    AvSelectSetHoverAgent(98);
    EXPECT_TRUE(Logged("Hover on agent 98 ignored"));
    EXPECT_EQ(AvSelectGetManualTarget(), 3u);
    EXPECT_EQ(AvSelectGetHoverAgent(), 5u);
    AvSelectSetHoverAgent(3);
    EXPECT_TRUE(Has(3, AV_FLAG_HOVER));
    EXPECT_FALSE(Has(5, AV_FLAG_HOVER));
}

TEST_F(AvSelectTest, ARemovedCharacterTargetIsSelectedBackWithItsNextView) {
    PutChar(3, 100, 0, 1);
    Put(5, 200, 0);
    AvSelectSetTargets(3, 5);
    AvSelectSetHoverAgent(3);
    AvRemoveCharView(3);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
    EXPECT_EQ(AvSelectGetAutoTarget(), 5u);
    EXPECT_EQ(AvSelectGetHoverAgent(), 0u);
    AvCreateCharView(3, 0x20000001);
    EXPECT_EQ(AvSelectGetManualTarget(), 3u) << "remembered";
    // Other views are not remembered.
    AvSelectSetTargets(5, 0);
    AvManagerRemoveView(ManagerFindAgent(5));
    EXPECT_EQ(AvSelectGetTarget(), 0u);
    Put(5, 200, 0);
    AvSelectOnAgentRestored(5);
    EXPECT_EQ(AvSelectGetTarget(), 0u);
}

TEST_F(AvSelectTest, TheTargetCursorIsReplacedAndForgottenAtItsEnd) {
    TestModelGeometry g = ModelTestBoxes(1);
    TestModelSkeleton s;
    s.sequences = {ModelFileSequence{0, 0, 0, 300, 0, 0, 0, 0}};
    ASSERT_TRUE(TestModelWriteArchive(
        SELECT_CURSOR_FILE, 2,
        TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, g.Chunk()}, {MODEL_CHUNK_SKELETON, s.Chunk()}})));
    std::u16string path = PathOf(SELECT_CURSOR_FILE);
    for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    AvSelectPlaceTargetCursor({10, 20}, 0);
    AvGhost* first = AvSelectGetTargetCursorGhost();
    ASSERT_TRUE(first);
    EXPECT_EQ(AvGhostGetPosition(first).x, 10.0f);
    AvSelectPlaceTargetCursor({30, 40}, 0);
    AvGhost* second = AvSelectGetTargetCursorGhost();
    ASSERT_TRUE(second);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u) << "the first destroyed";
    EXPECT_EQ(AvGhostGetPosition(second).y, 40.0f);
    Vec2 point;
    uint32_t plane;
    ASSERT_TRUE(AvSelectGetTargetCursor(&point, &plane));
    EXPECT_EQ(point.x, 30.0f);
    for (int i = 0; i < 400 && AvSelectGetTargetCursorGhost(); ++i) {
        AvTriggerTick(0.05f);
        TArray<HGrModel> models;
        AvGhostUpdateAll(0.05f, &models);
        for (unsigned m = 0; m < models.Count(); ++m)
            HandleClose(models[m]);
    }
    EXPECT_EQ(AvSelectGetTargetCursorGhost(), nullptr) << "forgotten at its end";
    EXPECT_FALSE(AvSelectGetTargetCursor(&point, &plane));

    // While the interface is off no cursor is placed.
    AvDisableDraw();
    AvSelectPlaceTargetCursor({1, 1}, 0);
    EXPECT_EQ(AvSelectGetTargetCursorGhost(), nullptr);
    AvEnableDraw();
}

}  // namespace
