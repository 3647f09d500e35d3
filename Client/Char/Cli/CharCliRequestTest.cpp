// The character requests against the game stand-in on a map with a walkable plan: a walk by
// click and keys goes out with the positions the agent model holds, reports only after real
// movement, vendor transactions choose their message, and requests the local state refuses
// send nothing.

#include "Client/Char/Cli/CharCliRequest.h"

#include "Base/Rtl/Prop.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>

namespace {

const bool s_registered = CharTestRegisterModule() && CharTestRegisterItemSlot();

constexpr uint32_t PLAYER = 2;
constexpr uint32_t AGENT = 30;

uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

class CharCliRequestTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        TestGrDeviceFixture::SetUp();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        bool ready = false;
        Run([&] {
            CharCliContextReset();
            if (!MapCreate(u"Missing.map", 0, nullptr, nullptr))
                return;
            MapObject* map = MapGetCurrent();
            PathDestroy(map->path);
            RectF rect = {map->params.left, map->params.top, map->params.right, map->params.bottom};
            map->path = path_test::Load(path_test::UPlan(), rect).release();
            const float dims[4] = {-3000, -3000, 3000, 3000};
            AgentSetWorldDims(dims);
            IMissionCliGetContext()->playerId = PLAYER;
            IMissionCliGetContext()->map = MISSION_MAP_GAME;
            AgentCreateInfo info = {};
            info.agent = AGENT;
            info.classData = CHAR_CLASS_PLAYER_BASE + PLAYER;
            info.agentDef = TN_AGENTDEF_CHAR;
            info.position = {{50, 50}, 0, nullptr};
            info.direction = {0, 1};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 1;
            info.boundingRadius = 10;
            info.teamRadius = 5;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            m_own = ICharCliGetContext()->playerControlledChar;
            ready = map->path && m_own;
        });
        ASSERT_TRUE(ready);
    }
    void TearDown() override {
        Run([] {
            AgentDestroyAll(true);
            CharDataShutdown();
            MapDestroy();
        });
        m_script.reset();
        TestGrDeviceFixture::TearDown();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // The request's words after the id; empty when none came.
    std::vector<uint32_t> Sent(unsigned id) {
        MsgStandInRecord record;
        if (!m_script->Expect(id, &record))
            return {};
        std::vector<uint32_t> words;
        for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
            words.push_back(GcTestRecordU32(record, at));
        return words;
    }
    PathPosition Position() {
        PathPosition position = {};
        Run([&] { AgentGetCurrentPosition(&position, AGENT); });
        return position;
    }

    std::unique_ptr<GameMsgScript> m_script;
    CharCliAgent* m_own = nullptr;
};

