// Equipment, professions, the shown class and model refreshes: the record, the broadcasts and
// the view calls, with items known to the item client.

#include "Client/Char/Cli/CharCliAction.h"

#include "Base/Rtl/Prop.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Op = CharCliViewOp;

const bool s_registered = (CharTestRegisterModule(), CharTestRegisterItemSlot(), true);

struct Seen {
    Op op;
    uint32_t args[2];
    bool operator==(const Seen& other) const {
        return op == other.op && args[0] == other.args[0] && args[1] == other.args[1];
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{op " << (int)seen.op << ", " << seen.args[0] << ", " << seen.args[1] << "}";
}

std::vector<Seen> s_calls;
std::vector<uint32_t> s_ui;

void OnView(const CharCliViewCall& call, void*) {
    s_calls.push_back({call.op, {call.args[0], call.args[1]}});
}

void OnUi(void*, uint32_t msgId, uintptr_t, uintptr_t) {
    s_ui.push_back(msgId);
}

const uint32_t UI_IDS[] = {UI_MSG_AGENT_BUNDLE_ADDED, UI_MSG_AGENT_BUNDLE_REMOVED, UI_MSG_AGENT_ADDED};
constexpr uint32_t AGENT = 7;
constexpr uint32_t BUNDLE_A = 100, BUNDLE_B = 101, SWORD = 102, HAT_AURA = 103, BODY_PLAIN = 104;

// A hat set with an aura and a body set without, found in the table.
struct Costume {
    uint32_t file = 0;
    uint32_t aura = COSTUME_AURA_NONE;
};

Costume FindHatWithAura() {
    for (unsigned set = 1; set <= COSTUME_HAT_COUNT; ++set)
        for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
            uint32_t file = ConstCostumeGetHatFile(set, profession);
            uint32_t aura = ConstCostumeGetHatAura(set);
            if (file && aura != COSTUME_AURA_NONE && ConstCostumeFindHatSet(file, profession) == set)
                return {file, aura};
        }
    return {};
}

Costume FindPlainBody() {
    for (unsigned set = 1; set <= COSTUME_BODY_COUNT; ++set) {
        uint32_t file = ConstCostumeGetBodyFile(set, 3, 1);
        if (file && ConstCostumeGetBodyAura(set) == COSTUME_AURA_NONE && ConstCostumeFindBodySet(file, 1) == set)
            return {file, COSTUME_AURA_NONE};
    }
    return {};
}

class CharCliEquipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        CharCliAddViewListener(OnView, nullptr);
        AddItem(BUNDLE_A, 1, CHAR_WEAPON_BUNDLE);
        AddItem(BUNDLE_B, 2, CHAR_WEAPON_BUNDLE);
        AddItem(SWORD, 3, 2);
        m_aura = FindHatWithAura();
        m_plain = FindPlainBody();
        AddItem(HAT_AURA, m_aura.file, 0);
        AddItem(BODY_PLAIN, m_plain.file, 0);
        Create(AGENT);
        s_calls.clear();
        s_ui.clear();
    }
    void TearDown() override {
        CharCliRemoveViewListener(OnView, nullptr);
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        AgentDestroyAll(true);
        CharDataShutdown();
        PartyCliReset();
        CharCliPlayersClear();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void AddItem(uint32_t item, uint32_t file, uint32_t type) {
        ItemCliGeneral general = {};
        general.itemId = item;
        general.fileWord = file;
        general.type = type;
        bool existed;
        // The table's placeholder files carry the bit the general record strips: set the file whole.
        IItemCliSetGeneral(IItemCliGetContext(), general, &existed)->data.fileId = file;
    }
    static void Create(uint32_t agent) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_PLAYER_BASE | agent;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{100, 100}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }

    PropContext* m_context = nullptr;
    Costume m_aura;
    Costume m_plain;
};

