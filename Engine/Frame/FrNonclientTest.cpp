// A window's chrome under the mouse: moves by the caption, resizes by the borders, the close
// button and the toggle, as the mouse routing reports presses, moves and releases.

#include "Engine/Frame/FrNonclient.h"

#include "Engine/Frame/FrCursor.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrMouse.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>
#include <vector>

namespace {

// The window: 200 x 150 at (100, 200) of the 800 x 600 screen, its top edge at 350.
constexpr float WIN_X = 100, WIN_Y = 200, WIN_W = 200, WIN_H = 150;
constexpr uint32_t LEFT_BUTTON = 1;

class FrameNonclient : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        s_states.clear();
        s_toggles.clear();
        s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                           uint32_t* result) {
            if (hdr.msgId == FRAME_MSG_NONCLIENT_STATE)
                s_states.push_back(*(const FrameNcStateMsg*)wparam);
            if (hdr.msgId == FRAME_MSG_PLACE_TOGGLE)
                s_toggles.push_back(*(const FramePlaceToggleMsg*)wparam);
            if (hdr.msgId == FRAME_MSG_CLOSE_QUERY && s_keepOnClose) {
                *(uint32_t*)lparam = 1;
                *result = 0;
                return true;
            }
            return AnswerSize(hdr, wparam, lparam);
        };
        m_window = MakeLaidOut(0, WIN_X, WIN_Y, WIN_W, WIN_H);
        FrameNcSetFocus(IFrameGet(m_window));
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameNcRelease(IFrameGet(m_window));
        s_keepOnClose = false;
        FrameSetDefaultCursor(0);
        LayoutFixture::TearDown();
    }

    // Pointer events at points of the screen in frame units.
    static FrameNcMouseEvent At(float x, float y, uint32_t button = 0, uint32_t buttonState = LEFT_BUTTON) {
        return {{x / 800.0f, y / 600.0f}, button, buttonState};
    }
    void Drag(uint32_t element, float dx, float dy) {
        FrameNcButtonDown(At(m_pressX, m_pressY), element);
        FrameNcMouseMove(At(m_pressX + dx, m_pressY + dy), element);
        FrameLayoutPass();
    }
    void Release(uint32_t element, float x = 150, float y = 300) {
        FrameNcButtonUp(At(x, y, 0, 0), element);
        FrameLayoutPass();
    }
    static void ExpectRect(const FrameBox& got, const FrameBox& want) {
        EXPECT_NEAR(got.x0, want.x0, 0.01f);
        EXPECT_NEAR(got.y0, want.y0, 0.01f);
        EXPECT_NEAR(got.x1, want.x1, 0.01f);
        EXPECT_NEAR(got.y1, want.y1, 0.01f);
    }
    // The drag messages since the last Log.
    static TestFrameLog DragLog() {
        return Log({FRAME_MSG_MOVE_BEGIN, FRAME_MSG_MOVE_END, FRAME_MSG_SIZE_BEGIN, FRAME_MSG_SIZE_END});
    }
    std::string Msg(uint32_t msgId) const { return Ev(0, "msg" + std::to_string(msgId), m_window); }

    static inline std::vector<FrameNcStateMsg> s_states;
    static inline std::vector<FramePlaceToggleMsg> s_toggles;
    static inline bool s_keepOnClose = false;
    uint32_t m_window = 0;
    float m_pressX = 200, m_pressY = 340;
};

TEST_F(FrameNonclient, TheCaptionMovesTheFrameOnceThePointerWentFurtherThanFourUnits) {
    struct Case {
        const char* name;
        float dx, dy;
        bool moves;
    } const cases[] = {
        {"3 units", 3, 0, false},
        {"exactly 4 units", 0, -4, false},
        {"5 units", 5, 0, true},
        {"diagonal of 4.2 units", 3, -3, true},
        {"far up and left", -40, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(FRAME_HIT_CAPTION, c.dx, c.dy);
        const float dx = c.moves ? c.dx : 0, dy = c.moves ? c.dy : 0;
        ExpectRect(LocalRect(m_window), {WIN_X + dx, WIN_Y + dy, WIN_X + WIN_W + dx, WIN_Y + WIN_H + dy});
        EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_MOVE) != 0, c.moves);
        // Further moves of a started drag begin nothing again.
        FrameNcMouseMove(At(m_pressX + c.dx, m_pressY + c.dy), FRAME_HIT_CAPTION);
        Release(FRAME_HIT_CLIENT);
        EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_MOVE), 0u);
        EXPECT_EQ(DragLog(), c.moves ? TestFrameLog({Msg(FRAME_MSG_MOVE_BEGIN), Msg(FRAME_MSG_MOVE_END)})
                                     : TestFrameLog());
        FrameSetRectEx(m_window, {WIN_X, WIN_Y}, {WIN_W, WIN_H}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
    }
}

