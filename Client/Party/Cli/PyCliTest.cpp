// The party client against a scripted game server on loopback: parties built and changed by
// the server's messages, the flags and refusals of the requests as the server sees them, the
// party search, and the messages it drops.

#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Party/Cli/PyCliSearch.h"

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <set>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), PartyCliRegisterSlot(), PartyCliRegisterMessages(), true);

struct Heard {
    uint32_t id;
    uint32_t first;  // the payload's first word, or the parameter itself
    uint32_t second;
};
std::vector<Heard> s_heard;

// Messages whose parameter is the value itself, or that carry no payload.
const std::set<uint32_t> VALUE_PARAMS = {
    UI_MSG_PARTY_SEARCH_CLEARED, UI_MSG_PARTY_SEARCH_FLAG_CLEARED, UI_MSG_PARTY_SEARCH_FLAG_SET,
    UI_MSG_PARTY_SEARCH_MARKED,  UI_MSG_PARTY_SEARCH_REMOVED,      UI_MSG_PARTY_LEADER_FLAG,
    UI_MSG_PARTY_OBSERVED,       UI_MSG_PARTY_REDIRECT,            UI_MSG_TOURNAMENT_LIST_CHANGED,
};

// Payloads of one word: the second is not theirs to read.
const std::set<uint32_t> ONE_WORD_PAYLOADS = {
    UI_MSG_PARTY_FLAG_10,        UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_INVITE_IN_ADDED,
    UI_MSG_PARTY_INVITE_OUT_ADDED, UI_MSG_PARTY_LOCKED,         UI_MSG_PARTY_MEMBERSHIP_CHANGED,
};

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t param2) {
    Heard heard = {msgId, (uint32_t)param1, (uint32_t)param2};
    if (msgId == UI_MSG_PARTY_SEARCH_ADDED || msgId == UI_MSG_PARTY_SEARCH_UPDATED) {
        heard.first = ((const PartySearchEntry*)param1)->id;
    } else if (!VALUE_PARAMS.count(msgId) && param1 && msgId != UI_MSG_CHAT_MESSAGE &&
               msgId != UI_MSG_PARTY_FORMATION) {
        const uint32_t* words = (const uint32_t*)param1;
        heard.first = words[0];
        if (!ONE_WORD_PAYLOADS.count(msgId))
            heard.second = words[1];
    }
    s_heard.push_back(heard);
}

const uint32_t UI_IDS[] = {
    UI_MSG_PARTY_CALLED_TARGET,       UI_MSG_TOURNAMENT_LIST_CHANGED,   UI_MSG_PARTY_HENCHMAN_ADDED,
    UI_MSG_PARTY_HENCHMAN_REMOVED,    UI_MSG_PARTY_HENCHMEN_CLEARED,    UI_MSG_PARTY_INVITE_IN_ADDED,
    UI_MSG_PARTY_INVITE_OUT_ADDED,    UI_MSG_PARTY_PLAYER_FLAG0_SET,    UI_MSG_PARTY_PLAYER_FLAG2_CLEARED,
    UI_MSG_PARTY_PLAYER_FLAG0_CLEARED, UI_MSG_PARTY_PLAYER_FLAG2_SET,   UI_MSG_PARTY_PLAYER_FLAG1_CHANGED,
    UI_MSG_PARTY_INVITE_LIST_REMOVED, UI_MSG_PARTY_EXTRA_COUNT,         UI_MSG_PARTY_BATTLE_START,
    UI_MSG_PARTY_CLIENT_READY,        UI_MSG_PARTY_ERROR,               UI_MSG_PARTY_EVENT_117,
    UI_MSG_PARTY_EVENT_12C,           UI_MSG_PARTY_FLAG_10,             UI_MSG_PARTY_FORMATION,
    UI_MSG_PARTY_HERO_ADDED,          UI_MSG_PARTY_HERO_REMOVED,        UI_MSG_PARTY_LEADER_FLAG,
    UI_MSG_PARTY_LOCKED,              UI_MSG_PARTY_MEMBERSHIP_CHANGED,  UI_MSG_PARTY_MINION_ADDED,
    UI_MSG_PARTY_MINION_REMOVED,      UI_MSG_PARTY_OBSERVED,            UI_MSG_PARTY_PLAYER_ADDED,
    UI_MSG_PARTY_PLAYER_REMOVED,      UI_MSG_PARTY_REDIRECT,            UI_MSG_PARTY_SEARCH_ADDED,
    UI_MSG_PARTY_SEARCH_CLEARED,      UI_MSG_PARTY_SEARCH_FLAG_CLEARED, UI_MSG_PARTY_SEARCH_FLAG_SET,
    UI_MSG_PARTY_SEARCH_MARKED,       UI_MSG_PARTY_SEARCH_REMOVED,      UI_MSG_PARTY_SEARCH_UPDATED,
    UI_MSG_PARTY_STATE,               UI_MSG_PARTY_STATUS_TEXT,         UI_MSG_PARTY_WAIT,
    UI_MSG_CHAT_MESSAGE,              UI_MSG_MISSION_INFO,
};

