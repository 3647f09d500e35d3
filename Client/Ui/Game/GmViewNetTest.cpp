// The game view's split dialogs end to end: their notifications reach the game server stand-in
// over loopback as the gold drop and the item drop, the item drop only on a game map and only
// for an item the client knows; targeting, the select action and party entries; and the
// salvage answers on the item client's own stand-in.

#include "Client/Ui/Game/GmViewDialogs.h"

#include "Base/Os/Linux/Exe/OsTime.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Client/Ui/Game/Social/GmHeroCommander.h"
#include "Client/Ui/Game/Skill/GmSkUse.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Party/Cli/PyCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot();

class GmViewNetTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        m_script->Run([] {
            CharCliContextReset();
            ItemCliGeneral general = {ITEM, 0x1234, 0, 0, 0, 0, 0, 0, 0};
            bool existed;
            IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
        });
    }
    void TearDown() override {
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    void Notify(uint32_t child, uintptr_t data) {
        m_script->Run([&] {
            FrameNotification n = {0, child, 7, data, 0};
            GmViewOnChildNotify(0, n);
        });
    }
    std::vector<uint32_t> Sent(unsigned id) {
        MsgStandInRecord record;
        if (!m_script->Expect(id, &record))
            return {};
        std::vector<uint32_t> words;
        for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
            words.push_back(GcTestRecordU32(record, at));
        return words;
    }

    // A map, the agent views and a character agent of each (agent, player), the local player's
    // being the controlled one; false when an agent has no view.
    bool MakeWorld(uint32_t localPlayer, std::vector<std::pair<uint32_t, uint32_t>> agents) {
        bool valid = false;
        m_script->Run([&] {
            if (!MapCreate(u"Missing.map", 0, nullptr, nullptr))
                return;
            const float dims[4] = {-3000, -3000, 3000, 3000};
            AgentSetWorldDims(dims);
            AvInit();
            IMissionCliGetContext()->playerId = localPlayer;
            IMissionCliGetContext()->map = MISSION_MAP_GAME;
            valid = true;
            float x = 50;
            for (const auto& [agent, player] : agents) {
                AgentCreateInfo info = {};
                info.agent = agent;
                info.classData = CHAR_CLASS_PLAYER_BASE + player;
                info.agentDef = TN_AGENTDEF_CHAR;
                info.position = {{x, 50}, 0, nullptr};
                x += 100;
                info.direction = {0, 1};
                info.facing = 1;
                info.maxSpeed = 100;
                info.moveSpeed = 1;
                info.boundingRadius = 10;
                info.teamRadius = 5;
                info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
                IAgentCreate(info);
                if (CharCliPlayerRecord* record = ICharCliPlayerEntry(player, "test"))
                    record->agent = agent;
                CharCliOnPlayerJoin(player, agent);
                valid = valid && AvValidate(agent);
            }
        });
        return valid;
    }
    void EndWorld() {
        m_script->Run([] {
            CharCliPlayersClear();
            AgentDestroyAll(true);
            AvShutdown();
            CharDataShutdown();
            MapDestroy();
        });
    }

    static constexpr uint32_t ITEM = 7;
    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(GmViewNetTest, TheGoldSplitDropsItsAmount) {
    Notify(GM_VIEW_CHILD_GOLD_SPLIT, 250);
    EXPECT_EQ(Sent(47), (std::vector<uint32_t>{250}));
    // A split of nothing sends nothing.
    Notify(GM_VIEW_CHILD_GOLD_SPLIT, 0);
    EXPECT_TRUE(m_script->NothingSent());
}

TEST_F(GmViewNetTest, TheItemSplitDropsAKnownItemOnAGameMapOnly) {
    const uint32_t split[2] = {ITEM, 3};
    m_script->Run([] { IMissionCliGetContext()->map = MISSION_MAP_OUTPOST; });
    Notify(GM_VIEW_CHILD_ITEM_SPLIT_DROP, (uintptr_t)split);
    EXPECT_TRUE(m_script->NothingSent());
    m_script->Run([] { IMissionCliGetContext()->map = MISSION_MAP_GAME; });
    const uint32_t unknown[2] = {99, 3};
    Notify(GM_VIEW_CHILD_ITEM_SPLIT_DROP, (uintptr_t)unknown);
    const uint32_t none[2] = {0, 3};
    Notify(GM_VIEW_CHILD_ITEM_SPLIT_DROP, (uintptr_t)none);
    Notify(GM_VIEW_CHILD_ITEM_SPLIT_DROP, (uintptr_t)split);
    EXPECT_EQ(Sent(44), (std::vector<uint32_t>{ITEM, 3}));
}

// A single item dropped a minute after the last prompt goes to the server at once, on a game
// map; one the client does not know goes nowhere.
TEST_F(GmViewNetTest, ASingleItemDroppedAfterAMinuteGoesWithoutAQuestion) {
    m_script->Run([] {
        IMissionCliGetContext()->map = MISSION_MAP_GAME;
        GmViewSetLastItemPrompt((uint32_t)OsTimeCounterToMs(OsTimeGetCounter()) - 60000);
        GmViewConfirmDrop(0, 99);
    });
    EXPECT_TRUE(m_script->NothingSent());
    m_script->Run([] { GmViewConfirmDrop(0, ITEM); });
    EXPECT_EQ(Sent(44), (std::vector<uint32_t>{ITEM, 1}));
}

// Targeting through the view: a player the local player may watch is watched as a player
// (message 68), an agent without a player it may watch as an agent (message 66).
TEST_F(GmViewNetTest, TargetingAWatchablePlayerOrAgentWatchesIt) {
    constexpr uint32_t PLAYER = 2, AGENT = 30;
    ASSERT_TRUE(MakeWorld(PLAYER, {{AGENT, PLAYER}}));
    m_script->Run([&] { GmViewTargetAgent(AGENT, PLAYER); });
    // The selection tells the server first: {shown target, automatic target}.
    EXPECT_EQ(Sent(193), (std::vector<uint32_t>{AGENT, 0}));
    EXPECT_EQ(Sent(68), (std::vector<uint32_t>{PLAYER}));
    EXPECT_EQ(GmViewGetState()->target, AGENT);
    m_script->Run([&] { GmViewTargetAgent(AGENT, 0); });
    EXPECT_EQ(Sent(66), (std::vector<uint32_t>{AGENT}));
    // An agent the views do not know is no target and watches nothing.
    m_script->Run([&] { GmViewTargetAgent(AGENT + 1, 0); });
    EXPECT_TRUE(m_script->NothingSent());
    EndWorld();
}

// What a click on a character means: a single click acts only on a foe, a double click on
// anyone; a strong select attacks; the controlled character itself is no action.
TEST_F(GmViewNetTest, TheSelectActionByClickAndAllegiance) {
    constexpr uint32_t OWN = 30, OTHER = 31;
    ASSERT_TRUE(MakeWorld(2, {{OWN, 2}, {OTHER, 3}}));
    struct Case {
        const char* name;
        uint32_t agent;
        uint8_t allegiance;
        bool strong;
        uint32_t flags;
        uint32_t action;
    } cases[] = {
        {"single click, ally", OTHER, 1, false, GM_VIEW_SELECT_DUE_TO_CLICK, 6},
        {"single click, foe", OTHER, 3, false, GM_VIEW_SELECT_DUE_TO_CLICK, 1},
        {"double click, ally", OTHER, 1, false, GM_VIEW_SELECT_DUE_TO_CLICK | GM_VIEW_SELECT_DBL_CLICK, 0},
        {"double click, neutral", OTHER, 2, false, GM_VIEW_SELECT_DUE_TO_CLICK | GM_VIEW_SELECT_DBL_CLICK, 0},
        {"double click, foe", OTHER, 3, false, GM_VIEW_SELECT_DUE_TO_CLICK | GM_VIEW_SELECT_DBL_CLICK, 1},
        {"strong, ally", OTHER, 1, true, 0, 1},
        {"a key, ally", OTHER, 1, false, 0, 0},
        {"the controlled character", OWN, 3, false, GM_VIEW_SELECT_DUE_TO_CLICK | GM_VIEW_SELECT_DBL_CLICK, 6},
    };
    for (const Case& c : cases) {
        uint32_t action = 99;
        m_script->Run([&] {
            AvCharSetAllegiance(c.agent, c.allegiance);
            AvTick(0.016f);  // the views show what their effect queues hold
            action = GmViewGetSelectAction(c.agent, c.strong, c.flags);
        });
        EXPECT_EQ(action, c.action) << c.name;
    }
    EndWorld();
}

// Party entries by key: a player entry is selected, any other targeted; cycling from the
// current target's entry steps over entries whose agent the views do not know.
TEST_F(GmViewNetTest, PartyEntriesAreSelectedAndCycledPastInvalidAgents) {
    static std::vector<std::pair<uint32_t, uint32_t>> s_heard;  // message, id
    auto heard = [](void*, uint32_t msgId, uintptr_t param, uintptr_t) {
        s_heard.push_back({msgId, ((const GmViewGameTarget*)param)->id});
    };
    ASSERT_TRUE(MakeWorld(2, {{30, 2}, {31, 3}}));
    m_script->Run([&] {
        FrameRegisterMessage(UI_MSG_GAME_TARGET, heard, nullptr);
        FrameRegisterMessage(UI_MSG_GAME_SELECT, heard, nullptr);
        // Players 2, 3 and 5 (no character here), then a henchman the views do not know.
        PartyCliParty* party = IPartyCliGetOrCreate(7);
        party->players = {{2, 0, 0}, {3, 0, 0}, {5, 0, 0}};
        party->henchmen = {PartyCliHenchman{40, {}, 0, 0}};
        party->dirty = true;
        IPartyCliGetContext()->client.m_partyClient = party;
    });
    using Heard = std::vector<std::pair<uint32_t, uint32_t>>;
    auto run = [&](std::function<void()> fn) {
        s_heard.clear();
        m_script->Run(fn);
        return s_heard;
    };
    EXPECT_EQ(run([] { GmViewSelectPartyEntry(1); }), (Heard{{UI_MSG_GAME_SELECT, 3}}));
    EXPECT_EQ(run([] { GmViewSelectPartyEntry(3); }), (Heard{{UI_MSG_GAME_TARGET, 40}}));
    EXPECT_EQ(run([] { GmViewSelectPartyEntry(9); }), Heard{});
    EXPECT_EQ(run([] { GmViewSetTarget(0); GmViewCyclePartyEntry(true); }), (Heard{{UI_MSG_GAME_SELECT, 2}}));
    EXPECT_EQ(run([] { GmViewSetTarget(30); GmViewCyclePartyEntry(true); }), (Heard{{UI_MSG_GAME_SELECT, 3}}));
    EXPECT_EQ(run([] { GmViewSetTarget(31); GmViewCyclePartyEntry(true); }), (Heard{{UI_MSG_GAME_SELECT, 2}}));
    EXPECT_EQ(run([] { GmViewSetTarget(30); GmViewCyclePartyEntry(false); }), (Heard{{UI_MSG_GAME_SELECT, 3}}));
    m_script->Run([&] {
        FrameUnregisterMessage(UI_MSG_GAME_TARGET, heard, nullptr);
        FrameUnregisterMessage(UI_MSG_GAME_SELECT, heard, nullptr);
        IPartyCliGetContext()->client.m_partyClient = nullptr;
        GmViewSetTarget(0);
    });
    EndWorld();
}

// A hero-skill key (231: hero 0, slot 2) uses the skill of that slot of the hero in the commander slot on the current
// target (message 28); an empty slot, a free commander slot and the cast lock send nothing.
TEST_F(GmViewNetTest, HeroSkillKeysUseTheHerosSkillOnTheTarget) {
    constexpr uint32_t OWN = 30, HERO = 31, FOE = 32;
    ASSERT_TRUE(MakeWorld(2, {{OWN, 2}, {HERO, 3}, {FOE, 4}}));
    m_script->Run([] {
        GmHeroCommanderReset();
        GmHeroCommanderAssign(HERO);
        const uint32_t skills[8] = {0, 0, 57, 0, 0, 0, 0, 0};
        const uint32_t copies[8] = {};
        CharCliSkillBarLoad(HERO, 8, skills, 8, copies, 1);
        GmViewSetTarget(FOE);
        unsigned hero = 9, slot = 9;
        ASSERT_TRUE(GmViewHeroSkillKey(231, &hero, &slot));
        GmViewUseHeroSkill(hero, slot);
    });
    EXPECT_EQ(Sent(193), (std::vector<uint32_t>{FOE, 0}));
    EXPECT_EQ(Sent(28), (std::vector<uint32_t>{HERO, 57, 0, FOE}));
    m_script->Run([] {
        GmViewUseHeroSkill(0, 3);  // an empty slot
        GmViewUseHeroSkill(1, 2);  // no hero in commander slot 1
        GmViewSetFlag(GM_VIEW_FLAG_SKILL_CAST_LOCK, true);
        GmViewUseHeroSkill(0, 2);
        GmViewSetFlag(GM_VIEW_FLAG_SKILL_CAST_LOCK, false);
    });
    EXPECT_TRUE(m_script->NothingSent());
    m_script->Run([] {
        CharCliSkillBarRemove(HERO);
        GmHeroCommanderReset();
        GmViewSetTarget(0);
    });
    EndWorld();
}

// A skill-bar key uses the controlled character's skill on the selected target (message 28),
// or without one (29); a slot past the bar sends nothing.
TEST_F(GmViewNetTest, SkillBarKeysUseTheControlledCharactersSkill) {
    constexpr uint32_t OWN = 30, FOE = 32;
    ASSERT_TRUE(MakeWorld(2, {{OWN, 2}, {FOE, 4}}));
    m_script->Run([] {
        const uint32_t skills[8] = {0, 0, 0, 0, 0, 0, 61, 0};
        const uint32_t copies[8] = {};
        CharCliSkillBarLoad(OWN, 8, skills, 8, copies, 1);
        GmViewSetTarget(0);
        EXPECT_TRUE(GmSkUseSlot(6));
    });
    EXPECT_EQ(Sent(29), (std::vector<uint32_t>{OWN, 61, 0}));
    m_script->Run([] {
        GmViewSetTarget(FOE);
        EXPECT_TRUE(GmSkUseSlot(6));
    });
    EXPECT_EQ(Sent(193), (std::vector<uint32_t>{FOE, 0}));
    EXPECT_EQ(Sent(28), (std::vector<uint32_t>{OWN, 61, 0, FOE}));
    m_script->Run([] { EXPECT_FALSE(GmSkUseSlot(GM_SK_BAR_SLOTS)); });
    EXPECT_TRUE(m_script->NothingSent());
    m_script->Run([] {
        CharCliSkillBarRemove(OWN);
        GmViewSetTarget(0);
    });
    EndWorld();
}

// The item client's requests on a stand-in of their own.
const bool s_itemMessages = (ItemCliRegisterMessages(), true);

class GmViewSalvageNetTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered && s_itemMessages);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = ItemCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = ItemCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        m_script->Run([] { ItemCliReset(); });
    }
    void TearDown() override {
        m_script->Run([] { ItemCliReset(); });
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    std::unique_ptr<GameMsgScript> m_script;
};

