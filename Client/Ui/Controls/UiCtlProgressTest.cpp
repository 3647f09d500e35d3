// The progress bar looks without a screen: the fade curve, the fill geometry, the rate arrows,
// the flat bar's flash, the stat fill sources, and the stat and flat looks' layers on the
// recording device.

#include "Client/Ui/Controls/UiCtlProgress.h"

#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Ui/Controls/UiCtlTestContent.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRect.h"

#include <cmath>

namespace {

UiCtlProgressFillSource Source(float edge1, float edge2, float u0 = 0, float u1 = 1) {
    return {nullptr, u0, 0, u1, 1, 16, 16, edge1, edge2, 0xFFFFFFFF};
}

struct Quad {
    float x0, x1, u0, u1;
};

void ExpectQuads(const float rect[4], float fraction, const UiCtlProgressFillSource* source,
                 std::vector<Quad> expected) {
    UiCtlProgressQuad quads[3];
    const unsigned n = UiCtlProgressFillQuads(rect, fraction, source, quads);
    ASSERT_EQ(n, expected.size());
    for (unsigned i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].rect[0], expected[i].x0);
        EXPECT_FLOAT_EQ(quads[i].rect[2], expected[i].x1);
        EXPECT_FLOAT_EQ(quads[i].rect[1], rect[1]);
        EXPECT_FLOAT_EQ(quads[i].rect[3], rect[3]);
        EXPECT_TRUE(quads[i].textured);
        EXPECT_FLOAT_EQ(quads[i].u0, expected[i].u0);
        EXPECT_FLOAT_EQ(quads[i].u1, expected[i].u1);
    }
}

}  // namespace

TEST(UiProgressMath, TheFadeCurveRunsSmoothlyFromZeroToOne) {
    struct Case {
        float t, seconds, f;
    };
    const Case cases[] = {
        {0.3f, 0, 1}, {0.3f, -1, 1}, {0.3f, 0.3f, 0}, {0, 0.3f, 1}, {0.15f, 0.3f, 0.5f},
        {0.25f, 1, 0.84375f}, {2, 1, 0}, {-1, 1, 1},  // outside the timer's run: its ends
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UiCtlProgressFade(c.t, c.seconds), c.f, 1e-6) << c.t << " of " << c.seconds;
    // A colour fade: the new colour at 0, the old at 0.5, each channel between, rounded.
    EXPECT_EQ(UiCtlProgressFadeColor(0xFF000000, 0x80FF4020, 0), 0x80FF4020u);
    EXPECT_EQ(UiCtlProgressFadeColor(0xFF000000, 0x80FF4020, 0.5f), 0xFF000000u);
    EXPECT_EQ(UiCtlProgressFadeColor(0xFF000000, 0x80FF4020, 0.25f), 0xC0802010u);
}

TEST(UiProgressMath, FillGeometryPlacesTheImageAtTheFillsEnd) {
    const float bar[4] = {10, 0, 110, 16};
    const UiCtlProgressFillSource stat = Source(5, 4);  // the edge columns of the stat fills
    // Half: the image's ends repeated out to both edges.
    ExpectQuads(bar, 0.5f, &stat, {{10, 55, 0, 0}, {55, 73, 0, 1}, {73, 110, 1, 1}});
    // Empty: the image cut at the low edge.
    ExpectQuads(bar, 0, &stat, {{10, 22, 0.375f, 1}, {22, 110, 1, 1}});
    // Full: the image cut at the high edge.
    ExpectQuads(bar, 1, &stat, {{10, 105, 0, 0}, {105, 110, 0, 0.1875f}});
    // Out of range fractions are clamped.
    ExpectQuads(bar, 3, &stat, {{10, 105, 0, 0}, {105, 110, 0, 0.1875f}});
    // An image whose edge runs rightwards; the end is rounded half up (49.5 -> 50).
    const float wide[4] = {0, 0, 100, 10};
    const UiCtlProgressFillSource rising = Source(4, 5);
    ExpectQuads(wide, 0.5f, &rising, {{0, 46, 0, 0}, {46, 62, 0, 1}, {62, 100, 1, 1}});
    // A source in part of an atlas maps its columns into its own rectangle.
    const UiCtlProgressFillSource atlas = Source(5, 4, 0.25f, 0.5f);
    ExpectQuads(bar, 0, &atlas, {{10, 22, 0.34375f, 0.5f}, {22, 110, 0.5f, 0.5f}});
}