TEST_F(CharCliRequestTest, AWalkByClickAndKeysSendsThePositionsTheAgentModelHolds) {
    bool sent = false;
    Run([&] { sent = CharCliMoveToPoint({250, 50, 0, 0}); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(Sent(62), (std::vector<uint32_t>{F(250), F(50), 0}));
    Run([&] { EXPECT_EQ(m_own->m_moveId, 1u) << "the record follows the click"; });

    PathPosition at = Position();
    Run([&] { sent = CharCliMoveDirection(0, 1, 0.5f, 1, 0, true); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(Sent(61), (std::vector<uint32_t>{F(at.position.x), F(at.position.y), at.plane, F(0), F(0.5f), 1}));
    Run([&] { EXPECT_EQ(m_own->m_pathMode, 0u) << "keyboard movement"; });

    at = Position();
    Run([&] { sent = CharCliReportMove(); });
    EXPECT_TRUE(sent) << "the first report always goes";
    EXPECT_EQ(Sent(71), (std::vector<uint32_t>{F(at.position.x), F(at.position.y), at.plane}));

    const struct {
        const char* what;
        float dx, dy;
        uint32_t plane;
        bool sends;
    } cases[] = {
        {"half a unit", 0.5f, -0.5f, 0, false},
        {"just under one", 0.99f, 0, 0, false},
        {"one unit", 1.0f, 0, 0, true},
        {"another plane, no move", 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Run([&] {
            at = {};
            AgentGetCurrentPosition(&at, AGENT);
            ICharCliGetContext()->lastReported = {at.position.x + c.dx, at.position.y + c.dy, at.plane + c.plane, 0};
            EXPECT_EQ(CharCliReportMove(), c.sends);
        });
        if (c.sends)
            EXPECT_EQ(Sent(71), (std::vector<uint32_t>{F(at.position.x), F(at.position.y), at.plane}));
        else
            EXPECT_TRUE(m_script->NothingSent());
    }
}

TEST_F(CharCliRequestTest, PointsOutsideTheMapRectangleSendNothing) {
    float rect[4];
    Run([&] { MapGetRect(rect); });
    const struct {
        float x, y;
    } outside[] = {{rect[2], 50}, {50, rect[3]}, {rect[0] - 1, 50}, {50, rect[1] - 1}};
    for (const auto& p : outside) {
        Run([&] {
            EXPECT_FALSE(CharCliMoveToPoint({p.x, p.y, 0, 0}));
            EXPECT_FALSE(CharCliMapSetPoint({p.x, p.y, 0, 0}));
        });
        EXPECT_TRUE(m_script->NothingSent()) << p.x << ", " << p.y;
    }
    Run([&] { EXPECT_TRUE(CharCliMapSetPoint({rect[0], rect[1], 0, 0})); });
    EXPECT_EQ(Sent(72), (std::vector<uint32_t>{F(rect[0]), F(rect[1]), 0}));
}

TEST_F(CharCliRequestTest, TransactionsLeaveOutGiveQuantitiesTheItemsAlreadyHold) {
    Run([] {
        for (uint32_t item : {7u, 8u}) {
            ItemCliGeneral general = {item, 0x1234, 0, 0, 0, 0, 0, 0, 0};
            bool existed;
            IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
        }
    });
    const uint32_t items[2] = {7, 8};
    const uint32_t unknown[1] = {99};
    const uint8_t whole[2] = {1, 1};
    const uint8_t part[2] = {1, 3};
    const uint8_t recv[1] = {4};
    // The words that tell the cases apart: the message and, for 77, the give and receive
    // quantity lists (count, then the bytes packed from the low end).
    const struct {
        const char* what;
        const uint32_t* give;
        uint32_t giveCount;
        const uint8_t* giveQuantities;
        const uint8_t* recvQuantities;
        unsigned id;
        std::vector<uint32_t> quantities;
    } cases[] = {
        {"no lists", items, 2, nullptr, nullptr, 74, {}},
        {"equal give quantities", items, 2, whole, nullptr, 74, {}},
        {"one differing", items, 2, part, nullptr, 77, {2, 0x0301, 1, 0x01}},
        {"a receive list", items, 2, whole, recv, 77, {2, 0x0101, 1, 0x04}},
        {"an item the client lacks", unknown, 1, whole, nullptr, 77, {1, 0x01, 1, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t result = 1;
        Run([&] {
            result = CharCliSendTransaction(5, 6, c.giveCount, c.give, c.giveQuantities, 100, 1, items, c.recvQuantities);
        });
        EXPECT_EQ(result, 0u);
        std::vector<uint32_t> words = Sent(c.id);
        ASSERT_GE(words.size(), 20u);
        EXPECT_EQ(words[2], c.giveCount);
        EXPECT_EQ(words[3], c.give[0]);
        if (c.id == 74) {
            EXPECT_EQ(words[19], 100u) << "gold right after the give items";
            continue;
        }
        // give count, 16 items, quantity count and 4 words of bytes, gold, receive count, 16 items.
        ASSERT_GE(words.size(), 44u);
        EXPECT_EQ((std::vector<uint32_t>{words[19], words[20], words[42], words[43]}), c.quantities);
        EXPECT_EQ(words[24], 100u);
    }
}

TEST_F(CharCliRequestTest, RequestsTheLocalStateRefusesSendNothing) {
    // Dead: "alive" requests drop, "char" ones still go.
    Run([&] { CharCliAgentSetStatus(m_own, CHAR_STATUS_DEAD); });
    EXPECT_FALSE(Sent(64).empty()) << "death stops the character's turn";
    Run([&] {
        EXPECT_FALSE(CharCliSendMsg40());
        EXPECT_FALSE(CharCliSendMsg51(3));
        EXPECT_FALSE(CharCliSendMsg73(3));
        EXPECT_FALSE(CharCliSendMsg83(3));
        EXPECT_FALSE(CharCliReportMove());
        EXPECT_FALSE(CharCliMoveToPoint({60, 60, 0, 0}));
        EXPECT_FALSE(CharCliMoveDirection(1, 0, 1, 1, 0, true));
        EXPECT_EQ(CharCliSendTransaction(1, 2, 0, nullptr, nullptr, 0, 0, nullptr, nullptr), ~(CHAR_STATUS_DEAD >> 4));
        EXPECT_EQ(CharCliSkillBarActivate(AGENT, 0, 0, 0), ~(CHAR_STATUS_DEAD >> 4));
    });
    EXPECT_TRUE(m_script->NothingSent());
    Run([&] { EXPECT_TRUE(CharCliSendMsg41(9)); });
    EXPECT_EQ(Sent(41), (std::vector<uint32_t>{9}));
    Run([&] {
        CharCliTurnControlled(1);
        EXPECT_EQ(m_own->m_turnInput, 0) << "a dead character does not turn";
        CharCliControlledSetAutoFace(true);
        EXPECT_TRUE(m_own->m_flags & CHAR_AGENT_FLAG_AUTO_FACE) << "auto-facing needs a character only";
        CharCliControlledSetAutoFace(false);
    });
    EXPECT_DEATH(CharCliTurnControlled(1.5f), "rotation >= -1.0f");
    // Off the game map the skill bar answers the map kind.
    Run([&] {
        CharCliAgentSetStatus(m_own, 0);
        IMissionCliGetContext()->map = MISSION_MAP_OUTPOST;
        EXPECT_EQ(CharCliSkillBarActivate(AGENT, 0, 0, 0), (uint32_t)MISSION_MAP_OUTPOST);
        EXPECT_FALSE(CharCliSendMsg38(3, 1));
        EXPECT_EQ(CharCliSendMsg44(3), (uint32_t)MISSION_MAP_OUTPOST);
        EXPECT_FALSE(CharCliSendMsg44Ex(3, 0));
        IMissionCliGetContext()->map = MISSION_MAP_GAME;
        EXPECT_FALSE(CharCliDropBundle()) << "no bundle carried";
        EXPECT_NE(CharCliSkillBarActivate(AGENT, 0, 0, 0), 0u) << "no skill on the hot key";
    });
    EXPECT_TRUE(m_script->NothingSent());
    Run([&] { EXPECT_EQ(CharCliSendMsg44(3), 0u); });
    EXPECT_EQ(Sent(44), (std::vector<uint32_t>{3, 1}));
    Run([&] {
        m_own->m_weaponType = CHAR_WEAPON_BUNDLE;
        EXPECT_TRUE(CharCliDropBundle());
    });
    EXPECT_TRUE(Sent(46).empty()) << "no fields";
    // Without a controlled character a transaction answers all bits set.
    Run([&] {
        ICharCliGetContext()->playerControlledChar = nullptr;
        EXPECT_EQ(CharCliSendTransaction(1, 2, 0, nullptr, nullptr, 0, 0, nullptr, nullptr), CHAR_REQUEST_NOT_SENT);
        EXPECT_FALSE(CharCliSendPrefs(1, (const uint8_t*)"x"));
        EXPECT_FALSE(CharCliSendMsg41(9));
        ICharCliGetContext()->playerControlledChar = m_own;
    });
    EXPECT_TRUE(m_script->NothingSent());
}

}  // namespace

namespace {

TEST_F(CharCliRequestTest, SkillBarActivationSendsByTheSkillsTypeAndStopsUnlessItKeepsMoving) {
    static std::vector<ConstSkillData> rows(16);
    const struct {
        uint32_t skill, type, flags;
    } types[] = {{5, 14, 0}, {6, 3, 0}, {7, 0, 0}, {8, 1, 0}, {9, 1, CONST_SKILL_FLAG_KEEPS_ACTION}, {10, 17, 0}};
    for (const auto& t : types) {
        rows[t.skill] = {};
        rows[t.skill].id = t.skill;
        rows[t.skill].type = t.type;
        rows[t.skill].flags = t.flags;
    }
    Run([] {
        CharCliSkillSetTable(rows.data(), (unsigned)rows.size());
        const uint32_t skills[6] = {5, 6, 7, 8, 9, 10};
        const uint32_t copies[6] = {0, 0, 0, 0, 0, 0};
        CharCliSkillBarLoad(AGENT, 6, skills, 6, copies, 1);
    });
    const struct {
        const char* what;
        uint32_t hotKey;
        unsigned id;  // 0: refused
        bool stops;
    } cases[] = {
        {"type 14 goes as 39", 0, 39, true},
        {"type 3 keeps the walk", 1, 70, false},
        {"type 0 cannot be used", 2, 0, false},
        {"type 1 stops the walk", 3, 70, true},
        {"the flag keeps the walk", 4, 70, false},
        {"type 17 cannot be used", 5, 0, false},
        {"an empty hot key", 6, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t result = 0;
        bool stopped = false;
        Run([&] {
            EXPECT_TRUE(CharCliAgentMoveToPoint(m_own, {{250, 50}, 0, nullptr}));
            EXPECT_NE(m_own->m_moveId, 0u);
            result = CharCliSkillBarActivate(AGENT, c.hotKey, 11, 12);
            stopped = m_own->m_moveId == 0;  // a stop drops the record's path
        });
        if (!c.id) {
            EXPECT_NE(result, 0u);
            EXPECT_TRUE(m_script->NothingSent());
            continue;
        }
        EXPECT_EQ(result, 0u);
        std::vector<uint32_t> words = Sent(c.id);
        ASSERT_EQ(words.size(), 4u);
        EXPECT_EQ(words[0], c.hotKey + 5);
        EXPECT_EQ(words[2], 11u);
        EXPECT_EQ(words[3] & 0xFF, 12u);
        EXPECT_EQ(stopped, c.stops);
    }
    Run([] { CharCliSkillSetTable(nullptr, 0); });
}

}  // namespace
