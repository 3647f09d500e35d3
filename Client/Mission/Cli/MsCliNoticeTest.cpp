// The notices the mission client turns into labels and status lines against a scripted game
// server: the team notices by notice number for an observer, the own team and another team,
// and the tournament notice by period, entry state and the party's battle state.

#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Const/Programmer/ConstObserve.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Engine/Text/TextCoded.h"

namespace {

constexpr uint32_t RED = 0xffff0000;
constexpr uint32_t GREEN = 0xff00ff00;
constexpr uint32_t WHITE = 0xffffffff;
constexpr uint32_t OWN_KEY = 100;
constexpr uint32_t OTHER_KEY = 200;
constexpr uint32_t OWN_PARTY = 4;
constexpr uint32_t OWN_COLOUR = 1;

std::u16string Coded(const TArray<char16_t>& buffer) {
    return std::u16string(buffer.Ptr(), buffer.Count() ? buffer.Count() - 1 : 0);
}

std::u16string Text(uint32_t textId) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, textId);
    return Coded(buffer);
}

// textId with the text of a colour's name (colour 0: text 3) as its one argument.
std::u16string WithTeam(uint32_t textId, uint32_t colour) {
    TArray<char16_t> team;
    TextEncodeString(&team, colour ? ConstColorGetTextId(colour) : 3);
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, textId, {{TEXT_PARAM_CODED1, team.Ptr()}});
    return Coded(buffer);
}

class MissionCliNoticeTest : public MissionCliTest {
protected:
    void TearDown() override {
        Run([] {
            PartyCliResetMissionValues();
            PartyCliSetTournamentWord(0);
        });
        MissionCliTest::TearDown();
    }
    // A game map of region 4 with the own team (colour 1) and another team without colour.
    void EnterWithTeams(uint32_t observer, uint32_t region = 4) {
        Enter(10, MISSION_MAP_GAME, observer);
        Run([region] { IMissionCliSetMapRegion(region); });
        ServeQuietly({MISSION_SC_TEAM_ADDED, OWN_PARTY, OWN_KEY, 0, OWN_COLOUR, 2, W(u"Own")});
        ServeQuietly({MISSION_SC_TEAM_ADDED, 5, OTHER_KEY, 0, 0, 2, W(u"Other")});
        ServeQuietly({MISSION_SC_STATUS_NUMBER, 42});
        Run([] { PartyCliSetPlayerPartyId(OWN_PARTY); });
    }
};

