// The scroll view: when bars appear, how the page is measured and placed, and how bar
// notifies, the wheel and touch drags become scroll requests. The page is a test class that
// measures as the test says; a skin on the view hands every bar a listener that records
// the requests the view sends it.

#include "Engine/Controls/CtlView.h"

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTouch.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t VERTICAL = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
constexpr uint32_t BOTH = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM;

class ScrollViewTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // The page: its measure is m_page, or the available width when m_pageFillsWidth.
        s_testFrameClasses[3].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_MEASURE)
                return false;
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            m_measures.push_back({msg.width, msg.height});
            *msg.size = {m_pageFillsWidth ? msg.width : m_page.x, m_page.y};
            return true;
        };
        // The view's skin hands every bar the listener class 5.
        s_testFrameClasses[4].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId != CTL_VIEW_MSG_GET_SCROLL_PROC)
                return false;
            *(FrameProc*)lparam = TestFrameProc<5>;
            return true;
        };
        s_testFrameClasses[5].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == CTL_SCROLL_MSG_SCROLL_BY)
                m_requests.push_back("by " + std::to_string((int32_t)(intptr_t)wparam));
            else if (hdr.msgId == CTL_SCROLL_MSG_SET_POS)
                m_requests.push_back("pos " + std::to_string((int32_t)(intptr_t)wparam));
            return false;
        };
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.code == CTL_VIEW_NOTIFY_PAGE_CHANGED)
                m_changes.push_back(*(const CtlViewPageChanged*)n.data);
            else if (n.code >= FRAME_NOTIFY_EX)
                m_heard.push_back(n.code);
            return false;
        };
    }

    // A view of w x h with a page, laid out once.
    uint32_t View(uint32_t style, float w, float h, Vec2 page) {
        m_page = page;
        const CtlViewFrameDesc desc = {0, TestFrameProc<3>, 0};
        const uint32_t view = FrameCreate(m_parent, style, 0, CtlViewProc, (uintptr_t)&desc, nullptr);
        FrameSubclass(view, TestFrameProc<4>, 0);
        FrameSetRect(view, {0, 0}, {w, h});
        Lay();
        return view;
    }
    void Lay() {
        m_measures.clear();
        FrameLayoutPass();
    }
    static uint32_t VBar(uint32_t view) { return FrameGetChild(view, CTL_VIEW_CHILD_VSCROLL); }
    static uint32_t HBar(uint32_t view) { return FrameGetChild(view, CTL_VIEW_CHILD_HSCROLL); }
    static FrameBox PageRect(uint32_t view) {
        const FrameBox clip = FrameGetClientRect(FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
        const FrameBox page = FrameGetFrameRect(CtlViewGetPageId(view));
        return {page.x0 - clip.x0, page.y0 - clip.y0, page.x1 - clip.x0, page.y1 - clip.y0};
    }
    std::vector<std::string> Requests() {
        std::vector<std::string> requests;
        requests.swap(m_requests);
        return requests;
    }
    static void Wheel(uint32_t view, float amount) {
        FrameMouseMsg msg = {};
        msg.amount = amount;
        msg.over = 1;
        IFrameSendMessage(IFrameGet(view), FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&msg, 0);
    }
    static uint32_t Touch(uint32_t view, uint32_t msgId, float x, float y, uint32_t value = 0) {
        FrameTouchMsg msg = {0, 0, x, y, 1, value, 1};
        uint32_t consume = 0;
        IFrameSendMessage(IFrameGet(view), msgId, (uintptr_t)&msg, (uintptr_t)&consume);
        return consume;
    }

    Vec2 m_page = {0, 0};
    bool m_pageFillsWidth = false;
    std::vector<Vec2> m_measures;
    std::vector<std::string> m_requests;
    std::vector<CtlViewPageChanged> m_changes;
    std::vector<uint32_t> m_heard;
};

}  // namespace

