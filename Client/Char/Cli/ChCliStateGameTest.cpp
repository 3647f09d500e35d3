// The attribute, hero and observer state driven from the game stand-in through the client's
// own receive path, with the client's requests read back by the stand-in.

#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/ChCliObserver.h"

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapApi.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <memory>
#include <string.h>
#include <vector>

namespace {

// The item client too: a hero's look is read from the player's inventory.
const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot() && (ItemCliRegisterMessages(), true);

constexpr uint32_t CHARACTER = 30;
constexpr uint32_t HERO_AGENT = 31;
constexpr uint32_t HERO = 4;
constexpr uint32_t FOE = 32;

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

std::vector<uint32_t> s_ui;  // the ids of the broadcasts, in order
std::vector<std::vector<uint32_t>> s_rankings;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    s_ui.push_back(msgId);
    if (msgId == UI_MSG_OBSERVED_PARTIES) {
        const CharCliUiObservedParties* parties = (const CharCliUiObservedParties*)param;
        s_rankings.emplace_back(parties->tokens, parties->tokens + parties->count);
    }
}

const uint32_t UI_IDS[] = {UI_MSG_ATTRIBUTES_CHANGED, UI_MSG_ATTRIBUTE_POINTS, UI_MSG_HERO_ADDED,
                           UI_MSG_HERO_ACTIVATED,     UI_MSG_HERO_AI_MODE,     UI_MSG_HERO_MOVE_TO_POINT,
                           UI_MSG_OBSERVED_PARTIES};

class ChCliStateGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned count;
        const MsgSendDef* send = CharMsgGetSendTable(&count);
        m_send.assign(send, send + count);
        send = ItemCliGetSendTable(&count);
        m_send.insert(m_send.end(), send, send + count);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&count);
        m_recv.assign(recv, recv + count);
        recv = ItemCliGetRecvTable(&count);
        m_recv.insert(m_recv.end(), recv, recv + count);
        m_script = std::make_unique<GameMsgScript>(m_send.data(), (unsigned)m_send.size(), m_recv.data(),
                                                   (unsigned)m_recv.size());
        ASSERT_TRUE(m_script->Connect());
        m_script->Run([] {
            CharCliContextReset();
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            for (uint32_t id : UI_IDS)
                FrameRegisterMessage(id, OnUi, nullptr);
        });
        s_ui.clear();
        s_rankings.clear();
    }
    void TearDown() override {
        m_script->Run([] {
            for (uint32_t id : UI_IDS)
                FrameUnregisterMessage(id, OnUi, nullptr);
            AvSelectAgent(0);
            AgentDestroyAll(true);
            CharDataShutdown();
            CharCliContextReset();
            ItemCliReset();
        });
        m_script.reset();
    }
    // Sends the record and pumps until the broadcast has come.
    void Serve(std::initializer_list<MsgWord> words, uint32_t until) {
        size_t seen = std::count(s_ui.begin(), s_ui.end(), until);
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return (size_t)std::count(s_ui.begin(), s_ui.end(), until) > seen; }))
            << "message " << words.begin()[0];
    }
    std::vector<uint32_t> Request(unsigned id) {
        MsgStandInRecord record;
        if (!m_script->Expect(id, &record))
            return {};
        std::vector<uint32_t> words;
        for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
            words.push_back(GcTestRecordU32(record, at));
        return words;
    }

    std::vector<MsgSendDef> m_send;
    std::vector<MsgRecvDef> m_recv;
    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(ChCliStateGameTest, AttributesAreCreatedLoadedRaisedAndSettled) {
    m_script->Send({55, CHARACTER, 20, 60});
    m_script->Send({183, CHARACTER, 1, 2, 0});
    static uint32_t list[48] = {20, 21, 7, 3, 7, 3};
    m_script->Send({58, CHARACTER, 6, W(list)});
    // The professions' own broadcasts come first: wait for the load itself.
    ASSERT_TRUE(m_script->App().PumpUntil([&] {
        bool loaded = false;
        m_script->Run([&] { loaded = CharCliAttribHasState(CHARACTER) && CharCliAttribGet(CHARACTER, 21)->baseValue; });
        return loaded;
    }));
    m_script->Run([] {
        EXPECT_EQ(CharCliAttribGet(CHARACTER, 20)->baseValue, 7u);
        EXPECT_EQ(CharCliAttribGetPointsTotal(CHARACTER), 60u);
        EXPECT_TRUE(CharCliAttribIncrease(CHARACTER, 20));
        EXPECT_EQ(CharCliAttribGetPointsFree(CHARACTER), 11);
    });
    EXPECT_EQ(Request(15), (std::vector<uint32_t>{CHARACTER, 0, 20}));
    // The server takes the raise: its new values, then the settlement.
    m_script->Send({59, CHARACTER, 20, 8, 8});
    m_script->Send({56, CHARACTER, 11});
    Serve({54, CHARACTER, 0}, UI_MSG_ATTRIBUTE_POINTS);
    ASSERT_TRUE(m_script->App().PumpUntil([&] {
        bool settled = false;
        m_script->Run([&] { settled = ICharCliGetContext()->attribs.states.at(0).pending.empty(); });
        return settled;
    }));
    m_script->Run([] {
        EXPECT_EQ(CharCliAttribGet(CHARACTER, 20)->baseValue, 8u);
        EXPECT_EQ(CharCliAttribGet(CHARACTER, 20)->raiseCost, 11u);
        EXPECT_EQ(CharCliAttribGetPointsFree(CHARACTER), 11);
    });
}

