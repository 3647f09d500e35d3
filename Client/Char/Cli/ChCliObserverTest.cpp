// Observer ranking, player groups, morale and the bodies that forward to them: teams ranked by
// their presence near the watched agent or marker every five seconds, group links kept once,
// and what an agent leaves behind taken with it.

#include "Client/Char/Cli/ChCliObserver.h"

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Engine/Map/MapApi.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>

namespace {

constexpr uint32_t TEAM_A = 0x41414141;
constexpr uint32_t TEAM_B = 0x42424242;

class ChCliObserverTest : public CharCliTestWorld {
protected:
    ChCliObserverTest()
        : CharCliTestWorld({UI_MSG_OBSERVED_PARTIES, UI_MSG_PLAYER_GROUP_CHANGED, UI_MSG_AGENT_MORALE,
                            UI_MSG_AGENT_CAMERA_TARGET}) {}
    // The selection names agents with views: the default map and the agent views are there.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CharCliTestWorld::SetUp());
        // The map's environment is made for an interactive context.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetRealTime(TimeSecondsToFileTime(1000000), 5000);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        AvInit();
    }
    void TearDown() override {
        AvSelectAgent(0);
        CharCliMarkersClear();
        AvShutdown();
        MapDestroy();
        CharCliTestWorld::TearDown();
    }
    // Player p's character is agent 10 + p; players 1 and 2 are team A, 3 and 4 team B.
    // Around (1000, 1000): player 1 there, 2 far off, 3 within 1,250, 4 far off.
    static void Teams() {
        const struct {
            float x, y;
            uint32_t team;
        } players[] = {{1000, 1000, TEAM_A}, {4500, 1000, TEAM_A}, {1000, 2000, TEAM_B}, {1000, 4500, TEAM_B}};
        for (uint32_t p = 1; p <= 4; ++p) {
            uint32_t agent = 10 + p;
            CreateAgent(agent, CHAR_CLASS_PLAYER_BASE + p, players[p - 1].x, players[p - 1].y, players[p - 1].team);
            ICharCliPlayerEntry(p, "test")->agent = agent;
        }
    }
    static float Score(uint32_t token) {
        for (const CharCliObserverToken& entry : ICharCliGetContext()->observer.tokens)
            if (entry.token == token)
                return entry.score;
        return -1;
    }
    std::vector<std::vector<uint32_t>> Rankings() {
        std::vector<std::vector<uint32_t>> out;
        for (const CharCliUiSeen& seen : Take())
            if (seen.id == UI_MSG_OBSERVED_PARTIES)
                out.push_back(seen.words);
        return out;
    }
};

TEST_F(ChCliObserverTest, TeamsRankByTheirPresenceNearTheWatchedPoint) {
    Teams();
    CharCliOnCompassMarker(3, 1000, 1000, 0, 1, 0, 0, u"flag");
    CharCliOnObserveMarker(3, 0);
    EXPECT_EQ(Score(TEAM_A), 1.25f);
    EXPECT_EQ(Score(TEAM_B), 1.25f);
    EXPECT_EQ(Rankings().size(), 1u);

    CharCliOnObserveAgent(11, 0);
    EXPECT_EQ(Score(TEAM_A), 100.25f);
    EXPECT_EQ(Score(TEAM_B), 1.25f);
    std::vector<CharCliUiSeen> seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (CharCliUiSeen{UI_MSG_AGENT_CAMERA_TARGET, {11}}));
    EXPECT_EQ(seen[1], (CharCliUiSeen{UI_MSG_OBSERVED_PARTIES, {2, TEAM_A, TEAM_B}}));
    // The list stays in token order between rankings.
    const std::vector<CharCliObserverToken>& tokens = ICharCliGetContext()->observer.tokens;
    EXPECT_TRUE(std::is_sorted(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
        return a.token < b.token;
    }));

    // The player's selection counts as much as the watched agent.
    AvSelectAgent(14);
    CharCliObserverUpdate();
    EXPECT_EQ(Score(TEAM_B), 101.0f);
}

TEST_F(ChCliObserverTest, NothingWatchedPostsNothingAndArmsNothing) {
    Teams();
    struct Case {
        const char* what;
        void (*observe)();
    };
    const Case cases[] = {
        {"agent 0 with marker 0", [] { CharCliOnObserveAgent(0, 0); }},
        {"an agent that does not exist", [] { CharCliOnObserveAgent(99, 0); }},
        {"a marker beyond the marker table", [] { CharCliOnObserveMarker(0x20000, 0); }},
        {"a marker not in use", [] { CharCliOnObserveMarker(7, 0); }},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        c.observe();
        EXPECT_TRUE(Rankings().empty()) << c.what;
        EXPECT_FALSE(ICharCliGetContext()->observer.timer.IsLinked()) << c.what;
    }
}