TEST(UiProgressMath, WithoutAFillSourceTwoPlaceholderQuads) {
    const float bar[4] = {0, 0, 100, 10};
    UiCtlProgressQuad quads[3];
    ASSERT_EQ(UiCtlProgressFillQuads(bar, 0.25f, nullptr, quads), 2u);
    EXPECT_FALSE(quads[0].textured);
    EXPECT_EQ(quads[0].color, UI_CTL_PROGRESS_PLACEHOLDER_FILLED);
    EXPECT_FLOAT_EQ(quads[0].rect[2], 25);
    EXPECT_EQ(quads[1].color, UI_CTL_PROGRESS_PLACEHOLDER_EMPTY);
    EXPECT_FLOAT_EQ(quads[1].rect[0], 25);
    EXPECT_FLOAT_EQ(quads[1].rect[2], 100);
    // Empty (a maximum of 0 too): only the empty part.
    ASSERT_EQ(UiCtlProgressFillQuads(bar, 0, nullptr, quads), 1u);
    EXPECT_EQ(quads[0].color, UI_CTL_PROGRESS_PLACEHOLDER_EMPTY);
}

TEST(UiProgressMath, RateArrowsKeepClearOfTheTextAndStopAtTheEdges) {
    struct Case {
        float x1;
        int32_t count;
        float textWidth;
        std::vector<float> lows;  // each arrow's low x
    };
    // Arrows 16 high of a 10 by 16 image: 10 wide.
    const Case cases[] = {
        {200, 2, 0, {115, 125}},           // a gap of three arrows round the centre
        {200, -2, 0, {75, 65}},            // leftwards from the centre
        {200, 3, 40, {130, 140, 150}},     // the text and an arrow either side kept free
        {200, -1, 40, {60}},
        {60, 3, 0, {20, 30, 40}},          // pushed in from the high end
        {60, 5, 0, {0, 10, 20, 30, 40}},
        {60, 6, 0, {}},                    // the first would lie beyond the low edge
        {60, -6, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << " " << c.count << " " << c.textWidth);
        const float rect[4] = {0, 0, c.x1, 16};
        float arrows[16][4];
        const unsigned n = UiCtlProgressRateArrows(rect, c.count, 16, 10.0f / 16, c.textWidth, arrows, 16);
        ASSERT_EQ(n, c.lows.size());
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(arrows[i][0], c.lows[i]) << i;
            EXPECT_FLOAT_EQ(arrows[i][2] - arrows[i][0], 10) << i;
        }
    }
    // Centred on the rect's middle.
    const float low[4] = {0, 0, 200, 16};
    float arrows[1][4];
    ASSERT_EQ(UiCtlProgressRateArrows(low, 1, 8, 10.0f / 16, 0, arrows, 1), 1u);
    EXPECT_FLOAT_EQ(arrows[0][1], 4);
    EXPECT_FLOAT_EQ(arrows[0][3], 12);
}

