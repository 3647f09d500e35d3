// Skill bars and the skill inventory: the bodies of the server's messages with a skill table
// that gives adrenaline costs, what they broadcast, what the accessors then answer, the edit
// requests' rules, and malformed server values logged and dropped.

#include "Client/Char/Cli/ChCliSkill.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <functional>
#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string.h>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule();

constexpr uint64_t FILE_TIME_2024 = (1704067200ull + 11644473600ull) * 10000000ull;
constexpr uint32_t AGENT = 12;
constexpr uint32_t NO_COPIES = 0xFFFFFFFF;

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// The compiled-in rows with the adrenaline costs the tests need and no effects to preload.
const std::vector<ConstSkillData>& Rows() {
    static const std::vector<ConstSkillData> s_rows = [] {
        std::vector<ConstSkillData> rows(SKILLS);
        for (unsigned skill = 0; skill < SKILLS; ++skill) {
            rows[skill] = *ConstSkillGetData(skill);
            for (uint32_t& effect : rows[skill].effects)
                effect = CONST_EFFECTS;
        }
        const struct {
            uint32_t skill;
            uint16_t cost;
        } costs[] = {{5, 25}, {6, 100}, {7, 25}, {8, 25}, {9, 50}, {10, 25}};
        for (const auto& c : costs)
            rows[c.skill].adrenaline = c.cost;
        return rows;
    }();
    return s_rows;
}

// Every broadcast as {id, payload words...}; the copy broadcast carries its skill as the param.
std::vector<std::vector<uint32_t>> s_ui;

struct Payload {
    uint32_t id;
    unsigned words;
};
const Payload PAYLOADS[] = {
    {UI_MSG_SKILL_SLOT_FLAG, 3},      {UI_MSG_SKILL_PENDING_COPIES, 4}, {UI_MSG_SKILL_ACTIVE_HOTKEY, 4},
    {UI_MSG_SKILL_RECHARGE, 5},       {UI_MSG_SKILL_ADRENALINE_GAIN, 2}, {UI_MSG_SKILL_ADRENALINE, 1},
    {UI_MSG_SKILL_BAR_CHANGED, 1},    {UI_MSG_SKILL_INVENTORY, 3},       {UI_MSG_SKILL_COPIES, 2},
    {UI_MSG_SKILL_INVENTORY_RESET, 0}, {UI_MSG_SKILL_COPY, 0},
};

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    std::vector<uint32_t> seen = {msgId};
    if (msgId == UI_MSG_SKILL_COPY)
        seen.push_back((uint32_t)param);
    for (const Payload& p : PAYLOADS)
        if (p.id == msgId)
            for (unsigned i = 0; i < p.words; ++i)
                seen.push_back(((const uint32_t*)param)[i]);
    s_ui.push_back(seen);
}

class ChCliSkillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_clockMode = TimeGetClockMode();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(FILE_TIME_2024, 100000);
        CharCliSkillSetTable(Rows().data(), (unsigned)Rows().size());
        for (const Payload& p : PAYLOADS)
            FrameRegisterMessage(p.id, OnUi, nullptr);
        s_ui.clear();
    }
    void TearDown() override {
        for (const Payload& p : PAYLOADS)
            FrameUnregisterMessage(p.id, OnUi, nullptr);
        CharCliSkillSetTable(nullptr, 0);
        AgentDestroyAll(true);
        CharDataShutdown();
        CharCliPlayersClear();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeSetClockMode(m_clockMode);
    }
    // A bar made by a flagged load.
    static void Load(uint32_t agent, std::vector<uint32_t> skills, std::vector<uint32_t> copies = {},
                     uint32_t create = 1) {
        copies.resize(skills.size(), 0);
        CharCliSkillBarLoad(agent, (uint32_t)skills.size(), skills.data(), (uint32_t)copies.size(), copies.data(),
                            create);
    }
    static const CharCliSkillSlot& Slot(uint32_t agent, uint32_t hotKey) {
        static const CharCliSkillSlot s_none = {};
        const CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
        return bar ? bar->hotKey[hotKey] : s_none;
    }
    static std::vector<uint32_t> Adrenaline(uint32_t agent) {
        std::vector<uint32_t> shown;
        for (uint32_t key = 0; key < CHAR_SKILL_HOTKEYS; ++key)
            shown.push_back(CharCliSkillBarGetAdrenaline(agent, key));
        return shown;
    }
    static CharCliContext* Context() { return ICharCliGetContext(); }

    PropContext* m_context = nullptr;
    unsigned m_clockMode = TIME_CLOCK_MODE_SYSTEM;
};