MsgWord W(const char16_t* text) {
    return (MsgWord)text;
}

uint32_t Word(const MsgStandInRecord& record, unsigned index) {
    uint32_t value = 0;
    if (record.bytes.size() >= 4 * (index + 1))
        memcpy(&value, record.bytes.data() + 4 * index, 4);
    return value;
}

class PartyCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = PartyCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = PartyCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            PartyCliReset();
            PartyCliSetTournamentWord(0);
        });
        s_heard.clear();
        m_log.Read();
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    // Sends a server record and waits for a round trip to show it handled.
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    std::vector<uint32_t> Told() {
        std::vector<uint32_t> ids;
        for (const Heard& heard : s_heard)
            ids.push_back(heard.id);
        s_heard.clear();
        return ids;
    }
    std::vector<std::string> Errors() { return m_log.ReadErrors(); }
    // Party 7 built by the server with players 100 and 101, made the own party (leader).
    void BuildOwnParty(bool leader = true) {
        Serve({466, 7});
        Serve({459, 7, 100, 3});
        Serve({459, 7, 101, 0});
        Serve({467, 7});
        Serve({434, 7, leader});
        s_heard.clear();
    }

    std::unique_ptr<GameMsgScript> m_script;
    TestLogLines m_log;
};

using Ids = std::vector<uint32_t>;

TEST_F(PartyCliTest, BuildFillsSilentlyThenSingleChangesAnnounce) {
    Serve({466, 7});
    Serve({459, 7, 100, 7});
    Serve({450, 7, 101, 900, 2, 5});  // a hero before its owner
    Serve({459, 7, 101, 0});
    Serve({447, 7, 800, W(u"Henchman"), 1, 2});
    Serve({467, 7});
    EXPECT_EQ(Told(), Ids{}) << "a build is silent";
    Serve({434, 7, 1});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_CLIENT_READY, UI_MSG_PARTY_LEADER_FLAG}));
    Run([] {
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 7u);
        EXPECT_EQ(PartyCliGetParty(0), PartyCliGetParty(7)) << "0 and the real id reach one record";
        EXPECT_EQ(PartyCliGetPlayer(0, 0)->flags, 3u) << "flags beyond the two low bits are dropped";
        EXPECT_TRUE(PartyCliIsPlayerLeader());
        EXPECT_EQ(PartyCliGetHenchmanCount(7), 1u);
        EXPECT_EQ(std::u16string(PartyCliGetHenchman(7, 0)->name), u"Henchman");
        uint32_t owner = 0;
        EXPECT_TRUE(PartyCliFindHero(0, 900, &owner));
        EXPECT_EQ(owner, 101u);
        // Players in order, each with its heroes, then henchmen.
        const PartyCliTeamEntry* hero = PartyCliFindMemberByAgent(0, 900);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->position, 2u);
        EXPECT_EQ(PartyCliFindMemberByAgent(0, 800)->position, 3u);
        EXPECT_EQ(PartyCliFindMemberByPlayer(0, 101)->position, 1u);
        EXPECT_EQ(PartyCliFindMemberByAgent(0, 12345), nullptr);
    });
    Serve({459, 7, 102, 0});
    Serve({465, 7, 102, 1});
    Serve({464, 7, 100});
    ASSERT_EQ(s_heard.size(), 3u);
    EXPECT_EQ(s_heard[0].id, (uint32_t)UI_MSG_PARTY_PLAYER_ADDED);
    EXPECT_EQ(s_heard[0].first, 0u) << "the own party is reported as 0";
    EXPECT_EQ(s_heard[1].id, (uint32_t)UI_MSG_PARTY_PLAYER_FLAG1_CHANGED);
    EXPECT_EQ(s_heard[2].id, (uint32_t)UI_MSG_PARTY_PLAYER_REMOVED);
    EXPECT_EQ(s_heard[2].second, 100u);
    s_heard.clear();
    Run([] {
        EXPECT_EQ(PartyCliIsPlayerFlagSet(0, 102), 1u);
        EXPECT_EQ(PartyCliIsPlayerFlagSet(0, 101), 0u);
        EXPECT_EQ(PartyCliIsPlayerFlagSet(55, 101), 1u) << "an absent party answers 1";
        EXPECT_EQ(PartyCliFindMemberByPlayer(0, 101)->position, 0u) << "re-indexed after the removal";
    });
    // A second build of the same id replaces the lists but keeps the minions.
    Run([] { PartyCliAddMinion(7, 555); });
    Serve({466, 7});
    Serve({459, 7, 300, 0});
    Serve({467, 7});
    Run([] {
        EXPECT_EQ(PartyCliGetPlayerCount(0), 1u);
        EXPECT_EQ(PartyCliGetHenchmanCount(0), 0u);
        EXPECT_EQ(PartyCliGetMinionCount(0), 1u);
        EXPECT_EQ(PartyCliFindMemberByAgent(0, 555)->position, 1u);
    });
}

