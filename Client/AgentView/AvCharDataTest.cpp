#include "Client/AgentView/AvCharData.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Map/MapQuery.h"

#include <gtest/gtest.h>

namespace {

TEST(AvCharStat, AddStaysBelowOneAndAboveTheLowerOfTheStartAndZero) {
    const struct {
        float from, delta, result, applied;
    } cases[] = {
        {0.2f, -0.5f, 0, -0.2f},
        {-0.1f, -0.5f, -0.1f, 0},
        {0.9f, 0.5f, 1, 0.1f},
        {0.5f, 0.1f, 0.6f, 0.1f},
        {-0.1f, 0.3f, 0.2f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.delta);
        float applied = 7;
        EXPECT_NEAR(StatAdd(c.from, c.delta, &applied), c.result, 1e-6f);
        EXPECT_NEAR(applied, c.applied, 1e-6f);
    }
}

TEST(AvCharStat, ANewMaximumKeepsTheMissingPoints) {
    AvCharStat full;
    full.maximum = 100;
    StatSetMaximum(&full, 150);
    EXPECT_FLOAT_EQ(full.value, 1);
    EXPECT_EQ(full.maximum, 150u);

    AvCharStat half;
    half.maximum = 100;
    half.value = half.base = 0.5f;
    half.valueRate = 0.3f;
    StatSetMaximum(&half, 150);
    EXPECT_FLOAT_EQ(half.value, 100.0f / 150);
    EXPECT_FLOAT_EQ(half.base, 100.0f / 150);
    EXPECT_FLOAT_EQ(half.valueRate, 0.2f) << "the rate in points stays";

    // Lowering keeps the missing 50 points: 30 of 80 left.
    StatSetMaximum(&half, 80);
    EXPECT_FLOAT_EQ(half.value, 30.0f / 80);

    AvCharStat fresh;  // no maximum yet: nothing to rescale
    fresh.value = 0.4f;
    StatSetMaximum(&fresh, 200);
    EXPECT_FLOAT_EQ(fresh.value, 0.4f);

    StatSetMaximum(&half, 0);
    EXPECT_EQ(half.maximum, 0u);
    EXPECT_FLOAT_EQ(half.value, 1);
    EXPECT_FLOAT_EQ(half.base, 1);
    EXPECT_EQ(half.valueRate, 0);
}

TEST(AvCharStat, AdvanceMovesOnlyTheFractionsWithARate) {
    AvCharStat stat;
    stat.value = 0.5f;
    stat.base = 0.5f;
    stat.valueRate = 0.1f;
    StatAdvance(&stat, 2);
    EXPECT_FLOAT_EQ(stat.value, 0.7f);
    EXPECT_FLOAT_EQ(stat.base, 0.5f);
    stat.baseRate = -1;
    StatAdvance(&stat, 1);
    EXPECT_FLOAT_EQ(stat.base, 0);
    EXPECT_FLOAT_EQ(StatShown(stat), 0);
}

class AvCharDataTest : public AvTestWorld {
protected:
    void TearDown() override {
        CharCliMarkersClear();
        CharCliPlayersClear();
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    CCharView* Char(uint32_t agent, float x = 100, float y = 100) {
        CreateAgent(agent, x, y);
        AvCreateCharView(agent, 0x20000001);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    static void ExpectReport(const AvStatReport& r, float fill, uint32_t maximum, float rate, float base,
                             uint32_t status) {
        EXPECT_FLOAT_EQ(r.fill, fill);
        EXPECT_EQ(r.maximum, maximum);
        EXPECT_FLOAT_EQ(r.valueRate, rate);
        EXPECT_FLOAT_EQ(r.base, base);
        EXPECT_EQ(r.status, status);
    }
};

TEST_F(AvCharDataTest, AnAgentNeverReportedHasNoLevelAndGetsNoRecordForTheAsking) {
    EXPECT_EQ(AvCharGetLevel(9), 255);
    EXPECT_EQ(AvCharGetStatusFlags(9), 0u);
    uint8_t primary = 1, secondary = 1;
    AvCharGetProfessions(9, &primary, &secondary);
    EXPECT_EQ(primary, 0);
    EXPECT_EQ(secondary, 0);
    AvStatReport report;
    AvGetStats(9, &report);
    ExpectReport(report, 1, 0, 0, 0, 0);
    EXPECT_FALSE(AvIsKnown(9));
    EXPECT_EQ(CharDataFind(9), nullptr);

    AvCharSetLevel(9, 20);
    EXPECT_TRUE(AvIsKnown(9));
    EXPECT_EQ(AvCharGetLevel(9), 20);
    std::vector<Sent> level = Take(UI_MSG_AGENT_LEVEL);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].param, 9u);
}

// Without a view the record answers; a dead record reports no fill and no rate but keeps its
// base, a dead view shows an empty bar at base 1.
TEST_F(AvCharDataTest, StatsComeFromTheRecordOrTheViewAndDeathEmptiesThem) {
    IMissionCliSetMap(AV_MAP_OUTPOST, 0);
    AvMapInit();
    AvCharSetStatMaximum(5, AV_CHAR_STAT_HEALTH, 480);
    AvCharSetStatBase(5, AV_CHAR_STAT_HEALTH, 0.8f, 0);
    AvCharChangeHealth(5, 2, -0.25f, 0, 0);
    AvCharSetStatRate(5, AV_CHAR_STAT_HEALTH, 0.01f);
    AvStatReport report;
    AvGetStats(5, &report);
    ExpectReport(report, 0.55f, 480, 0.01f, 0.8f, 0);
    AvCharSetStatMaximum(5, AV_CHAR_STAT_ENERGY, 30);
    AvCharChangeEnergy(5, AV_CHAR_STAT_ENERGY, -0.5f);
    AvGetEnergyStats(5, &report);
    ExpectReport(report, 0.5f, 30, 0, 1, 0);

    AvCharSetStatus(5, CHAR_STATUS_DEAD);
    AvGetStats(5, &report);
    ExpectReport(report, 0, 480, 0, 0.8f, CHAR_STATUS_DEAD);

    CCharView* view = Char(6);
    ASSERT_TRUE(view);
    AvCharSetStatMaximum(6, AV_CHAR_STAT_HEALTH, 100);
    AvCharChangeHealth(6, 2, -0.5f, 0, 0);
    AvGetStats(6, &report);
    EXPECT_FLOAT_EQ(report.fill, 1) << "the view shows the damage on its next update";
    EXPECT_EQ(report.maximum, 100u) << "a first maximum shows at once";
    AvTick(0.01f);
    AvGetStats(6, &report);
    ExpectReport(report, 0.5f, 100, 0, 1, 0);
    // On an outpost a new maximum fills the bar; on a game map a shown character at half
    // health keeps its missing points.
    AvCharSetStatMaximum(6, AV_CHAR_STAT_HEALTH, 120);
    AvTick(0.01f);
    AvGetStats(6, &report);
    EXPECT_FLOAT_EQ(report.fill, 1);
    AvCharChangeHealth(6, 2, -0.5f, 0, 0);
    IMissionCliSetMap(AV_MAP_GAME, MissionCliGetMapId());
    AvMapInit();
    AvCharSetStatMaximum(6, AV_CHAR_STAT_HEALTH, 100);
    AvTick(0.01f);
    AvGetStats(6, &report);
    EXPECT_FLOAT_EQ(report.fill, 40.0f / 100);
    AvCharSetStatMaximum(6, AV_CHAR_STAT_HEALTH, 150);
    AvTick(0.01f);
    AvGetStats(6, &report);
    EXPECT_FLOAT_EQ(report.fill, 90.0f / 150);
    AvCharSetStatus(6, CHAR_STATUS_DEAD | 0x2);
    EXPECT_EQ(AvCharGetStatusFlags(6), 0u) << "shown with the effect";
    AvTick(0.01f);
    AvGetStats(6, &report);
    ExpectReport(report, 0, 150, 0, 1, CHAR_STATUS_DEAD | 0x2);
    std::vector<Sent> states = Take(UI_MSG_AGENT_STATE_CHANGED);
    ASSERT_EQ(states.size(), 2u) << "the view-less change at once, the view's when shown";
    EXPECT_EQ(As<AvCharStateMsg>(states[0]).agent, 5u);
    EXPECT_EQ(As<AvCharStateMsg>(states[1]).agent, 6u);
    EXPECT_EQ(As<AvCharStateMsg>(states[1]).changed, (uint32_t)(CHAR_STATUS_DEAD | 0x2));
}

TEST_F(AvCharDataTest, ARepeatedDeadBitZeroesOnceAndReportsNoChange) {
    AvCharSetStatus(3, 0x2);
    std::vector<Sent> set = Take(UI_MSG_AGENT_STATE_CHANGED);
    ASSERT_EQ(set.size(), 1u);
    AvCharStateMsg msg = As<AvCharStateMsg>(set[0]);
    EXPECT_EQ(msg.agent, 3u);
    EXPECT_EQ(msg.status, 0x2u);
    EXPECT_EQ(msg.changed, CHAR_STATUS_REPORTED) << "a plain set reports every bit";

    AvCharUpdateStatus(3, 0x2 | CHAR_STATUS_DEAD);
    std::vector<Sent> died = Take(UI_MSG_AGENT_STATE_CHANGED);
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(As<AvCharStateMsg>(died[0]).changed, (uint32_t)CHAR_STATUS_DEAD);
    EXPECT_EQ(CharDataFind(3)->stats[AV_CHAR_STAT_HEALTH].value, 0);

    // Revived by the server's value, then the dead bit repeats: no second zeroing, no report.
    AvCharSetStatValue(3, AV_CHAR_STAT_HEALTH, 0.3f);
    AvCharUpdateStatus(3, 0x2 | CHAR_STATUS_DEAD);
    EXPECT_TRUE(Take(UI_MSG_AGENT_STATE_CHANGED).empty());
    EXPECT_FLOAT_EQ(CharDataFind(3)->stats[AV_CHAR_STAT_HEALTH].value, 0.3f);
}

TEST_F(AvCharDataTest, ProfessionsReachTheInterfaceAndTheView) {
    CCharView* view = Char(4);
    ASSERT_TRUE(view);
    AvCharSetProfessions(4, 3, 6);
    std::vector<Sent> sent = Take(UI_MSG_AGENT_PROFESSION);
    ASSERT_EQ(sent.size(), 1u);
    AvCharProfessionMsg msg = As<AvCharProfessionMsg>(sent[0]);
    EXPECT_EQ(msg.agent, 4u);
    EXPECT_EQ(msg.primary, 3u);
    EXPECT_EQ(msg.secondary, 6u);
    uint8_t primary, secondary;
    AvCharGetProfessions(4, &primary, &secondary);
    EXPECT_EQ(primary, 3);
    EXPECT_EQ(secondary, 6);
    AvCharSetTeamColour(4, 5);
    EXPECT_EQ(AvCharGetTeamColour(4), 5);
    EXPECT_EQ(AvCharGetTeamColour(8), 0) << "no character view";
    EXPECT_TRUE(Logged("AvCharGetTeamColour: agent 8 has no character view"));
    AvCharResetData(4);
    EXPECT_EQ(AvCharGetLevel(4), 255);
    AvCharGetProfessions(4, &primary, &secondary);
    EXPECT_EQ(primary, 0);
}

// Combo state and allegiance belong to the view: nothing happens without one.
TEST_F(AvCharDataTest, ComboStateAndAllegianceNeedAView) {
    AvCharSetComboState(3, 2);
    AvCharSetAllegiance(3, 1);
    EXPECT_TRUE(Take(UI_MSG_AGENT_COMBO_STATE).empty());
    EXPECT_EQ(AvCharGetComboState(3), 0);
    EXPECT_TRUE(Logged("AvCharGetComboState: agent 3 has no character view"));
    EXPECT_EQ(AvCharGetAllegiance(3), AV_ALLEGIANCE_UNKNOWN);

    // With a view both wait for the view's next update; a state of 0 shows at once and drops
    // the one still waiting.
    ASSERT_TRUE(Char(3));
    AvCharSetComboState(3, 2);
    EXPECT_EQ(AvCharGetComboState(3), 0);
    AvTick(0.1f);
    EXPECT_EQ(AvCharGetComboState(3), 2);
    AvCharSetComboState(3, 4);
    AvCharSetComboState(3, 0);
    EXPECT_EQ(AvCharGetComboState(3), 0);
    AvTick(0.1f);
    EXPECT_EQ(AvCharGetComboState(3), 0) << "the dropped state never shows";
    std::vector<Sent> sent = Take(UI_MSG_AGENT_COMBO_STATE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].param, 3u);
    // The view starts with the character client's allegiance; a new one waits for the update.
    const uint8_t first = AvCharGetAllegiance(3);
    EXPECT_EQ(first, CharCliAgentGetAllegiance(3));
    const uint8_t next = first == 3 ? 1 : 3;
    AvCharSetAllegiance(3, next);
    EXPECT_EQ(AvCharGetAllegiance(3), first);
    AvTick(0.1f);
    EXPECT_EQ(AvCharGetAllegiance(3), next);
}