TEST(UiProgressMath, TheFlashReturnsWithoutOvershoot) {
    float amount = 1, velocity = 0, previous = 1, elapsed = 0;
    float atHalf = 1;
    for (int i = 0; i < 180; ++i) {
        UiCtlProgressFlashStep(&amount, &velocity, 0, 1.0f / 60);
        elapsed += 1.0f / 60;
        EXPECT_LE(amount, previous) << elapsed;
        EXPECT_GE(amount, 0) << elapsed;
        previous = amount;
        if (i == 29)
            atHalf = amount;
    }
    // Mostly back within half a second, gone after three.
    EXPECT_LT(atHalf, 0.45f);
    EXPECT_LT(amount, 0.001f);
    // A long frame settles just as well.
    amount = 1, velocity = 0;
    UiCtlProgressFlashStep(&amount, &velocity, 0, 2);
    EXPECT_GE(amount, 0);
    EXPECT_LT(amount, 0.1f);
    // Flash 1 is white, 0 the bar colour; the alpha follows the square of the opacity.
    EXPECT_EQ(UiCtlProgressFlatColor(0xFF204080, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(UiCtlProgressFlatColor(0xFF204080, 0, 1), 0xFF204080u);
    EXPECT_EQ(UiCtlProgressFlatColor(0xFF204080, 0.5f, 0.5f), 0x4090A0C0u);
}

TEST(UiProgressMath, StatFillSourcesBySkinAndColourId) {
    struct Case {
        uint32_t skin, colorId, fill;
    };
    const uint32_t none = UI_CTL_PROGRESS_FILL_SOURCE_INDICES;
    const Case cases[] = {
        {0, 8, 0},  {6, 8, 6},  {7, 8, 8},   {8, 8, 9},     {9, 8, none},  // without a colour
        {5, 0, 10}, {5, 3, 13}, {5, 7, 17},                                // the team colours
        {4, 3, none}, {0, 0, none}, {9, 2, none},                          // only skin 5 is coloured
        {12, 8, none}, {5, 12, 5},                                         // out of range: none
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiCtlProgressStatFillSource(c.skin, c.colorId), c.fill) << c.skin << ", " << c.colorId;
}

namespace {

class ProgressLookTest : public LookContentFixture {
protected:
    uint32_t MakeBar(FrameProc proc, uint32_t style, float w = 200, float h = 16) {
        const uint32_t bar = FrameCreate(m_rootId, style, 0, proc, 0, nullptr);
        FrameSetRect(bar, {20, 20}, {w, h});
        return bar;
    }
    static void Value(uint32_t bar, uint32_t value) { FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, value, 0); }
    static void Send(uint32_t bar, uint32_t msg, uintptr_t wparam) { FrameSendMessage(bar, msg, wparam, 0); }
    static void FrameTime(float seconds) {
        FrameTimeMsg msg = {seconds, seconds};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg, 0);
    }
    static uint32_t Invalidated(uint32_t bar, uint32_t parts) {
        Frame* record = IFrameGet(bar);
        record->content.m_invalidLayers = 0;
        FrameSendMessage(bar, CTL_PROGRESS_MSG_INVALIDATE, parts, 0);
        return record->content.m_invalidLayers;
    }
    TestLogLines m_logLines;
};

}  // namespace

TEST_F(ProgressLookTest, TheStatFillSourcesLiveWithTheLookAndTakeTheTeamColours) {
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(0), nullptr);
    MakeBar(UiCtlProgressStatProc, 0);
    for (uint32_t i = 0; i < UI_CTL_PROGRESS_FILL_SOURCE_INDICES; ++i)
        ASSERT_NE(IUiCtlProgressGetStatFillSource(i), nullptr) << i;
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(UI_CTL_PROGRESS_FILL_SOURCE_INDICES), nullptr);
    uint32_t seventh, first;
    ConstColorGetArgb(&seventh, 7);
    ConstColorGetArgb(&first, 1);
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(10)->color, seventh);
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(11)->color, first);
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(3)->color, 0xFFFFFFFFu);
    // One set of sources however many bars use the look.
    const UiCtlProgressFillSource* source = IUiCtlProgressGetStatFillSource(4);
    MakeBar(UiCtlProgressStatProc, 0);
    EXPECT_EQ(IUiCtlProgressGetStatFillSource(4), source);
}