TEST_F(MissionCliNoticeTest, TeamNoticesByNumberAndSide) {
    uint32_t light = Get<uint32_t>([] {
        uint32_t argb;
        ConstColorGetArgbLight(&argb, OWN_COLOUR);
        return argb;
    });
    struct Case {
        uint32_t notice, key, observer;
        std::u16string text;  // empty: nothing is shown
        std::u16string second;
        uint32_t colour;
    };
    // Texts are encoded on the client's thread, which holds the text context.
    std::vector<Case> cases;
    Run([&] {
    TArray<char16_t> status;
    TextEncodeString(&status, 2652, {{TEXT_PARAM_NUM1, 42}});
    cases = {
        {0, OWN_KEY, 0, Text(2628), u"", RED},
        {0, OTHER_KEY, 0, u"", u"", 0},
        {2, OWN_KEY, 0, Text(2630), u"", GREEN},
        {2, OTHER_KEY, 0, Text(2631), u"", RED},
        {2, OWN_KEY, 1, WithTeam(2632, OWN_COLOUR), u"", light},
        {2, OTHER_KEY, 1, WithTeam(2632, 0), u"", GREEN},
        {2, 0, 1, WithTeam(2632, 0), u"", GREEN},
        {4, OWN_KEY, 1, Text(2636), u"", light},
        {4, OTHER_KEY, 1, WithTeam(2638, 0), u"", GREEN},
        {4, OTHER_KEY, 0, WithTeam(2638, 0), u"", RED},
        {6, OTHER_KEY, 0, u"", u"", 0},
        {7, 0, 0, Text(2641), u"", WHITE},
        {11, OWN_KEY, 1, WithTeam(54747, OWN_COLOUR), u"", RED},
        {11, OTHER_KEY, 1, WithTeam(54747, 0), u"", WHITE},
        {11, OTHER_KEY, 0, Text(54745), u"", GREEN},
        {12, OWN_KEY, 0, Text(58608), u"", RED},
        {13, OWN_KEY, 0, u"", u"", 0},
        {14, OTHER_KEY, 0, Text(2646), Text(2653), WHITE},
        {16, OWN_KEY, 0, Text(2648), Coded(status), GREEN},
        {16, OTHER_KEY, 0, u"", u"", 0},
        {17, OTHER_KEY, 1, WithTeam(2651, 0), u"", GREEN},
        {18, OWN_KEY, 0, u"", u"", 0},
        {2, 999, 0, u"", u"", 0},  // no team carries the key
    };
    });
    for (uint32_t observer : {0u, 1u}) {
        Run([] { IMissionCliReset(); });
        EnterWithTeams(observer);
        for (const Case& c : cases) {
            if (c.observer != observer)
                continue;
            SCOPED_TRACE(testing::Message() << "notice " << c.notice << " key " << c.key << " observer " << observer);
            if (c.text.empty()) {
                size_t before = s_events.size();
                ServeQuietly({MISSION_SC_TEAM_NOTICE, c.notice, c.key});
                EXPECT_EQ(s_events.size(), before);
                continue;
            }
            Serve({MISSION_SC_TEAM_NOTICE, c.notice, c.key});
            const UiEvent& label = s_events.back();
            EXPECT_EQ(label.id, (uint32_t)UI_MSG_AGENT_LABEL);
            EXPECT_EQ(label.text, c.text);
            EXPECT_EQ(label.second, c.second);
            EXPECT_EQ(label.colour, c.colour);
        }
    }
}

TEST_F(MissionCliNoticeTest, StatusNumberLeftOutOnRegionThree) {
    EnterWithTeams(0, 3);
    Serve({MISSION_SC_TEAM_NOTICE, 16, OWN_KEY});
    EXPECT_EQ(s_events.back().text, Get<std::u16string>([] { return Text(2648); }));
    EXPECT_EQ(s_events.back().second, u"");
}

TEST_F(MissionCliNoticeTest, NoOwnTeamWithoutTheOwnParty) {
    EnterWithTeams(0);
    Run([] { PartyCliResetMissionValues(); });
    ServeQuietly({MISSION_SC_TEAM_NOTICE, 0, OWN_KEY});
    Serve({MISSION_SC_TEAM_NOTICE, 2, OWN_KEY});
    EXPECT_EQ(s_events.back().text, Get<std::u16string>([] { return Text(2631); }));
    EXPECT_EQ(s_events.back().colour, RED);
}

class MissionCliTournNoticeTest : public MissionCliNoticeTest {
protected:
    void EnterRegion(uint32_t region) {
        Enter(10, MISSION_MAP_OUTPOST);
        Run([region] { IMissionCliSetMapRegion(region); });
    }
    // Tournament id of type, period, start in seconds, limit 8 and 3 parties registered.
    void AddTourn(uint32_t id, uint32_t type, uint32_t period, uint32_t start, size_t events) {
        Serve({369, id, type, 500 + id, 100298, 0, 0, 0, start, 0, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, period},
              events);
    }
    std::u16string Expected(uint32_t textId, uint32_t id, uint32_t type, const char16_t* entryName) {
        return Get<std::u16string>([=] { return Encode(textId, id, type, entryName); });
    }
    static std::u16string Encode(uint32_t textId, uint32_t id, uint32_t type, const char16_t* entryName) {
        TArray<char16_t> name, category, buffer;
        TextEncodeString(&name, 500 + id);
        TextEncodeString(&category, ConstObserveFindCategoryNameId(type));
        TextEncodeString(&buffer, textId,
                         {{TEXT_PARAM_NUM1, 8},
                          {TEXT_PARAM_NUM2, 3},
                          {TEXT_PARAM_CODED1, name.Ptr()},
                          {TEXT_PARAM_STR1, entryName},
                          {TEXT_PARAM_CODED2, category.Ptr()}});
        return Coded(buffer);
    }
    const UiEvent& Status() {
        for (size_t i = s_events.size(); i-- > 0;)
            if (s_events[i].id == UI_MSG_TOURNAMENT_STATUS)
                return s_events[i];
        static const UiEvent none = {0};
        return none;
    }
};