TEST_F(ChCliSkillTest, AdrenalineGainsUpToTheCostOfSlotsThatAreReady) {
    struct Case {
        const char* what;
        std::vector<uint32_t> skills;
        std::vector<uint32_t> before;  // set with 209 before the gain
        uint32_t recharging;           // hot-key mask recharging
        uint32_t amount;
        std::vector<uint32_t> after;
        bool broadcast;
    };
    const Case cases[] = {
        {"capped at the cost", {5}, {20}, 0, 10, {25}, true},
        {"below the cost", {6}, {20}, 0, 10, {30}, true},
        {"recharging and cost 0 untouched", {5, 6, 4}, {0, 40, 3}, 0x1, 10, {0, 50, 3}, true},
        {"a huge gain does not wrap", {9}, {30}, 0, 0xFFFFFFF0, {50}, true},
        {"nothing qualifies", {5, 4}, {7, 3}, 0x1, 10, {7, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(AGENT, c.skills);
        for (uint32_t key = 0; key < c.skills.size(); ++key) {
            if (c.recharging >> key & 1)
                CharCliSkillRechargeStart(AGENT, c.skills[key], 0, 8);
            CharCliSkillAdrenalineSet(AGENT, c.skills[key], 0, c.before[key]);
        }
        s_ui.clear();
        CharCliSkillAdrenalineGain(AGENT, c.amount);
        std::vector<uint32_t> expected = c.after;
        expected.resize(CHAR_SKILL_HOTKEYS, 0);
        // No character action waits, so the deferred display has run.
        EXPECT_EQ(Adrenaline(AGENT), expected);
        EXPECT_TRUE(Context()->skills.adrenalineUpdates.empty());
        std::vector<std::vector<uint32_t>> ui;
        if (c.broadcast)
            ui = {{UI_MSG_SKILL_ADRENALINE_GAIN, AGENT, Bits(25.0f)}, {UI_MSG_SKILL_ADRENALINE, AGENT}};
        EXPECT_EQ(s_ui, ui);
    }
    // Another agent's gain changes nothing here.
    s_ui.clear();
    CharCliSkillAdrenalineGain(AGENT + 1, 10);
    EXPECT_TRUE(s_ui.empty());
}

// While the agent views hold their deferred calls (as behind queued character actions), each
// gain waits; released, the gains are shown in the order they came, each once.
TEST_F(ChCliSkillTest, GainsAreShownInTurnOnceTheViewsLetThemRun) {
    Load(AGENT, {5});
    Load(AGENT + 1, {6});
    s_ui.clear();
    ActionHoldDeferredCalls();
    CharCliSkillAdrenalineGain(AGENT + 1, 10);
    CharCliSkillAdrenalineGain(AGENT, 10);
    CharCliSkillAdrenalineGain(AGENT + 1, 10);
    EXPECT_EQ(CharCliSkillBarGetAdrenaline(AGENT, 0), 0u);
    EXPECT_EQ(Slot(AGENT + 1, 0).adrenaline, 20u);
    EXPECT_EQ(Context()->skills.adrenalineUpdates, (std::vector<uint32_t>{AGENT + 1, AGENT, AGENT + 1}));
    s_ui.clear();
    ActionReleaseDeferredCalls();
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_ADRENALINE, AGENT + 1},
                                                         {UI_MSG_SKILL_ADRENALINE, AGENT},
                                                         {UI_MSG_SKILL_ADRENALINE, AGENT + 1}}));
    EXPECT_EQ(CharCliSkillBarGetAdrenaline(AGENT, 0), 10u);
    EXPECT_EQ(CharCliSkillBarGetAdrenaline(AGENT + 1, 0), 20u);
    EXPECT_TRUE(Context()->skills.adrenalineUpdates.empty());

    // A reset between a gain and its turn leaves the turn nothing to show.
    ActionHoldDeferredCalls();
    CharCliSkillAdrenalineGain(AGENT, 10);
    CharCliContextReset();
    s_ui.clear();
    ActionReleaseDeferredCalls();
    EXPECT_TRUE(s_ui.empty());
}

TEST_F(ChCliSkillTest, SpendingZeroesTheSkillAndTakesAStrikeFromTheOthers) {
    Load(AGENT, {7, 7, 8, 9, 10}, {0, 1, 0, 0, 0});
    const uint32_t before[] = {30, 40, 25, 26, 10};
    const uint32_t copies[] = {0, 1, 0, 0, 0};
    const uint32_t skills[] = {7, 7, 8, 9, 10};
    for (unsigned i = 0; i < 5; ++i)
        CharCliSkillAdrenalineSet(AGENT, skills[i], copies[i], before[i]);
    s_ui.clear();
    CharCliSkillAdrenalineSpend(AGENT, 7, 1);
    EXPECT_EQ(Adrenaline(AGENT), (std::vector<uint32_t>{5, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Slot(AGENT, 0).adrenaline, 5u);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_ADRENALINE, AGENT}}));

    CharCliSkillAdrenalineClear(AGENT);
    EXPECT_EQ(Adrenaline(AGENT), std::vector<uint32_t>(8, 0));
}