// Salvage against the stand-in: a plain item under an ordinary kit is accepted at once
// (message 122), a special item that is not rare is refused (120), an item the client does not
// know is cancelled; the prompts' answers accept (122, or 121 for the second prompt) or cancel.
TEST_F(GmViewSalvageNetTest, SalvageIsAcceptedRefusedOrAnsweredByItsPrompts) {
    constexpr uint32_t PLAIN = 20, SPECIAL = 21;
    m_script->Run([] {
        for (uint32_t id : {PLAIN, SPECIAL}) {
            ItemCliGeneral general = {id, 0x1234, 0, 0, 0, id == SPECIAL ? 1498u + 1 : 5u + 1, 0, 0, 0};
            bool existed;
            ItemClient::CItem* item = IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
            IItemCliSetDetails(IItemCliGetContext(), item, 0, 1, nullptr, 0, nullptr);
        }
    });
    struct Case {
        const char* what;
        uint32_t item;
        unsigned sent;
    } cases[] = {{"a plain item", PLAIN, 122}, {"a special item", SPECIAL, 120}, {"an unknown item", 99, 120}};
    for (const Case& c : cases) {
        m_script->Run([&] {
            const uint32_t record[5] = {1, c.item, 0, 0, 0};
            GmViewConfirmSalvage(0, record);
        });
        MsgStandInRecord record;
        EXPECT_TRUE(m_script->Expect(c.sent, &record)) << c.what;
    }
    struct Answer {
        uint32_t prompt, notify;
        unsigned sent;
    } answers[] = {{GM_VIEW_CHILD_SALVAGE_PROMPT, 12, 122},
                   {GM_VIEW_CHILD_SALVAGE_PROMPT_RARE, 12, 121},
                   {GM_VIEW_CHILD_SALVAGE_PROMPT, 10, 120},
                   {GM_VIEW_CHILD_SALVAGE_PROMPT_RARE, 10, 120}};
    for (const Answer& a : answers) {
        m_script->Run([&] { GmViewOnSalvagePrompt(a.prompt, a.notify); });
        MsgStandInRecord record;
        EXPECT_TRUE(m_script->Expect(a.sent, &record)) << a.prompt << " " << a.notify;
    }
    m_script->Run([] { GmViewOnSalvagePrompt(GM_VIEW_CHILD_SALVAGE_PROMPT, 9); });
    EXPECT_TRUE(m_script->NothingSent());
}

}  // namespace
