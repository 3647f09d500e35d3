// The gold display frame: which amounts and coins it shows for each style, and the coins
// that may not start a drag.

#include "Client/Ui/Game/GmGold.h"

#include "Client/Ui/UiDialogTestFixture.h"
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
        if (c.platinumShown)
            EXPECT_EQ(Coded(platinum), Amount(c.platinum)) << c.amount;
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
