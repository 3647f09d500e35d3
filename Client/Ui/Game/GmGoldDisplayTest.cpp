// The gold display frame: which amounts and coins it shows for each style, the coins that
// may not start a drag, and the coin drag of a purse with gold.

#include "Client/Ui/Game/GmGold.h"

#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class GmGoldDisplayTest : public UiDialogFixture {
protected:
    static std::u16string Coded(uint32_t frame) {
        TArray<char16_t> coded;
        CtlTextGetCodedText(frame, &coded);
        return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
    }
    static std::u16string Amount(uint32_t number) {
        TArray<char16_t> coded;
        TextEncodeString(&coded, 4, {{TEXT_PARAM_NUM1, number}});
        coded.Add(0);
        return coded.Ptr();
    }
};

TEST_F(GmGoldDisplayTest, ShowsThePartsOfEachAmount) {
    struct Case {
        uint32_t style, amount;
        bool platinumShown;
        uint32_t platinum, gold;
    } cases[] = {
        {0, 1234567, true, 1234, 567},
        {0, 999, false, 0, 999},
        {GOLD_STYLE_SHOW_PLATINUM, 999, true, 0, 999},
        {GOLD_STYLE_LABEL, 1234567, false, 0, 1234567},
    };
    for (const Case& c : cases) {
        uint32_t display = FrameCreate(m_parent, c.style, 9, GmGoldProc, 0, nullptr);
        FrameSendMessage(display, GOLD_MSG_SET_AMOUNT, c.amount, 0);
        uint32_t platinum = FrameGetChild(display, GOLD_CHILD_PLATINUM);
        EXPECT_EQ(FrameIsVisible(platinum), c.platinumShown) << c.amount;
        EXPECT_EQ(FrameIsVisible(FrameGetChild(display, GOLD_CHILD_COIN_PLATINUM)), c.platinumShown) << c.amount;
        EXPECT_EQ(Coded(FrameGetChild(display, GOLD_CHILD_GOLD)), Amount(c.gold)) << c.amount;
        if (c.platinumShown) {
            EXPECT_EQ(Coded(platinum), Amount(c.platinum)) << c.amount;
        }
        EXPECT_EQ(FrameGetChild(display, GOLD_CHILD_LABEL) != 0, (c.style & GOLD_STYLE_LABEL) != 0);
        // Coins of a display that follows no purse start no drag.
        EXPECT_FALSE(FrameIsEnabledInTree(FrameGetChild(display, GOLD_CHILD_COIN_GOLD)));
        FrameDestroy(display);
    }
}

TEST_F(GmGoldDisplayTest, BothAffordabilityStylesTogetherStop) {
    EXPECT_DEATH(FrameCreate(m_parent, GOLD_STYLE_AFFORD | GOLD_STYLE_AFFORD_WITH_STORAGE, 9, GmGoldProc, 0, nullptr),
                 "showAffordability");
}

}  // namespace

namespace {

const bool s_itemSlot = (ItemCliRegisterSlot(), true);

class GmGoldCoinTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_itemSlot);
        UiDialogFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            const FrameNotification* n = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code == FRAME_NOTIFY_EX)
                m_dropped.push_back(n->data);
            return false;
        };
        m_inventory = IItemCliInvCreate(IItemCliGetContext(), 5, false);
    }
    void TearDown() override {
        FrameCancelDrag();
        UiDialogFixture::TearDown();
    }
    static void Press(uint32_t coin, uint32_t button) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.x = 10;
        msg.y = 12;
        IFrameSendMessage(IFrameGet(coin), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
    }

    ItemClient::CInventory* m_inventory = nullptr;
    std::vector<uintptr_t> m_dropped;
};

TEST_F(GmGoldCoinTest, OnlyACoinOfAPurseWithGoldStartsADrag) {
    const uint32_t display = FrameCreate(m_parent, GOLD_STYLE_CHARACTER, 9, GmGoldProc, 0, nullptr);
    const uint32_t coin = FrameGetChild(display, GOLD_CHILD_COIN_GOLD);
    EXPECT_TRUE(FrameIsEnabledInTree(coin));
    Press(coin, 0);  // an empty purse
    EXPECT_FALSE(IFrameMouseIsDragging());
    m_inventory->goldCarried = 250;
    Press(coin, 1);  // not the first button
    EXPECT_FALSE(IFrameMouseIsDragging());
    Press(coin, 0);
    EXPECT_TRUE(IFrameMouseIsDragging());
    // The drag ends without a drop: the display tells its parent what the coin was told.
    FrameCancelDrag();
    EXPECT_FALSE(IFrameMouseIsDragging());
    EXPECT_EQ(m_dropped, std::vector<uintptr_t>{0});
    // A new drag after the last one has ended.
    Press(coin, 0);
    EXPECT_TRUE(IFrameMouseIsDragging());
    FrameDestroy(display);
}

}  // namespace
