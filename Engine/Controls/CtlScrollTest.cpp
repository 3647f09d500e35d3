// The scroll bar: page sizes and clamping, the thumb's length and place, presses and their
// repeat, thumb drags, smooth scrolling, the reversed style and measuring. A listener on
// top of the bar records what it draws; the parent answers the position notifies as a
// scroll view does, by setting the position.

#include "Engine/Controls/CtlScroll.h"

#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrTimer.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DrawnPart {
    uint32_t part;
    uint32_t layer;
    float rect[4];
};

class ScrollBarTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // The parent answers position requests by setting the position, as the views do.
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.code == CTL_SCROLL_NOTIFY_POS) {
                m_positions.push_back((int32_t)(intptr_t)n.data);
                if (m_follow)
                    FrameSendMessage(n.frameId, CTL_SCROLL_MSG_SET_POS, n.data, 0);
            }
            return false;
        };
    }

    // A bar of w x h, laid out, with a listener on top that records the drawn parts and
    // answers the metrics with m_metrics.
    uint32_t Bar(uint32_t style, float w, float h) {
        const uint32_t bar = FrameCreate(m_parent, style, 0, CtlScrollProc, 0, nullptr);
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_drawn.push_back({msg.element, msg.layer, {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]}});
                return true;
            }
            if (hdr.msgId == CTL_SCROLL_MSG_GET_METRICS) {
                *(CtlScrollMetrics*)lparam = m_metrics;
                return true;
            }
            return false;
        };
        FrameSubclass(bar, TestFrameProc<2>, 0);
        FrameLayoutMsg layout = {w, h, {0, 0, w, h}};
        IFrameSendMessage(IFrameGet(bar), FRAME_MSG_LAYOUT, (uintptr_t)&layout, 0);
        m_w = w, m_h = h;
        s_testFrameCalls.clear();
        return bar;
    }

    static void Set(uint32_t bar, uint32_t size, int32_t min, int32_t max, int32_t pos) {
        const CtlScrollRange range = {min, max};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, size, 0);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)pos, 0);
    }
    static uint32_t Size(uint32_t bar) {
        uint32_t size = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        return size;
    }
    static int32_t Pos(uint32_t bar) {
        int32_t pos = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
        return pos;
    }
    static int32_t Element(uint32_t bar) {
        int32_t element = -1;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_ELEMENT, 0, (uintptr_t)&element);
        return element;
    }

    static void Pointer(uint32_t bar, uint32_t msgId, float x, float y, uint32_t buttonState, uint32_t button = 0) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.x = x, msg.y = y;
        msg.over = 1;
        msg.buttonState = buttonState;
        IFrameSendMessage(IFrameGet(bar), msgId, (uintptr_t)&msg, 0);
    }
    static void Press(uint32_t bar, float x, float y) { Pointer(bar, FRAME_MSG_MOUSE_DOWN, x, y, 1); }
    static void Drag(uint32_t bar, float x, float y) { Pointer(bar, FRAME_MSG_MOUSE_MOVE, x, y, 1); }
    static void Release(uint32_t bar, float x, float y) { Pointer(bar, FRAME_MSG_MOUSE_UP, x, y, 0); }

    // The drawn parts of a whole rebuild.
    std::vector<DrawnPart> Draw(uint32_t bar) {
        m_drawn.clear();
        Build(bar, 0x30, m_w, m_h);
        return m_drawn;
    }
    const DrawnPart* Find(const std::vector<DrawnPart>& parts, uint32_t part) {
        for (const DrawnPart& p : parts)
            if (p.part == part)
                return &p;
        return nullptr;
    }

    static void FrameTime(float seconds) {
        FrameTimeMsg msg = {seconds, seconds};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg, 0);
    }

    CtlScrollMetrics m_metrics = {0, 0};
    std::vector<DrawnPart> m_drawn;
    std::vector<int32_t> m_positions;
    bool m_follow = true;
    float m_w = 0, m_h = 0;
};

}  // namespace

TEST_F(ScrollBarTest, PageSizesBelowTwoStoreOne) {
    const uint32_t bar = Bar(0, 12, 200);
    const struct {
        uint32_t set, stored;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {50, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, c.set, 0);
        EXPECT_EQ(Size(bar), c.stored);
    }
}