TEST_F(MissionCliTournNoticeTest, NextTournamentOfTheSide) {
    EnterRegion(4);
    // No entry names it yet: no notice.
    AddTourn(7, 1, 1, 1000, 1);
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TOURNAMENT_CURRENT_CHANGED);
    Serve({373, 7, 1, 4, W(u"Side")}, 2);
    EXPECT_EQ(Status().text, Get<std::u16string>([] {
        TArray<char16_t> name, text;
        TextEncodeString(&name, 507);
        TextEncodeString(&text, 59884, {{TEXT_PARAM_CODED1, name.Ptr()}});
        return Coded(text);
    }));
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 7}));

    // A sooner tournament of period 2 takes the notice; its text follows the entry's state
    // and the party's battle state.
    Serve({373, 9, 1, 1, W(u"Ours")}, 1);
    AddTourn(9, 1, 2, 100, 2);
    EXPECT_EQ(Status().text, Expected(63053, 9, 1, u"Ours"));
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 9}));
    struct Case {
        const char* name;
        uint32_t battleState, tournamentWord;
        bool leader;
        uint32_t textId, icon;
    };
    const Case cases[] = {
        {"not busy", 0, 0, true, 61782, 5},
        {"busy, leading", 3, 0, true, 59885, 6},
        {"busy, not leading", 3, 0, false, 59885, 4},
        {"tournament word", 0, 1, true, 59885, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run([&] {
            PartyCliSetBattleState(c.battleState);
            PartyCliSetTournamentWord(c.tournamentWord);
            PartyCliSetPlayerLeader(c.leader);
        });
        Serve({375, 9, 1, 4, W(u"Ours")}, 2);
        EXPECT_EQ(Status().text, Expected(c.textId, 9, 1, u"Ours"));
        EXPECT_EQ(Status().words, (std::vector<uint32_t>{c.icon, 9}));
    }

    // States outside the set leave the tournament out: the later one shows again, and once no
    // entry qualifies the notice is hidden once.
    Serve({375, 9, 1, 2, W(u"Ours")}, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 7}));
    Serve({375, 7, 1, 3, W(u"Side")}, 2);
    EXPECT_EQ(Status().text, u"");
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{0, 0}));
    size_t statuses = 0;
    Serve({375, 7, 1, 5, W(u"Side")}, 1);
    for (const UiEvent& e : s_events)
        statuses += e.id == UI_MSG_TOURNAMENT_STATUS && e.text.empty();
    EXPECT_EQ(statuses, 1u);
}

TEST_F(MissionCliTournNoticeTest, TypeDecidesTheRegionAndBatchesWait) {
    EnterRegion(15);
    // Type 1 counts in region 4 only.
    AddTourn(3, 1, 1, 100, 1);
    Serve({373, 3, 1, 4, W(u"Side")}, 1);
    EXPECT_EQ(Status().id, 0u);
    // Within a batch nothing is computed; its end shows the type-0 tournament.
    ServeQuietly({367});
    ServeQuietly({369, 4, 0, 504, 100298, 0, 0, 0, 100, 0, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
    Serve({373, 4, 1, 4, W(u"Side")}, 1);
    EXPECT_EQ(Status().id, 0u);
    Serve({368}, 3);
    EXPECT_EQ(Status().text, Get<std::u16string>([] {
        TArray<char16_t> name, category, text;
        TextEncodeString(&name, 504);
        TextEncodeString(&category, ConstObserveFindCategoryNameId(0));
        TextEncodeString(&text, 59901,
                         {{TEXT_PARAM_CODED1, name.Ptr()},
                          {TEXT_PARAM_CODED2, category.Ptr()},
                          {TEXT_PARAM_NUM1, 8},
                          {TEXT_PARAM_NUM2, 3}});
        return Coded(text);
    }));
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 4}));
}