TEST_F(CharCliEquipTest, TheHandSlotAnnouncesBundles) {
    struct Case {
        const char* what;
        uint32_t before;
        uint32_t after;
        std::vector<uint32_t> ui;
    };
    const Case cases[] = {
        {"a bundle into an empty hand", 0, BUNDLE_A, {UI_MSG_AGENT_BUNDLE_ADDED}},
        {"a bundle by a bundle: added only", BUNDLE_A, BUNDLE_B, {UI_MSG_AGENT_BUNDLE_ADDED}},
        {"a bundle by an ordinary item", BUNDLE_A, SWORD, {UI_MSG_AGENT_BUNDLE_REMOVED}},
        {"a bundle by nothing", BUNDLE_A, 0, {UI_MSG_AGENT_BUNDLE_REMOVED}},
        {"a bundle by itself: nothing", BUNDLE_A, BUNDLE_A, {}},
        {"an unknown item is no bundle", 0, 999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CharCliOnEquipSlot(AGENT, 0, c.before);
        s_ui.clear();
        s_calls.clear();
        CharCliOnEquipPair(AGENT, c.after, 0);
        EXPECT_EQ(s_ui, c.ui);
        EXPECT_EQ(ICharCliGetAgentRecord(AGENT)->m_items[0], c.after);
        Seen hand = c.after ? Seen{Op::Equip, {0, c.after}} : Seen{Op::HideWeapon, {0, 0}};
        ASSERT_EQ(s_calls.size(), 2u);
        EXPECT_EQ(s_calls[0], hand);
    }
    CharCliOnEquipPair(AGENT, BUNDLE_A, 0);
    EXPECT_EQ(CharCliAgentGetBundleItem(AGENT), BUNDLE_A);
}

TEST_F(CharCliEquipTest, RecordSlotsMapToViewSlots) {
    CharCliOnEquipAll(AGENT, 1, 2, 3, 4, 5, 6, 7, 0, 0);
    std::vector<Seen> expected = {{Op::Equip, {0, 1}}, {Op::Equip, {1, 2}}, {Op::Equip, {2, 3}},
                                  {Op::Equip, {5, 4}}, {Op::Equip, {3, 5}}, {Op::Equip, {6, 6}},
                                  {Op::Equip, {4, 7}}, {Op::HideWeapon, {7, 0}}, {Op::HideWeapon, {8, 0}}};
    EXPECT_EQ(s_calls, expected);
}

TEST_F(CharCliEquipTest, CostumesTurnTheirAurasOnAndOff) {
    ASSERT_NE(m_aura.file, 0u) << "the costume table has a set with an aura";
    CharCliOnEquipSlot(AGENT, 8, HAT_AURA);
    std::vector<Seen> expected = {{Op::SetAura, {m_aura.aura, 1}}, {Op::Equip, {8, HAT_AURA}}};
    EXPECT_EQ(s_calls, expected);

    s_calls.clear();
    CharCliOnEquipAll(AGENT, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(s_calls.size(), 10u);
    EXPECT_EQ(s_calls[8], (Seen{Op::SetAura, {m_aura.aura, 0}}));
    for (size_t i = 0; i < s_calls.size(); ++i)
        if (i != 8) {
            EXPECT_EQ(s_calls[i].op, Op::HideWeapon) << i;
        }

    // A costume of no aura only fills its slot.
    ASSERT_NE(m_plain.file, 0u);
    {
        s_calls.clear();
        CharCliOnEquipSlot(AGENT, 7, BODY_PLAIN);
        EXPECT_EQ(s_calls, (std::vector<Seen>{{Op::Equip, {7, BODY_PLAIN}}}));
    }
}

TEST_F(CharCliEquipTest, MalformedEquipmentIsDropped) {
    CharCliOnEquipSlot(AGENT, 9, SWORD);
    CharCliOnEquipSlot(AGENT, 0xFFFFFFFF, SWORD);
    CharCliOnEquipSlot(55, 0, SWORD);  // no such agent
    CharCliOnEquipAll(0, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(CharCliEquipTest, ShownClassProfessionsAndRefreshes) {
    CharCliOnAgentMonsterClass(AGENT, 4);
    EXPECT_EQ(ICharCliGetAgentRecord(AGENT)->m_overrideClassId, CHAR_CLASS_MONSTER_BASE + 4);
    CharCliOnAgentMonsterClass(AGENT, 0);
    EXPECT_EQ(ICharCliGetAgentRecord(AGENT)->m_overrideClassId, 0u);
    CharCliOnAgentMonsterClass(55, 4);  // unknown: logged, dropped
    CharCliOnAgentProfessions(AGENT, 2, 3);
    CharCliOnAgentModelRefresh(AGENT);  // not the controlled agent: no broadcast
    CharCliOnAgentModelRefresh(0);
    std::vector<Seen> expected = {{Op::Transform, {CHAR_CLASS_MONSTER_BASE + 4, 0}},
                                  {Op::Revert, {0, 0}},
                                  {Op::SetProfessions, {2, 3}},
                                  {Op::RebuildModel, {0, 0}}};
    EXPECT_EQ(s_calls, expected);
    EXPECT_TRUE(s_ui.empty());
}

}  // namespace