TEST_F(ChCliSkillTest, RechargeEndsAvoidTheMarksAndReadAsTimeLeft) {
    struct Case {
        const char* what;
        uint32_t now;
        uint32_t seconds;
        uint32_t end;       // stored
        uint32_t left;      // read at once
        uint32_t advance;   // then after this many ms
        uint32_t leftLater;
    };
    const Case cases[] = {
        {"plain", 100000, 8, 108000, 8000, 3000, 5000},
        {"landing on 0xFFFFFFFF", 0xFFFFFFFFu - 1000, 1, 1, 1002, 5000, 1},
        {"landing on 0", 0xFFFFFFFFu - 999, 1, 1, 1001, 5000, 1},
        {"across the wrap", 0xFFFFFF00u, 2, 0xFFFFFF00u + 2000, 2000, 1000, 1000},
        {"passed reads 1 until cleared", 100000, 1, 101000, 1000, 1000, 1},
        {"no seconds, no recharge", 100000, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropContext* context = PropContextCreate(0);
        PropContextSet(context);
        TimeSetRealTime(FILE_TIME_2024, c.now);
        Load(AGENT, {5});
        CharCliSkillRechargeStart(AGENT, 5, 0, c.seconds);
        EXPECT_EQ(Slot(AGENT, 0).rechargeEnd, c.end);
        EXPECT_EQ(CharCliSkillBarGetRecharge(AGENT, 0), c.left);
        TimeAdvance(c.advance);
        EXPECT_EQ(CharCliSkillBarGetRecharge(AGENT, 0), c.leftLater);
        PropContextSet(m_context);
        PropContextDestroy(context);
    }

    Load(AGENT, {5, 6});
    CharCliSkillAdrenalineSet(AGENT, 6, 0, 40);
    s_ui.clear();
    CharCliSkillDisable(AGENT, 6, 0);
    EXPECT_EQ(CharCliSkillBarGetRecharge(AGENT, 1), 2147483647u);
    EXPECT_EQ(CharCliSkillBarGetAdrenaline(AGENT, 1), 0u);
    const uint32_t inf = Bits(INFINITY);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_ADRENALINE, AGENT},
                                                         {UI_MSG_SKILL_RECHARGE, AGENT, 6, 0, inf, inf}}));
    CharCliSkillRechargeClear(AGENT, 6, 0);
    EXPECT_EQ(CharCliSkillBarGetRecharge(AGENT, 1), 0u);

    // The server's remaining time, as a float.
    s_ui.clear();
    CharCliSkillRechargeSet(AGENT, 5, 0, 20, Bits(1.5f));
    EXPECT_EQ(Slot(AGENT, 0).rechargeEnd, 100000u + 1500);
    CharCliSkillRechargeSet(AGENT, 5, 0, 20, Bits(0.0f));
    EXPECT_EQ(Slot(AGENT, 0).rechargeEnd, 0u);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{
                        {UI_MSG_SKILL_RECHARGE, AGENT, 5, 0, Bits(1.5f), Bits(20.0f)},
                        {UI_MSG_SKILL_RECHARGE, AGENT, 5, 0, Bits(0.0f), Bits(20.0f)},
                    }));
}

TEST_F(ChCliSkillTest, AReloadCarriesEachSkillsStateToItsNewHotKey) {
    Load(AGENT, {5, 6});
    CharCliSkillRechargeStart(AGENT, 5, 0, 10);
    CharCliSkillAdrenalineSet(AGENT, 5, 0, 17);
    CharCliSkillAdrenalineSet(AGENT, 6, 0, 60);
    CharCliOnSkillFlagBit(AGENT, 1, 1);
    CharCliOnActiveSkill(AGENT, 6, 0);
    s_ui.clear();

    Load(AGENT, {9, 6, 4, 5}, {}, 0);
    EXPECT_EQ(Slot(AGENT, 3).rechargeEnd, 110000u);
    EXPECT_EQ(Slot(AGENT, 3).adrenalineShown, 17u);
    EXPECT_EQ(Slot(AGENT, 1).adrenaline, 60u);
    EXPECT_EQ(Slot(AGENT, 0).skill, 9u);
    EXPECT_EQ(Slot(AGENT, 0).rechargeEnd, 0u);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 1), 0u);
    EXPECT_FALSE(CharCliSkillBarIsActiveSlot(AGENT, 1));
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_BAR_CHANGED, AGENT}}));

    // A flagged load starts clean.
    Load(AGENT, {5, 6});
    EXPECT_EQ(Slot(AGENT, 0).rechargeEnd, 0u);
    EXPECT_EQ(Adrenaline(AGENT), std::vector<uint32_t>(8, 0));

    // Without a bar an unflagged load does nothing; a flagged one makes the bar.
    Load(AGENT + 5, {5}, {}, 0);
    EXPECT_EQ(ICharCliSkillFindBar(AGENT + 5), nullptr);
    Load(AGENT - 5, {5});
    Load(AGENT + 5, {6});
    const std::vector<CharCliHotKeyState>& bars = Context()->skills.bars;
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_TRUE(bars[0].agent < bars[1].agent && bars[1].agent < bars[2].agent);

    // The per-agent removal lets the bar go.
    CharCliOnAgentRemoved(AGENT);
    EXPECT_EQ(ICharCliSkillFindBar(AGENT), nullptr);
    uint32_t skill = 1, copy = 1;
    CharCliSkillBarGetSkill(AGENT, 0, &skill, &copy);
    EXPECT_EQ(skill + copy, 0u);
}