TEST_F(FrameNonclient, TheBordersResizeWithinTenUnitsAndTheFramesLimits) {
    struct Case {
        const char* name;
        uint32_t element;
        float dx, dy;
        Vec2 minSize, maxSize;
        FrameBox rect;  // after the drag, in the parent's client coordinates
    } const cases[] = {
        {"bottom down 20", FRAME_HIT_BOTTOM, 7, -20, {}, {}, {100, 180, 300, 350}},
        {"top up 20", FRAME_HIT_TOP, 7, 20, {}, {}, {100, 200, 300, 370}},
        {"right out 30", FRAME_HIT_RIGHT, 30, 2, {}, {}, {100, 200, 330, 350}},
        {"left in 50", FRAME_HIT_LEFT, 50, 0, {}, {}, {150, 200, 300, 350}},
        {"top-left out", FRAME_HIT_TOPLEFT, -20, 20, {}, {}, {80, 200, 300, 370}},
        {"bottom-right in", FRAME_HIT_BOTTOMRIGHT, -50, 50, {}, {}, {100, 250, 250, 350}},
        {"top-right", FRAME_HIT_TOPRIGHT, 10, -30, {}, {}, {100, 200, 310, 320}},
        {"bottom-left", FRAME_HIT_BOTTOMLEFT, -10, -10, {}, {}, {90, 190, 300, 350}},
        {"never below 10 units", FRAME_HIT_LEFT, 250, 0, {}, {}, {290, 200, 300, 350}},
        {"never below 10 units high", FRAME_HIT_TOP, 0, -400, {}, {}, {100, 200, 300, 210}},
        {"max width 300", FRAME_HIT_RIGHT, 150, 0, {}, {300, 0}, {100, 200, 400, 350}},
        {"min size", FRAME_HIT_BOTTOMRIGHT, -50, 50, {180, 140}, {}, {100, 210, 280, 350}},
        {"max height from the top", FRAME_HIT_TOP, 0, 100, {}, {0, 170}, {100, 200, 300, 370}},
        {"3 units", FRAME_HIT_RIGHT, 3, 0, {}, {}, {100, 200, 300, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSetMinSize(m_window, (int32_t)c.minSize.x, (int32_t)c.minSize.y);
        FrameSetMaxSize(m_window, (int32_t)c.maxSize.x, (int32_t)c.maxSize.y);
        Drag(c.element, c.dx, c.dy);
        ExpectRect(LocalRect(m_window), c.rect);
        const bool started = c.dx * c.dx + c.dy * c.dy > 16;
        EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_SIZE) != 0, started);
        Release(c.element);
        EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_SIZE), 0u);
        EXPECT_EQ(DragLog(), started ? TestFrameLog({Msg(FRAME_MSG_SIZE_BEGIN), Msg(FRAME_MSG_SIZE_END)})
                                     : TestFrameLog());
        FrameSetRectEx(m_window, {WIN_X, WIN_Y}, {WIN_W, WIN_H}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
    }
}

TEST_F(FrameNonclient, AMeasuredWidthStaysMeasuredWhileTheTopEdgeIsDragged) {
    s_testMeasure[m_window] = {120, 50};
    // Equal x1 and x2 on a LEFT-only placement: both edges from the left, no width of its own.
    FrameSetPlacement(m_window, {FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM, WIN_X, WIN_Y, WIN_X, WIN_Y + WIN_H});
    FrameLayoutPass();
    const FrameBox before = LocalRect(m_window);
    Drag(FRAME_HIT_TOP, 0, 20);
    const FrameBox after = LocalRect(m_window);
    EXPECT_NEAR(after.x1 - after.x0, before.x1 - before.x0, 0.01f);
    EXPECT_NEAR(after.y1 - after.y0, (before.y1 - before.y0) + 20, 0.01f);
    Release(FRAME_HIT_TOP);
}