TEST_F(PartyCliTest, HeroWithoutOwnerGetsPlaceOnceOwnerArrives) {
    BuildOwnParty();
    Serve({450, 7, 200, 901, 0, 0});
    Run([] { EXPECT_EQ(PartyCliFindMemberByAgent(0, 901), nullptr); });
    Serve({459, 7, 200, 0});
    Run([] {
        const PartyCliTeamEntry* hero = PartyCliFindMemberByAgent(0, 901);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->position, PartyCliFindMemberByPlayer(0, 200)->position + 1);
    });
    // A hero id of 0 leaves without a notice; an absent agent is no error.
    Serve({451, 7, 200, 901});
    Serve({451, 7, 200, 999});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_HERO_ADDED, UI_MSG_PARTY_PLAYER_ADDED}));
    Serve({450, 7, 200, 902, 3, 0});
    Serve({451, 7, 200, 902});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_HERO_ADDED, UI_MSG_PARTY_HERO_REMOVED}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PartyCliTest, MinionOnUnknownPartyKeptThroughBuild) {
    Run([] { PartyCliAddMinion(9, 44); });
    Run([] { PartyCliAddMinion(9, 44); });
    EXPECT_EQ(Told(), Ids{UI_MSG_PARTY_MINION_ADDED}) << "an agent is listed once";
    Serve({466, 9});
    Serve({459, 9, 1, 0});
    Serve({467, 9});
    Run([] {
        EXPECT_EQ(PartyCliGetMinionCount(9), 1u);
        PartyCliRemoveMinion(9, 44);
        PartyCliRemoveMinion(9, 44);
        EXPECT_EQ(PartyCliGetMinionCount(9), 0u);
    });
    EXPECT_EQ(Told(), Ids{UI_MSG_PARTY_MINION_REMOVED});
}