TEST_F(ChCliSkillTest, FlagBitsAndTheActiveHotKeyBroadcastTheirChanges) {
    Load(AGENT, {5, 6, 7});
    s_ui.clear();
    CharCliOnSkillFlagBit(AGENT, 2, 9);
    CharCliOnSkillFlagMask(AGENT, 0x03);
    CharCliOnActiveSkill(AGENT, 5, 0);
    CharCliOnActiveSkill(AGENT, 5, 0);
    CharCliOnActiveSkill(AGENT, 7, 0);
    CharCliOnActiveSkill(AGENT, 7, 3);  // on no hot key
    CharCliOnActiveSkillClear(AGENT);
    CharCliOnActiveSkillClear(AGENT);
    const std::vector<std::vector<uint32_t>> expected = {
        {UI_MSG_SKILL_SLOT_FLAG, AGENT, 2, 1},
        {UI_MSG_SKILL_SLOT_FLAG, AGENT, 0, 1},
        {UI_MSG_SKILL_SLOT_FLAG, AGENT, 1, 1},
        {UI_MSG_SKILL_SLOT_FLAG, AGENT, 2, 0},
        {UI_MSG_SKILL_ACTIVE_HOTKEY, AGENT, 5, 0, 1},
        {UI_MSG_SKILL_ACTIVE_HOTKEY, AGENT, 5, 0, 0},
        {UI_MSG_SKILL_ACTIVE_HOTKEY, AGENT, 7, 0, 1},
        {UI_MSG_SKILL_ACTIVE_HOTKEY, AGENT, 7, 0, 0},
    };
    EXPECT_EQ(s_ui, expected);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 0) + CharCliSkillBarTestFlag(AGENT, 1), 2u);
    EXPECT_FALSE(CharCliSkillBarIsActiveSlot(AGENT, 2));
}

TEST_F(ChCliSkillTest, PendingCopiesAreCountedAndReleasedOnce) {
    Load(AGENT, {5, 6});
    s_ui.clear();
    CharCliSkillPendingAdd(AGENT, 5, 0);
    CharCliSkillPendingAdd(AGENT, 5, 0);
    CharCliSkillPendingRelease(AGENT, 5, 0);
    EXPECT_TRUE(CharCliSkillBarIsPending(AGENT, 0));
    EXPECT_FALSE(CharCliSkillBarIsPending(AGENT, 1));
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_PENDING_COPIES, AGENT, 5, 0, 1}}));
    CharCliSkillPendingRelease(AGENT, 5, 0);
    EXPECT_FALSE(CharCliSkillBarIsPending(AGENT, 0));
    EXPECT_EQ(s_ui.back(), (std::vector<uint32_t>{UI_MSG_SKILL_PENDING_COPIES, AGENT, 5, 0, 0}));

    TestLogLines log;
    CharCliSkillPendingRelease(AGENT, 5, 0);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Pending skill 5 copy 0 not found"}));

    // Copies that differ only past 16 bits stay apart.
    CharCliSkillPendingAdd(AGENT, 5, 0x10000);
    EXPECT_FALSE(CharCliSkillBarIsPending(AGENT, 0));
    std::vector<CharCliSkillPending>& pending = ICharCliSkillFindBar(AGENT)->pending;
    for (uint32_t copy = 1; copy < CHAR_SKILL_PENDING_MAX + 10; ++copy)
        CharCliSkillPendingAdd(AGENT, 6, copy);
    EXPECT_EQ(pending.size(), CHAR_SKILL_PENDING_MAX);
    EXPECT_TRUE(std::is_sorted(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.skill != b.skill ? a.skill < b.skill : a.copy < b.copy;
    }));
}