TEST_F(ProgressLookTest, StatBarLayersBordersAndInvalidation) {
    const uint32_t bar = MakeBar(UiCtlProgressStatProc, 0);
    const uint32_t wide = MakeBar(UiCtlProgressStatProc, UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME);
    EXPECT_EQ(FrameGetBorders(bar).left, 2);
    EXPECT_EQ(FrameGetBorders(bar).top, 2);
    EXPECT_EQ(FrameGetBorders(wide).left, 0);
    EXPECT_EQ(FrameGetBorders(wide).top, 0);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 0);
    Value(bar, 50);
    Tick();
    EXPECT_EQ(Count(bar, 4), 3u);  // the image and its two repeated ends
    EXPECT_EQ(Count(bar, 5), 0u);
    EXPECT_EQ(Count(bar, 6), 1u);
    EXPECT_EQ(Count(bar, 9), 0u);
    // Without a skin, the placeholder, empty at 0.
    EXPECT_EQ(Count(wide, 4), 1u);
    // Overlays and the second level.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1, 1);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SECOND, 30);
    Tick();
    EXPECT_EQ(Count(bar, 9), 1u);
    EXPECT_GT(Count(bar, 5), 0u);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SECOND, 100);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1, 0);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    EXPECT_EQ(Count(bar, 9), 0u);
    // The engine bar's change bits.
    EXPECT_EQ(Invalidated(bar, CTL_PROGRESS_PART_BAR), 0x10u);
    EXPECT_EQ(Invalidated(bar, CTL_PROGRESS_PART_BAR_BACK), 0x30u);
    EXPECT_EQ(Invalidated(bar, CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_TEXT), 0x110u);
    // The same overlay twice redraws once.
    Frame* record = IFrameGet(bar);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0, 1);
    record->content.m_invalidLayers = 0;
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0, 1);
    EXPECT_EQ(record->content.m_invalidLayers, 0u);
}

TEST_F(ProgressLookTest, AChangedSkinFadesTheOldFillOutOnlyBetweenRealFills) {
    const uint32_t bar = MakeBar(UiCtlProgressStatProc, 0);
    const uint32_t faint = MakeBar(UiCtlProgressStatProc, UI_CTL_PROGRESS_STAT_STYLE_FAINT);
    Value(bar, 60);
    Value(faint, 60);
    // From none to a skin: no fade.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 1);
    Send(faint, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 1);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    // Between two skins the old one fades out over 0.2 s.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 2);
    Send(faint, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 2);
    Tick();
    EXPECT_EQ(Count(bar, 5), 3u);
    EXPECT_EQ(Count(faint, 5), 0u);
    FrameTime(0.1f);
    Tick();
    EXPECT_EQ(Count(bar, 5), 3u);
    FrameTime(0.15f);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    // To none: no fade either.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, UI_CTL_PROGRESS_STAT_SKINS);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    EXPECT_EQ(Count(bar, 4), 2u);
}

TEST_F(ProgressLookTest, ServerColourIdsAndSkinsOutOfRangeAreLoggedAndDrawnAsNone) {
    const uint32_t bar = MakeBar(UiCtlProgressStatProc, 0);
    Value(bar, 50);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, UI_CTL_PROGRESS_STAT_TEAM_SKIN);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID, 3);
    m_logLines.ReadErrors();
    // A team colour the table does not have: the skin's own fill.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID, 9);
    EXPECT_EQ(m_logLines.ReadErrors().size(), 1u);
    Tick();
    EXPECT_EQ(Count(bar, 4), 3u);
    // A skin beyond the last: no fill source, the placeholder.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 40);
    EXPECT_EQ(m_logLines.ReadErrors().size(), 1u);
    Tick();
    EXPECT_EQ(Count(bar, 4), 2u);
    // The valid extremes are quiet.
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, UI_CTL_PROGRESS_STAT_SKINS);
    Send(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID, UI_CTL_PROGRESS_COLOR_IDS);
    EXPECT_TRUE(m_logLines.ReadErrors().empty());
}

namespace {

// Row 0 of the model's first part transform: {0, -1} once turned a quarter, {1, 0} upright.
Vec2 TransformRow0(uint32_t frame, unsigned layer) {
    const TArray<HGrModel>& models = IFrameContentGetLayer(IFrameGet(frame), layer);
    if (!models.Count() || !IGrModelGet(models[0])->m_combinedTransform.Count())
        return {9, 9};
    const GrMatrix& m = IGrModelGet(models[0])->m_combinedTransform[0];
    return {m.m[0][0], m.m[0][1]};
}

}  // namespace