// Each setter changes the record at once; the view shows the change at once or when its effect
// is shown, as each setter does; broadcasts go out with or without a view.
TEST_F(AvCharDataTest, EverySetterReachesTheRecordAndTheViewInItsTurn) {
    typedef void (*Set)(uint32_t agent);
    typedef float (*Read)(const IAgentView::CCharData& data);
    const struct {
        const char* name;
        Set set;
        Read read;
        float expected;
        bool shownAtOnce;  // the view's copy without waiting for the update
        uint32_t broadcast;  // sent with and without a view (0: none)
        bool broadcastWaits;  // with a view, only once the effect is shown
    } cases[] = {
        {"level", [](uint32_t a) { AvCharSetLevel(a, 12); }, [](const IAgentView::CCharData& d) -> float { return d.level; },
         12, true, UI_MSG_AGENT_LEVEL, false},
        {"level up", [](uint32_t a) { AvCharLevelUp(a, 13); },
         [](const IAgentView::CCharData& d) -> float { return d.level; }, 13, false, UI_MSG_AGENT_LEVEL, true},
        {"guild", [](uint32_t a) { AvCharSetGuild(a, 300); },
         [](const IAgentView::CCharData& d) -> float { return d.guild; }, 300, true, 0, false},
        {"special idle", [](uint32_t a) { AvCharSetSpecialIdle(a, 4); },
         [](const IAgentView::CCharData& d) -> float { return d.specialIdle; }, 4, true, 0, false},
        {"stat base", [](uint32_t a) { AvCharSetStatBase(a, AV_CHAR_STAT_HEALTH, 0.6f, 0); },
         [](const IAgentView::CCharData& d) { return d.stats[AV_CHAR_STAT_HEALTH].base; }, 0.6f, false, 0, false},
        {"stat rate", [](uint32_t a) { AvCharSetStatRate(a, AV_CHAR_STAT_ENERGY, -0.25f); },
         [](const IAgentView::CCharData& d) { return d.stats[AV_CHAR_STAT_ENERGY].valueRate; }, -0.25f, false, 0,
         false},
        {"stat value", [](uint32_t a) { AvCharSetStatValue(a, AV_CHAR_STAT_ENERGY, 0.4f); },
         [](const IAgentView::CCharData& d) { return d.stats[AV_CHAR_STAT_ENERGY].value; }, 0.4f, true, 0, false},
        {"energy", [](uint32_t a) { AvCharChangeEnergy(a, AV_CHAR_STAT_ENERGY, -0.3f); },
         [](const IAgentView::CCharData& d) { return d.stats[AV_CHAR_STAT_ENERGY].value; }, 0.7f, false, 0, false},
        {"status", [](uint32_t a) { AvCharUpdateStatus(a, 0x2); },
         [](const IAgentView::CCharData& d) -> float { return (float)d.status; }, 2, false, UI_MSG_AGENT_STATE_CHANGED,
         true},
    };
    uint32_t agent = 20;
    for (const auto& c : cases) {
        for (bool withView : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (withView ? " with a view" : " without a view"));
            ++agent;
            CCharView* view = withView ? Char(agent) : nullptr;
            if (withView) {
                ASSERT_TRUE(view);
            }
            Take(c.broadcast);
            c.set(agent);
            ASSERT_TRUE(CharDataFind(agent));
            EXPECT_FLOAT_EQ(c.read(*CharDataFind(agent)), c.expected);
            size_t sentAtOnce = c.broadcast ? Take(c.broadcast).size() : 0;
            if (!withView) {
                EXPECT_EQ(sentAtOnce, c.broadcast ? 1u : 0u);
                continue;
            }
            EXPECT_EQ(c.read(view->m_dataVisible) == c.expected, c.shownAtOnce);
            EXPECT_EQ(sentAtOnce, c.broadcast && !c.broadcastWaits ? 1u : 0u);
            AvTick(0.001f);
            EXPECT_NEAR(c.read(view->m_dataVisible), c.expected, 0.001f);
            if (c.broadcast) {
                EXPECT_EQ(Take(c.broadcast).size(), c.broadcastWaits ? 1u : 0u);
            }
        }
    }
}