TEST_F(ChCliStateGameTest, AHeroIsActivatedAndCommanded) {
    static uint32_t words[8] = {1, 2};
    Serve({115, HERO, 10, 1, 2, 3, 4, 2, W(words), 5, 0}, UI_MSG_HERO_ADDED);
    Serve({114, HERO, HERO_AGENT, 700, 0}, UI_MSG_HERO_ACTIVATED);
    m_script->Run([] { EXPECT_TRUE(CharCliAgentSetAiMode(HERO_AGENT, 2)); });
    EXPECT_EQ(Request(21), (std::vector<uint32_t>{HERO_AGENT, 2}));
    Serve({98, HERO_AGENT, 2}, UI_MSG_HERO_AI_MODE);
    Serve({102, HERO_AGENT, F(250), F(-75), 1}, UI_MSG_HERO_MOVE_TO_POINT);
    m_script->Run([] {
        const CharHeroEntry* entry = CharCliHeroGetByAgent(HERO_AGENT);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->aiMode, 2u);
        EXPECT_EQ(entry->x, 250.0f);
        EXPECT_EQ(entry->y, -75.0f);
        EXPECT_EQ(entry->plane, 1u);
        EXPECT_EQ(CharCliHeroGetById(HERO)->agent, HERO_AGENT);
    });
}