TEST_F(ProgressLookTest, AVerticalStatBarIsDrawnTurnedAQuarter) {
    const uint32_t bar = MakeBar(UiCtlProgressStatProc, 0, 16, 120);
    const uint32_t flat = MakeBar(UiCtlProgressStatProc, 0, 120, 16);
    for (uint32_t b : {bar, flat}) {
        Send(b, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 3);
        Send(b, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0, 1);
        Value(b, 100);
    }
    Tick();
    EXPECT_EQ(Count(bar, 4), 2u);
    EXPECT_EQ(Count(bar, 6), 1u);
    EXPECT_EQ(Count(bar, 9), 1u);
    for (unsigned layer : {4u, 6u, 9u}) {
        SCOPED_TRACE(layer);
        const Vec2 turned = TransformRow0(bar, layer), upright = TransformRow0(flat, layer);
        EXPECT_FLOAT_EQ(turned.x, 0);
        EXPECT_FLOAT_EQ(turned.y, -1);
        EXPECT_FLOAT_EQ(upright.x, 1);
        EXPECT_FLOAT_EQ(upright.y, 0);
    }
}

TEST_F(ProgressLookTest, TheFlatBarIsTwoRectanglesOfItsOwnOpacity) {
    const uint32_t bar = MakeBar(UiCtlProgressFlatProc, 0, 100, 4);
    EXPECT_TRUE(IFrameGet(bar)->state.Test(FRAME_STATE_OWN_OPACITY));
    EXPECT_EQ(FrameGetBorders(bar).left, 0);
    Value(bar, 50);
    Tick();
    EXPECT_EQ(Count(bar, 0), 1u);
    EXPECT_EQ(Count(bar, 1), 1u);
    Send(bar, UI_CTL_PROGRESS_FLAT_MSG_FLASH, 0);
    FrameTime(0.5f);
    EXPECT_EQ(Invalidated(bar, CTL_PROGRESS_PART_BAR), 0x3u);
}

TEST(UiProgressMath, APulseLastsOnePointTwoSeconds) {
    struct Case {
        float time, alpha;
    };
    const Case cases[] = {{0, 0}, {0.1f, 0.5f}, {0.2f, 1}, {0.7f, 0.5f}, {1.0f, 0.104f}, {1.19f, 0.0003f}};
    for (const Case& c : cases)
        EXPECT_NEAR(UiCtlProgressPulseAlpha(c.time), c.alpha, 1e-3) << c.time;
    EXPECT_LT(UiCtlProgressPulseAlpha(1.2f), 0);
    EXPECT_LT(UiCtlProgressPulseAlpha(5), 0);
}

namespace {

uint32_t ModelColor(uint32_t frame, unsigned layer, unsigned index = 0) {
    const TArray<HGrModel>& models = IFrameContentGetLayer(IFrameGet(frame), layer);
    if (index >= models.Count())
        return 0;
    return IGrModelGet(models[index])->m_submodel[0].m_color;
}

}  // namespace

TEST_F(ProgressLookTest, ActionSkinsCrossFadeOnlyBetweenTwoFills) {
    const uint32_t bar = MakeBar(UiCtlProgressActionProc, 0, 300, 20);
    EXPECT_TRUE(IFrameGet(bar)->state.Test(FRAME_STATE_OWN_OPACITY));
    EXPECT_EQ(FrameGetBorders(bar).left, 4);
    EXPECT_EQ(FrameGetBorders(bar).bottom, 2);
    Value(bar, 50);
    Send(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 0);
    Tick();
    EXPECT_EQ(Count(bar, 4), 2u);  // the image cut at the low edge and its repeated end
    EXPECT_EQ(Count(bar, 5), 0u);  // from none: no fade
    EXPECT_EQ(Count(bar, 8), 1u);  // the overlay art
    Send(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 2);
    Tick();
    EXPECT_EQ(Count(bar, 5), 2u);
    EXPECT_EQ(ModelColor(bar, 5) >> 24, 255u);  // the old fill starts opaque
    FrameTime(0.15f);
    EXPECT_EQ(ModelColor(bar, 5) >> 24, 128u);  // half way
    FrameTime(0.2f);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    // To none: no fade; the placeholder quads.
    Send(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, UI_CTL_PROGRESS_ACTION_SKINS);
    Tick();
    EXPECT_EQ(Count(bar, 5), 0u);
    EXPECT_EQ(Count(bar, 4), 2u);
    // The frame's opacity is applied to the look's own models.
    FrameOpacityMsg opacity = {0.5f};
    IFrameSendMessage(IFrameGet(bar), FRAME_MSG_OPACITY, (uintptr_t)&opacity, 0);
    EXPECT_EQ(ModelColor(bar, 4) >> 24, 128u);
    EXPECT_DEATH(Send(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 5), "skin <= UI_CTL_PROGRESS_ACTION_SKINS");
}