// Every period against entry states in and out of the set that may name a tournament, the
// party not in a battle: the text and icon, or no notice.
TEST_F(MissionCliTournNoticeTest, NoticeByPeriodAndEntryState) {
    EnterRegion(4);
    Serve({373, 20, 1, 4, W(u"Side")}, 1);
    struct Case {
        uint32_t period, state;
        uint32_t textId, icon;  // textId 0: no notice
    };
    const Case cases[] = {
        {1, 4, 59884, 4}, {1, 1, 59884, 4},  {1, 12, 59884, 4}, {1, 0, 0, 0}, {1, 2, 0, 0}, {1, 13, 0, 0},
        {2, 1, 63053, 4}, {2, 6, 61782, 5},  {2, 11, 61782, 5}, {2, 3, 0, 0}, {3, 7, 59901, 4}, {3, 9, 59901, 4},
        {3, 5, 0, 0},     {0, 4, 0, 0},      {4, 4, 0, 0},      {5, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "period " << c.period << ", state " << c.state);
        Run([&] {
            s_events.clear();
            const uint32_t fields[MISSION_TOURN_FIELDS] = {20, 1, 520, 100298, 0, 0, 0, 100, 0, 0, 8, 0,
                                                           3,  0, 0,   0,      0, 0, 0, 0,   0, 0, c.period};
            MsCliTournOnAdd(369, fields);
            MsCliTournOnEntryChange(20, 1, c.state, u"Side");
        });
        if (!c.textId) {
            EXPECT_EQ(Status().text, u"");
            continue;
        }
        std::u16string expected = Get<std::u16string>([&] {
            TArray<char16_t> name, category, text;
            TextEncodeString(&name, 520);
            TextEncodeString(&category, ConstObserveFindCategoryNameId(1));
            if (c.period == 1)
                TextEncodeString(&text, c.textId, {{TEXT_PARAM_CODED1, name.Ptr()}});
            else if (c.period == 3)
                TextEncodeString(&text, c.textId,
                                 {{TEXT_PARAM_CODED1, name.Ptr()},
                                  {TEXT_PARAM_CODED2, category.Ptr()},
                                  {TEXT_PARAM_NUM1, 8},
                                  {TEXT_PARAM_NUM2, 3}});
            else
                return Encode(c.textId, 20, 1, u"Side");
            return Coded(text);
        });
        EXPECT_EQ(Status().text, expected);
        EXPECT_EQ(Status().words, (std::vector<uint32_t>{c.icon, 20}));
    }
}

// Two tournaments that start at the same time: the first in id order keeps the notice, in
// whichever order they came.
TEST_F(MissionCliTournNoticeTest, EqualTimesKeepTheFirstId) {
    EnterRegion(4);
    Serve({373, 5, 1, 4, W(u"Five")}, 1);
    Serve({373, 3, 1, 4, W(u"Three")}, 1);
    AddTourn(5, 1, 1, 100, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 5}));
    AddTourn(3, 1, 1, 100, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 3}));
    Serve({375, 5, 1, 1, W(u"Five")}, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 3}));
    // Removing the first entry moves the last into its place: the notice still finds 3's.
    Serve({374, 5, 0}, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{4, 3}));
    Serve({374, 3, 0}, 2);
    EXPECT_EQ(Status().words, (std::vector<uint32_t>{0, 0}));
}

}  // namespace