TEST_F(PartyCliTest, CalledTargetsKeepRecentOrder) {
    BuildOwnParty();
    Run([] {
        PartyCliSetCalledTarget(100, 50);
        PartyCliSetCalledTarget(101, 51);
        EXPECT_EQ(PartyCliGetCalledTargetEntry(0)->playerId, 101u);
        PartyCliSetCalledTarget(100, 52);  // re-called: to the recent end
        EXPECT_EQ(PartyCliGetCalledTargetEntry(0)->playerId, 100u);
        EXPECT_EQ(PartyCliGetCalledTargetEntry(1)->playerId, 101u);
        EXPECT_EQ(PartyCliGetCalledTargetEntry(2), nullptr);
        PartyCliSetCalledTarget(999, 53);  // not listed: nothing
    });
    s_heard.clear();
    Run([] { PartyCliSetCalledTarget(100, 0); });
    ASSERT_EQ(s_heard.size(), 1u);
    // The cleared one was the most recent: the payload names the one now last.
    EXPECT_EQ(s_heard[0].first, 101u);
    EXPECT_EQ(s_heard[0].second, 51u);
    Run([] { EXPECT_EQ(PartyCliGetCalledTarget(100), 0u); });
    // A new build of the own party replaces its players: the old positions go with them.
    Serve({466, 7});
    Serve({459, 7, 300, 0});
    Serve({467, 7});
    Run([] {
        EXPECT_EQ(PartyCliGetCalledTargetEntry(0), nullptr);
        PartyCliSetCalledTarget(300, 60);
        PartyCliSetCalledTarget(300, 0);
        EXPECT_EQ(PartyCliGetCalledTargetEntry(0), nullptr);
    });
}

// Server mistakes: each is dropped with one error line and changes nothing the windows see.
TEST_F(PartyCliTest, ServerMistakesDropped) {
    BuildOwnParty();
    struct Case {
        const char* what;
        std::initializer_list<MsgWord> words;
    } cases[] = {
        {"own party without a record", {434, 33, 1}},
        {"player flag for a party not held", {460, 33, 100}},
        {"player flag 1 for a party not held", {465, 33, 100, 1}},
        {"flag for a player not listed", {462, 7, 555}},
        {"removal of a player not listed", {464, 7, 555}},
        {"invite removal of an unlinked party", {454, 7}},
        {"invite for an absent party", {453, 33}},
        {"build end without a build", {467, 7}},
        {"battle removal outside the table", {439, 5}},
        {"search removal of a missing entry", {480, 4}},
        {"search sizes beyond the table", {481, 4000, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script->Send(c.words);
        ASSERT_TRUE(m_script->NothingSent());
        EXPECT_EQ(Told(), Ids{});
        EXPECT_EQ(Errors().size(), 1u);
    }
    Run([] { EXPECT_EQ(PartyCliGetPlayerPartyId(), 7u); });
    // A link state mistake after a right one.
    Serve({466, 8});
    Serve({467, 8});
    Serve({452, 8});
    Serve({452, 8});
    EXPECT_EQ(Told(), Ids{UI_MSG_PARTY_INVITE_OUT_ADDED});
    EXPECT_EQ(Errors().size(), 1u);
    // 442 without a held lock skips the release.
    Serve({442});
    EXPECT_EQ(Told(), (Ids{UI_MSG_TOURNAMENT_LIST_CHANGED, UI_MSG_PARTY_LOCKED}));
    EXPECT_EQ(Errors().size(), 1u);
    Run([] { EXPECT_FALSE(PartyCliIsMembershipLocked()); });
    // 466 while a build is open discards the open one.
    Serve({466, 20});
    Serve({459, 20, 1, 0});
    Serve({466, 21});
    EXPECT_EQ(Errors().size(), 1u);
    Serve({467, 20});
    EXPECT_EQ(Errors().size(), 1u) << "the discarded build cannot be ended";
    Serve({467, 21});
    Run([] {
        EXPECT_EQ(PartyCliGetParty(20), nullptr);
        ASSERT_NE(PartyCliGetParty(21), nullptr);
        EXPECT_EQ(PartyCliGetPlayerCount(21), 0u);
    });
}

TEST_F(PartyCliTest, ListCapRefusesSixtyFifthPlayer) {
    BuildOwnParty();
    for (uint32_t i = 0; i < PARTY_LIST_MAX - 2; ++i)
        m_script->Send({459, 7, 1000 + i, 0});
    Serve({459, 7, 5000, 0});
    Run([] { EXPECT_EQ(PartyCliGetPlayerCount(0), PARTY_LIST_MAX); });
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PartyCliTest, CodesOutsideTablesStayBounded) {
    Serve({444, 200});
    Serve({486, 9});
    ASSERT_EQ(Told(), (Ids{UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE, UI_MSG_PARTY_STATUS_TEXT}));
    Run([] { EXPECT_EQ(PartyCliErrorText(200), PartyCliErrorText(PARTY_CODE_NOT_NOW)); });
}

TEST_F(PartyCliTest, InvitationsAndTheirAnswers) {
    BuildOwnParty();
    Serve({466, 8});
    Serve({459, 8, 400, 0});
    Serve({467, 8});
    Serve({453, 8});
    Serve({466, 9});
    Serve({459, 9, 401, 0});
    Serve({467, 9});
    Serve({452, 9});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_INVITE_IN_ADDED, UI_MSG_PARTY_INVITE_OUT_ADDED}));
    Run([] {
        std::vector<uint32_t> in, out;
        PartyCliGetInvitesIn(&in);
        PartyCliGetInvitesOut(&out);
        EXPECT_EQ(in, std::vector<uint32_t>{8});
        EXPECT_EQ(out, std::vector<uint32_t>{9});
        EXPECT_TRUE(PartyCliIsPlayerInvited(401));
        EXPECT_FALSE(PartyCliIsPlayerInvited(400));
        PartyCliCancelInvite(8);  // not an outgoing invitation: refused here
        PartyCliAcceptInvite(8);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(156, &record));
    EXPECT_EQ(Word(record, 1), 8u);
    EXPECT_EQ(Errors().size(), 1u);
    Serve({455, 8});
    Serve({457, 9});
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_EQ(s_heard[0].second, 0u);
    EXPECT_EQ(s_heard[1].second, 3u);
    Run([] { EXPECT_FALSE(PartyCliIsPlayerInvited(401)); });
}

