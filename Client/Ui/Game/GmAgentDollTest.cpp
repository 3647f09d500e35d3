// The agent doll and label: the professions text, an agent set twice, agent 0, the doll's
// messages refused, and a suspended label catching up.

#include "Client/Ui/Game/GmAgentDoll.h"

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), CharCliRegisterSlot(), PartyCliRegisterSlot(), true);

std::vector<char16_t> Coded(uint32_t id, TextArgs args = {}) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, id, args);
    return std::vector<char16_t>(buffer.Ptr(), buffer.Term());
}

std::vector<char16_t> Abbrev(uint32_t profession) {
    return Coded(ConstCharGetProfessionAbbrevTextId(profession));
}

std::vector<char16_t> Formatted(uint32_t primary, uint32_t secondary, int32_t level) {
    TArray<char16_t> out;
    GmFormatProfession(primary, secondary, level, &out);
    return std::vector<char16_t>(out.Ptr(), out.Term());
}

class GmAgentDollTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
    }
    uint32_t MakeAgentDoll(uint32_t style = 0) {
        return FrameCreate(m_parent, 0x80 | style, 3, GmAgentDollProc, 0, nullptr);
    }
    static std::vector<char16_t> LineText(uint32_t label, uint32_t code) {
        TArray<char16_t> text;
        CtlTextMlGetCodedText(FrameGetChild(label, code), &text);
        return std::vector<char16_t>(text.Ptr(), text.Term());
    }
};

