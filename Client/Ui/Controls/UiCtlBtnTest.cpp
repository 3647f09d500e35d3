// The button looks without a screen: check images and backgrounds by state, borders,
// minimum widths, the check metrics and the diagonal button's inside test.

#include "Client/Ui/Controls/UiCtlBtn.h"

#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlTestBorders.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"

#include <gtest/gtest.h>

namespace {

class UiButtonLook : public ControlFixture {
protected:
    uint32_t Make(uint32_t style, uint32_t classFlags) {
        const uint32_t frame = FrameCreate(m_parent, style, 0, UiCtlBtnProc, 0, nullptr);
        FrameSetClassFlags(frame, UiCtlBtnProc, classFlags, 0);
        return frame;
    }
    // Pushes the button as the pointer would and leaves it held.
    static void Push(uint32_t frame) { Mouse(frame, FRAME_MSG_MOUSE_DOWN, true, true); }
};

}  // namespace

TEST(UiButtonLookState, CheckImagesFollowEnabledCheckedAndPushed) {
    struct Case {
        bool enabled, checked, pushed;
        uint32_t image;
    };
    const Case cases[] = {
        {true, false, false, 0}, {true, false, true, 1},  {true, true, false, 2},  {true, true, true, 3},
        {false, true, false, 4}, {false, true, true, 4},  {false, false, false, 5}, {false, false, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.checked << c.pushed);
        EXPECT_EQ(UiCtlBtnCheckImage(c.enabled, c.checked, c.pushed), c.image);
    }
}

TEST(UiButtonLookState, BackgroundArtsByFamilyAndState) {
    struct Case {
        uint32_t style, classFlags;
        bool enabled, down;
        uint32_t art;
    };
    const Case cases[] = {
        {0, UI_CTL_BTN_CHECK_BOX, false, true, UI_CTL_BTN_ART_CHECK_DISABLED},
        {0, UI_CTL_BTN_CHECK_BOX, true, true, UI_CTL_BTN_ART_CHECK_DOWN},
        {CTL_BTN_STYLE_DEFAULT_KEY, UI_CTL_BTN_CHECK_BOX, true, false, UI_CTL_BTN_ART_CHECK_UP},
        {CTL_BTN_STYLE_DEFAULT_KEY, 0, false, true, UI_CTL_BTN_ART_DISABLED},
        {CTL_BTN_STYLE_DEFAULT_KEY, 0, true, true, UI_CTL_BTN_ART_FIRST_DOWN},
        {CTL_BTN_STYLE_ENTER_KEY | UI_CTL_BTN_STYLE_SECOND_FAMILY, 0, true, false, UI_CTL_BTN_ART_FIRST_UP},
        {UI_CTL_BTN_STYLE_SECOND_FAMILY, 0, true, true, UI_CTL_BTN_ART_SECOND_DOWN},
        {UI_CTL_BTN_STYLE_SECOND_FAMILY, 0, true, false, UI_CTL_BTN_ART_SECOND_UP},
        {0, 0, true, true, UI_CTL_BTN_ART_DEFAULT_DOWN},
        {0, 0, true, false, UI_CTL_BTN_ART_DEFAULT_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.classFlags << " " << c.enabled << c.down);
        EXPECT_EQ(UiCtlBtnBackgroundArt(c.style, c.classFlags, c.enabled, c.down), c.art);
    }
}

TEST_F(UiButtonLook, BordersOnlyWithThePushLikeStyleAndShiftedWhenDown) {
    // Without the style the engine button's own borders stand.
    const uint32_t plain = Make(0, 0);
    const FrameBorders engine = LookBorders(FrameCreate(m_parent, 0, 0, CtlBtnProc, 0, nullptr));
    ExpectBorders(LookBorders(plain), engine.left, engine.bottom, engine.right, engine.top);

    const uint32_t button = Make(CTL_BTN_STYLE_PUSHLIKE, 0);
    ExpectBorders(LookBorders(button), 10, 11, 10, 9);
    Push(button);
    ExpectBorders(LookBorders(button), 11, 10, 9, 10);
    Mouse(button, FRAME_MSG_MOUSE_UP, false, false);
    ExpectBorders(LookBorders(button), 10, 11, 10, 9);

    const uint32_t check = Make(CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX);
    ExpectBorders(LookBorders(check), 6, 5, 8, 6);
    CtlBtnSetChecked(check, 1);
    ExpectBorders(LookBorders(check), 6, 4, 8, 7);
}