TEST_F(PartyCliTest, FormationAskedOnceThenKept) {
    Run([] { PartyCliShowFormation(); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(154, &record));
    static const uint16_t values[2] = {7, 0xffff};
    Serve({471, 2, (MsgWord)values, 1, 10, 20, 30});
    EXPECT_EQ(Told(), Ids{UI_MSG_PARTY_FORMATION});
    Run([] {
        const PartyCliFormation& formation = IPartyCliGetContext()->formation;
        EXPECT_EQ(formation.values, (std::vector<uint32_t>{7, 0xffff}));
        EXPECT_EQ(formation.triples, (std::vector<uint32_t>{10, 20, 30}));
        PartyCliShowFormation();
    });
    EXPECT_EQ(Told(), Ids{UI_MSG_PARTY_FORMATION});
    EXPECT_TRUE(m_script->NothingSent()) << "a kept formation is shown without asking";
}

TEST_F(PartyCliTest, ErrorTextRows) {
    auto coded = [](uint32_t textId, TextArgs args = {}) {
        TArray<char16_t> buffer;
        TextEncodeString(&buffer, textId, args);
        std::vector<char16_t> out(buffer.Ptr(), buffer.Ptr() + buffer.Count());
        if (out.empty() || out.back() != 0)
            out.push_back(0);
        return out;
    };
    const struct {
        uint32_t code;
        uint32_t textId;
    } rows[] = {{0, 59896}, {2, 2599}, {43, 2599}, {56, 2610}, {80, 89156}, {81, 2599}, {255, 2599}};
    Run([&] {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.code);
            EXPECT_EQ(PartyCliErrorText(row.code), coded(row.textId));
        }
        std::vector<char16_t> nested = coded(82779);
        EXPECT_EQ(PartyCliErrorText(71), coded(82876, {{TEXT_PARAM_CODED1, nested.data()}}));
    });
}