TEST_F(ChCliSkillTest, TheInventoryCountsCopies) {
    // Skills 1, 3 and 40 owned; bit 0 is never a skill, nor is a bit past the table.
    std::vector<uint32_t> words = {0xB, 0x100};
    words.resize(128, 0);
    words[127] = 0x80000000;
    CharCliSkillInventoryLoad((uint32_t)words.size(), words.data());
    CharCliSkillInventoryAdd(3, 3);
    CharCliSkillInventorySetCopies(40, 2);
    CharCliSkillInventorySetCopies(1, 0);
    CharCliSkillInventoryAdd(77, 1);
    struct Owned {
        uint32_t skill, copies;
        bool operator==(const Owned& o) const { return skill == o.skill && copies == o.copies; }
    };
    std::vector<Owned> owned;
    uint32_t cookie = 0, skill, copies;
    while (CharCliSkillInventoryEnum(&cookie, &skill, &copies))
        owned.push_back({skill, copies});
    EXPECT_EQ(skill + copies, 0u);
    EXPECT_EQ(owned, (std::vector<Owned>{{3, 3}, {40, 2}, {77, 1}}));
    EXPECT_EQ(CharCliSkillGet(0), 0u);
    EXPECT_EQ(CharCliSkillGet(1), 0u);
    EXPECT_EQ(CharCliSkillGet(3000), 0u);
    EXPECT_EQ(CharCliSkillGet(127 * 32 + 31), 0u);

    s_ui.clear();
    CharCliSkillInventoryRemove(3);
    CharCliSkillInventoryRemove(77);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{
                        {UI_MSG_SKILL_COPIES, 3, 2},
                        {UI_MSG_SKILL_COPIES, 3, 1},
                        {UI_MSG_SKILL_COPIES, 3, 0},
                        {UI_MSG_SKILL_COPIES, 77, 0},
                    }));
    EXPECT_EQ(CharCliSkillGet(3), 0u);
    EXPECT_EQ(CharCliSkillGet(40), 2u);
}

TEST_F(ChCliSkillTest, ServerSlotsAndSetsKeepTheirOwnRules) {
    // 217 starts the slot afresh and leaves the flag bits.
    Load(AGENT, {5, 6});
    CharCliSkillAdrenalineSet(AGENT, 6, 0, 40);
    CharCliSkillRechargeStart(AGENT, 6, 0, 4);
    CharCliOnSkillFlagBit(AGENT, 1, 1);
    s_ui.clear();
    CharCliSkillBarServerSetSlot(AGENT, 1, 9, 2);
    EXPECT_EQ(Slot(AGENT, 1).skill, 9u);
    EXPECT_EQ(Slot(AGENT, 1).copy, 2u);
    EXPECT_EQ(Slot(AGENT, 1).rechargeEnd, 0u);
    EXPECT_EQ(Slot(AGENT, 1).adrenaline, 0u);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 1), 1u);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_BAR_CHANGED, AGENT}}));

    // The second bit set is stored whole; the owned set's load is announced.
    const uint32_t words[] = {1, 2, 3};
    CharCliSkillBitsSet(3, words);
    EXPECT_EQ(Context()->skills.bits2, (std::vector<uint32_t>{1, 2, 3}));
    s_ui.clear();
    CharCliSkillInventoryLoad(1, words);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{{UI_MSG_SKILL_INVENTORY_RESET}}));

    // 221 says nothing: 0 copies clear the skill, 1 keeps no count, more are counted.
    struct Case {
        uint32_t copies;
        uint32_t owned;
        bool counted;
    };
    const Case cases[] = {{3, 3, true}, {1, 1, false}, {0, 0, false}, {2, 2, true}};
    s_ui.clear();
    for (const Case& c : cases) {
        CharCliSkillInventorySetCopies(12, c.copies);
        EXPECT_EQ(CharCliSkillGet(12), c.owned) << c.copies;
        EXPECT_EQ(Context()->skills.counts.size(), c.counted ? 1u : 0u) << c.copies;
    }
    EXPECT_TRUE(s_ui.empty());
}

TEST_F(ChCliSkillTest, ConvertingACopyRenumbersTheControlledBar) {
    CharCliOnClientFlags(0);
    CharCliSkillInventoryAdd(7, 3);
    // The controlled agent's bar holds the three copies.
    IMissionCliGetContext()->playerId = 3;
    uint32_t controlled = 0;
    CharCliPlayerRecord* player = ICharCliPlayerEntry(3, "test");
    ASSERT_NE(player, nullptr);
    player->agent = controlled = AGENT;
    Load(AGENT, {7, 7, 7, 9}, {0, 1, 2, 0});
    CharCliSkillAdrenalineSet(AGENT, 7, 1, 20);
    s_ui.clear();

    CharCliSkillCopyConvert(30, 7, 1);
    EXPECT_EQ(CharCliSkillGet(7), 2u);
    EXPECT_EQ(CharCliSkillGet(30), 1u);
    const std::vector<std::pair<uint32_t, uint32_t>> bar = {{7, 0}, {30, 0}, {7, 1}, {9, 0}};
    for (uint32_t key = 0; key < bar.size(); ++key) {
        uint32_t skill, copy;
        CharCliSkillBarGetSkill(AGENT, key, &skill, &copy);
        EXPECT_EQ(std::make_pair(skill, copy), bar[key]) << key;
    }
    EXPECT_EQ(CharCliSkillBarGetAdrenaline(AGENT, 1), 0u);
    EXPECT_EQ(s_ui, (std::vector<std::vector<uint32_t>>{
                        {UI_MSG_SKILL_INVENTORY, 30, 0, NO_COPIES},
                        {UI_MSG_SKILL_COPIES, 7, 1},
                        {UI_MSG_SKILL_BAR_CHANGED, controlled},
                        {UI_MSG_SKILL_COPY, 30},
                    }));
    // The last copies go with their bit.
    CharCliSkillCopyConvert(31, 7, 0);
    CharCliSkillCopyConvert(32, 7, 0);
    EXPECT_EQ(CharCliSkillGet(7), 0u);
    EXPECT_EQ(CharCliSkillGet(32), 1u);
}