TEST_F(ChCliStateGameTest, AnObservedAgentIsRankedEveryFiveSeconds) {
    m_script->Run([] {
        // The selection names agents with views: the default map and the agent views are there.
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        AvInit();
        const struct {
            uint32_t player, agent;
            float x;
            uint32_t team;
        } agents[] = {{1, CHARACTER, 1000, 0x41}, {2, FOE, 1500, 0x42}};
        for (const auto& a : agents) {
            AgentCreateInfo info = {};
            info.agent = a.agent;
            info.classData = CHAR_CLASS_PLAYER_BASE + a.player;
            info.agentDef = TN_AGENTDEF_CHAR;
            info.position = {{a.x, 1000}, 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 1;
            info.boundingRadius = 10;
            info.teamToken = a.team;
            info.teamRadius = 5;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            ICharCliPlayerEntry(a.player, "test")->agent = a.agent;
        }
    });
    Serve({172, FOE, 1}, UI_MSG_OBSERVED_PARTIES);
    EXPECT_EQ(s_rankings.back(), (std::vector<uint32_t>{0x42, 0x41}));
    m_script->Run([] {
        EXPECT_EQ(AvSelectGetManualTarget(), FOE);
        IAgentTimeAdvance(CHAR_OBSERVER_PERIOD_MS - 10);
    });
    EXPECT_EQ(s_rankings.size(), 1u);
    m_script->Run([] { IAgentTimeAdvance(10); });
    ASSERT_EQ(s_rankings.size(), 2u);
    EXPECT_EQ(s_rankings.back(), (std::vector<uint32_t>{0x42, 0x41}));
    m_script->Run([] {
        AvSelectAgent(0);
        AvShutdown();
        MapDestroy();
    });
}

TEST_F(ChCliStateGameTest, AHeroTakesThePlayersLookFromTheInventory) {
    m_script->Run([] {
        IMissionCliGetContext()->playerId = 1;
        CharCliPlayerRecord* player = ICharCliPlayerEntry(1, "test");
        player->agent = CHARACTER;
        player->name = u"An account name past nineteen";
        CharCliProfessionSet(CHARACTER, 2, 0, 0);
    });
    static uint32_t words[8] = {};
    Serve({115, HERO, 10, 1, 2, 3, 4, 0, W(words), 5, 0}, UI_MSG_HERO_ADDED);
    // The player's inventory with its equip bag: parts in slots 2 to 6, a costume and a hat.
    m_script->Send({ITEM_SC_INVENTORY_CREATE, 1, 0});
    m_script->Send({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0});
    const uint32_t body = ConstCostumeGetBodyFile(1, 3, 1);
    const uint32_t hat = ConstCostumeGetHatFile(1, 1);
    ASSERT_NE(body, 0u);
    ASSERT_NE(hat, 0u);
    for (uint32_t slot = 2; slot <= 8; ++slot) {
        uint32_t file = slot == 7 ? body : slot == 8 ? hat : 0x1000 + slot;
        m_script->Send({ITEM_SC_GENERAL, 100 + slot, file, 0, slot, 0x500 + slot, 0, 0, 0, 0});
        m_script->Send({ITEM_SC_ITEM_PUT, 1, 100 + slot, 11, slot});
    }
    Serve({115, HERO + 1, 10, 1, 2, 3, 4, 0, W(words), 5, 0}, UI_MSG_HERO_ADDED);  // after them all
    struct Case {
        const char* what;
        uint32_t display;
        uint32_t equipment[5];
        uint32_t colours[5];
    };
    auto word = [](uint32_t file, uint32_t dye) { return file | dye << 16; };
    const Case cases[] = {
        {"the equipped parts",
         0,
         {word(0x1002, 2), word(0x1003, 3), word(0x1004, 4), word(0x1005, 5), word(0x1006, 6)},
         {0x502, 0x503, 0x504, 0x505, 0x506}},
        {"the costume and the hat for the player's profession",
         0x50,
         {word(ConstCostumeGetBodyFile(1, 3, 2), 7), word(ConstCostumeGetBodyFile(1, 1, 2), 7),
          word(ConstCostumeGetHatFile(1, 2), 8), word(ConstCostumeGetBodyFile(1, 0, 2), 7),
          word(ConstCostumeGetBodyFile(1, 2, 2), 7)},
         {0x507, 0x507, 0x508, 0x507, 0x507}},
    };
    for (const Case& c : cases) {
        m_script->Run([&] {
            CharCliOnDisplayFlags(c.display, 0xFF);
            HeroDataUpdate(HERO, 0x4321);
            const CharCliHeroData* data = CharCliHeroGetById(HERO);
            EXPECT_EQ(data->appearance, 0x4321u) << c.what;
            EXPECT_EQ(std::vector<uint32_t>(data->equipment, data->equipment + 5),
                      std::vector<uint32_t>(c.equipment, c.equipment + 5))
                << c.what;
            EXPECT_EQ(std::vector<uint32_t>(data->colours, data->colours + 5),
                      std::vector<uint32_t>(c.colours, c.colours + 5))
                << c.what;
            EXPECT_EQ(std::u16string(data->name), u"An account name pas") << c.what;
        });
    }
}

}  // namespace