// Positions stay within [min, max - size + 1]; a page as big as the range allows only min.
TEST_F(ScrollBarTest, PositionsAreClampedByThePage) {
    const uint32_t bar = Bar(0, 12, 200);
    const struct {
        const char* name;
        uint32_t size;
        int32_t min, max, pos, expected;
    } cases[] = {
        {"inside", 10, 0, 99, 40, 40},
        {"the last page start", 10, 0, 99, 90, 90},
        {"beyond the last page start", 10, 0, 99, 95, 90},
        {"below min", 10, 5, 99, 2, 5},
        {"a page exactly the range", 100, 0, 99, 50, 0},
        {"a page larger than the range", 500, 3, 99, 50, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set(bar, c.size, c.min, c.max, c.pos);
        EXPECT_EQ(Pos(bar), c.expected);
    }
    // A range that shrinks under the position pulls it back.
    Set(bar, 10, 0, 99, 90);
    const CtlScrollRange smaller = {0, 49};
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&smaller, 0);
    EXPECT_EQ(Pos(bar), 40);
    EXPECT_TRUE(CtlScrollIsScrollable(bar));
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, 50, 0);
    EXPECT_FALSE(CtlScrollIsScrollable(bar));
    CtlScrollRange range;
    EXPECT_EQ(CtlScrollGetRange(&range, bar), &range);
    EXPECT_EQ(range.max, 49);
}

// A vertical bar 12 wide: buttons 12 long at both ends, the track between; the thumb's
// length stands for the page, at least min(track / 2, 32).
TEST_F(ScrollBarTest, TheThumbIsAsLongAsThePageButNotTooShort) {
    const struct {
        const char* name;
        float height;
        uint32_t size;
        int32_t max, pos;
        float thumbTop, thumbBottom;
    } cases[] = {
        // Track 12..188 (176 long).
        {"half the range", 200, 50, 99, 0, 188, 100},
        {"half the range at the end", 200, 50, 99, 50, 100, 12},
        {"a short proportion becomes 32", 200, 10, 99, 0, 188, 156},
        {"32 on a short track is half of it", 60, 1, 99, 0, 48, 30},
        {"a page covering the range fills the track", 200, 100, 99, 0, 188, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Bar(0, 12, c.height);
        Set(bar, c.size, 0, c.max, c.pos);
        const std::vector<DrawnPart> parts = Draw(bar);
        const DrawnPart* thumb = Find(parts, CTL_SCROLL_PART_THUMB);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->layer, 5u);
        EXPECT_NEAR(thumb->rect[3], c.thumbTop, 0.01f);
        EXPECT_NEAR(thumb->rect[1], c.thumbBottom, 0.01f);
        FrameDestroy(bar);
    }
}

TEST_F(ScrollBarTest, ButtonsAndTrackAreDrawnIntoLayerFour) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 99, 0);
    const std::vector<DrawnPart> parts = Draw(bar);
    ASSERT_EQ(parts.size(), 4u);
    const struct {
        uint32_t part, layer;
        float rect[4];
    } expected[] = {
        {CTL_SCROLL_PART_THUMB, 5, {0, 100, 12, 188}},
        {CTL_SCROLL_PART_TRACK, 4, {0, 12, 12, 188}},
        {CTL_SCROLL_PART_PREV_BUTTON, 4, {0, 188, 12, 200}},
        {CTL_SCROLL_PART_NEXT_BUTTON, 4, {0, 0, 12, 12}},
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].part, expected[i].part);
        EXPECT_EQ(parts[i].layer, expected[i].layer);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(parts[i].rect[k], expected[i].rect[k], 0.01f);
    }
    // Only the thumb when only its layer is rebuilt; nothing of the thumb with buttons only.
    m_drawn.clear();
    Build(bar, 0x20, 12, 200);
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_EQ(m_drawn[0].part, CTL_SCROLL_PART_THUMB);
    const uint32_t buttons = Bar(CTL_SCROLL_STYLE_BUTTONS_ONLY, 12, 200);
    const std::vector<DrawnPart> only = Draw(buttons);
    ASSERT_EQ(only.size(), 2u);
    EXPECT_EQ(only[0].part, CTL_SCROLL_PART_PREV_BUTTON);
    EXPECT_EQ(only[1].part, CTL_SCROLL_PART_NEXT_BUTTON);
}

