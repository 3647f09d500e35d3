// The list, scroll and text looks without a screen: the look mode, scroll metrics and arrow
// images in both layouts, the drop list's borders, pop-up and gamepad point, the list, slider
// and page metrics, the text looks' borders and the separator's size.

#include "Client/Ui/Controls/UiCtlList.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlTestBorders.h"
#include "Client/Ui/Controls/UiCtlTestContent.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrTouch.h"

#include <gtest/gtest.h>

namespace {

class UiListLook : public ControlFixture {
protected:
    void TearDown() override {
        UiCtlSetLookMode(0, ~0u);
        ControlFixture::TearDown();
    }
    uint32_t Make(FrameProc proc, uint32_t style = 0, float w = 200, float h = 40) {
        const uint32_t frame = FrameCreate(m_parent, style, 0, proc, 0, nullptr);
        FrameSetRect(frame, {10, 10}, {w, h});
        return frame;
    }
    // The engine view's class flags in the frame's stack.
    static uint32_t ViewFlags(uint32_t frame) {
        const TArray<FrameClass*>& classes = IFrameGet(frame)->msg.m_classes;
        for (unsigned i = 0; i < classes.Count(); ++i)
            if (classes[i]->proc == CtlViewProc)
                return classes[i]->flags;
        ADD_FAILURE() << "no view";
        return 0;
    }
    static CtlScrollMetrics ScrollMetrics(uint32_t frame) {
        CtlScrollMetrics metrics = {};
        FrameSendMessage(frame, CTL_SCROLL_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
        return metrics;
    }
};

}  // namespace

TEST(UiLookMode, SetClearAndTest) {
    EXPECT_FALSE(UiCtlTestLookMode(UI_CTL_LOOK_MODE_MOBILE));
    UiCtlSetLookMode(UI_CTL_LOOK_MODE_MOBILE | 0x4, 0);
    EXPECT_TRUE(UiCtlTestLookMode(UI_CTL_LOOK_MODE_MOBILE));
    EXPECT_TRUE(UiCtlTestLookMode(UI_CTL_LOOK_MODE_MOBILE | 0x4));
    EXPECT_FALSE(UiCtlTestLookMode(UI_CTL_LOOK_MODE_MOBILE | 0x2));
    // Set wins over clear for the same bit.
    UiCtlSetLookMode(0x2, 0x2 | 0x4);
    EXPECT_TRUE(UiCtlTestLookMode(0x2 | UI_CTL_LOOK_MODE_MOBILE));
    EXPECT_FALSE(UiCtlTestLookMode(0x4));
    UiCtlSetLookMode(0, ~0u);
    EXPECT_FALSE(UiCtlTestLookMode(0x2));
    EXPECT_TRUE(UiCtlTestLookMode(0));
}

TEST(UiScrollLook, ArrowImagesByPartAndPress) {
    EXPECT_EQ(UiCtlScrollArrowImage(CTL_SCROLL_PART_NEXT_BUTTON, false), 1u);
    EXPECT_EQ(UiCtlScrollArrowImage(CTL_SCROLL_PART_NEXT_BUTTON, true), 3u);
    EXPECT_EQ(UiCtlScrollArrowImage(CTL_SCROLL_PART_PREV_BUTTON, false), 0u);
    EXPECT_EQ(UiCtlScrollArrowImage(CTL_SCROLL_PART_PREV_BUTTON, true), 2u);
}

TEST_F(UiListLook, ScrollBarsAreThinWithoutArrowsInTheMobileLayout) {
    const uint32_t desktop = Make(UiCtlScrollProc, 0, 16, 200);
    const CtlScrollMetrics wide = ScrollMetrics(desktop);
    EXPECT_FLOAT_EQ(wide.thickness, 16);
    EXPECT_FLOAT_EQ(wide.buttonLength, 16);
    const uint32_t mouseFlags = IFrameGet(desktop)->mouse.m_flags;
    EXPECT_NE(mouseFlags & 5, 0u);
    UiCtlSetLookMode(UI_CTL_LOOK_MODE_MOBILE, 0);
    const uint32_t mobile = Make(UiCtlScrollProc, 0, 16, 200);
    const CtlScrollMetrics thin = ScrollMetrics(mobile);
    EXPECT_FLOAT_EQ(thin.thickness, 8);
    EXPECT_LT(thin.buttonLength, 0);
    // A touch bar made in the mobile layout takes neither pointer nor touch.
    EXPECT_EQ(IFrameGet(mobile)->mouse.m_flags & 5, 0u);
    // The mode is read when asked: the desktop bar measures thin now too.
    EXPECT_FLOAT_EQ(ScrollMetrics(desktop).thickness, 8);
}

TEST_F(UiListLook, ViewsScrollWithTheGameBarAndOverlayItInTheMobileLayout) {
    const uint32_t view = Make(UiCtlViewProc);
    FrameProc proc = nullptr;
    FrameSendMessage(view, CTL_VIEW_MSG_GET_SCROLL_PROC, 0, (uintptr_t)&proc);
    EXPECT_EQ(proc, UiCtlScrollProc);
    EXPECT_EQ(ViewFlags(view) & 1, 0u);
    UiCtlSetLookMode(UI_CTL_LOOK_MODE_MOBILE, 0);
    const uint32_t mobile = Make(UiCtlViewProc);
    EXPECT_EQ(ViewFlags(mobile) & 1, 1u);
}

TEST_F(UiListLook, DropListBordersPopupAndGamepadPoint) {
    const uint32_t drop = Make(UiCtlDropListProc, 0, 200, 40);
    ExpectBorders(LookBorders(drop), 14, 9, 36, 11);
    CtlDropListPopupMetrics metrics = {};
    FrameSendMessage(drop, CTL_DROP_LIST_MSG_GET_POPUP_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_EQ(metrics.popupProc, UiCtlDropListPopupProc);
    EXPECT_FLOAT_EQ(metrics.leftInset, 4);
    EXPECT_FLOAT_EQ(metrics.widthExtension, -4);
    EXPECT_FLOAT_EQ(metrics.offsetBelow, 5);
    EXPECT_FLOAT_EQ(metrics.offsetAbove, -5);
    // The gamepad's pointer goes onto the arrow, half way up the box.
    FrameLayoutPass();
    FrameGamepadQuery query = {};
    const Vec2 hot = {0, 0};
    IFrameSendMessage(IFrameGet(drop), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
    EXPECT_FLOAT_EQ(query.x, 200 - 0.85f * 36);
    EXPECT_FLOAT_EQ(query.y, 10);
    float x, y;
    UiCtlDropListGamepadPoint(100, 30, &x, &y);
    EXPECT_FLOAT_EQ(x, 69.4f);
    EXPECT_FLOAT_EQ(y, 5);
    // The pop-up is the list look in its own frame art.
    const uint32_t popup = Make(UiCtlDropListPopupProc);
    EXPECT_TRUE(FrameHasClass(popup, UiCtlListProc));
    ExpectBorders(LookBorders(popup), 4, 4, 4, 2);
}

TEST_F(UiListLook, ListSliderAndPageMetrics) {
    CtlListMetrics list = {};
    FrameSendMessage(Make(UiCtlListProc), CTL_LIST_MSG_GET_METRICS, 0, (uintptr_t)&list);
    EXPECT_EQ(list.scrollSkin, UiCtlScrollProc);
    EXPECT_FLOAT_EQ(list.leftBorder, 4);
    EXPECT_FLOAT_EQ(list.bottomBorder, 2);
    EXPECT_FLOAT_EQ(list.rightBorder, 4);
    EXPECT_FLOAT_EQ(list.topBorder, 2);
    EXPECT_FLOAT_EQ(list.rowGap, 2);
    EXPECT_FLOAT_EQ(list.columnGap, 2);
    CtlSliderMetrics slider = {};
    FrameSendMessage(Make(UiCtlSliderProc), CTL_SLIDER_MSG_GET_METRICS, (uintptr_t)&slider, 0);
    EXPECT_FLOAT_EQ(slider.thumbWidth, 32);
    EXPECT_FLOAT_EQ(slider.thumbHeight, 32);
    EXPECT_FLOAT_EQ(slider.trackThickness, 16);
    const uint32_t page = Make(UiCtlPageProc);
    CtlPageMetrics tabs = {};
    FrameSendMessage(page, CTL_PAGE_MSG_GET_METRICS, 0, (uintptr_t)&tabs);
    EXPECT_EQ(tabs.pageProc, UiCtlTabPanelProc);
    EXPECT_EQ(tabs.tabProc, UiCtlBtnTabProc);
    EXPECT_FLOAT_EQ(tabs.leftInset, 8);
    EXPECT_FLOAT_EQ(tabs.pageGap, -2);
    EXPECT_FLOAT_EQ(tabs.rowHeight, 26);
    CtlPageMetrics single = {UiCtlTabPanelProc, UiCtlBtnTabProc, 1, 1, 1, 1, 1};
    FrameSendMessage(page, CTL_PAGE_MSG_GET_METRICS, 1, (uintptr_t)&single);
    EXPECT_EQ(single.pageProc, nullptr);
    EXPECT_EQ(single.tabProc, nullptr);
    EXPECT_FLOAT_EQ(single.rowHeight, 0);
}

TEST_F(UiListLook, TextLooksBorders) {
    ExpectBorders(LookBorders(Make(UiCtlTextProc)), 0, 0, 0, 0);
    const float half = FontHeight() / 2;
    ExpectBorders(LookBorders(Make(UiCtlTextProc, CTLTEXT_STYLE_MIDDLE)), 0, half, 0, half);
    ExpectBorders(LookBorders(Make(UiCtlTextSelProc)), 1, 0, 1, 2);
}

TEST_F(UiListLook, SeparatorsMeasureTheirThicknessAcross) {
    struct Case {
        uint32_t style;
        float width, height;
        FrameBorders borders;
    };
    const Case cases[] = {
        {0, 300, 1, {0, 3, 0, 4}},
        {UI_CTL_SEPARATOR_STYLE_VERTICAL, 1, 50, {3, 0, 3, 0}},
        {UI_CTL_SEPARATOR_STYLE_GRID, 300, 12, {0, 0, 0, 0}},
        {UI_CTL_SEPARATOR_STYLE_GRID | UI_CTL_SEPARATOR_STYLE_VERTICAL, 12, 50, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const uint32_t separator = Make(UiCtlSeparatorProc, c.style);
        const Vec2 size = Measured(separator, 300, 50);
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.height);
        ExpectBorders(LookBorders(separator), c.borders.left, c.borders.bottom, c.borders.right, c.borders.top);
        EXPECT_EQ(IFrameGet(separator)->mouse.m_flags, 0u);
    }
}

namespace {

class UiListContent : public LookContentFixture {};

}  // namespace

TEST_F(UiListContent, ClosedDropListsDrawTheirBoxAndSeparatorsTheirLine) {
    const uint32_t drop = FrameCreate(m_rootId, 0, 0, UiCtlDropListProc, 0, nullptr);
    FrameSetRect(drop, {20, 20}, {200, 40});
    const uint32_t line = FrameCreate(m_rootId, UI_CTL_SEPARATOR_STYLE_VERTICAL, 0, UiCtlSeparatorProc, 0, nullptr);
    FrameSetRect(line, {20, 100}, {8, 100});
    const uint32_t groove = FrameCreate(m_rootId, UI_CTL_SEPARATOR_STYLE_GRID, 0, UiCtlSeparatorProc, 0, nullptr);
    FrameSetRect(groove, {20, 300}, {200, 12});
    Tick();
    EXPECT_EQ(Count(drop, 0), 1u);
    EXPECT_EQ(Count(line, 0), 1u);
    EXPECT_EQ(Count(groove, 0), 1u);
}