// Requests: the code the client computes, and whether the server sees the request.
TEST_F(PartyCliTest, RequestRefusals) {
    struct Case {
        const char* what;
        uint32_t flags;  // set before the request
        uint32_t battleState;
        int request;     // 152, 153, 163, 164 (slot 0 / slot 2), 165
        uint32_t slot;
        uint32_t code;
        Ids heard;
    } cases[] = {
        {"enter while queued", PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED, 0, 152, 0, 43,
         {UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE}},
        {"enter pending even when queued", PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED | PARTY_FLAG_ENTRY_PENDING, 0, 152, 0,
         2, {UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE}},
        {"enter not leader", 0, 0, 152, 0, 56, {UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE}},
        {"enter allowed", PARTY_FLAG_LEADER, 0, 152, 0, 81, {}},
        {"state change not queued", PARTY_FLAG_LEADER, 0, 153, 0, 43, {UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE}},
        {"leave while leaving", PARTY_FLAG_LEAVE_PENDING, 0, 163, 0, 43, {UI_MSG_CHAT_MESSAGE, UI_MSG_PARTY_STATE}},
        {"battle slot 0", PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED, 0, 164, 0, 43, {UI_MSG_PARTY_ERROR}},
        {"battle slot 2", PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED, 0, 164, 2, 81, {}},
        {"battle in a battle state", PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED, 1, 164, 2, 43, {UI_MSG_PARTY_ERROR}},
        {"map while in battle", PARTY_FLAG_LEADER, 2, 165, 0, 43, {UI_MSG_PARTY_ERROR}},
        {"map not leader", 0, 0, 165, 0, 56, {UI_MSG_PARTY_ERROR}},
    };
    BuildOwnParty(false);
    Serve({435, 0, 1, W(u"Zero"), 5, 1, 0});
    Serve({435, 2, 1, W(u"Two"), 5, 1, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run([&] {
            IPartyCliGetContext()->client.flags = c.flags;
            PartyCliSetBattleState(c.battleState);
        });
        s_heard.clear();
        uint32_t code = Get<uint32_t>([&] {
            switch (c.request) {
            case 152:
                return PartyCliSendEnter();
            case 153:
                return PartyCliSendStateChange();
            case 163:
                return PartyCliSendLeave();
            case 164:
                return PartyCliJoinBattle(c.slot, u"go");
            default:
                return PartyCliEnterMap(1);
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Told(), c.heard);
        if (code == PARTY_CODE_ALLOWED) {
            MsgStandInRecord record;
            ASSERT_TRUE(m_script->Expect((unsigned)c.request, &record));
            if (c.request == 164) {
                EXPECT_EQ(Word(record, 1), c.slot);
            }
            Run([] { EXPECT_TRUE(PartyCliGetFlags() & PARTY_FLAGS_PENDING); });
        } else {
            EXPECT_TRUE(m_script->NothingSent());
        }
    }
}

TEST_F(PartyCliTest, RedirectAcceptedOnlyByLeaderWithNothingPending) {
    BuildOwnParty(true);
    EXPECT_FALSE(Get<bool>([] { return PartyCliAcceptRedirect(); })) << "no redirect offered";
    Serve({472});
    Run([] { PartyCliSetBattleState(1); });
    EXPECT_FALSE(Get<bool>([] { return PartyCliAcceptRedirect(); })) << "in a battle state";
    Run([] { PartyCliSetBattleState(0); });
    EXPECT_TRUE(Get<bool>([] { return PartyCliAcceptRedirect(); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(167, &record));
    EXPECT_FALSE(Get<bool>([] { return PartyCliAcceptRedirect(); })) << "now pending";
    EXPECT_TRUE(m_script->NothingSent());
}

TEST_F(PartyCliTest, QueueAndBattleState) {
    BuildOwnParty();
    Serve({441});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_MEMBERSHIP_CHANGED, UI_MSG_PARTY_LOCKED}));
    Run([] { EXPECT_TRUE(PartyCliIsFlag6()); });
    Serve({473, 2, 1, W(u"Wait")});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_BATTLE_START, UI_MSG_PARTY_WAIT}));
    Serve({473, 2, 0, W(u"")});
    EXPECT_EQ(Told(), Ids{}) << "the same state only updates the waiting flag";
    Run([] { EXPECT_FALSE(PartyCliGetFlags() & PARTY_FLAG_WAITING); });
    Serve({473, 3, 1, W(u"")});
    EXPECT_EQ(Told(), Ids{});
    Run([] { EXPECT_TRUE(PartyCliIsBattleBusy()); });
    Serve({473, 0, 0, W(u"")});
    Serve({442});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_BATTLE_START, UI_MSG_TOURNAMENT_LIST_CHANGED, UI_MSG_PARTY_LOCKED,
                          UI_MSG_PARTY_MEMBERSHIP_CHANGED}));
    EXPECT_TRUE(Errors().empty());
    Run([] { EXPECT_FALSE(PartyCliIsMembershipLocked()); });
}

