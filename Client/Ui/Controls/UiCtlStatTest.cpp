// The stat label's texts and layout, the "+" button's width and the group frame's borders.

#include "Client/Ui/Controls/UiCtlStat.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"

#include <string>

namespace {

std::u16string Coded(uint32_t frame) {
    TArray<char16_t> coded;
    CtlTextGetCodedText(frame, &coded);
    return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
}

std::u16string Number(uint32_t textId, uint32_t n) {
    TArray<char16_t> coded;
    TextEncodeString(&coded, textId, {{TEXT_PARAM_NUM1, n}});
    coded.Add(0);
    return coded.Ptr();
}

class UiCtlStatTest : public UiDialogFixture {};

TEST_F(UiCtlStatTest, NumbersShowTheirMagnitudeInTheTextOfTheirSign) {
    struct Case {
        int32_t n;
        uint32_t textId, magnitude;
    };
    const Case cases[] = {{0, 4, 0}, {17, 4, 17}, {-5, 5, 5}, {INT32_MIN, 5, 0x80000000u}, {INT32_MAX, 4, 0x7FFFFFFF}};
    uint32_t stat = FrameCreate(m_parent, 0, 3, UiCtlStatProc, 0, nullptr);
    uint32_t value = FrameGetChild(stat, UI_CTL_STAT_CHILD_VALUE);
    for (const Case& c : cases) {
        uint32_t textId = 0, magnitude = 0;
        UiCtlStatNumberText(c.n, &textId, &magnitude);
        EXPECT_EQ(textId, c.textId) << c.n;
        EXPECT_EQ(magnitude, c.magnitude) << c.n;
        FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NUMBER, (uintptr_t)(intptr_t)c.n, 0);
        EXPECT_EQ(Coded(value), Number(c.textId, c.magnitude)) << c.n;
    }
}

TEST_F(UiCtlStatTest, NameAndValueTextsGoToTheirChildren) {
    uint32_t stat = FrameCreate(m_parent, 0, 3, UiCtlStatProc, 0, nullptr);
    FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NAME, (uintptr_t)TextBuildCoded(1), 0);
    FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_VALUE, (uintptr_t)TextBuildCoded(2), 0);
    EXPECT_EQ(Coded(FrameGetChild(stat, UI_CTL_STAT_CHILD_NAME)), std::u16string(TextBuildCoded(1)));
    EXPECT_EQ(Coded(FrameGetChild(stat, UI_CTL_STAT_CHILD_VALUE)), std::u16string(TextBuildCoded(2)));
    EXPECT_DEATH(FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NAME, 0, 0), "codedText");
}

TEST_F(UiCtlStatTest, ValueIsAtLeast23WideAndSitsRightOfTheName) {
    uint32_t stat = FrameCreate(m_parent, 0, 3, UiCtlStatProc, 0, nullptr);
    FrameSetRect(stat, {0, 0}, {200, 30});
    FrameLayoutPass();
    FrameLayoutPass();
    uint32_t value = FrameGetChild(stat, UI_CTL_STAT_CHILD_VALUE);
    FrameBox valueRect = FrameGetFrameRect(value);
    FrameBox statRect = FrameGetClientRect(stat);
    EXPECT_GE(valueRect.x1 - valueRect.x0, UI_CTL_STAT_VALUE_MIN_WIDTH);
    EXPECT_NEAR(valueRect.x1, statRect.x1, 0.5f);
    FrameBox nameRect = FrameGetFrameRect(FrameGetChild(stat, UI_CTL_STAT_CHILD_NAME));
    EXPECT_NEAR(nameRect.x0, statRect.x0, 0.5f);
    FrameBorders borders = FrameGetBorders(stat);
    EXPECT_EQ(borders.bottom, 2);
    EXPECT_EQ(borders.top, 2);
    EXPECT_EQ(borders.left, 0);
}

TEST_F(UiCtlStatTest, PlusButtonIsSixteenWiderThanItsLabelAndGroupFrameHasATitleBand) {
    uint32_t plus = FrameCreate(m_parent, 0, 4, UiCtlStatPlusProc, 0, nullptr);
    uint32_t plain = FrameCreate(m_parent, CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECKBOX, 5, CtlBtnProc, 0, nullptr);
    FrameSendMessage(plain, CTL_BTN_MSG_SET_TEXT, (uintptr_t)u"+", 0);
    Vec2 a = FrameMeasure(plus, {500, 500});
    Vec2 b = FrameMeasure(plain, {500, 500});
    EXPECT_FLOAT_EQ(a.x, b.x + UI_CTL_STAT_PLUS_EXTRA_WIDTH);
    // A click checks it, as a check box.
    FrameSendMessage(plus, CTL_BTN_MSG_CLICK, 0, 0);
    int checked = 0;
    FrameSendMessage(plus, CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&checked);
    EXPECT_EQ(checked, 1);

    uint32_t group = FrameCreate(m_parent, 0, 6, UiCtlStatGroupProc, 0, nullptr);
    FrameBorders borders = FrameGetBorders(group);
    EXPECT_EQ(borders.top, 20);
    EXPECT_EQ(borders.bottom, 0);
}

}  // namespace
