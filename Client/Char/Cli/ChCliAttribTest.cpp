// Attributes and professions: raises and lowerings applied at once, settled by the server in
// order, the server's values with the unsettled changes on top, and the attribute list kept to
// what the professions give.

#include "Client/Char/Cli/ChCliAttrib.h"

#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>

namespace {

constexpr uint32_t AGENT = 5;
// Profession 1 owns 17 (primary only), 18 to 21; profession 2 owns 23 (primary only), 22, 24,
// 25; profession 3 owns 16 (primary only), 13 to 15; 26 belongs to none.
constexpr uint32_t P1_ATTRIB = 20;
constexpr uint32_t P2_PRIMARY_ONLY = 23;
constexpr uint32_t NO_PROFESSION_ATTRIB = 26;

class ChCliAttribTest : public CharCliTestWorld {
protected:
    ChCliAttribTest()
        : CharCliTestWorld({UI_MSG_ATTRIBUTE_POINTS, UI_MSG_ATTRIBUTE_POINTS_MAX, UI_MSG_ATTRIBUTE_REMOVED,
                            UI_MSG_ATTRIBUTES_CHANGED, UI_MSG_PROFESSIONS_CHANGED,
                            UI_MSG_PROFESSION_SECONDARY_BITS}) {}
    // An agent of professions 1 and 2 with the points.
    void Describe(uint32_t points) {
        CharCliAttribStateCreate(AGENT, points, 40);
        CharCliOnProfessions(AGENT, 1, 2, 7);
    }
    static uint32_t Base(uint32_t attrib) { return CharCliAttribGet(AGENT, attrib)->baseValue; }
    static std::vector<uint32_t> List() {
        std::vector<uint32_t> list;
        uint32_t cookie = 0;
        while (const CharCliAttrib* entry = CharCliAttribEnum(AGENT, &cookie))
            list.push_back(entry->attrib);
        return list;
    }
    static std::vector<uint32_t> Ids(const std::vector<CharCliUiSeen>& seen, uint32_t id) {
        std::vector<uint32_t> out;
        for (const CharCliUiSeen& event : seen)
            if (event.id == id)
                out.push_back(event.words[1]);
        return out;
    }
};

TEST_F(ChCliAttribTest, RaisingAndLoweringFollowTheLevelCosts) {
    struct Case {
        const char* what;
        uint32_t attrib;
        uint32_t base;
        uint32_t points;
        bool raise;
        bool changes;
        uint32_t baseAfter;
        int32_t pointsAfter;
    };
    const Case cases[] = {
        {"raising from 7 costs 9", P1_ATTRIB, 7, 30, true, true, 8, 21},
        {"lowering from 8 refunds 9", P1_ATTRIB, 8, 0, false, true, 7, 9},
        {"lowering from 1 refunds 1", P1_ATTRIB, 1, 0, false, true, 0, 1},
        {"nothing to lower at 0", P1_ATTRIB, 0, 4, false, false, 0, 4},
        {"no raise at 12", P1_ATTRIB, 12, 100, true, false, 12, 100},
        {"5 points do not pay a cost of 6", P1_ATTRIB, 5, 5, true, false, 5, 5},
        {"6 points do", P1_ATTRIB, 5, 6, true, true, 6, 0},
        {"the secondary's primary-only attribute is not raised", P2_PRIMARY_ONLY, 3, 50, true, false, 3, 50},
        {"nor one of no profession", NO_PROFESSION_ATTRIB, 3, 50, true, false, 3, 50},
    };
    for (const Case& c : cases) {
        CharCliContextReset();
        Describe(c.points);
        CharCliAttribSet(AGENT, c.attrib, c.base, c.base);
        Take();
        if (c.raise)
            CharCliAttribIncrease(AGENT, c.attrib);
        else
            CharCliAttribDecrease(AGENT, c.attrib);
        EXPECT_EQ(Base(c.attrib), c.baseAfter) << c.what;
        EXPECT_EQ(CharCliAttribGet(AGENT, c.attrib)->value, c.baseAfter) << c.what;
        EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), c.pointsAfter) << c.what;
        std::vector<CharCliUiSeen> seen = Take();
        if (!c.changes) {
            EXPECT_TRUE(seen.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_EQ(seen[0], (CharCliUiSeen{UI_MSG_ATTRIBUTE_POINTS, {AGENT, (uint32_t)c.pointsAfter}})) << c.what;
        EXPECT_EQ(seen[1].id, (uint32_t)UI_MSG_ATTRIBUTES_CHANGED) << c.what;
        EXPECT_EQ(seen[1].words[2], c.baseAfter) << c.what;
    }
    CharCliContextReset();
    Describe(0);
    CharCliAttribSet(AGENT, P1_ATTRIB, 12, 12);
    EXPECT_EQ(CharCliAttribGet(AGENT, P1_ATTRIB)->raiseCost, CHAR_ATTRIB_NO_RAISE);
    EXPECT_EQ(CharCliAttribGet(AGENT, P1_ATTRIB)->refund, 20u);
}

TEST_F(ChCliAttribTest, TheServerSettlesModificationsInOrderRestoringItsValues) {
    Describe(20);
    CharCliAttribSet(AGENT, P1_ATTRIB, 7, 7);
    CharCliAttribIncrease(AGENT, P1_ATTRIB);  // sequence 0, 9 points
    CharCliAttribIncrease(AGENT, P1_ATTRIB);  // sequence 1, 11 points: 0 left
    EXPECT_EQ(Base(P1_ATTRIB), 9u);
    EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 0);
    // The server took both: its values first, then the settlements.
    CharCliAttribSet(AGENT, P1_ATTRIB, 9, 9);
    CharCliAttribSetPoints(AGENT, 0);
    EXPECT_EQ(Base(P1_ATTRIB), 11u) << "the unsettled changes show on top";
    {
        TestLogLines log;
        CharCliAttribModDone(AGENT, 1);  // not the oldest: logged, nothing changes
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_EQ(Base(P1_ATTRIB), 11u);
    }
    CharCliAttribModDone(AGENT, 0);
    CharCliAttribModDone(AGENT, 1);
    EXPECT_EQ(Base(P1_ATTRIB), 9u);
    EXPECT_EQ(CharCliAttribGet(AGENT, P1_ATTRIB)->value, 9u);
    EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 0);
    EXPECT_EQ(CharCliAttribGet(AGENT, P1_ATTRIB)->raiseCost, 13u);
    TestLogLines log;
    CharCliAttribModDone(AGENT, 2);  // nothing pending
    CharCliAttribModDone(AGENT + 1, 0);  // no state: nothing
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(ChCliAttribTest, PointsFromTheServerClampPendingCosts) {
    Describe(10);
    CharCliAttribSet(AGENT, P1_ATTRIB, 4, 4);
    CharCliAttribIncrease(AGENT, P1_ATTRIB);  // -5 pending
    Take();
    CharCliAttribSetPoints(AGENT, 3);
    EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 0);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_ATTRIBUTE_POINTS, {AGENT, 3}}}));
    CharCliAttribModDone(AGENT, 0);
    EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 3) << "the clamped -3 is given back, not -5";
    CharCliAttribSetPointsTotal(AGENT, 77);
    EXPECT_EQ(CharCliAttribGetPointsTotal(AGENT), 77u);
}