TEST_F(FrameNonclient, TheCloseButtonClosesOnlyOnAReleaseOverIt) {
    FrameNcButtonDown(At(290, 340), FRAME_HIT_CLOSE);
    FrameNcMouseMove(At(250, 300), FRAME_HIT_CAPTION);
    Release(FRAME_HIT_CAPTION);
    EXPECT_TRUE(FrameIsValid(m_window));
    uint32_t click = 9, track = 9;
    FrameNcGetElements(m_window, &click, &track);
    EXPECT_EQ(click, 0u);
    EXPECT_EQ(track, (uint32_t)FRAME_HIT_CAPTION);

    // The frame may keep itself.
    s_keepOnClose = true;
    FrameNcButtonDown(At(290, 340), FRAME_HIT_CLOSE);
    Release(FRAME_HIT_CLOSE);
    EXPECT_TRUE(FrameIsValid(m_window));
    FrameNcGetElements(m_window, &click, &track);
    EXPECT_EQ(click, 0u);
    EXPECT_EQ(track, (uint32_t)FRAME_HIT_CLOSE);
}

// The same window with its chrome answered by its hit test, driven by the engine's mouse
// events through the mouse routing: a caption along the top 20 units, a close box at its
// right end.
class FrameNonclientRouted : public FrameNonclient {
protected:
    void SetUp() override {
        FrameNonclient::SetUp();
        FrameNcRelease(IFrameGet(m_window));
        const TestFrameHandler inner = s_testFrameClasses[0].handler;
        s_testFrameClasses[0].handler = [inner](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                                uint32_t* result) {
            if (hdr.msgId == FRAME_MSG_HIT_TEST && hdr.frameId == s_routedWindow) {
                const FrameHitTestMsg* msg = (const FrameHitTestMsg*)wparam;
                const Vec2 p = msg->point, size = msg->size;
                if (p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y && p.y >= size.y - 20)
                    *msg->result = p.x >= size.x - 20 ? FRAME_HIT_CLOSE : FRAME_HIT_CAPTION;
            }
            return inner(hdr, wparam, lparam, result);
        };
        s_routedWindow = m_window;
    }
    void TearDown() override {
        Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 700, 50);
        s_routedWindow = 0;
        FrameNonclient::TearDown();
    }
    static void Mouse(uint32_t id, uint32_t button, float x, float y) {
        uint32_t words[6] = {button, 0, 0, 0, 0, 0};
        const float fraction[2] = {x / 800, y / 600};
        memcpy(&words[2], fraction, sizeof(fraction));
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, sizeof(words), nullptr, nullptr};
        if (id == EVENT_MOUSE_MOVE)
            IFrameMouseOnMove(&header, words);
        else if (id == EVENT_MOUSE_DOWN)
            IFrameMouseOnButtonDown(&header, words);
        else
            IFrameMouseOnButtonUp(&header, words);
        FrameLayoutPass();
    }
    static inline uint32_t s_routedWindow = 0;
};

TEST_F(FrameNonclientRouted, TheCloseButtonClosesOnlyOnAReleaseOverIt) {
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 290, 340);
    Mouse(EVENT_MOUSE_DOWN, 0, 290, 340);
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 250, 340);
    Mouse(EVENT_MOUSE_UP, 0, 250, 340);
    EXPECT_TRUE(FrameIsValid(m_window));
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 290, 340);
    Mouse(EVENT_MOUSE_DOWN, 0, 290, 340);
    Mouse(EVENT_MOUSE_UP, 0, 291, 341);
    EXPECT_FALSE(FrameIsValid(m_window));
}

TEST_F(FrameNonclientRouted, TheCaptionDragsTheFrameByThePointersWay) {
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 200, 340);
    Mouse(EVENT_MOUSE_DOWN, 0, 200, 340);
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 203, 340);
    ExpectRect(LocalRect(m_window), {WIN_X, WIN_Y, WIN_X + WIN_W, WIN_Y + WIN_H});
    Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 230, 320);
    Mouse(EVENT_MOUSE_UP, 0, 230, 320);
    ExpectRect(LocalRect(m_window), {WIN_X + 30, WIN_Y - 20, WIN_X + WIN_W + 30, WIN_Y + WIN_H - 20});
    EXPECT_EQ(DragLog(), TestFrameLog({Msg(FRAME_MSG_MOVE_BEGIN), Msg(FRAME_MSG_MOVE_END)}));
}