// What the server cannot mean is logged and the message dropped: nothing changes, nothing is
// broadcast.
TEST_F(ChCliSkillTest, MalformedServerValuesAreDropped) {
    struct Case {
        const char* what;
        void (*send)();
    };
    const Case cases[] = {
        {"flag of hot key 8", [] { CharCliOnSkillFlagBit(AGENT, 8, 1); }},
        {"server slot of hot key 9", [] { CharCliSkillBarServerSetSlot(AGENT, 9, 5, 0); }},
        {"server slot past the skills", [] { CharCliSkillBarServerSetSlot(AGENT, 1, SKILLS, 0); }},
        {"adrenaline set of skill 0", [] { CharCliSkillAdrenalineSet(AGENT, 0, 0, 5); }},
        {"adrenaline spent of skill 0", [] { CharCliSkillAdrenalineSpend(AGENT, 0, 0); }},
        {"active skill past the skills", [] { CharCliOnActiveSkill(AGENT, SKILLS + 4, 0); }},
        {"inventory add of no copies", [] { CharCliSkillInventoryAdd(5, 0); }},
        {"inventory add of too many copies", [] { CharCliSkillInventoryAdd(5, CHAR_SKILL_COPIES_MAX + 1); }},
        {"too many copies set", [] { CharCliSkillInventorySetCopies(5, 0xFFFFFFFF); }},
        {"inventory add past the skills", [] { CharCliSkillInventoryAdd(SKILLS, 1); }},
        {"copies of skill 0", [] { CharCliSkillInventorySetCopies(0, 2); }},
        {"conversion into itself", [] { CharCliSkillCopyConvert(5, 5, 0); }},
        {"conversion of a copy beyond", [] { CharCliSkillCopyConvert(30, 5, 2); }},
        {"conversion of a negative copy", [] { CharCliSkillCopyConvert(30, 5, 0x80000000u); }},
        {"conversion into a counted skill", [] { CharCliSkillCopyConvert(6, 5, 0); }},
        {"load past the skills", [] {
             const uint32_t skills[] = {5, 70000};
             CharCliSkillBarLoad(AGENT, 2, skills, 0, nullptr, 1);
         }},
        {"load for agent 0 without the synthetic flag", [] {
             const uint32_t skills[] = {5};
             CharCliSkillBarLoad(0, 1, skills, 0, nullptr, 1);
         }},
        {"recharge of no number", [] { CharCliSkillRechargeSet(AGENT, 5, 0, 20, Bits(NAN)); }},
        {"recharge of minus time", [] { CharCliSkillRechargeSet(AGENT, 5, 0, 20, Bits(-2.0f)); }},
        {"recharge past the skills", [] { CharCliSkillRechargeStart(AGENT, SKILLS, 0, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CharCliContextReset();
        CharCliSkillInventoryAdd(5, 2);
        CharCliSkillInventoryAdd(6, 2);
        Load(AGENT, {5, 6}, {0, 1});
        CharCliSkillAdrenalineSet(AGENT, 5, 0, 20);
        const CharCliSkillState before = Context()->skills;
        s_ui.clear();
        TestLogLines log;
        c.send();
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_TRUE(s_ui.empty());
        const CharCliSkillState& after = Context()->skills;
        ASSERT_EQ(after.bars.size(), before.bars.size());
        EXPECT_EQ(memcmp(after.bars[0].hotKey, before.bars[0].hotKey, sizeof(before.bars[0].hotKey)), 0);
        EXPECT_EQ(after.bars[0].flagBits, before.bars[0].flagBits);
        EXPECT_EQ(after.owned, before.owned);
        EXPECT_EQ(after.counts.size(), before.counts.size());
    }
}

// The edit requests change the bar at once; without a game link nothing goes out, which the
// results say.
TEST_F(ChCliSkillTest, EditsFollowTheMapAndTheSyntheticFlag) {
    Load(AGENT, {5, 6, 0, 8});
    CharCliOnSkillFlagMask(AGENT, 0xFF);
    const uint32_t all[] = {5, 9, 5, 1, 2, 3, 4, 6, 7};
    CharCliSkillBarSetAll(AGENT, 9, all);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{5, 0}, {9, 0}, {5, 1}, {1, 0},
                                                                 {2, 0}, {3, 0}, {4, 0}, {6, 0}};
    for (uint32_t key = 0; key < CHAR_SKILL_HOTKEYS; ++key) {
        EXPECT_EQ(std::make_pair(Slot(AGENT, key).skill, Slot(AGENT, key).copy), expected[key]) << key;
        EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, key), 0u);
    }
    CharCliOnSkillFlagBit(AGENT, 3, 1);
    CharCliSkillBarSetHotKey(AGENT, 3, 40, 2);
    EXPECT_EQ(Slot(AGENT, 3).skill, 40u);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 3), 0u);

    // On the game map the edits are refused; the swap goes on.
    IMissionCliGetContext()->map = MISSION_MAP_GAME;
    s_ui.clear();
    EXPECT_FALSE(CharCliSkillBarSetHotKey(AGENT, 0, 41, 0));
    EXPECT_FALSE(CharCliSkillBarSetAll(AGENT, 1, all));
    EXPECT_EQ(Slot(AGENT, 0).skill, 5u);
    EXPECT_TRUE(s_ui.empty());
    CharCliOnSkillFlagBit(AGENT, 1, 1);
    CharCliSkillAdrenalineSet(AGENT, 9, 0, 33);
    CharCliSkillBarSwap(AGENT, 1, 6);
    EXPECT_EQ(Slot(AGENT, 6).skill, 9u);
    EXPECT_EQ(Slot(AGENT, 6).adrenaline, 33u);
    EXPECT_EQ(Slot(AGENT, 1).skill, 4u);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 6), 1u);
    EXPECT_EQ(CharCliSkillBarTestFlag(AGENT, 1), 0u);
    // The synthetic client edits on the game map too.
    CharCliOnClientFlags(CHAR_CLIENT_FLAG_SYNTH);
    CharCliSkillBarSetHotKey(AGENT, 0, 41, 0);
    EXPECT_EQ(Slot(AGENT, 0).skill, 41u);
}

}  // namespace

