// The tip frames as the windows create them: what each item tip shows for its items and
// refills when an item changes, the skill tip's stat icons and its refresh on the concise-text
// preference, the attribute tip of an agent without attributes, and the records they refuse.

#include "Client/Ui/Game/GmTipItem.h"
#include "Client/Ui/Game/GmTipSkill.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/Controls/GmCtlSkStat.h"
#include "Client/Ui/Game/Skill/GmSkDescription.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestItemTexts.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered =
    (ItemCliRegisterSlot(), ItemCliRegisterMessages(), CharCliRegisterSlot(), MissionCliRegisterSlot(), true);

std::vector<char16_t> Coded(uint32_t id, TextArgs args = {}) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, id, args);
    return std::vector<char16_t>(buffer.Ptr(), buffer.Term());
}

std::vector<char16_t> Shown(uint32_t text) {
    TArray<char16_t> coded;
    CtlTextMlGetCodedText(text, &coded);
    return coded.Count() ? std::vector<char16_t>(coded.Ptr(), coded.Term()) : std::vector<char16_t>();
}

class GmTipFramesTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
    }
    static void Item(uint32_t itemId, uint32_t quantity, const char16_t* name) {
        ItemCliGeneral g = {itemId, 0x1234, 0, 0, 0, 0, 0, 0, 0};
        bool existed;
        ItemClient::CItem* item = IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
        IItemCliSetDetails(IItemCliGetContext(), item, 0, quantity, ItemTestCodedName(name).c_str(), 0, nullptr);
    }
    uint32_t Tip(FrameProc proc, const void* record, uint32_t style = 0) {
        return FrameCreate(m_parent, style, 40, proc, (uintptr_t)record, nullptr);
    }
    static std::vector<char16_t> Child(uint32_t tip, uint32_t code) { return Shown(FrameGetChild(tip, code)); }
};

TEST_F(GmTipFramesTest, AnElementTipNamesTheElementAndItsKindOfBody) {
    // Bit 0 of the element row's second word picks the second body.
    int even = -1, odd = -1;
    for (unsigned e = 0; e < ITEM_ELEMENTS; ++e)
        (ConstItemGetElement(e)->kind & 1 ? odd : even) = (int)e;
    ASSERT_GE(even, 0);
    ASSERT_GE(odd, 0);
    for (int element : {even, odd}) {
        const uint32_t tip = Tip(GmTipItemElementProc, (const void*)(uintptr_t)element);
        EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE), Coded(ConstItemGetElement(element)->name));
        EXPECT_EQ(Child(tip, GM_TIP_CHILD_BODY), Coded(element == odd ? 2458 : 2457));
        FrameDestroy(tip);
    }
    EXPECT_DEATH(Tip(GmTipItemElementProc, (const void*)(uintptr_t)ITEM_ELEMENTS), "element < ITEM_ELEMENTS");
}

TEST_F(GmTipFramesTest, AStackTipCountsWholeStacksOfTheItem) {
    struct Case {
        uint32_t quantity, stackSize;
        uint32_t string;
    } cases[] = {{7, 10, 1061}, {25, 10, 1060}, {10, 10, 1060}};
    for (const Case& c : cases) {
        Item(70, c.quantity, u"Arrow");
        const GmTipItemStackParam param = {70, c.stackSize, 0};
        const uint32_t tip = Tip(GmTipItemStackProc, &param);
        TArray<char16_t> line;
        GmTipItemStackLine(&line, ItemCliGetName(70, 0, 0), c.quantity, c.stackSize);
        EXPECT_EQ(Child(tip, GM_TIP_CHILD_STACK), std::vector<char16_t>(line.Ptr(), line.Term())) << c.quantity;
        EXPECT_EQ(line[0], Coded(c.string)[0]) << c.quantity;
        FrameDestroy(tip);
    }
    const GmTipItemStackParam none = {70, 0, 0};
    EXPECT_DEATH(Tip(GmTipItemStackProc, &none), "stackSize");
}

TEST_F(GmTipFramesTest, TipsRefillWhenOneOfTheirItemsChanges) {
    Item(71, 1, u"Bow");
    Item(72, 1, u"Staff");
    const GmTipItemCompareParam param = {71, 72, 0};
    const uint32_t tip = Tip(GmTipItemCompareProc, &param);
    const std::vector<char16_t> first = Child(tip, GM_TIP_CHILD_TITLE), second = Child(tip, GM_TIP_CHILD_TITLE2);
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The second item is renamed; only its announcement makes the tip show the new name.
    Item(72, 1, u"Wand");
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE2), second);
    uint32_t changed = 73;  // another item: nothing
    FrameBroadcastMessage(UI_MSG_ITEM_CHANGED, (uintptr_t)&changed, 0);
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE2), second);
    changed = 72;
    FrameBroadcastMessage(UI_MSG_ITEM_CHANGED, (uintptr_t)&changed, 0);
    EXPECT_NE(Child(tip, GM_TIP_CHILD_TITLE2), second);
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE), first);
    FrameDestroy(tip);
}