TEST_F(ChCliObserverTest, TheRankingRepeatsEveryFiveSecondsWhileSomethingIsWatched) {
    Teams();
    CharCliOnObserveAgent(11, 1);
    EXPECT_EQ(AvSelectGetManualTarget(), 11u) << "172 with its flag selects the agent";
    const CharCliObserver& observer = ICharCliGetContext()->observer;
    ASSERT_TRUE(observer.timer.IsLinked());
    EXPECT_EQ(observer.timer.GetTargetMs(), AgentGetTime() + CHAR_OBSERVER_PERIOD_MS);
    Rankings();
    IAgentTimeAdvance(CHAR_OBSERVER_PERIOD_MS - 1);
    EXPECT_TRUE(Rankings().empty());
    IAgentTimeAdvance(1);
    EXPECT_EQ(Rankings().size(), 1u);
    IAgentTimeAdvance(CHAR_OBSERVER_PERIOD_MS);
    EXPECT_EQ(Rankings().size(), 1u);
    // With nothing watched the due ranking finds no point, posts nothing and the timer stops.
    CharCliOnObserveMarker(0, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u) << "173 clears the selection";
    EXPECT_TRUE(Rankings().empty());
    IAgentTimeAdvance(CHAR_OBSERVER_PERIOD_MS);
    EXPECT_TRUE(Rankings().empty());
    EXPECT_FALSE(observer.timer.IsLinked());
    CharCliOnObserveAgent(11, 0);
    CharCliContextReset();
    EXPECT_FALSE(ICharCliGetContext()->observer.timer.IsLinked());
}

TEST_F(ChCliObserverTest, PlayersMoveBetweenGroupsOnce) {
    CharCliOnPlayerGroupValue(2, 0);  // grows the table to hold the owners
    CharCliOnPlayerGroupValue(3, 0);
    Take();
    struct Step {
        uint32_t player, owner;
        bool told;
    };
    const Step steps[] = {
        {5, 2, true}, {6, 2, true}, {5, 2, false}, {5, 3, true}, {7, 3, true}, {6, 0, true}, {6, 0, false},
    };
    for (const Step& step : steps) {
        CharCliOnPlayerLink(step.player, step.owner);
        std::vector<CharCliUiSeen> seen = Take();
        if (step.told)
            EXPECT_EQ(seen, (std::vector<CharCliUiSeen>{{UI_MSG_PLAYER_GROUP_CHANGED, {step.player}}}));
        else
            EXPECT_TRUE(seen.empty()) << step.player << " already in " << step.owner;
    }
    const std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    EXPECT_TRUE(table[2].groupMembers.empty());
    std::vector<uint32_t> members = table[3].groupMembers;
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<uint32_t>{5, 7}));
    EXPECT_TRUE(table[0].groupMembers.empty()) << "owner 0 is no group";
    EXPECT_EQ(table[5].groupOwner, 3u);

    CharCliOnPlayerGroupValue(3, 9);
    std::vector<uint32_t> told;
    for (const CharCliUiSeen& seen : Take())
        told.push_back(seen.words[0]);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(table[3].groupValue, 9u);

    // A player who leaves the game leaves its group with it, and is listed once on return.
    CharCliOnPlayerLeave(7);
    EXPECT_EQ(ICharCliGetContext()->playerTable[3].groupMembers, (std::vector<uint32_t>{5}));
    CharCliOnPlayerLink(7, 3);
    members = ICharCliGetContext()->playerTable[3].groupMembers;
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<uint32_t>{5, 7}));
    Take();

    TestLogLines log;
    CharCliOnPlayerLink(5, 500);  // an owner beyond the table
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    EXPECT_EQ(ICharCliGetContext()->playerTable[5].groupOwner, 3u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ChCliObserverTest, MoraleIsKeptPerAgentUntilTheAgentGoes) {
    EXPECT_EQ(CharCliGetMorale(30), 0u);
    EXPECT_TRUE(ICharCliGetContext()->morale.empty()) << "reading creates nothing";
    CharCliOnMorale(30, 5);
    CharCliOnMorale(30, 0xFFFFFFF6);
    CharCliOnMorale(31, 2);
    EXPECT_EQ(CharCliGetMorale(30), 0xFFFFFFF6u);
    EXPECT_EQ(ICharCliGetContext()->morale.size(), 2u);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_AGENT_MORALE, {30, 5}},
                                                 {UI_MSG_AGENT_MORALE, {30, 0xFFFFFFF6}},
                                                 {UI_MSG_AGENT_MORALE, {31, 2}}}));
    CharCliOnAgentRemoved(30);
    CharCliOnAgentClear(31);
    EXPECT_EQ(CharCliGetMorale(30), 0u);
    EXPECT_EQ(CharCliGetMorale(31), 0u);
}

TEST_F(ChCliObserverTest, AnAgentsRemovalTakesEveryEffectValuePair) {
    CharCliOnEffectTimer(30, 1);
    CharCliOnEffectTimer(31, 2);
    CharCliOnEffectTimer(30, 3);
    CharCliOnAgentRemoved(30);
    EXPECT_EQ(CharCliAgentGetEffectValue(30), 0u);
    EXPECT_EQ(CharCliAgentGetEffectValue(31), 2u);
    EXPECT_EQ(ICharCliGetContext()->effectValues.size(), 1u);
}

}  // namespace