// Against the game stand-in: the requests as the server reads them, and a scripted fight whose
// bar messages reach the broadcasts in order among the actions' view calls.
namespace {

constexpr uint32_t HERO = 40;
constexpr uint32_t FOE = 41;
constexpr uint32_t VIEW_CALL = 0x7000;

void OnView(const CharCliViewCall& call, void*) {
    s_ui.push_back({VIEW_CALL + (uint32_t)call.op, call.agent, call.code});
}

class ChCliSkillLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        CharCliSkillSetTable(Rows().data(), (unsigned)Rows().size());
        m_script->Run([] {
            CharCliContextReset();
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
            Create(HERO, 100);
            Create(FOE, 300);
            for (const Payload& p : PAYLOADS)
                FrameRegisterMessage(p.id, OnUi, nullptr);
            CharCliAddViewListener(OnView, nullptr);
        });
        s_ui.clear();
    }
    void TearDown() override {
        m_script->Run([] {
            CharCliRemoveViewListener(OnView, nullptr);
            for (const Payload& p : PAYLOADS)
                FrameUnregisterMessage(p.id, OnUi, nullptr);
            AgentDestroyAll(true);
            CharDataShutdown();
        });
        m_script.reset();
        CharCliSkillSetTable(nullptr, 0);
    }
    static void Create(uint32_t agent, float x) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_PLAYER_BASE | agent;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{x, 100}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    void WaitFor(size_t count) {
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_ui.size() >= count; })) << s_ui.size();
    }
    // Hero's bar: 5, 9 and the second copy of 5.
    void LoadBar() {
        static const uint32_t skills[] = {5, 9, 5};
        static const uint32_t copies[] = {0, 0, 1};
        m_script->Send({218, HERO, 3, (MsgWord)skills, 3, (MsgWord)copies, 1});
        WaitFor(1);
        s_ui.clear();
    }
    void SetMap(int32_t map) {
        m_script->Run([map] { IMissionCliGetContext()->map = map; });
    }
    // The request's words after the id, or nothing when the client sent no such record.
    std::vector<uint32_t> Sent(unsigned id, const std::function<bool()>& request) {
        bool sent = false;
        m_script->Run([&] { sent = request(); });
        EXPECT_TRUE(sent) << id;
        MsgStandInRecord record;
        if (!m_script->Expect(id, &record))
            return {};
        std::vector<uint32_t> words;
        for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
            words.push_back(GcTestRecordU32(record, at));
        return words;
    }
    void Refused(const std::function<bool()>& request) {
        bool sent = true;
        m_script->Run([&] { sent = request(); });
        EXPECT_FALSE(sent);
        EXPECT_TRUE(m_script->NothingSent());
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(ChCliSkillLinkTest, RequestsCarryTheBarsSkillsAndFollowTheMap) {
    LoadBar();
    // Skills are used on the game map only.
    SetMap(MISSION_MAP_OUTPOST);
    Refused([] { return CharCliSkillBarUseOnTarget(HERO, 2, FOE); });
    SetMap(MISSION_MAP_GAME);
    EXPECT_EQ(Sent(28, [] { return CharCliSkillBarUseOnTarget(HERO, 2, FOE); }),
              (std::vector<uint32_t>{HERO, 5, 1, FOE}));
    EXPECT_EQ(Sent(29, [] { return CharCliSkillBarUseNoTarget(HERO, 1); }), (std::vector<uint32_t>{HERO, 9, 0}));

    // On the game map edits are refused and the swap goes.
    const uint32_t skills[] = {5, 9, 5};
    Refused([] { return CharCliSkillBarSetHotKey(HERO, 0, 40, 0); });
    Refused([&] { return CharCliSkillBarSetAll(HERO, 3, skills); });
    EXPECT_EQ(Sent(94, [] { return CharCliSkillBarSwap(HERO, 0, 1); }), (std::vector<uint32_t>{HERO, 5, 0, 9, 0}));
    // Hot key 0 now holds 9: moved to the empty hot key 3 it is named with the key it goes to.
    EXPECT_EQ(Sent(95, [] { return CharCliSkillBarSwap(HERO, 3, 0); }), (std::vector<uint32_t>{HERO, 9, 0, 3}));
    EXPECT_EQ(Sent(95, [] { return CharCliSkillBarSwap(HERO, 3, 6); }), (std::vector<uint32_t>{HERO, 9, 0, 6}));
    Refused([] { return CharCliSkillBarSwap(HERO, 4, 5); });

    SetMap(MISSION_MAP_OUTPOST);
    const uint32_t nine[] = {5, 9, 5, 1, 2, 3, 4, 6, 7};
    EXPECT_EQ(Sent(93, [&] { return CharCliSkillBarSetAll(HERO, 9, nine); }),
              (std::vector<uint32_t>{HERO, 8, 5, 9, 5, 1, 2, 3, 4, 6}));
    EXPECT_EQ(Sent(92, [] { return CharCliSkillBarSetHotKey(HERO, 2, 40, 1); }),
              (std::vector<uint32_t>{HERO, 2, 40, 1}));
    // Without a bar nothing goes.
    Refused([] { return CharCliSkillBarSetHotKey(FOE, 2, 40, 1); });
}

TEST_F(ChCliSkillLinkTest, AScriptedFightReachesTheBroadcastsAndTheStoredBar) {
    LoadBar();
    m_script->Send({159, 41, HERO, 480});                 // health maximum
    m_script->Send({160, 4, HERO, FOE, 0});               // the hero attacks
    m_script->Send({228, HERO, 5, 0});                    // the first copy of 5 is pending
    m_script->Send({229, HERO, 5, 0, 8});                 // and recharges for 8 s
    m_script->Send({207, HERO, 10});                      // the hit gains adrenaline
    m_script->Send({157, HERO, Bits(0.5f), Bits(0.02f)});  // the hero's vitals
    m_script->Send({227, HERO, 5, 0});                    // 5 no longer pending
    m_script->Send({232, HERO, 9, 0, 20, Bits(1.5f)});    // 9 recharges, 1.5 s of 20 left
    WaitFor(9);
    const std::vector<std::vector<uint32_t>> expected = {
        {VIEW_CALL + (uint32_t)CharCliViewOp::SetStatMaximum, HERO, 0},
        {VIEW_CALL + (uint32_t)CharCliViewOp::QueueAction, HERO, 3},
        {UI_MSG_SKILL_PENDING_COPIES, HERO, 5, 0, 1},
        {UI_MSG_SKILL_RECHARGE, HERO, 5, 0, Bits(8.0f), Bits(8.0f)},
        {UI_MSG_SKILL_ADRENALINE_GAIN, HERO, Bits(25.0f)},
        {UI_MSG_SKILL_ADRENALINE, HERO},
        {VIEW_CALL + (uint32_t)CharCliViewOp::SetStatBase, HERO, 0},
        {UI_MSG_SKILL_PENDING_COPIES, HERO, 5, 0, 0},
        {UI_MSG_SKILL_RECHARGE, HERO, 9, 0, Bits(1.5f), Bits(20.0f)},
    };
    EXPECT_EQ(s_ui, expected);
    m_script->Run([] {
        uint32_t left = CharCliSkillBarGetRecharge(HERO, 0);
        EXPECT_TRUE(left > 0 && left <= 8000) << left;
        left = CharCliSkillBarGetRecharge(HERO, 1);
        EXPECT_TRUE(left > 0 && left <= 1500) << left;
        EXPECT_EQ(CharCliSkillBarGetAdrenaline(HERO, 1), 10u);
        EXPECT_EQ(CharCliSkillBarGetAdrenaline(HERO, 2), 10u);
        EXPECT_EQ(CharCliSkillBarGetAdrenaline(HERO, 0), 0u);
        EXPECT_FALSE(CharCliSkillBarIsPending(HERO, 0));
    });
}

}  // namespace