TEST_F(PartyCliTest, BattleTable) {
    Serve({435, 1, 6, W(u"Silent"), 5, 1, 0});
    EXPECT_EQ(Told(), Ids{}) << "type 6 is stored silently";
    Serve({438});
    EXPECT_EQ(Told(), Ids{UI_MSG_TOURNAMENT_LIST_CHANGED});
    Serve({437, 25, 1, W(u"Far"), 5, 1, 0});
    Serve({437, 3, 1, W(u"Beyond the limit"), 5, 1, 0});
    Run([] {
        EXPECT_NE(PartyCliGetBattle(25), nullptr) << "a high slot is taken while the table is small";
        EXPECT_EQ(PartyCliGetBattle(3), nullptr) << "the table spans 20 slots or more";
        EXPECT_EQ(std::u16string(PartyCliGetBattle(1)->name), u"Silent");
        // Type 6 without a tournament fails the filter; the plain battle at 25 passes.
        uint32_t cookie = 0;
        const PartyCliBattle* battle = PartyCliEnumBattles(&cookie);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->slot, 25u);
        EXPECT_EQ(PartyCliEnumBattles(&cookie), nullptr);
    });
    Serve({436});
    Run([] { EXPECT_EQ(PartyCliGetBattle(25), nullptr); });
}

TEST_F(PartyCliTest, ResetKeepsTournamentWord) {
    BuildOwnParty();
    Serve({445, 1});
    Serve({469});
    Run([] {
        PartyCliReset();
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
        EXPECT_EQ(PartyCliGetPlayerCount(0), 0u);
        EXPECT_EQ(PartyCliGetPlayer(7, 0), nullptr);
        EXPECT_FALSE(PartyCliIsObserving());
        EXPECT_TRUE(PartyCliIsBattleBusy());
    });
}

TEST_F(PartyCliTest, SearchEntriesAndRequestBits) {
    Serve({478, 300, 4, 2, 3, 0, 1, 1, W(u"Come"), W(u"Leader"), 1, 2, 20, 99});
    Serve({478, 5, 4, 2, 3, 0, 1, 1, W(u"Other"), W(u"Lead"), 1, 2, 20, 98});
    Serve({478, 5, 4, 2, 3, 0, 1, 1, W(u"Other"), W(u"Lead"), 1, 2, 20, 98});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_SEARCH_ADDED, UI_MSG_PARTY_SEARCH_ADDED, UI_MSG_PARTY_SEARCH_UPDATED}));
    Run([] {
        uint32_t cookie = 0;
        std::vector<uint32_t> found;
        while (const PartySearchEntry* entry = PartyCliSearchEnum(&cookie))
            found.push_back(entry->id);
        EXPECT_EQ(found, (std::vector<uint32_t>{5, 300})) << "the gaps are skipped";
        EXPECT_EQ(std::u16string(PartyCliSearchGetEntry(300)->leaderName), u"Leader");
        EXPECT_EQ(PartyCliSearchGetEntry(300)->sortKey, 99u);
    });
    Serve({479, 5});
    Serve({476, 5, 300});
    Serve({476, 300, 5});
    Run([] {
        EXPECT_TRUE(PartyCliSearchHasEntry(300));
        EXPECT_TRUE(PartyCliSearchTestEntry(300));
    });
    Serve({477, 300, 300});  // no own entry in the pair
    Serve({482, 300, 1, 1});  // unchanged
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_SEARCH_CLEARED, UI_MSG_PARTY_SEARCH_MARKED, UI_MSG_PARTY_SEARCH_FLAG_SET}));
    Serve({482, 300, 2, 0});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].second, 6u);
    s_heard.clear();
    Serve({480, 300});
    EXPECT_EQ(Told(), (Ids{UI_MSG_PARTY_SEARCH_FLAG_CLEARED, UI_MSG_PARTY_SEARCH_REMOVED}));
    Run([] {
        EXPECT_FALSE(PartyCliSearchHasEntry(300));
        EXPECT_FALSE(PartyCliSearchTestEntry(300));
    });
    Serve({476, 5, 77});
    Serve({479, 5});
    Run([] { EXPECT_EQ(PartyCliSearchGetOwnEntry(), 5u); });
    // The requests go out only for entries that exist.
    Run([] {
        PartyCliSearchSendRequest(300);
        PartyCliSearchSendRequest(5);
    });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(172, &record));
    EXPECT_EQ(Word(record, 1), 5u);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
