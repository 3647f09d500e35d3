// The small display controls on a recording device: the mode icon's images and tooltip
// texts, the shy text's fades (none without its watched child), the selection frame's
// offset against the elapsed time whatever the frame rate, the fitted image's modes, the
// hover-lit box, the bullet and the labelled edit field's notifies.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/Controls/UiCtlAnimSelection.h"
#include "Client/Ui/Controls/UiCtlModeIcon.h"
#include "Client/Ui/Controls/UiCtlSmall.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Frame/FrTip.h"
#include "Tests/Support/TestGrDevice.h"

#include <vector>

namespace {

class UiCtlSmallTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
    }
    void TearDown() override {
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    static void Hover(uint32_t frame, uint32_t newFrame, uint32_t oldFrame) {
        FrameHoverChangedMsg msg = {newFrame, oldFrame};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_HOVER_CHANGED, (uintptr_t)&msg, 0);
    }
    static void Timer(uint32_t frame, float elapsed) {
        FrameMsgTimer msg = {0, elapsed};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_TIMER, (uintptr_t)&msg, 0);
    }
};

TEST_F(UiCtlSmallTest, ModeIconTwoDropsTheTooltipTextButKeepsTheTip) {
    const int32_t images[] = {2, 3, 0, 1, -1};
    const uint32_t texts[] = {79790, 79878, UI_MODE_ICON_NO_TEXT, 79792, 26};
    for (uint32_t icon = 0; icon <= UI_MODE_ICONS; ++icon) {
        EXPECT_EQ(UiCtlModeIconImage(icon), images[icon]);
        EXPECT_EQ(UiCtlModeIconText(icon), texts[icon]);
    }
    uint32_t frame = FrameCreate(m_parent, 0, 1, UiCtlModeIconProc, 0, nullptr);
    EXPECT_FALSE(FrameHasTooltip(frame));
    FrameSendMessage(frame, UI_CTL_MODE_ICON_MSG_TIP, 1, 0);
    EXPECT_EQ(IUiCtlModeIconTipText(frame), 79790u);
    struct Step {
        uint32_t icon;
        bool tip;
        uint32_t text;
    };
    const Step steps[] = {{2, true, 0}, {3, true, 79792}, {4, true, 26}, {1, true, 79878}};
    for (const Step& s : steps) {
        FrameSendMessage(frame, UI_CTL_MODE_ICON_MSG_SET, s.icon, 0);
        EXPECT_EQ(FrameHasTooltip(frame), s.tip) << s.icon;
        EXPECT_EQ(IUiCtlModeIconTipText(frame), s.text) << s.icon;
    }
    FrameSendMessage(frame, UI_CTL_MODE_ICON_MSG_TIP, 0, 0);
    EXPECT_FALSE(FrameHasTooltip(frame));
    // Without a tip an icon change sets none.
    FrameSendMessage(frame, UI_CTL_MODE_ICON_MSG_SET, 0, 0);
    EXPECT_FALSE(FrameHasTooltip(frame));
    Vec2 size = FrameMeasure(frame, {0, 0});
    EXPECT_FLOAT_EQ(size.x, 64);
    size = FrameMeasure(frame, {40, 100});
    EXPECT_FLOAT_EQ(size.x, 40);
    EXPECT_FLOAT_EQ(size.y, 40);
}

TEST_F(UiCtlSmallTest, ShyTextFadesForItsWatchedChildOnlyAndNeverWithoutOne) {
    uint32_t group = FrameCreate(m_parent, 0, 2, nullptr, 0, nullptr);
    uint32_t shy = FrameCreate(group, 0, 1, UiCtlTextShyProc, 0, nullptr);
    uint32_t neighbour = FrameCreate(group, 0, 5, nullptr, 0, nullptr);
    uint32_t inside = FrameCreate(neighbour, 0, 0, nullptr, 0, nullptr);
    uint32_t elsewhere = FrameCreate(group, 0, 6, nullptr, 0, nullptr);
    // A watched child that does not exist: no fade ever.
    FrameSendMessage(shy, UI_CTL_TEXT_SHY_MSG_WATCH, 9, 0);
    Hover(shy, inside, 0);
    Hover(shy, neighbour, inside);
    FrameContentTick(1.0f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(shy), 1.0f);
    FrameSendMessage(shy, UI_CTL_TEXT_SHY_MSG_WATCH, 5, 0);
    Hover(shy, elsewhere, 0);
    FrameContentTick(1.0f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(shy), 1.0f);
    Hover(shy, inside, elsewhere);
    FrameContentTick(0.1f);
    float midway = FrameGetOpacity(shy);
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(midway, UI_CTL_TEXT_SHY_FADED);
    FrameContentTick(0.2f);
    EXPECT_NEAR(FrameGetOpacity(shy), UI_CTL_TEXT_SHY_FADED, 1e-4f);
    // Moving within the watched child changes nothing; leaving it fades back in 0.6 s.
    Hover(shy, neighbour, inside);
    FrameContentTick(0.3f);
    EXPECT_NEAR(FrameGetOpacity(shy), UI_CTL_TEXT_SHY_FADED, 1e-4f);
    Hover(shy, elsewhere, neighbour);
    FrameContentTick(0.3f);
    EXPECT_LT(FrameGetOpacity(shy), 1.0f);
    FrameContentTick(0.4f);
    EXPECT_NEAR(FrameGetOpacity(shy), 1.0f, 1e-4f);
}