TEST_F(UiButtonLook, MinimumWidthsByClassFlag) {
    struct Case {
        uint32_t classFlags;
        float minimum;
    };
    const Case cases[] = {
        {0, 0},
        {UI_CTL_BTN_MIN_WIDTH_100, 100},
        {UI_CTL_BTN_MIN_WIDTH_120, 120},
        {UI_CTL_BTN_MIN_WIDTH_100 | UI_CTL_BTN_MIN_WIDTH_120, 100},
    };
    const uint32_t engine = FrameCreate(m_parent, 0, 0, CtlBtnProc, 0, nullptr);
    CtlBtnSetText(engine, u"ab");
    const Vec2 natural = Measured(engine);
    ASSERT_LT(natural.x, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classFlags);
        const uint32_t button = Make(0, c.classFlags);
        CtlBtnSetText(button, u"ab");
        const Vec2 size = Measured(button);
        EXPECT_FLOAT_EQ(size.x, std::max(natural.x, c.minimum));
        EXPECT_FLOAT_EQ(size.y, natural.y);
    }
    // A label wider than the minimum keeps its width.
    const uint32_t wide = Make(0, UI_CTL_BTN_MIN_WIDTH_100);
    CtlBtnSetText(wide, u"a label much wider than one hundred units");
    EXPECT_GT(Measured(wide).x, 100);
}