// A window that goes away when told its elements are cleared leaves neither side of the
// routing holding it.
TEST_F(FrameNonclientRouted, AWindowDestroyedWhileLosingTheFocusLeavesNoFocus) {
    struct Case {
        const char* how;
        std::function<void(uint32_t)> leave;
    };
    const Case cases[] = {
        {"the pointer leaves its caption", [](uint32_t) { Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 700, 50); }},
        {"it is disabled while its caption is dragged",
         [](uint32_t window) {
             Mouse(EVENT_MOUSE_DOWN, 0, 200, 340);
             Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 230, 320);
             EXPECT_NE(IFrameTestState(IFrameGet(window), FRAME_STATE_NC_MOVE), 0u);
             IFrameSetState(IFrameGet(window), FRAME_STATE_DISABLED, 0, 0);
             Mouse(EVENT_MOUSE_UP, 0, 230, 320);
         }},
    };
    const TestFrameHandler inner = s_testFrameClasses[0].handler;
    s_testFrameClasses[0].handler = [inner](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                            uint32_t* result) {
        const bool handled = inner(hdr, wparam, lparam, result);
        if (hdr.msgId == FRAME_MSG_NONCLIENT_STATE && hdr.frameId == s_routedWindow &&
            !((const FrameNcStateMsg*)wparam)->trackElement)
            FrameDestroy(hdr.frameId);
        return handled;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!FrameIsValid(m_window)) {
            m_window = MakeLaidOut(0, WIN_X, WIN_Y, WIN_W, WIN_H);
            s_routedWindow = m_window;
        }
        Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 200, 340);
        uint32_t click = 0, track = 0;
        FrameNcGetElements(m_window, &click, &track);
        EXPECT_EQ(track, FRAME_HIT_CAPTION);
        c.leave(m_window);
        EXPECT_FALSE(FrameIsValid(m_window));
        // The next window under the pointer takes the focus afresh.
        const uint32_t next = MakeLaidOut(0, WIN_X, WIN_Y, WIN_W, WIN_H);
        s_routedWindow = next;
        Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 200, 340);
        FrameNcGetElements(next, &click, &track);
        EXPECT_EQ(track, FRAME_HIT_CAPTION);
        s_routedWindow = 0;
        Mouse(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 700, 50);
        FrameDestroy(next);
    }
    s_testFrameClasses[0].handler = inner;
}

TEST_F(FrameNonclient, TheToggleFlipsThePlacementFlagOnRelease) {
    for (uint32_t expected : {1u, 0u}) {
        FrameNcButtonDown(At(270, 340), FRAME_HIT_TOGGLE);
        EXPECT_TRUE(s_toggles.empty());
        Release(FRAME_HIT_TOGGLE);
        ASSERT_EQ(s_toggles.size(), 1u);
        EXPECT_EQ(s_toggles[0].frameId, m_window);
        EXPECT_EQ(s_toggles[0].value, expected);
        FramePlacement placement;
        FrameGetPlacement(m_window, &placement);
        EXPECT_EQ((placement.flags & FRAME_PLACE_TOGGLE) != 0, expected == 1);
        s_toggles.clear();
    }
}

TEST_F(FrameNonclient, TheFrameHearsOfEveryChangeOfItsElements) {
    FrameNcMouseMove(At(299, 250, 5, 0), FRAME_HIT_RIGHT);
    FrameNcMouseMove(At(299, 251, 5, 0), FRAME_HIT_RIGHT);  // no change: no message
    FrameNcButtonDown(At(299, 251), FRAME_HIT_RIGHT);
    Release(FRAME_HIT_CLIENT, 290, 251);
    struct Want {
        uint32_t click, track, mask;
    } const want[] = {
        {0, FRAME_HIT_RIGHT, 1u << 0 | 1u << FRAME_HIT_RIGHT},
        {FRAME_HIT_RIGHT, FRAME_HIT_RIGHT, 1u << 0 | 1u << FRAME_HIT_RIGHT},
        {0, FRAME_HIT_CLIENT, 1u << 0 | 1u << FRAME_HIT_CLIENT | 1u << FRAME_HIT_RIGHT},
    };
    ASSERT_EQ(s_states.size(), std::size(want));
    for (size_t i = 0; i < s_states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_states[i].frameId, m_window);
        EXPECT_EQ(s_states[i].clickElement, want[i].click);
        EXPECT_EQ(s_states[i].trackElement, want[i].track);
        EXPECT_EQ(s_states[i].changedMask, want[i].mask);
    }
    // Another frame than the focus has no elements.
    uint32_t other = MakeLaidOut(0, 500, 100, 50, 50), click = 7, track = 7;
    FrameNcGetElements(other, &click, &track);
    EXPECT_EQ(click + track, 0u);
    EXPECT_ASSERT(FrameNcGetElements(m_window, nullptr, &track), "clickElement");
    EXPECT_ASSERT(FrameNcGetElements(m_window, &click, nullptr), "trackElement");
}