TEST_F(ProgressLookTest, AnActionPulseRisesFallsAndIsRedrawnWithoutItsArt) {
    const uint32_t bar = MakeBar(UiCtlProgressActionProc, 0, 300, 20);
    Tick();
    EXPECT_EQ(Count(bar, 9), 0u);
    Send(bar, UI_CTL_PROGRESS_ACTION_MSG_PULSE_1, 0);
    Tick();
    ASSERT_EQ(Count(bar, 9), 1u);
    EXPECT_EQ(ModelColor(bar, 9) >> 24, 0u);
    FrameTime(0.2f);
    EXPECT_EQ(ModelColor(bar, 9) >> 24, 255u);
    FrameTime(0.5f);
    EXPECT_EQ(ModelColor(bar, 9) >> 24, 128u);
    FrameTime(0.45f);
    Tick();
    EXPECT_EQ(Count(bar, 9), 1u);
    FrameTime(0.1f);
    Tick();
    EXPECT_EQ(Count(bar, 9), 0u);
}

TEST_F(ProgressLookTest, MarkerColoursFadeFromTheShownOne) {
    const uint32_t bar = MakeBar(UiCtlProgressMarkerProc, 0, 300, 20);
    EXPECT_EQ(FrameGetBorders(bar).left, 2);
    Value(bar, 40);
    Tick();
    EXPECT_EQ(Count(bar, 4), 3u);
    EXPECT_EQ(Count(bar, 5), 3u);
    EXPECT_EQ(Count(bar, 8), 1u);
    EXPECT_EQ(Count(bar, 6), 0u);
    // The fill colour fades from white to the new colour in 0.5 s, on every quad of the fill.
    Send(bar, UI_CTL_PROGRESS_MARKER_MSG_SET_FILL_COLOR, 0xFF000000);
    EXPECT_EQ(ModelColor(bar, 4), 0xFFFFFFFFu);
    FrameTime(0.25f);
    EXPECT_EQ(ModelColor(bar, 4, 0), 0xFF808080u);
    EXPECT_EQ(ModelColor(bar, 4, 2), 0xFF808080u);
    // A new colour in the middle of a fade starts from the one shown.
    Send(bar, UI_CTL_PROGRESS_MARKER_MSG_SET_FILL_COLOR, 0xFF0000FF);
    EXPECT_EQ(ModelColor(bar, 4), 0xFF808080u);
    FrameTime(0.5f);
    EXPECT_EQ(ModelColor(bar, 4), 0xFF0000FFu);
    Send(bar, UI_CTL_PROGRESS_MARKER_MSG_SET_BORDER_COLOR, 0xFF00FF00);
    FrameTime(0.6f);
    EXPECT_EQ(ModelColor(bar, 8), 0xFF00FF00u);
    // Rate arrows redraw their layer.
    EXPECT_EQ(Invalidated(bar, 0), 0u);
    Send(bar, UI_CTL_PROGRESS_MARKER_MSG_SET_RATE_ARROWS, 2);
    Tick();
    EXPECT_EQ(Invalidated(bar, CTL_PROGRESS_PART_BAR), 0x30u);
}