// Server messages with an agent id of 0, a stat past the record or an id past the table are
// logged and dropped.
TEST_F(AvCharDataTest, BadIdsAndStatsAreLoggedAndDropped) {
    AvCharSetStatus(0, CHAR_STATUS_DEAD);
    EXPECT_TRUE(Logged("AvCharSetStatus: agent 0 dropped"));
    AvCharChangeStat(0, 1, AV_CHAR_STAT_HEALTH, -0.5f, 0, 0);
    EXPECT_TRUE(Logged("AvCharChangeStat: agent 0 dropped"));
    EXPECT_EQ(CharDataFind(0), nullptr);
    EXPECT_TRUE(Take(UI_MSG_AGENT_STATE_CHANGED).empty());

    AvCharSetStatValue(2, 7, 0.5f);
    EXPECT_TRUE(Logged("has no stat 7"));
    AvCharChangeEnergy(2, AV_CHAR_STAT_HEALTH, -0.5f);
    EXPECT_TRUE(Logged("is not energy"));
    AvCharSetLevel(70000, 3);
    EXPECT_TRUE(Logged("No character data for agent 70000"));
    EXPECT_EQ(AvCharGetLevel(70000), 255);
    EXPECT_TRUE(Take(UI_MSG_AGENT_LEVEL).empty());
}