TEST_F(GmTipFramesTest, AnItemTipWithoutABodyShowsTheEmptyText) {
    Item(74, 1, u"Shield");
    const GmTipItemParam param = {74, 0};
    const uint32_t tip = Tip(GmTipItemProc, &param);
    EXPECT_FALSE(Child(tip, GM_TIP_CHILD_TITLE).empty());
    const char16_t* name = nullptr;
    const char16_t* description = nullptr;
    ItemCliGetDescription(74, 0, 0, 0, &name, &description);
    if (!description) {
        EXPECT_EQ(Child(tip, GM_TIP_CHILD_BODY), Coded(1));
    }
    FrameDestroy(tip);
    const GmTipItemParam noItem = {0, 0};
    EXPECT_DEATH(Tip(GmTipItemProc, &noItem), "itemId");
    EXPECT_DEATH(Tip(GmTipItemProc, nullptr), "msg.createParam");
}

TEST_F(GmTipFramesTest, ATipOfAnItemTheClientNoLongerHasShowsNothing) {
    // The window's record outlived the item: the tip opens empty, logged, and does not stop.
    const GmTipItemParam gone = {990, 0};
    uint32_t tip = Tip(GmTipItemProc, &gone);
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE), Coded(1));
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_BODY), Coded(1));
    FrameDestroy(tip);
    Item(75, 1, u"Axe");
    const GmTipItemCompareParam compare = {75, 991, 0};
    tip = Tip(GmTipItemCompareProc, &compare);
    EXPECT_NE(Child(tip, GM_TIP_CHILD_TITLE), Coded(1));
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_TITLE2), Coded(1));
    FrameDestroy(tip);
    const GmTipItemStackParam stack = {992, 10, 0};
    tip = Tip(GmTipItemStackProc, &stack);
    EXPECT_EQ(Child(tip, GM_TIP_CHILD_STACK), Coded(1));
    FrameDestroy(tip);
    unsigned logged = 0;
    for (const std::u16string& line : LogLines())
        logged += line.find(u"is no longer known") != std::u16string::npos;
    EXPECT_EQ(logged, 3u);
}

TEST(GmTipSkillStatTest, WhichStatIconsASkillShows) {
    ConstSkillData row = {};
    row.energy = 0;
    ASSERT_EQ(ConstSkillGetEnergy(0)[0], 0);  // the first energy entry costs nothing
    auto shown = [&] {
        std::vector<uint32_t> types;
        for (uint32_t t = 0; t < GM_CTL_SKILL_STAT_TYPES; ++t)
            if (GmTipSkillHasStat(row, t))
                types.push_back(t);
        return types;
    };
    EXPECT_EQ(shown(), std::vector<uint32_t>{});
    row.recharge = 0x7fffffff;  // a recharge of none
    row.value9 = 3;             // without its flag
    EXPECT_EQ(shown(), std::vector<uint32_t>{});
    row.recharge = 20;
    row.flags = CONST_SKILL_FLAG_SHOW_VALUE9;
    row.adrenaline = 100;
    row.healthSacrifice = 10;
    row.activation = 0.75f;
    const uint32_t word = 0x20000;
    memcpy(&row.secondTime, &word, sizeof word);
    EXPECT_EQ(shown(), (std::vector<uint32_t>{1, 4, 5, 6, 7, 9}));
    for (unsigned e = 1; e < CONST_SKILL_ENERGIES; ++e)
        if (ConstSkillGetEnergy(e)[0]) {
            row.energy = (uint8_t)e;
            EXPECT_EQ(shown(), (std::vector<uint32_t>{1, 3, 4, 5, 6, 7, 9}));
            break;
        }
}

TEST(GmTipSkillStatTest, TheNumbersTheIconsShow) {
    ConstSkillData row = {};
    row.adrenaline = 130;  // 5 whole strikes of 25
    row.healthSacrifice = 10;
    row.activation = 1.5f;
    row.recharge = 0x7fffffff;
    row.value9 = 4;
    const uint32_t expected[GM_CTL_SKILL_STAT_TYPES] = {0, 5, 0, 0, 10, 2, 0, 0, 0, 4};
    for (uint32_t t = 0; t < GM_CTL_SKILL_STAT_TYPES; ++t)
        EXPECT_EQ(GmCtlSkStatValue(row, t), expected[t]) << t;
    row.recharge = 8;
    row.activation = 0.25f;
    EXPECT_EQ(GmCtlSkStatValue(row, 6), 8u);
    EXPECT_EQ(GmCtlSkStatValue(row, 5), 0u);
}

class GmTipSkillFrameTest : public GmTipFramesTest {
protected:
    static unsigned Children(uint32_t tip) {
        unsigned n = 0;
        for (uint32_t code = 0; code < 16; ++code)
            n += FrameGetChild(tip, code) != 0;
        return n;
    }
};

