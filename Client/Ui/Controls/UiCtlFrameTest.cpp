// The frame looks on the recording device: the tip frame's and the hints' borders, close
// button hit tests and layers, the tip's body colour, the panels' arts, borders and layers.

#include "Client/Ui/Controls/UiCtlFrame.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestBorders.h"
#include "Client/Ui/Controls/UiCtlTestContent.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrRect.h"

namespace {

class FrameLookTest : public LookContentFixture {
protected:
    uint32_t MakeTip(uint32_t flags) {
        uint32_t frame = MakeAt(m_rootId, 20, 20, 100, 60);
        FrameSubclass(frame, UiCtlTipFrameProc, flags);
        return frame;
    }
    static uint32_t Hit(uint32_t frame, float x, float y) {
        uint32_t result = FRAME_HIT_CLIENT;
        FrameHitTestMsg msg = {{x, y}, {100, 60}, &result};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_HIT_TEST, (uintptr_t)&msg, 0);
        return result;
    }
    static void SetColor(uint32_t frame, uint32_t color) {
        FrameSendMessage(frame, UI_CTL_TIP_FRAME_MSG_SET_COLOR, (uintptr_t)&color, 0);
    }
};

}  // namespace

TEST_F(FrameLookTest, BordersMakeRoomForTheCloseButton) {
    const FrameBorders plain = LookBorders(MakeTip(0));
    EXPECT_EQ(plain.left, 7);
    EXPECT_EQ(plain.bottom, 9);
    EXPECT_EQ(plain.right, 7);
    EXPECT_EQ(plain.top, 9);
    EXPECT_EQ(LookBorders(MakeTip(UI_CTL_TIP_FRAME_CLOSE)).top, 20);
}

