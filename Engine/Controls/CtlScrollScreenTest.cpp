// The scroll bar and the scroll view on whole screens (TestScreen): bars at several
// positions and a scroll view scrolled part-way against committed references, and touch
// drags whose start distance follows the window's size in inches.

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlView.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include "Engine/Controls/CtlTestScreen.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t BACKDROP_COLOR = 0xff202848;
constexpr float CELL = 50;
constexpr float PAGE_SIZE = 600;

// Dark blue all over, so that the bars' greys stand out.
uint32_t BackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 0x10)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, BACKDROP_COLOR, 4);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A 600 x 600 page of 50-unit cells whose colour tells row and column apart, so the part
// shown says how far the view scrolled.
uint32_t PageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & 0x10))
            return 0;
        for (unsigned row = 0; row < 12; ++row) {
            for (unsigned col = 0; col < 12; ++col) {
                const uint32_t red = 40 + row * 18, blue = 40 + col * 18, green = (row + col) % 2 ? 160 : 60;
                const uint32_t color = 0xff000000 | red << 16 | green << 8 | blue;
                const float rect[4] = {col * CELL, PAGE_SIZE - (row + 1) * CELL, (col + 1) * CELL,
                                       PAGE_SIZE - row * CELL};
                CtlTestSolidQuad(hdr.frameId, rect, color, 4);
            }
        }
        return 0;
    }
    case FRAME_MSG_MEASURE:
        *((const FrameMeasureMsg*)wparam)->size = {PAGE_SIZE, PAGE_SIZE};
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::vector<int32_t> s_scrolls;

// Sits on every bar of the view below: keeps the scroll requests the view sends it.
uint32_t BarListenerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_SCROLL_MSG_SCROLL_BY)
        s_scrolls.push_back((int32_t)(intptr_t)wparam);
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t ViewSkinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_VIEW_MSG_GET_SCROLL_PROC) {
        *(FrameProc*)lparam = BarListenerProc;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t Bar(uint32_t parent, uint32_t style, Vec2 position, Vec2 size, uint32_t page, int32_t pos) {
    const uint32_t bar = FrameCreate(parent, style, 0, CtlScrollProc, 0, nullptr);
    FrameSetRect(bar, position, size);
    const CtlScrollRange range = {0, 99};
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, page, 0);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)pos, 0);
    return bar;
}

uint32_t MakeView(uint32_t parent, uint32_t style, Vec2 position, Vec2 size) {
    const CtlViewFrameDesc page = {0, PageProc, 0};
    const uint32_t view = FrameCreate(parent, style, 0, CtlViewProc, (uintptr_t)&page, nullptr);
    FrameSubclass(view, ViewSkinProc, 0);
    FrameSetRect(view, position, size);
    return view;
}

}  // namespace

// From the left: vertical bars (page 20 of 100) at the start, the middle and the end, a
// reversed bar at the start (its thumb at the bottom), a bar whose page covers the range,
// and a buttons-only bar; below, horizontal bars at the start, the middle and the end.
TEST_SCREEN(ScrollScreen, BarsShowTheirPositions) {
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {1024, 768});
    const struct {
        uint32_t style;
        uint32_t page;
        int32_t pos;
    } vertical[] = {
        {0, 20, 0}, {0, 20, 40}, {0, 20, 80}, {CTL_SCROLL_STYLE_REVERSED, 20, 0}, {0, 100, 0},
        {CTL_SCROLL_STYLE_BUTTONS_ONLY, 20, 0},
    };
    for (unsigned i = 0; i < 6; ++i)
        Bar(backdrop, vertical[i].style, {40 + 40.0f * (float)i, 400}, {16, 300}, vertical[i].page, vertical[i].pos);
    for (unsigned i = 0; i < 3; ++i)
        Bar(backdrop, CTL_SCROLL_STYLE_HORIZONTAL, {40, 340 - 40.0f * (float)i}, {400, 16}, 20, 40 * (int32_t)i);
    screen.Tick(2);
    screen.ExpectPicture(CtlTestReference("scroll_bars"));
}

// A 300 x 200 view of the 600 x 600 page with both bars, scrolled 100 right and 150 down:
// the cells from the third column and the fourth row show, the bars' thumbs part-way.
TEST_SCREEN(ScrollScreen, AViewScrolledPartWayShowsBothBars) {
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {1024, 768});
    const uint32_t view = MakeView(backdrop, CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM,
                                   {100, 300}, {300, 200});
    screen.Tick();
    ASSERT_TRUE(FrameGetChild(view, CTL_VIEW_CHILD_HSCROLL));
    ASSERT_TRUE(FrameGetChild(view, CTL_VIEW_CHILD_VSCROLL));
    CtlViewSetHScrollPos(view, 100);
    CtlViewSetVScrollPos(view, 150);
    screen.Tick(2);
    EXPECT_EQ(CtlViewGetVScrollData(view).pos, 150);
    screen.ExpectPicture(CtlTestReference("scroll_view"));

    // The wheel scrolls it further down, smoothly, by one step.
    const FrameBox rect = FrameGetFrameRect(view);
    const int x = (int)((rect.x0 + rect.x1) / 2), y = 768 - (int)((rect.y0 + rect.y1) / 2);
    screen.MouseMove(x, y);
    screen.Tick();
    screen.Wheel(-120, x, y);
    screen.Advance(0.5f);
    EXPECT_EQ(CtlViewGetVScrollData(view).pos, 182);
}

// The drag starts after moving 1 of the scaled measure: on a 640 x 480 window at 96 DPI (5 inches high) that
// is 1/6 inch, 16 pixels; at 192 DPI (2.5 inches) the smallest scale, 0.1 inch, 19.2 pixels.
TEST_SCREEN(ScrollScreen, TouchDragsStartAfterADistanceInInches) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t view = MakeView(0, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, {100, 100}, {300, 200});
    screen.Tick();
    ASSERT_TRUE(FrameGetChild(view, CTL_VIEW_CHILD_VSCROLL));
    const struct {
        uint32_t dpi;
        int move;
        bool drags;
    } cases[] = {
        {96, 15, false},
        {96, 17, true},
        {192, 17, false},
        {192, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.move) + " pixels");
        screen.SetDpi(c.dpi, c.dpi);
        screen.Tick();
        s_scrolls.clear();
        screen.TouchDown(1, 200, 300);
        screen.Tick();
        screen.TouchMove(1, 200, 300 - c.move);
        screen.Tick();
        // Scrolls are in frame units, the moves in pixels.
        const float units = FrameGetRootSize().y / (float)screen.Height();
        const int32_t moved = (int32_t)(c.move * units + 0.5f);
        EXPECT_EQ(s_scrolls, c.drags ? std::vector<int32_t>{moved} : std::vector<int32_t>{});
        // Once dragging, each further move scrolls by its own length.
        s_scrolls.clear();
        screen.TouchMove(1, 200, 300 - c.move - 4);
        screen.Tick();
        screen.TouchUp(1, 200, 300 - c.move - 4);
        screen.Tick();
        if (c.drags) {
            EXPECT_EQ(s_scrolls, std::vector<int32_t>{(int32_t)(4 * units + 0.5f)});
        }
    }
}