// The room is 200 high: a page must be more than 0.1 higher to get a bar.
TEST_F(ScrollViewTest, AVerticalBarOnlyForAPageMoreThanATenthHigher) {
    const struct {
        const char* name;
        uint32_t style;
        float pageHeight;
        bool bar;
    } cases[] = {
        {"fits", VERTICAL, 150, false},
        {"exactly 0.1 higher", VERTICAL, 200.1f, false},
        {"0.2 higher", VERTICAL, 200.2f, true},
        {"a fitting page with SCROLL_ALWAYS", VERTICAL | CTL_VIEW_STYLE_SCROLL_ALWAYS, 150, true},
        {"no vertical scrolling allowed", CTL_VIEW_STYLE_SCROLL_ON_BOTTOM, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t view = View(c.style, 300, 200, {100, c.pageHeight});
        EXPECT_EQ(VBar(view) != 0, c.bar);
        EXPECT_EQ(HBar(view), 0u);
        if (c.bar) {
            const FrameBox bar = FrameGetFrameRect(VBar(view));
            EXPECT_FLOAT_EQ(bar.x1 - bar.x0, 12);
            EXPECT_FLOAT_EQ(bar.x1, FrameGetFrameRect(view).x1);
            EXPECT_FLOAT_EQ(bar.y1 - bar.y0, 200);
        }
        FrameDestroy(view);
    }
}

// The bar and its gap narrow the room, so the page is measured again with the narrower
// width; a page that fits while unmeasured bars are absent is measured once.
TEST_F(ScrollViewTest, ABarMakesASecondMeasureWithTheNarrowerRoom) {
    m_pageFillsWidth = true;
    const uint32_t view = View(VERTICAL, 300, 200, {0, 500});
    ASSERT_TRUE(VBar(view));
    ASSERT_GE(m_measures.size(), 2u);
    EXPECT_FLOAT_EQ(m_measures[0].x, 300);
    EXPECT_FLOAT_EQ(m_measures[1].x, 300 - 12 - 4);
    const FrameBox page = PageRect(view);
    EXPECT_FLOAT_EQ(page.x1 - page.x0, 284);
    EXPECT_EQ(CtlViewGetVScrollData(view).size, 200u);
    EXPECT_EQ(CtlViewGetVScrollData(view).max, 500);

    m_page.y = 100;
    FrameUpdateLayout(CtlViewGetPageId(view));
    FrameInvalidateLayout(view);
    Lay();
    EXPECT_EQ(VBar(view), 0u);
    ASSERT_FALSE(m_measures.empty());
    EXPECT_FLOAT_EQ(m_measures.back().x, 300);
}

// With both axes allowed the vertical bar's room decides the horizontal bar.
TEST_F(ScrollViewTest, TheVerticalBarsRoomCanCallForTheHorizontalBar) {
    const struct {
        const char* name;
        Vec2 page;
        bool vertical, horizontal;
    } cases[] = {
        {"fits both ways", {280, 150}, false, false},
        {"tall, fits the narrower room", {280, 300}, true, false},
        {"tall, wider than the narrower room", {290, 300}, true, true},
        {"wide only", {400, 150}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t view = View(BOTH, 300, 200, c.page);
        EXPECT_EQ(VBar(view) != 0, c.vertical);
        EXPECT_EQ(HBar(view) != 0, c.horizontal);
        if (c.horizontal) {
            EXPECT_EQ(CtlViewGetHScrollData(view).size, c.vertical ? 284u : 300u);
            EXPECT_EQ(CtlViewGetHScrollData(view).max, (int32_t)c.page.x);
        }
        if (c.vertical && c.horizontal) {
            EXPECT_EQ(CtlViewGetVScrollData(view).size, 200u - 16);
        }
        FrameDestroy(view);
    }
}

// A small page sits at the top left unless the alignment styles say otherwise.
TEST_F(ScrollViewTest, ASmallPageIsAlignedToTheTopLeftByDefault) {
    const struct {
        const char* name;
        uint32_t style;
        FrameBox rect;
    } cases[] = {
        {"top left", VERTICAL, {0, 150, 100, 200}},
        {"bottom", VERTICAL | CTL_VIEW_STYLE_ALIGN_BOTTOM, {0, 0, 100, 50}},
        {"right", VERTICAL | CTL_VIEW_STYLE_ALIGN_RIGHT, {200, 150, 300, 200}},
        {"bottom right", BOTH | CTL_VIEW_STYLE_ALIGN_BOTTOM | CTL_VIEW_STYLE_ALIGN_RIGHT, {200, 0, 300, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t view = View(c.style, 300, 200, {100, 50});
        const FrameBox page = PageRect(view);
        EXPECT_FLOAT_EQ(page.x0, c.rect.x0);
        EXPECT_FLOAT_EQ(page.y0, c.rect.y0);
        EXPECT_FLOAT_EQ(page.x1, c.rect.x1);
        EXPECT_FLOAT_EQ(page.y1, c.rect.y1);
        FrameDestroy(view);
    }
}

// Wheel deltas gather into notches of 120; each event that completes any steps once, against
// the wheel's direction; a turn drops what was gathered the other way.
TEST_F(ScrollViewTest, TheWheelStepsOncePerCompletedNotch) {
    const struct {
        const char* name;
        std::vector<float> deltas;
        std::vector<std::string> requests;
    } cases[] = {
        {"ten of 60", {60, 60, 60, 60, 60, 60, 60, 60, 60, 60}, {"by -32", "by -32", "by -32", "by -32", "by -32"}},
        {"one of 360", {360}, {"by -32"}},
        {"down", {-120}, {"by 32"}},
        {"a turn restarts", {100, -30, -100}, {"by 32"}},
        {"nothing for 0", {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t view = View(VERTICAL, 300, 200, {100, 1000});
        Requests();
        for (float delta : c.deltas)
            Wheel(view, delta);
        EXPECT_EQ(Requests(), c.requests);
        FrameDestroy(view);
    }
    // Without a vertical bar the horizontal one scrolls; a wider step is used as set.
    const uint32_t wide = View(BOTH, 300, 200, {1000, 100});
    CtlViewSetWheelStep(wide, 40);
    Requests();
    Wheel(wide, -120);
    EXPECT_EQ(Requests(), std::vector<std::string>{"by 40"});
}

// Lines step by the wheel step, pages by the page less one step; a position request moves
// the bar and the page.
TEST_F(ScrollViewTest, BarNotifiesBecomeSmoothScrolls) {
    const uint32_t view = View(VERTICAL, 300, 200, {100, 1000});
    const uint32_t bar = VBar(view);
    ASSERT_TRUE(bar);
    const struct {
        uint32_t code;
        const char* request;
    } cases[] = {
        {CTL_SCROLL_NOTIFY_LINE_NEXT, "by 32"},
        {CTL_SCROLL_NOTIFY_LINE_PREV, "by -32"},
        {CTL_SCROLL_NOTIFY_PAGE_NEXT, "by 168"},
        {CTL_SCROLL_NOTIFY_PAGE_PREV, "by -168"},
        {CTL_SCROLL_NOTIFY_POS, "pos 300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Requests();
        FrameNotify(bar, c.code, 300, 0);
        EXPECT_EQ(Requests(), std::vector<std::string>{c.request});
    }
    EXPECT_EQ(CtlViewGetVScrollData(view).pos, 300);
    EXPECT_FLOAT_EQ(FrameGetOffset(FrameGetChild(view, CTL_VIEW_CHILD_CLIP)).y, 300);
    EXPECT_TRUE(m_heard.empty());
}

TEST_F(ScrollViewTest, SettingAPositionTouchesTheBarOnlyWhenItChanges) {
    const uint32_t view = View(BOTH, 300, 200, {1000, 1000});
    Requests();
    CtlViewSetVScrollPos(view, 50);
    CtlViewSetVScrollPos(view, 50);
    CtlViewSetHScrollPos(view, 70);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"pos 50", "pos 70"}));
    const Vec2 offset = FrameGetOffset(FrameGetChild(view, CTL_VIEW_CHILD_CLIP));
    EXPECT_FLOAT_EQ(offset.x, -70);
    EXPECT_FLOAT_EQ(offset.y, 50);
}

// The notify tells the page's size together with the bars as this layout left them, once
// per change.
TEST_F(ScrollViewTest, ThePageChangedNotifyCarriesTheUpdatedBars) {
    const uint32_t view = View(VERTICAL, 300, 200, {100, 150});
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_EQ(m_changes[0].vscroll.size, 0u);
    m_changes.clear();

    m_page.y = 640.5f;
    FrameUpdateLayout(CtlViewGetPageId(view));
    FrameInvalidateLayout(view);
    Lay();
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_FLOAT_EQ(m_changes[0].width, 100);
    EXPECT_FLOAT_EQ(m_changes[0].height, 640.5f);
    EXPECT_EQ(m_changes[0].vscroll.size, 200u);
    EXPECT_EQ(m_changes[0].vscroll.min, 0);
    EXPECT_EQ(m_changes[0].vscroll.max, 641);
    EXPECT_EQ(m_changes[0].hscroll.size, 0u);

    m_changes.clear();
    FrameInvalidateLayout(view);
    Lay();
    EXPECT_TRUE(m_changes.empty());
}

// A touch that first moves along an axis without a bar is let go; one along the bar's axis
// scrolls by each move, and takes the touch from the pointer.
TEST_F(ScrollViewTest, TouchDragsScrollOnlyAlongAnAxisWithABar) {
    CtlViewSetSettings({1, 3, 0.1f, 6, 0.2f, 0});
    const uint32_t view = View(VERTICAL, 300, 200, {100, 1000});
    Requests();
    EXPECT_EQ(Touch(view, FRAME_MSG_TOUCH_DOWN, 100, 100), 1u);
    Touch(view, FRAME_MSG_TOUCH_MOVE, 110, 101);
    Touch(view, FRAME_MSG_TOUCH_MOVE, 110, 150);
    EXPECT_TRUE(Requests().empty());
    Touch(view, FRAME_MSG_TOUCH_UP, 110, 150);

    // Taken for a descendant, the touch still becomes the pointer's press.
    EXPECT_EQ(Touch(view, FRAME_MSG_TOUCH_DOWN, 100, 100, 1), 0u);
    Touch(view, FRAME_MSG_TOUCH_MOVE, 100.4f, 100.5f);
    EXPECT_TRUE(Requests().empty());
    Touch(view, FRAME_MSG_TOUCH_MOVE, 101, 103);
    Touch(view, FRAME_MSG_TOUCH_MOVE, 101, 110.6f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"by 3", "by 8"}));
    Touch(view, FRAME_MSG_TOUCH_CANCEL, 101, 110.6f);
    Touch(view, FRAME_MSG_TOUCH_MOVE, 101, 150);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ScrollViewTest, ThePageSpeaksThroughTheView) {
    const uint32_t view = View(VERTICAL, 300, 200, {100, 1000});
    const uint32_t page = CtlViewGetPageId(view);
    ASSERT_TRUE(page);
    EXPECT_EQ(FrameGetParent(FrameGetParent(page)), view);
    FrameNotify(page, 12, 0, 0);
    EXPECT_EQ(m_heard, std::vector<uint32_t>{12});
    // A message the view does not know reaches the page.
    s_testFrameCalls.clear();
    FrameSendMessage(view, 200, 0, 0);
    bool reached = false;
    for (const TestFrameCall& call : s_testFrameCalls)
        reached = reached || (call.proc == 3 && call.msgId == 200 && call.frameId == page);
    EXPECT_TRUE(reached);
    // A header takes the top of the room; the page and the bar sit below it.
    CtlViewSetHeader(view, {0, TestFrameProc<6>, 0});
    s_testFrameClasses[6].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_MEASURE)
            return false;
        *((const FrameMeasureMsg*)wparam)->size = {50, 30};
        return true;
    };
    Lay();
    const uint32_t header = CtlViewGetHeaderId(view);
    ASSERT_TRUE(header);
    const FrameBox h = FrameGetFrameRect(header);
    const FrameBox v = FrameGetFrameRect(view);
    EXPECT_FLOAT_EQ(h.y1, v.y1);
    EXPECT_FLOAT_EQ(h.y1 - h.y0, 30);
    EXPECT_FLOAT_EQ(FrameGetFrameRect(VBar(view)).y1, v.y1 - 30);
    EXPECT_EQ(CtlViewGetVScrollData(view).size, 170u);
}