// A skin's negative button length leaves out the buttons on either bar: the track spans the
// whole length.
TEST_F(ScrollBarTest, ANegativeButtonLengthMeansNoButtons) {
    m_metrics = {0, -1};
    const struct {
        const char* name;
        uint32_t style;
        float w, h;
        float track[4];
    } cases[] = {
        {"vertical", 0, 12, 200, {0, 0, 12, 200}},
        {"horizontal", CTL_SCROLL_STYLE_HORIZONTAL, 200, 12, {0, 0, 200, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Bar(c.style, c.w, c.h);
        Set(bar, 50, 0, 99, 0);
        const std::vector<DrawnPart> parts = Draw(bar);
        const DrawnPart* track = Find(parts, CTL_SCROLL_PART_TRACK);
        ASSERT_TRUE(track);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(track->rect[k], c.track[k], 0.01f);
        EXPECT_FALSE(Find(parts, CTL_SCROLL_PART_PREV_BUTTON));
        EXPECT_FALSE(Find(parts, CTL_SCROLL_PART_NEXT_BUTTON));
        FrameDestroy(bar);
    }
}

// Each press on a button or the track notifies at once, then after 0.5 s, then every 0.1 s,
// while the pointer stays over the pressed element.
TEST_F(ScrollBarTest, HoldingAnElementRepeatsAtOnceAfterHalfASecondThenEveryTenth) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 99, 50);  // thumb 12..100
    const struct {
        const char* name;
        float y;
        uint32_t code;
    } cases[] = {
        {"previous button", 195, CTL_SCROLL_NOTIFY_LINE_PREV},
        {"next button", 5, CTL_SCROLL_NOTIFY_LINE_NEXT},
        {"track before the thumb", 150, CTL_SCROLL_NOTIFY_PAGE_PREV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notified(bar);
        Press(bar, 6, c.y);
        EXPECT_EQ(Notified(bar), std::vector<uint32_t>{c.code});
        IFrameTimerRun(0.49f);
        EXPECT_TRUE(Notified(bar).empty());
        IFrameTimerRun(0.01f);
        EXPECT_EQ(Notified(bar), std::vector<uint32_t>{c.code});
        IFrameTimerRun(0.09f);
        EXPECT_TRUE(Notified(bar).empty());
        IFrameTimerRun(0.01f);
        EXPECT_EQ(Notified(bar), std::vector<uint32_t>{c.code});
        // Off the element the notifies pause without ending the press.
        Drag(bar, 6, 60);
        IFrameTimerRun(0.1f);
        EXPECT_TRUE(Notified(bar).empty());
        Drag(bar, 6, c.y);
        IFrameTimerRun(0.1f);
        EXPECT_EQ(Notified(bar), std::vector<uint32_t>{c.code});
        Release(bar, 6, c.y);
        EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_NONE);
        IFrameTimerRun(1.0f);
        EXPECT_TRUE(Notified(bar).empty());
    }
}

TEST_F(ScrollBarTest, OnlyThePrimaryButtonAloneStartsAPress) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 99, 0);
    Pointer(bar, FRAME_MSG_MOUSE_DOWN, 6, 195, 3);
    EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_NONE);
    EXPECT_TRUE(Notified(bar).empty());
    Pointer(bar, FRAME_MSG_MOUSE_DOWN, 6, 195, 2, 1);
    EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_NONE);
    Press(bar, 6, 195);
    EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_PREV_BUTTON);
}

// Track 12..188, thumb 88 long, 88 units for 50 positions: a drag asks for a position only
// when the rounded position under the pointer changes.
TEST_F(ScrollBarTest, ThumbDragsNotifyOnlyWholePositionChanges) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 99, 0);
    Press(bar, 6, 180);  // 8 below the thumb's top
    EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_THUMB);
    const float step = 88.0f / 50;
    const struct {
        float y;
        std::vector<int32_t> asked;
    } moves[] = {
        {180 - 0.4f * step, {}},
        {180 - 0.6f * step, {1}},
        {180 - 1.2f * step, {}},
        {180 - 3.0f * step, {3}},
        {180 + 10, {0}},
        {-500, {50}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.y);
        m_positions.clear();
        Drag(bar, 6, m.y);
        EXPECT_EQ(m_positions, m.asked);
    }
    EXPECT_EQ(Pos(bar), 50);
    // The thumb follows the pointer, held inside the track.
    const std::vector<DrawnPart> parts = Draw(bar);
    const DrawnPart* thumb = Find(parts, CTL_SCROLL_PART_THUMB);
    ASSERT_TRUE(thumb);
    EXPECT_NEAR(thumb->rect[1], 12, 0.01f);
    Release(bar, 6, -500);
    EXPECT_EQ(Element(bar), CTL_SCROLL_ELEMENT_NONE);
}