TEST_F(UiButtonLook, CheckMetricsMakeRoomForTheCheckImage) {
    const uint32_t check = Make(CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX);
    CtlBtnCheckMetrics metrics = {};
    FrameSendMessage(check, CTL_BTN_MSG_GET_CHECK_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_FLOAT_EQ(metrics.checkHeight, 18);
    EXPECT_FLOAT_EQ(metrics.checkWidth, 18);
    EXPECT_FLOAT_EQ(metrics.gap, 4);
    EXPECT_EQ(metrics.imagePlacement, 0);
    // The label measures with the check and its gap beside it.
    const uint32_t plain = Make(0, 0);
    CtlBtnSetText(plain, u"ab");
    CtlBtnSetText(check, u"ab");
    EXPECT_FLOAT_EQ(Measured(check).x, Measured(plain).x + 18 + 4);
}

TEST_F(UiButtonLook, TheCheckImageListIsMadeOnceForEveryFrame) {
    for (int i = 0; i < 3; ++i)
        Make(CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX);
    // The frame system registered the look once; a second registration is a mistake.
    FrameMsgHdr hdr = {0, FRAME_MSG_CLASS_REGISTER, nullptr, 0, 0, 0};
    EXPECT_DEATH(UiCtlBtnProc(hdr, 0, 0), "s_btnCheckImageList");
}

TEST(UiButtonDiagonal, InsideTestForTheFourShapes) {
    // A 100 by 100 frame: points on either side of each diagonal.
    struct Case {
        int32_t index;
        float bias, x, y;
        bool inside;
    };
    const Case cases[] = {
        // 0: above the rising diagonal.
        {0, 0.5f, 10, 90, true}, {0, 0.5f, 90, 10, false}, {0, 0.5f, 50, 48, false}, {0, 0.5f, 50, 52, true},
        // 1: above the falling diagonal.
        {1, 0.5f, 90, 90, true}, {1, 0.5f, 10, 10, false},
        // 2: below the falling diagonal.
        {2, 0.5f, 10, 10, true}, {2, 0.5f, 90, 90, false},
        // 3: below the rising diagonal.
        {3, 0.5f, 90, 10, true}, {3, 0.5f, 10, 90, false}, {3, 0.5f, 50, 10, true},
        // A bias above 0.5 moves the line away from the inside, below 0.5 towards it, by twice
        // its distance from 0.5 in heights.
        {0, 0.75f, 50, 40, true}, {0, 0.25f, 50, 60, false},
        {3, 0.75f, 50, 60, true}, {3, 0.25f, 50, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.bias << " (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(UiCtlBtnDiagIsInside({c.index, c.bias}, c.x, c.y, 100, 100), c.inside);
    }
    EXPECT_FALSE(UiCtlBtnDiagIsInside({0, 0.5f}, 0, 0, 0, 0));
}

TEST_F(UiButtonLook, TheDiagonalButtonAsksItsShapeAndClearsAHitOutside) {
    const uint32_t button = FrameCreate(m_parent, 0, 0, UiCtlBtnDiagProc, 0, nullptr);
    auto hit = [&](float x, float y) {
        uint32_t result = FRAME_HIT_CLIENT;
        FrameHitTestMsg msg = {{x, y}, {100, 50}, &result};
        IFrameSendMessage(IFrameGet(button), FRAME_MSG_HIT_TEST_CLIENT, (uintptr_t)&msg, 0);
        return result;
    };
    // Unanswered, the shape is index 0 with bias 0.5.
    EXPECT_EQ(hit(10, 45), FRAME_HIT_CLIENT);
    EXPECT_EQ(hit(90, 5), FRAME_HIT_NONE);
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != UI_CTL_BTN_DIAG_MSG_GET_SHAPE)
            return false;
        *(UiCtlBtnDiagShape*)lparam = {3, 0.5f};
        return true;
    };
    FrameSubclass(button, TestFrameProc<2>, 0);
    EXPECT_EQ(hit(10, 45), FRAME_HIT_NONE);
    EXPECT_EQ(hit(90, 5), FRAME_HIT_CLIENT);

    // Its metrics stretch an image over the whole frame.
    CtlBtnCheckMetrics metrics = {};
    FrameSendMessage(button, CTL_BTN_MSG_GET_CHECK_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_EQ(metrics.imagePlacement, 1);
    EXPECT_FLOAT_EQ(metrics.checkHeight, 0);
}

TEST_F(UiButtonLook, PushLookBordersShiftByTwoWhenPushedAndItsMetricsAreLarger) {
    const uint32_t button = FrameCreate(m_parent, 0, 0, UiCtlBtnPushProc, 0, nullptr);
    ExpectBorders(LookBorders(button), 10, 10, 10, 10);
    // Checked alone does not shift them.
    CtlBtnSetChecked(button, 1);
    ExpectBorders(LookBorders(button), 10, 10, 10, 10);
    Push(button);
    ExpectBorders(LookBorders(button), 12, 8, 8, 12);
    CtlBtnCheckMetrics metrics = {};
    FrameSendMessage(button, CTL_BTN_MSG_GET_CHECK_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_FLOAT_EQ(metrics.checkHeight, 32);
    EXPECT_FLOAT_EQ(metrics.checkWidth, 32);
    EXPECT_FLOAT_EQ(metrics.gap, 8);
}

TEST_F(UiButtonLook, ExpandButtonIsACheckBoxClickedOnThePressWithoutBorders) {
    const uint32_t button = FrameCreate(m_parent, 0, 0, UiCtlBtnExpandProc, 0, nullptr);
    EXPECT_EQ(FrameTestStyles(button, 0x30000), 0x30000u);
    ExpectBorders(LookBorders(button), 0, 0, 0, 0);
    Push(button);
    EXPECT_EQ(CtlBtnIsChecked(button), 1);
    EXPECT_EQ(Notified(button), (std::vector<uint32_t>{CTL_BTN_NOTIFY_CHECKED, CTL_BTN_NOTIFY_CLICKED}));
    EXPECT_EQ(UiCtlBtnExpandImage(false, false), 0u);
    EXPECT_EQ(UiCtlBtnExpandImage(false, true), 1u);
    EXPECT_EQ(UiCtlBtnExpandImage(true, false), 2u);
    EXPECT_EQ(UiCtlBtnExpandImage(true, true), 3u);
}

TEST_F(UiButtonLook, TheFramedCheckBoxActsAsItsCheckBoxInATipFrame) {
    const uint32_t frame =
        FrameCreate(m_parent, CTL_BTN_STYLE_CHECKBOX | 0x5, 0, UiCtlBtnFramedCheckProc, (uintptr_t)u"Label", nullptr);
    const uint32_t check = FrameGetChild(frame, UI_CTL_BTN_FRAMED_CHECK_CHILD);
    ASSERT_NE(check, 0u);
    EXPECT_TRUE(FrameHasClass(check, UiCtlBtnProc));
    EXPECT_TRUE(FrameHasClass(frame, UiCtlTipFrameProc));
    // The check box's style: the frame's with its low bits replaced.
    EXPECT_EQ(FrameTestStyles(check, 0xFFFFFFFF), CTL_BTN_STYLE_CHECKBOX | 0x280u);
    // The tip frame's borders, less 2.
    ExpectBorders(LookBorders(frame), 5, 7, 5, 7);
    // Its inner size is the check box's whole size.
    const Vec2 framed = Measured(frame, 300, 100), own = FrameMeasure(check, {300, 100});
    EXPECT_EQ(framed.x, own.x);
    EXPECT_EQ(framed.y, own.y);
    EXPECT_GT(framed.x, 0);
    // Control messages go to the check box; its notifications come from the frame.
    CtlBtnSetChecked(frame, 1);
    EXPECT_EQ(CtlBtnIsChecked(check), 1);
    FrameSendMessage(frame, CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(CtlBtnIsChecked(check), 0);
    EXPECT_EQ(Notified(frame), (std::vector<uint32_t>{CTL_BTN_NOTIFY_UNCHECKED, CTL_BTN_NOTIFY_CLICKED}));
    // Disabling takes the pointer from both frames; enabling gives it back.
    FrameEnable(frame, false);
    EXPECT_FALSE(FrameIsEnabled(check));
    EXPECT_EQ(IFrameGet(frame)->mouse.m_flags, 0u);
    EXPECT_EQ(IFrameGet(check)->mouse.m_flags, 0u);
    FrameEnable(frame, true);
    EXPECT_TRUE(FrameIsEnabled(check));
    EXPECT_EQ(IFrameGet(frame)->mouse.m_flags & 17, 17u);
    EXPECT_EQ(IFrameGet(check)->mouse.m_flags & 17, 17u);
}

TEST_F(UiButtonLook, TabBordersLiftTheLabelWhenChecked) {
    const uint32_t tab = Make(CTL_BTN_STYLE_CHECKBOX, 0);
    FrameSubclass(tab, UiCtlBtnTabProc, 0);
    ExpectBorders(LookBorders(tab), 16, 2, 16, 14);
    CtlBtnSetChecked(tab, 1);
    ExpectBorders(LookBorders(tab), 16, 4, 16, 12);
}