TEST_F(ChCliAttribTest, ALoadReplacesEverythingAndGivesSequencesBackLastFirst) {
    Describe(100);
    CharCliAttribSet(AGENT, P1_ATTRIB, 2, 2);
    CharCliAttribIncrease(AGENT, P1_ATTRIB);  // 0
    CharCliAttribIncrease(AGENT, P1_ATTRIB);  // 1
    Take();
    const uint32_t words[9] = {21, 19, 18, 5, 6, 7, 8, 9, 10};
    CharCliAttribLoad(AGENT, 3, words, words + 3, words + 6);
    EXPECT_EQ(Base(21), 5u);
    EXPECT_EQ(CharCliAttribGet(AGENT, 19)->value, 9u);
    EXPECT_EQ(Base(18), 7u);
    EXPECT_EQ(Base(P1_ATTRIB), 0u) << "the pending raises vanished";
    EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 100);
    std::vector<CharCliUiSeen> seen = Take();
    std::vector<uint32_t> changed = Ids(seen, UI_MSG_ATTRIBUTES_CHANGED);
    EXPECT_EQ(std::vector<uint32_t>(changed.begin(), changed.begin() + 3), (std::vector<uint32_t>{21, 19, 18}));
    // The professions' other attributes come back at 0/0.
    EXPECT_EQ(List(), (std::vector<uint32_t>{17, 18, 19, 20, 21, 22, 24, 25}));
    // Sequences 1 then 0 are reused before 2.
    CharCliAttribIncrease(AGENT, 21);
    CharCliAttribIncrease(AGENT, 21);
    CharCliAttribIncrease(AGENT, 21);
    EXPECT_EQ(Base(21), 8u);
    TestLogLines log;
    CharCliAttribModDone(AGENT, 0);
    EXPECT_EQ(log.ReadErrors().size(), 1u) << "1 is the oldest";
    CharCliAttribModDone(AGENT, 1);
    CharCliAttribModDone(AGENT, 0);
    CharCliAttribModDone(AGENT, 2);
    EXPECT_TRUE(log.ReadErrors().empty()) << "settled in their order";
}