TEST_F(FrameNonclient, TheBordersShowTheirResizeCursors) {
    struct Case {
        uint32_t element, cursor;
    } const cases[] = {
        {FRAME_HIT_TOPLEFT, 5},  {FRAME_HIT_BOTTOMRIGHT, 5}, {FRAME_HIT_TOPRIGHT, 4}, {FRAME_HIT_BOTTOMLEFT, 4},
        {FRAME_HIT_TOP, 3},      {FRAME_HIT_BOTTOM, 3},      {FRAME_HIT_RIGHT, 2},    {FRAME_HIT_LEFT, 2},
        {FRAME_HIT_CAPTION, 0},  {FRAME_HIT_CLOSE, 0},       {FRAME_HIT_CLIENT, 0},
    };
    // No frame is hovered, so the default cursor the borders set is the one in force.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        FrameNcMouseMove(At(299, 250, 5, 0), c.element);
        EXPECT_EQ(IFrameCursorGetActiveArt(), IFrameCursorGetStandardArt(c.cursor));
    }
    // A press and a drag keep the pressed border's cursor whatever lies under the pointer.
    FrameNcButtonDown(At(299, 250), FRAME_HIT_LEFT);
    FrameNcMouseMove(At(320, 250), FRAME_HIT_CLIENT);
    EXPECT_EQ(IFrameCursorGetActiveArt(), IFrameCursorGetStandardArt(2));
    Release(FRAME_HIT_CLIENT);
    EXPECT_EQ(IFrameCursorGetActiveArt(), IFrameCursorGetStandardArt(0));
}

TEST_F(FrameNonclient, OnlyALonePressOfTheLeftButtonOnAnElementWithBehaviourActs) {
    struct Case {
        const char* name;
        uint32_t button, buttonState, element;
    } const cases[] = {
        {"right button", 2, 1u << 2, FRAME_HIT_CAPTION},
        {"left with the right held", 0, 1u | 1u << 2, FRAME_HIT_CAPTION},
        {"client area", 0, 1, FRAME_HIT_CLIENT},
        {"element without behaviour", 0, 1, 3},
        {"unknown element", 0, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameNcButtonDown(At(200, 340, c.button, c.buttonState), c.element);
        FrameNcMouseMove(At(260, 300), c.element);
        FrameLayoutPass();
        ExpectRect(LocalRect(m_window), {WIN_X, WIN_Y, WIN_X + WIN_W, WIN_Y + WIN_H});
        uint32_t click = 9, track = 9;
        FrameNcGetElements(m_window, &click, &track);
        EXPECT_EQ(click, 0u);
        EXPECT_EQ(DragLog(), TestFrameLog());
        Release(FRAME_HIT_CLIENT);
    }
    // Another button's release leaves a running drag alone.
    Drag(FRAME_HIT_CAPTION, 10, 0);
    FrameNcButtonUp(At(210, 340, 2, 1), FRAME_HIT_CAPTION);
    EXPECT_NE(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_MOVE), 0u);
    Release(FRAME_HIT_CAPTION);
    EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_MOVE), 0u);
}

TEST_F(FrameNonclient, LosingTheFocusEndsADragThatStarted) {
    Drag(FRAME_HIT_BOTTOM, 0, -10);
    EXPECT_EQ(DragLog(), TestFrameLog({Msg(FRAME_MSG_SIZE_BEGIN)}));
    FrameNcRelease(IFrameGet(m_window));
    EXPECT_EQ(DragLog(), TestFrameLog({Msg(FRAME_MSG_SIZE_END)}));
    EXPECT_EQ(IFrameTestState(IFrameGet(m_window), FRAME_STATE_NC_SIZE), 0u);
    ASSERT_FALSE(s_states.empty());
    EXPECT_EQ(s_states.back().clickElement, 0u);
    EXPECT_EQ(s_states.back().trackElement, 0u);
    // Without the focus nothing acts.
    FrameNcButtonDown(At(200, 340), FRAME_HIT_CAPTION);
    FrameNcMouseMove(At(260, 300), FRAME_HIT_CAPTION);
    FrameLayoutPass();
    EXPECT_EQ(DragLog(), TestFrameLog());
}

}  // namespace