TEST_F(ScrollViewTest, MisuseStops) {
    EXPECT_ASSERT(FrameCreate(m_parent, CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 0, CtlViewProc,
                              0, nullptr),
                  "!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_LEFT) && FrameTestStyles(m_frame, "
                  "CTL_VIEW_STYLE_SCROLL_ON_RIGHT))");
    const uint32_t view = View(VERTICAL, 300, 200, {100, 1000});
    EXPECT_ASSERT(CtlViewShowHeader(view, true), "headerId");
    const FrameBox inverted = {10, 0, 0, 10};
    EXPECT_ASSERT(CtlViewEnsureVisible(view, inverted), "MathRectIsValid(data)");
}

// Page rects count up from the page's bottom, vertical positions down from its top.
TEST_F(ScrollViewTest, EnsureVisibleTurnsPageRectsIntoPositions) {
    const uint32_t view = View(BOTH, 300, 200, {1000, 1000});
    Requests();
    CtlViewEnsureVisible(view, {400.5f, 100, 450, 150.5f});
    // Horizontal 400..450 on a page of 284 from 0: aligned to its end. Vertical 849..900
    // below a page of 184 from the top: aligned to its end too.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"pos 166", "pos 716"}));
    EXPECT_EQ(CtlViewGetHScrollData(view).pos, 166);
    EXPECT_EQ(CtlViewGetVScrollData(view).pos, 716);
    CtlViewEnsureVisible(view, {200, 150, 220, 200});  // already shown
    EXPECT_TRUE(Requests().empty());
}