TEST_F(ChCliAttribTest, ANewSecondaryProfessionSwapsItsAttributes) {
    Describe(0);
    EXPECT_EQ(List(), (std::vector<uint32_t>{17, 18, 19, 20, 21, 22, 24, 25})) << "23 is the secondary's own";
    CharCliAttribSet(AGENT, 22, 3, 3);  // levels keep an attribute of the old secondary
    Take();
    CharCliOnProfessions(AGENT, 1, 3, 0);
    std::vector<CharCliUiSeen> seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], (CharCliUiSeen{UI_MSG_PROFESSIONS_CHANGED, {AGENT, 1, 3}}));
    EXPECT_EQ(Ids(seen, UI_MSG_ATTRIBUTE_REMOVED), (std::vector<uint32_t>{25, 24}));
    EXPECT_EQ(Ids(seen, UI_MSG_ATTRIBUTES_CHANGED), (std::vector<uint32_t>{15, 13, 14}));
    EXPECT_EQ(List(), (std::vector<uint32_t>{13, 14, 15, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(CharCliAttribGet(AGENT, 22)->raiseCost, CHAR_ATTRIB_NO_RAISE);
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(AGENT), 1u);
    EXPECT_EQ(CharCliAgentGetSecondaryProfession(AGENT), 3u);
    OnProfessionSecondaryBits(AGENT, 0x16);
    EXPECT_EQ(CharCliAgentGetProfessionMask(AGENT), 0x16u);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_PROFESSION_SECONDARY_BITS, {AGENT, 0x16}}}));
}

TEST_F(ChCliAttribTest, ServerMessagesThatNameNoStateOrNoAttributeAreLoggedAndDropped) {
    const uint32_t far[3] = {51, 0, 0};
    const uint32_t high[3] = {20, 13, 13};
    struct Case {
        const char* what;
        void (*send)();
    };
    static const uint32_t* s_far = far;
    static const uint32_t* s_high = high;
    const Case cases[] = {
        {"55 for an agent with a state", [] { CharCliAttribStateCreate(AGENT, 1, 1); }},
        {"55 for agent 0", [] { CharCliAttribStateCreate(0, 1, 1); }},
        {"56 without a state", [] { CharCliAttribSetPoints(AGENT + 1, 3); }},
        {"57 without a state", [] { CharCliAttribSetPointsTotal(AGENT + 1, 3); }},
        {"58 without a state", [] { CharCliAttribLoad(AGENT + 1, 0, nullptr, nullptr, nullptr); }},
        {"58 with attribute 51", [] { CharCliAttribLoad(AGENT, 1, s_far, s_far + 1, s_far + 2); }},
        {"58 with level 13", [] { CharCliAttribLoad(AGENT, 1, s_high, s_high + 1, s_high + 2); }},
        {"59 without a state", [] { CharCliAttribSet(AGENT + 1, 20, 1, 1); }},
        {"59 with attribute 51", [] { CharCliAttribSet(AGENT, 51, 1, 1); }},
        {"59 with level 13", [] { CharCliAttribSet(AGENT, 20, 13, 13); }},
        {"182 for an agent without professions", [] { OnProfessionSecondaryBits(AGENT + 1, 1); }},
    };
    for (const Case& c : cases) {
        CharCliContextReset();
        Describe(9);
        CharCliAttribSet(AGENT, P1_ATTRIB, 4, 4);
        std::vector<uint32_t> before = List();
        Take();
        TestLogLines log;
        c.send();
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        EXPECT_TRUE(Take().empty()) << c.what;
        EXPECT_EQ(List(), before) << c.what;
        EXPECT_EQ(Base(P1_ATTRIB), 4u) << c.what;
        EXPECT_EQ(CharCliAttribGetPointsFree(AGENT), 9) << c.what;
    }
    // 183 for an agent without attributes (another player's character) keeps its professions.
    TestLogLines log;
    CharCliOnProfessions(AGENT + 1, 4, 5, 1);
    EXPECT_TRUE(log.ReadErrors().empty());
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(AGENT + 1), 4u);
    EXPECT_FALSE(CharCliAttribHasState(AGENT + 1));
}

TEST_F(ChCliAttribTest, RaisedLevelsStayWithinTheCostTable) {
    // A raise pending while the server already took the level to 12.
    Describe(100);
    CharCliAttribSet(AGENT, P1_ATTRIB, 11, 11);
    CharCliAttribIncrease(AGENT, P1_ATTRIB);
    CharCliAttribSet(AGENT, P1_ATTRIB, 12, 12);
    EXPECT_EQ(Base(P1_ATTRIB), 12u);
    CharCliAttribModDone(AGENT, 0);
    EXPECT_EQ(Base(P1_ATTRIB), 12u);
    EXPECT_EQ(CharCliAttribGet(AGENT, P1_ATTRIB)->raiseCost, CHAR_ATTRIB_NO_RAISE);
}

TEST_F(ChCliAttribTest, TheAgentsRemovalTakesItsStateAndProfessions) {
    Describe(3);
    CharCliOnAgentRemoved(AGENT);
    EXPECT_FALSE(CharCliAttribHasState(AGENT));
    EXPECT_EQ(CharCliAgentGetPrimaryProfession(AGENT), CHAR_PROFESSIONS);
    EXPECT_EQ(CharCliAgentGetProfessionMask(AGENT), 0u);
    CharCliAttribStateCreate(AGENT, 1, 1);  // the id's next agent starts clean
    EXPECT_TRUE(List().empty());
}

}  // namespace