TEST_F(UiCtlSmallTest, SelectionFrameMovesWithElapsedTimeWhateverTheFrameRate) {
    struct Rate {
        std::vector<float> steps;
    };
    std::vector<float> sixty(60, 1.0f / 60), thirty(30, 1.0f / 30), uneven = {0.1f, 0.35f, 0.05f, 0.2f, 0.3f};
    for (uint32_t style : {0u, UI_CTL_ANIM_SELECTION_STYLE_SMALL}) {
        for (const std::vector<float>* steps : {&sixty, &thirty, &uneven}) {
            uint32_t frame = FrameCreate(m_parent, style, 3, UiCtlAnimSelectionProc, 0, nullptr);
            for (float step : *steps)
                Timer(frame, step);
            // One second at 0.5 or 0.2 round-trips a second.
            EXPECT_NEAR(IUiCtlAnimSelectionOffset(frame), UiCtlAnimSelectionSpeed(style), 1e-4f) << style;
            FrameDestroy(frame);
        }
    }
    EXPECT_NEAR(UiCtlAnimSelectionStep(0.9f, 0.5f, 0.4f), 0.1f, 1e-5f);
    UiCtlAnimSelectionVertex ring[10];
    uint16_t indices[24];
    UiCtlAnimSelectionRing(0.1f, 0.25f, 0.5f, 1.0f, ring, indices);
    EXPECT_FLOAT_EQ(ring[0].u, -0.25f);
    EXPECT_FLOAT_EQ(ring[8].u, 0.75f);
    EXPECT_FLOAT_EQ(ring[3].x, 0.9f);  // the inner corner by the low right
    EXPECT_FLOAT_EQ(ring[3].y, 0.1f);
    EXPECT_FLOAT_EQ(ring[1].v, 1.0f);
}

TEST_F(UiCtlSmallTest, FitModesEnlargeOrReduceOnlyAndCentre) {
    struct Case {
        uint32_t mode;
        Vec2 image, frame;
        float rect[4];
    };
    const Case cases[] = {
        {UI_CTL_IMAGE_FIT_STRETCH, {50, 50}, {100, 200}, {0, 0, 100, 200}},
        {UI_CTL_IMAGE_FIT_ENLARGE, {50, 50}, {100, 200}, {-50, 0, 150, 200}},
        {UI_CTL_IMAGE_FIT_ENLARGE, {400, 400}, {100, 100}, {-150, -150, 250, 250}},  // never shrinks
        {UI_CTL_IMAGE_FIT_REDUCE, {400, 400}, {100, 200}, {0, 50, 100, 150}},
        {UI_CTL_IMAGE_FIT_REDUCE, {50, 50}, {100, 100}, {25, 25, 75, 75}},  // never enlarges
    };
    for (const Case& c : cases) {
        float rect[4];
        UiCtlImageFitRect(c.mode, c.image, c.frame, rect);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rect[i], c.rect[i]) << c.mode << " " << c.image.x << " " << i;
    }
    uint32_t fitted = FrameCreate(m_parent, 0, 4, UiCtlImageFitProc, 3, nullptr);
    Vec2 size = FrameMeasure(fitted, {120, 80});
    EXPECT_FLOAT_EQ(size.x, 120);
    EXPECT_FLOAT_EQ(size.y, 80);
}

TEST_F(UiCtlSmallTest, HoverBoxBrightensWhileTheMouseIsInItOrItsChildren) {
    uint32_t box = FrameCreate(m_parent, 0, 5, UiCtlHoverBoxProc, 0, nullptr);
    uint32_t child = FrameCreate(box, 0, 0, nullptr, 0, nullptr);
    EXPECT_FLOAT_EQ(FrameGetOpacity(box), UI_CTL_HOVER_BOX_DIM);
    Hover(box, child, 0);
    FrameContentTick(0.25f);
    EXPECT_NEAR(FrameGetOpacity(box), 1.0f, 1e-4f);
    Hover(box, box, child);
    FrameContentTick(0.25f);
    EXPECT_NEAR(FrameGetOpacity(box), 1.0f, 1e-4f);
    Hover(box, m_parent, box);
    FrameContentTick(0.25f);
    EXPECT_NEAR(FrameGetOpacity(box), UI_CTL_HOVER_BOX_DIM, 1e-4f);
}

TEST_F(UiCtlSmallTest, BulletAndLabelledEdit) {
    uint32_t bullet = FrameCreate(m_parent, 0, 6, UiCtlBulletProc, 0, nullptr);
    // 10 by 10 and the right border of 2.
    Vec2 size = FrameMeasure(bullet, {100, 100});
    EXPECT_FLOAT_EQ(size.x, 12);
    EXPECT_FLOAT_EQ(size.y, 10);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0);
    FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET, 0, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 1);
    FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET, 1, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0);

    UiCtlLabelEditParam param = {0, TextBuildCoded(12)};
    uint32_t field = FrameCreate(m_parent, 0, 7, UiCtlLabelEditProc, (uintptr_t)&param, nullptr);
    uint32_t edit = FrameGetChild(field, UI_CTL_LABEL_EDIT_CHILD_EDIT);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(FrameGetChild(field, UI_CTL_LABEL_EDIT_CHILD_LABEL));
    s_testFrameCalls.clear();
    for (uint32_t code : {7u, 9u, 12u, 13u})
        FrameNotify(edit, code, 0, 0);
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{7, 9, 12}));
    FrameEnable(field, false);
    EXPECT_FALSE(FrameIsEnabled(edit));
}

}  // namespace