// A range that does not start at 0 still puts the thumb on the track and the drag on the range.
TEST_F(ScrollBarTest, ARangeAwayFromZeroPlacesTheThumbFromItsStart) {
    const uint32_t bar = Bar(CTL_SCROLL_STYLE_HORIZONTAL, 200, 12);
    Set(bar, 50, 1000, 1099, 1000);
    const std::vector<DrawnPart> parts = Draw(bar);
    const DrawnPart* thumb = Find(parts, CTL_SCROLL_PART_THUMB);
    ASSERT_TRUE(thumb);
    EXPECT_NEAR(thumb->rect[0], 12, 0.01f);
    EXPECT_NEAR(thumb->rect[2], 100, 0.01f);
    Press(bar, 20, 6);
    ASSERT_EQ(Element(bar), CTL_SCROLL_ELEMENT_THUMB);
    m_positions.clear();
    Drag(bar, 20 + 88, 6);
    EXPECT_EQ(m_positions, std::vector<int32_t>{1050});
}

// Two scroll requests in a row add up; the spring's notifies walk there without jumping
// back and end exactly on the target, and the bar stops listening to the frame time.
TEST_F(ScrollBarTest, TwoSmoothScrollsAddUpAndLandOnTheTarget) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 999, 100);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, 32, 0);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, 32, 0);
    for (int i = 0; i < 100 && Pos(bar) != 164; ++i)
        FrameTime(1.0f / 60);
    ASSERT_GE(m_positions.size(), 3u);
    for (size_t i = 1; i < m_positions.size(); ++i)
        EXPECT_GE(m_positions[i], m_positions[i - 1]);
    EXPECT_GT(m_positions.front(), 100);
    EXPECT_EQ(m_positions.back(), 164);
    EXPECT_EQ(Pos(bar), 164);
    m_positions.clear();
    FrameTime(1.0f / 60);
    FrameTime(1.0f / 60);
    EXPECT_TRUE(m_positions.empty());

    // Targets beyond the range end on its last page; a press stops the scroll.
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, 5000, 0);
    for (int i = 0; i < 200 && Pos(bar) != 950; ++i)
        FrameTime(1.0f / 60);
    EXPECT_EQ(Pos(bar), 950);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, (uintptr_t)(intptr_t)-500, 0);
    FrameTime(1.0f / 60);
    const int32_t stopped = Pos(bar);
    Press(bar, 6, 100);
    m_positions.clear();
    FrameTime(1.0f / 60);
    EXPECT_TRUE(m_positions.empty());
    EXPECT_EQ(Pos(bar), stopped);
}

// A position set by someone else while the spring runs restarts it from there.
TEST_F(ScrollBarTest, ASmoothScrollRestartsFromAPositionSetMeanwhile) {
    const uint32_t bar = Bar(0, 12, 200);
    Set(bar, 50, 0, 999, 100);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, 100, 0);
    FrameTime(1.0f / 60);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, 500, 0);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SCROLL_BY, 10, 0);
    m_positions.clear();
    FrameTime(1.0f / 60);
    ASSERT_EQ(m_positions.size(), 1u);
    EXPECT_GT(m_positions[0], 400);
    for (int i = 0; i < 100 && Pos(bar) != 210; ++i)
        FrameTime(1.0f / 60);
    EXPECT_EQ(Pos(bar), 210);
}