TEST_F(GmTipSkillFrameTest, ASkillWithoutStatsShowsItsNameAndDescriptionOnly) {
    const ConstSkillData* row = ConstSkillGetData(1);
    for (uint32_t t = 0; t < GM_CTL_SKILL_STAT_TYPES; ++t)
        ASSERT_FALSE(GmTipSkillHasStat(*row, t)) << t;
    TipSkillMsgCreate create = {1, 0, TipSkillMsgCreate::POWER_PLAIN, 0, 0};
    const uint32_t tip = Tip(GmTipSkillProc, &create);
    EXPECT_EQ(Children(tip), 2u);
    EXPECT_EQ(Child(tip, GM_TIP_SKILL_CHILD_NAME), Coded(row->name));
    const char16_t* text = GmSkGetDescription(1);
    EXPECT_EQ(Child(tip, GM_TIP_SKILL_CHILD_DESCRIPTION),
              std::vector<char16_t>(text, text + std::char_traits<char16_t>::length(text) + 1));
    FrameDestroy(tip);
}

TEST(GmTipSkillRefreshTest, WhatMakesATipRebuild) {
    ConstSkillData row = {};
    row.attribute = 4;
    row.title = 9;
    CharCliAttrib same = {4, 0, 0, 0, 0}, other = {5, 0, 0, 0, 0};
    const uint32_t concise[2] = {GM_SK_PREF_CONCISE, 1}, another[2] = {49, 1};
    struct Case {
        uint32_t powerType, msgId;
        uintptr_t wparam;
        bool refresh;
    };
    const CharCliUiAttrib ofAgent = {7, &same}, ofOtherAttrib = {7, &other}, ofOtherAgent = {8, &same};
    const Case cases[] = {
        {0, UI_MSG_PREF_FLAG_CHANGED, (uintptr_t)concise, true},
        {1, UI_MSG_PREF_FLAG_CHANGED, (uintptr_t)concise, true},
        {0, UI_MSG_PREF_FLAG_CHANGED, (uintptr_t)another, false},
        {0, UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&ofAgent, true},
        {0, UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&ofOtherAttrib, false},
        {0, UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&ofOtherAgent, false},
        {1, UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&ofAgent, false},
        {2, UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&ofAgent, false},
        {0, UI_MSG_TITLE_CHANGED, 9, true},
        {0, UI_MSG_TITLE_CHANGED, 8, false},
        {1, UI_MSG_TITLE_CHANGED, 9, false},
    };
    for (const Case& c : cases) {
        TipSkillMsgCreate tip = {1, 0, c.powerType, 7, 0};
        EXPECT_EQ(GmTipSkillWantsRefresh(tip, row, c.msgId, c.wparam), c.refresh) << c.powerType << " " << std::hex << c.msgId;
    }
}

TEST_F(GmTipSkillFrameTest, HintsFollowTheDescription) {
    const uint32_t skill = 1;
    TipSkillMsgCreate create = {skill, TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT, TipSkillMsgCreate::POWER_PLAIN, 0, 0};
    const uint32_t tip = Tip(GmTipSkillProc, &create);
    const std::vector<char16_t> withHint = Child(tip, GM_TIP_SKILL_CHILD_DESCRIPTION);
    const char16_t* plain = GmSkGetDescription(skill);
    EXPECT_GT(withHint.size(), std::char_traits<char16_t>::length(plain) + 1);
    FrameDestroy(tip);
    create.tipSkillFlags = TipSkillMsgCreate::FLAG_SHOW_KEY_HINT | TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT;
    EXPECT_DEATH(Tip(GmTipSkillProc, &create), "FLAG_SHOW_ENABLE_AI_HINT");
    create = {0, 0, 0, 0, 0};
    EXPECT_DEATH(Tip(GmTipSkillProc, &create), "m_skillId");
    create = {skill, 0, 3, 0, 0};
    EXPECT_DEATH(Tip(GmTipSkillProc, &create), "m_powerType");
}

TEST_F(GmTipSkillFrameTest, AnAttributeTipOfAnAgentWithoutAttributesShowsRankZero) {
    const GmTipCharAttribParam param = {55, 3};
    const uint32_t tip = Tip(GmTipCharAttribProc, &param, GM_TIP_ATTRIB_STYLE_RANK);
    TArray<char16_t> expected;
    GmTipCharAttribText(&expected, GM_TIP_ATTRIB_STYLE_RANK, GmTipAttribValues{}, ConstAttribGetTextId(3),
                        ConstAttribGetDescriptionTextId(3));
    EXPECT_EQ(Child(tip, GM_TIP_ATTRIB_CHILD_TEXT), std::vector<char16_t>(expected.Ptr(), expected.Term()));
    FrameDestroy(tip);
    const GmTipCharAttribParam bad = {55, 51};
    EXPECT_DEATH(Tip(GmTipCharAttribProc, &bad), "m_attrib");
}

}  // namespace