// The texts need the frame texts' context.
TEST_F(GmAgentDollTest, ProfessionTextByProfessionsAndLevel) {
    const std::vector<char16_t> one = Abbrev(1), four = Abbrev(4);
    const struct {
        uint32_t primary, secondary;
        int32_t level;
        std::vector<char16_t> expected;
    } cases[] = {
        {1, 4, 20, Coded(826, {{TEXT_PARAM_CODED1, one.data()}, {TEXT_PARAM_CODED2, four.data()}, {TEXT_PARAM_NUM1, 20}})},
        {1, 4, -1, Coded(826, {{TEXT_PARAM_CODED1, one.data()}, {TEXT_PARAM_CODED2, four.data()}})},
        {1, 0, 3, Coded(825, {{TEXT_PARAM_CODED1, one.data()}, {TEXT_PARAM_NUM1, 3}})},
        {1, 0, -1, Coded(825, {{TEXT_PARAM_CODED1, one.data()}})},
        {0, 0, 7, Coded(705, {{TEXT_PARAM_NUM1, 7}})},
        {0, 0, 0, Coded(705, {{TEXT_PARAM_NUM1, 0}})},
        {0, 0, -1, Coded(1)},
        // Professions from the servers beyond the table count as none.
        {1, 200, 5, Coded(825, {{TEXT_PARAM_CODED1, one.data()}, {TEXT_PARAM_NUM1, 5}})},
        {0xFFFFFFFF, 0, -1, Coded(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Formatted(c.primary, c.secondary, c.level), c.expected)
            << c.primary << "/" << c.secondary << " " << c.level;
}

TEST_F(GmAgentDollTest, TheSameAgentTwiceDoesNothingAndAgentZeroHidesTheDoll) {
    uint32_t frame = MakeAgentDoll();
    uint32_t doll = FrameGetChild(frame, AGENT_DOLL_CHILD_DOLL);
    ASSERT_NE(doll, 0u);
    EXPECT_FALSE(FrameIsVisible(doll));
    FrameSendMessage(frame, AGENT_DOLL_MSG_SET_AGENT, 40, 0);
    EXPECT_EQ(GmAgentDollGetAgent(frame), 40u);
    EXPECT_TRUE(FrameIsVisible(doll));
    // A slot the doll holds now: setting the agent again would empty it first.
    GmDollEquipSlot equip{77, 3, 0};
    FrameSendMessage(doll, DOLL_MSG_EQUIP_SLOT, (uintptr_t)&equip, 0);
    FrameSendMessage(frame, AGENT_DOLL_MSG_SET_AGENT, 40, 0);
    GmDollView view{};
    ASSERT_TRUE(GmDollGetView(doll, &view));
    EXPECT_EQ(view.slotItem[3], 77u);

    static const char16_t tip[] = u"Name";
    FrameSetTooltip(doll, 0, UiTipTextProc, tip, 0);
    FrameSendMessage(frame, AGENT_DOLL_MSG_SET_AGENT, 0, 0);
    EXPECT_EQ(GmAgentDollGetAgent(frame), 0u);
    EXPECT_FALSE(FrameIsVisible(doll));
    EXPECT_FALSE(FrameHasTooltip(doll));
    // The doll keeps its slots until an agent comes again.
    ASSERT_TRUE(GmDollGetView(doll, &view));
    EXPECT_EQ(view.slotItem[3], 77u);
    FrameSendMessage(frame, AGENT_DOLL_MSG_SET_AGENT, 41, 0);
    ASSERT_TRUE(GmDollGetView(doll, &view));
    EXPECT_EQ(view.slotItem[3], 0u);
    FrameDestroy(frame);
}

TEST_F(GmAgentDollTest, DragsNeedAnAgentWithSomewhereToPutThem) {
    // No agent, or an agent without an inventory or gold to withdraw: every drag is refused.
    for (uint32_t kind : {(uint32_t)AGENT_DOLL_DRAG_GOLD, (uint32_t)AGENT_DOLL_DRAG_ITEM, 3u})
        for (uint32_t agent : {0u, 40u})
            EXPECT_EQ(GmAgentDollDragAccept(agent, kind, 12), 0u) << kind << " " << agent;
}

TEST(GmAgentDollRulesTest, HeroesTakeWeaponsButNoArmour) {
    const struct {
        bool inventory, usable;
        uint32_t mask;
        bool hero, taken;
    } cases[] = {
        {true, true, 0x1, true, true},      // a weapon onto a hero
        {true, true, 0x3, true, true},      // either hand
        {true, true, 0x4, true, false},     // armour onto a hero
        {true, true, 0x102, true, false},   // a weapon that also covers an armour slot
        {true, true, 0x4, false, true},     // armour onto the player's own character
        {true, true, 0, true, true},        // nothing to wear: a usable item
        {true, false, 0x1, true, false},    // not usable
        {false, true, 0x1, false, false},   // no inventory to take it
        {true, true, 0xFFFFFE01, true, true},  // bits beyond the slots from the data are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmAgentDollTakesItem(c.inventory, c.usable, c.mask, c.hero), c.taken)
            << c.inventory << c.usable << " 0x" << std::hex << c.mask << " " << c.hero;
}

TEST_F(GmAgentDollTest, AnAcceptedItemDropBroadcastsTheDragStart) {
    uint32_t frame = MakeAgentDoll();
    FrameSendMessage(frame, AGENT_DOLL_MSG_SET_AGENT, 40, 0);
    FrameRegisterMessage(m_parent, UI_MSG_ITEM_DRAG_START);
    const auto starts = [&] {
        unsigned n = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            n += call.msgId == UI_MSG_ITEM_DRAG_START;
        return n;
    };
    const struct {
        uint32_t kind, code;
        unsigned broadcasts;
    } cases[] = {{AGENT_DOLL_DRAG_ITEM, AGENT_DOLL_ACCEPT_ITEM, 1}, {AGENT_DOLL_DRAG_ITEM, 0, 0},
                 {AGENT_DOLL_DRAG_GOLD, AGENT_DOLL_ACCEPT_GOLD, 0}, {AGENT_DOLL_DRAG_ITEM, AGENT_DOLL_ACCEPT_GOLD, 0}};
    for (const auto& c : cases) {
        s_testFrameCalls.clear();
        uint32_t code = c.code;
        FrameDragMsg drop{};
        drop.dragCode = c.kind;
        drop.data = (const void*)(uintptr_t)123;
        drop.result = (uintptr_t)&code;
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_DROP, (uintptr_t)&drop, 0);
        EXPECT_EQ(starts(), c.broadcasts) << c.kind << " " << c.code;
    }
    FrameDestroy(frame);
}

TEST_F(GmAgentDollTest, DisplayFlagsOfOtherAgentsOnlyFollowTeamColours) {
    EXPECT_EQ(GmAgentDollDisplayFlags(40, false), 0u);
    EXPECT_EQ(GmAgentDollDisplayFlags(40, true), 0xCu);
    EXPECT_EQ(GmAgentDollDisplayFlags(0, false), 0u);
}

using GmAgentDollDeathTest = GmAgentDollTest;

TEST_F(GmAgentDollDeathTest, DollMessagesAndAnUnstyledBackgroundStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint32_t frame = MakeAgentDoll();
    EXPECT_DEATH(FrameSendMessage(frame, DOLL_MSG_SET_HOLD, 0, 0), "DOLL_MSG_EX");
    GmDollBackgroundColor colour{{1, 2, 3, 4}, 1};
    EXPECT_DEATH(FrameSendMessage(frame, AGENT_DOLL_MSG_SET_BACKGROUND_COLOR, (uintptr_t)&colour, 0),
                 "AGENT_DOLL_STYLE_ENABLE_BACKGROUND");
    FrameDestroy(frame);
}

TEST_F(GmAgentDollTest, ASuspendedLabelIgnoresChangesAndCatchesUpWhenEnabled) {
    uint32_t label = FrameCreate(m_parent, 0x80 | AGENT_LABEL_STYLE_ANY_AGENT, 4, GmAgentLabelProc, 0, nullptr);
    ASSERT_NE(FrameGetChild(label, AGENT_LABEL_CHILD_PROFESSION), 0u);
    ASSERT_NE(FrameGetChild(label, AGENT_LABEL_CHILD_NAME), 0u);
    FrameSendMessage(label, AGENT_LABEL_MSG_SET_AGENT, 40, 0);
    const std::vector<char16_t> fromAgent = LineText(label, AGENT_LABEL_CHILD_PROFESSION);
    TArray<char16_t> expected;
    GmFormatProfessionAgent(40, true, &expected);
    EXPECT_EQ(fromAgent, std::vector<char16_t>(expected.Ptr(), expected.Term()));

    FrameSendMessage(label, AGENT_LABEL_MSG_ENABLE, 0, 0);
    GmProfession shown{1, 0, 5};
    FrameSendMessage(label, AGENT_LABEL_MSG_SET_PROFESSION, (uintptr_t)&shown, 0);
    const std::vector<char16_t> set = Formatted(1, 0, 5);
    const uint32_t words[2] = {40, 9};
    FrameBroadcastMessage(UI_MSG_AGENT_LEVEL, (uintptr_t)words, 0);
    EXPECT_EQ(LineText(label, AGENT_LABEL_CHILD_PROFESSION), set);  // ignored while suspended
    FrameSendMessage(label, AGENT_LABEL_MSG_ENABLE, 1, 0);
    EXPECT_EQ(LineText(label, AGENT_LABEL_CHILD_PROFESSION), fromAgent);  // caught up
    // Enabled, a level change of the agent refreshes the line again.
    FrameSendMessage(label, AGENT_LABEL_MSG_SET_PROFESSION, (uintptr_t)&shown, 0);
    FrameBroadcastMessage(UI_MSG_AGENT_LEVEL, (uintptr_t)words, 0);
    EXPECT_EQ(LineText(label, AGENT_LABEL_CHILD_PROFESSION), fromAgent);
    FrameDestroy(label);
}

TEST_F(GmAgentDollTest, ALabelWithoutNameMakesNoNameLine) {
    uint32_t label = FrameCreate(m_parent, 0x80 | AGENT_LABEL_STYLE_NO_NAME, 4, GmAgentLabelProc, 0, nullptr);
    EXPECT_NE(FrameGetChild(label, AGENT_LABEL_CHILD_PROFESSION), 0u);
    EXPECT_EQ(FrameGetChild(label, AGENT_LABEL_CHILD_NAME), 0u);
    FrameSendMessage(label, AGENT_LABEL_MSG_SET_AGENT, 40, 0);  // no name line to fill
    FrameDestroy(label);
}

// The effects word each line heard, by line code.
std::vector<std::pair<uint32_t, uint32_t>> s_effects;
uint32_t RecordEffects(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_TEXT_ML_MSG_SET_EFFECTS)
        s_effects.push_back({FrameGetChildCode(hdr.frameId), (uint32_t)wparam});
    return FrameDefProc(hdr, wparam, lparam);
}

TEST_F(GmAgentDollTest, MarkupFlagsReachBothLines) {
    uint32_t label = FrameCreate(m_parent, 0x80, 4, GmAgentLabelProc, 0, nullptr);
    for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME})
        FrameSubclass(FrameGetChild(label, code), RecordEffects, 0);
    s_effects.clear();
    FrameSendMessage(label, AGENT_LABEL_MSG_SET_MARKUP_FLAGS, 16, 0);
    const std::vector<std::pair<uint32_t, uint32_t>> heard = {{AGENT_LABEL_CHILD_PROFESSION, 16},
                                                              {AGENT_LABEL_CHILD_NAME, 16}};
    EXPECT_EQ(s_effects, heard);
    FrameDestroy(label);
}

}  // namespace