TEST_F(FrameLookTest, TheCloseBoxSitsFourFromTheHighCorner) {
    const uint32_t tip = MakeTip(UI_CTL_TIP_FRAME_CLOSE);
    struct Case {
        float x, y;
        uint32_t result;
    };
    // The box spans x 80 to 96 and y 40 to 56 of the 100 by 60 frame.
    const Case cases[] = {
        {80, 40, FRAME_HIT_CLOSE}, {95.5f, 55.5f, FRAME_HIT_CLOSE}, {96, 50, FRAME_HIT_CLIENT},
        {85, 56, FRAME_HIT_CLIENT}, {79.5f, 45, FRAME_HIT_CLIENT}, {85, 39.5f, FRAME_HIT_CLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(tip, c.x, c.y), c.result) << c.x << ", " << c.y;
    EXPECT_EQ(Hit(MakeTip(0), 85, 45), FRAME_HIT_CLIENT);
}

TEST_F(FrameLookTest, LayersFollowTheCloseButtonAndTheBodyColour) {
    const uint32_t tip = MakeTip(UI_CTL_TIP_FRAME_CLOSE);
    const uint32_t plain = MakeTip(0);
    Tick();
    EXPECT_EQ(Count(tip, 0), 0u);
    EXPECT_EQ(Count(tip, 1), 1u);
    EXPECT_EQ(Count(tip, 2), 1u);
    EXPECT_EQ(Count(plain, 2), 0u);
    // Alpha 0 draws no body.
    SetColor(plain, 0x00FF0000);
    Tick();
    EXPECT_EQ(Count(plain, 0), 0u);
    EXPECT_EQ(Count(plain, 1), 1u);
    SetColor(plain, 0x80FF0000);
    Tick();
    EXPECT_EQ(Count(plain, 0), 1u);
    EXPECT_EQ(Count(plain, 1), 1u);
}

TEST_F(FrameLookTest, TheSameColourRedrawsOnceAndAHotCloseRedrawsItsLayer) {
    const uint32_t tip = MakeTip(UI_CTL_TIP_FRAME_CLOSE);
    Frame* record = IFrameGet(tip);
    const uint32_t colors[] = {0x80102030, 0x80102030, 0, 0};
    const bool redraws[] = {true, false, true, false};
    for (unsigned i = 0; i < 4; ++i) {
        record->content.m_invalidLayers = 0;
        SetColor(tip, colors[i]);
        EXPECT_EQ(record->content.m_invalidLayers != 0, redraws[i]) << i;
    }
    const uint32_t masks[] = {1u << FRAME_HIT_CLOSE, 1u << 3};
    for (uint32_t mask : masks) {
        record->content.m_invalidLayers = 0;
        FrameNcStateMsg state = {tip, 0, 0, mask};
        IFrameSendMessage(record, FRAME_MSG_NONCLIENT_STATE, (uintptr_t)&state, 0);
        EXPECT_EQ(record->content.m_invalidLayers, mask == (1u << FRAME_HIT_CLOSE) ? 0x4u : 0u) << mask;
    }
}

TEST_F(FrameLookTest, HintBordersCloseBoxAndLayersByKind) {
    const uint32_t hint = MakeAt(m_rootId, 20, 100, 100, 60);
    FrameSubclass(hint, UiCtlHintProc, UI_CTL_HINT_CLOSE | UI_CTL_HINT_WARNING);
    const uint32_t plain = MakeAt(m_rootId, 140, 100, 100, 60);
    FrameSubclass(plain, UiCtlHintProc, UI_CTL_HINT_SECOND_KIND);
    const FrameBorders borders = LookBorders(hint);
    EXPECT_EQ(borders.left, 10);
    EXPECT_EQ(borders.bottom, 12);
    EXPECT_EQ(borders.right, 10);
    EXPECT_EQ(borders.top, 26);
    EXPECT_EQ(LookBorders(plain).top, 12);
    // The box spans x 82 to 98 and y 34 to 50 of the 100 by 60 frame.
    EXPECT_EQ(Hit(hint, 82, 34), FRAME_HIT_CLOSE);
    EXPECT_EQ(Hit(hint, 97.5f, 49.5f), FRAME_HIT_CLOSE);
    EXPECT_EQ(Hit(hint, 98, 40), FRAME_HIT_CLIENT);
    EXPECT_EQ(Hit(hint, 90, 50), FRAME_HIT_CLIENT);
    EXPECT_EQ(Hit(plain, 90, 40), FRAME_HIT_CLIENT);
    Tick();
    EXPECT_EQ(Count(hint, 1), 1u);
    EXPECT_EQ(Count(hint, 2), 1u);
    EXPECT_EQ(Count(plain, 1), 1u);
    EXPECT_EQ(Count(plain, 2), 0u);
}

TEST_F(FrameLookTest, PanelArtsBordersAndLayers) {
    struct Case {
        uint32_t flags, art;
    };
    const Case cases[] = {
        {0, UI_CTL_PANEL_ART},
        {UI_CTL_PANEL_OVERLAY | UI_CTL_PANEL_FRAMED, UI_CTL_PANEL_ART_OVERLAY},
        {UI_CTL_PANEL_FRAMED | UI_CTL_PANEL_KIND_2, UI_CTL_PANEL_ART_FRAMED},
        {UI_CTL_PANEL_KIND_2 | UI_CTL_PANEL_KIND_4, UI_CTL_PANEL_ART_2},
        {UI_CTL_PANEL_KIND_4 | UI_CTL_PANEL_KIND_10, UI_CTL_PANEL_ART_4},
        {UI_CTL_PANEL_KIND_10 | UI_CTL_PANEL_FAINT, UI_CTL_PANEL_ART_10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiCtlPanelArt(c.flags), c.art) << c.flags;

    const uint32_t framed = MakeAt(m_rootId, 20, 100, 100, 60);
    FrameSubclass(framed, UiCtlPanelProc, UI_CTL_PANEL_FRAMED | UI_CTL_PANEL_FAINT);
    const uint32_t plain = MakeAt(m_rootId, 140, 100, 100, 60);
    FrameSubclass(plain, UiCtlPanelProc, 0);
    const uint32_t overlay = MakeAt(m_rootId, 260, 100, 100, 60);
    FrameSubclass(overlay, UiCtlPanelProc, UI_CTL_PANEL_OVERLAY);
    const FrameBorders b = LookBorders(framed);
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.bottom, 9);
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(LookBorders(plain).left, 6);
    EXPECT_EQ(LookBorders(plain).top, 4);
    // The overlay leaves the borders to the frame below it.
    s_testBorders[overlay] = {1, 2, 3, 5};
    EXPECT_EQ(LookBorders(overlay).top, 5);
    Tick();
    EXPECT_EQ(Count(framed, 0), 1u);
    EXPECT_EQ(Count(plain, 0), 1u);
    EXPECT_EQ(Count(overlay, 0), 0u);
    EXPECT_EQ(Count(overlay, 9), 1u);
}

TEST_F(FrameLookTest, TextPanelIsWhiteTextOnItsStrip) {
    const uint32_t panel = FrameCreate(m_rootId, 0, 0, UiCtlTextPanelProc, 0, nullptr);
    FrameSetRect(panel, {20, 20}, {200, 40});
    uint32_t color = 0;
    FrameSendMessage(panel, CTL_TEXT_MSG_GET_COLOR, 0, (uintptr_t)&color);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    const FrameBorders b = LookBorders(panel);
    EXPECT_EQ(b.left, 12);
    EXPECT_EQ(b.bottom, 8);
    EXPECT_EQ(b.right, 12);
    EXPECT_EQ(b.top, 8);
    Tick();
    EXPECT_EQ(Count(panel, 2), 1u);
}

TEST_F(FrameLookTest, TabsDrawOnlyTheirArtAndTabPanelsTheirs) {
    // A check box of the button look under the tab look: its check image is not drawn.
    const uint32_t tab = FrameCreate(m_rootId, CTL_BTN_STYLE_CHECKBOX, 0, UiCtlBtnProc, 0, nullptr);
    FrameSetClassFlags(tab, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
    FrameSetRect(tab, {20, 20}, {100, 30});
    FrameSubclass(tab, UiCtlBtnTabProc, 0);
    const uint32_t plain = FrameCreate(m_rootId, CTL_BTN_STYLE_CHECKBOX, 0, UiCtlBtnProc, 0, nullptr);
    FrameSetClassFlags(plain, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
    FrameSetRect(plain, {140, 20}, {100, 30});
    const uint32_t panel = MakeAt(m_rootId, 20, 100, 200, 100);
    FrameSubclass(panel, UiCtlTabPanelProc, 0);
    const FrameBorders b = LookBorders(panel);
    EXPECT_EQ(b.left, 8);
    EXPECT_EQ(b.bottom, 8);
    EXPECT_EQ(b.right, 8);
    EXPECT_EQ(b.top, 12);
    Tick();
    EXPECT_EQ(Count(tab, 0), 1u);
    EXPECT_EQ(Count(tab, 4), 0u);
    EXPECT_EQ(Count(plain, 4), 1u);
    EXPECT_EQ(Count(panel, 0), 1u);
}