// Reversed: positions run from the far end; buttons, track and keys swap their codes.
TEST_F(ScrollBarTest, TheReversedStyleSwapsDirections) {
    const uint32_t bar = Bar(CTL_SCROLL_STYLE_REVERSED, 12, 200);
    Set(bar, 50, 0, 99, 0);
    const std::vector<DrawnPart> parts = Draw(bar);
    const DrawnPart* thumb = Find(parts, CTL_SCROLL_PART_THUMB);
    ASSERT_TRUE(thumb);
    EXPECT_NEAR(thumb->rect[1], 12, 0.01f);  // at the next end
    EXPECT_NEAR(thumb->rect[3], 100, 0.01f);
    const struct {
        const char* name;
        float y;
        uint32_t code;
    } presses[] = {
        {"previous button", 195, CTL_SCROLL_NOTIFY_LINE_NEXT},
        {"next button", 5, CTL_SCROLL_NOTIFY_LINE_PREV},
        {"track on the previous side", 150, CTL_SCROLL_NOTIFY_PAGE_NEXT},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        Press(bar, 6, p.y);
        EXPECT_EQ(Notified(bar), std::vector<uint32_t>{p.code});
        Release(bar, 6, p.y);
    }
    FrameKeyDownMsg key = {26, 0, 0};
    IFrameSendMessage(IFrameGet(bar), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    key.key = 31;
    IFrameSendMessage(IFrameGet(bar), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    EXPECT_EQ(Notified(bar), (std::vector<uint32_t>{CTL_SCROLL_NOTIFY_PAGE_PREV, CTL_SCROLL_NOTIFY_LINE_NEXT}));
    // Dragging the thumb towards the previous side raises the position.
    Press(bar, 6, 90);
    m_positions.clear();
    Drag(bar, 6, 90 + 88);
    EXPECT_EQ(m_positions, std::vector<int32_t>{50});
}

TEST_F(ScrollBarTest, KeysRaiseTheirSteps) {
    const uint32_t bar = Bar(0, 12, 200);
    for (uint32_t code : {26u, 27u, 28u, 29u, 30u, 31u, 5u}) {
        FrameKeyDownMsg key = {code, 0, 0};
        IFrameSendMessage(IFrameGet(bar), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    }
    EXPECT_EQ(Notified(bar), (std::vector<uint32_t>{9, 10, 7, 8, 7, 8}));
}

TEST_F(ScrollBarTest, MeasuresItsThicknessAndLength) {
    const struct {
        const char* name;
        uint32_t style;
        CtlScrollMetrics metrics;
        float availableW, availableH;
        Vec2 size;
    } cases[] = {
        {"vertical fills the height", 0, {0, 0}, 300, 150, {12, 150}},
        {"never below two buttons", 0, {0, 0}, 300, 10, {12, 24}},
        {"buttons only stay 24", CTL_SCROLL_STYLE_BUTTONS_ONLY, {0, 0}, 300, 150, {12, 24}},
        {"a skin's thickness and buttons", CTL_SCROLL_STYLE_BUTTONS_ONLY, {20, 16}, 300, 150, {20, 32}},
        {"horizontal fills the width", CTL_SCROLL_STYLE_HORIZONTAL, {0, 0}, 300, 150, {300, 12}},
        {"horizontal buttons only", CTL_SCROLL_STYLE_HORIZONTAL | CTL_SCROLL_STYLE_BUTTONS_ONLY, {0, 0}, 300, 150,
         {24, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_metrics = c.metrics;
        const uint32_t bar = Bar(c.style, 10, 10);
        const Vec2 size = Measured(bar, c.availableW, c.availableH);
        EXPECT_FLOAT_EQ(size.x, c.size.x);
        EXPECT_FLOAT_EQ(size.y, c.size.y);
        FrameDestroy(bar);
    }
}

// Lines lo..hi: nothing when they are on the page or cover it, else the start or the end.
TEST_F(ScrollBarTest, EnsureVisibleAsksForTheNearestPosition) {
    const uint32_t bar = Bar(0, 12, 200);
    m_follow = false;
    const struct {
        const char* name;
        int32_t lo, hi;
        std::vector<int32_t> asked;
    } cases[] = {
        {"on the page", 110, 140, {}},
        {"covering the page", 90, 200, {}},
        {"above, fitting", 80, 100, {80}},
        {"above, too long", 50, 140, {90}},
        {"below, fitting", 150, 170, {120}},
        {"below, too long", 140, 300, {140}},
        {"below the range's end", 990, 1500, {950}},
    };
    Set(bar, 50, 0, 999, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_positions.clear();
        const CtlScrollRange range = {c.lo, c.hi};
        FrameSendMessage(bar, CTL_SCROLL_MSG_ENSURE_VISIBLE, (uintptr_t)&range, 0);
        EXPECT_EQ(m_positions, c.asked);
        // Only asked for: the position stays until the parent sets it.
        EXPECT_EQ(Pos(bar), 100);
    }
}

TEST_F(ScrollBarTest, MisuseStops) {
    const uint32_t bar = Bar(0, 12, 200);
    const CtlScrollRange inverted = {5, 4};
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&inverted, 0), "range.max >= range.min");
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_ENSURE_VISIBLE, (uintptr_t)&inverted, 0),
                  "range.max >= range.min");
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_GET_ELEMENT, 0, 0), "element");
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, 0), "size");
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, 0, 0), "pos");
    EXPECT_ASSERT(FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, 0, 0), "range");
}

// The gamepad pointer lands on the next button's middle.
TEST_F(ScrollBarTest, TheGamepadPointerLandsOnTheNextButton) {
    const struct {
        const char* name;
        uint32_t style;
        float w, h;
        float x, y;
    } cases[] = {
        {"vertical", 0, 12, 200, 6, 6},
        {"horizontal", CTL_SCROLL_STYLE_HORIZONTAL, 200, 12, 194, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Bar(c.style, c.w, c.h);
        FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
        const Vec2 hot = {0, 0};
        IFrameSendMessage(IFrameGet(bar), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
        EXPECT_FLOAT_EQ(query.x, c.x);
        EXPECT_FLOAT_EQ(query.y, c.y);
        FrameDestroy(bar);
    }
}