// The registry's tick runs the records' rates; a view's shown copy runs with it.
TEST_F(AvCharDataTest, TheTickAdvancesRecordsWithAndWithoutAView) {
    AvCharSetStatMaximum(2, AV_CHAR_STAT_ENERGY, 40);
    AvCharChangeEnergy(2, AV_CHAR_STAT_ENERGY, -0.5f);
    AvCharSetStatRate(2, AV_CHAR_STAT_ENERGY, 0.1f);
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    AvCharChangeHealth(3, 0, -0.5f, 0, 0);
    AvCharSetStatRate(3, AV_CHAR_STAT_HEALTH, 0.2f);
    AvTick(1);
    AvStatReport report;
    AvGetEnergyStats(2, &report);
    EXPECT_FLOAT_EQ(report.fill, 0.6f);
    AvGetStats(3, &report);
    EXPECT_FLOAT_EQ(report.fill, 0.7f);
    EXPECT_FLOAT_EQ(view->m_charData->stats[AV_CHAR_STAT_HEALTH].value, 0.7f);
}

TEST_F(AvCharDataTest, ACameraMarkerMovesTheViewPointAndIsReported) {
    CCharView* view = Char(1);
    ASSERT_TRUE(view);
    AvSetCameraAgent(1);
    AvSetCameraMarker(12);
    EXPECT_TRUE(Logged("AvSetCameraMarker: marker 12 unknown"));
    EXPECT_EQ(AvGetCameraAgent(), 1u) << "an unknown marker changes nothing";
    EXPECT_TRUE(Take(UI_MSG_AGENT_INIT_REPORTING).empty());

    CharCliOnCompassMarker(12, 250, -300, 0, 4, 1, 2, u"gate");
    AvSetCameraMarker(12);
    EXPECT_EQ(AvGetCameraAgent(), 0u);
    EXPECT_EQ(AvGetSelectedMarker(), 12u);
    EXPECT_TRUE(AvManagerIsSpectating());
    EXPECT_FALSE(view->m_isCamera);
    float point[3];
    AvGetViewPoint(point);
    EXPECT_EQ(point[0], 250);
    EXPECT_EQ(point[1], -300);
    EXPECT_EQ(point[2], MapGetAltitude({{250, -300}, 0, nullptr}, 0));
    std::vector<Sent> sent = Take(UI_MSG_AGENT_INIT_REPORTING);
    ASSERT_EQ(sent.size(), 1u);
    AvCameraMarkerMsg msg = As<AvCameraMarkerMsg>(sent[0]);
    EXPECT_EQ(msg.marker, 12u);
    EXPECT_EQ(msg.x, 250);
    EXPECT_EQ(msg.y, -300);
}

// The camera spectates unless it follows the local player's own character, which carries the
// view point with it.
TEST_F(AvCharDataTest, TheCameraSpectatesAnyoneButThePlayersOwnCharacter) {
    CCharView* own = Char(1, 100, 100);
    CCharView* other = Char(2, 900, 100);
    ASSERT_TRUE(own && other);
    IMissionCliSetPlayerId(5);
    CharCliOnPlayerJoin(5, 1);
    AvSetCameraAgent(2);
    EXPECT_TRUE(AvManagerIsSpectating());
    EXPECT_TRUE(other->m_isCamera);
    float point[3];
    AvGetViewPoint(point);
    EXPECT_EQ(point[0], 900);
    AvSetCameraAgent(1);
    EXPECT_FALSE(AvManagerIsSpectating());
    EXPECT_FALSE(other->m_isCamera);
    EXPECT_TRUE(own->m_isCamera);

    PathPosition target = {{600, 100}, 0, nullptr};
    AgentMove(1, &target, 1.0f, 1, 0);
    Step(100);
    AvTick(0.1f);
    AvGetViewPoint(point);
    EXPECT_GT(point[0], 100);
    EXPECT_EQ(point[0], own->m_position.x);
}

}  // namespace
