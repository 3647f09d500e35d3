#include "Engine/Controls/CtlSlider.h"

#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrTimer.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Heard = std::vector<std::pair<uint32_t, int32_t>>;  // notify code, data

class Sliders : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            const FrameNotification* notification = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notification->code >= FRAME_NOTIFY_EX)
                m_heard.push_back({notification->code, (int32_t)(intptr_t)notification->data});
            return false;
        };
    }

    // A slider under a skin that records the parts it is asked to draw (and answers the
    // metrics when given), its content built for a client of w x h.
    uint32_t Make(uint32_t style, CtlSliderRange range, float w, float h,
                  std::optional<CtlSliderMetrics> metrics = std::nullopt) {
        const uint32_t id = FrameCreate(m_parent, style, 0, CtlSliderProc, (uintptr_t)&range, nullptr);
        s_testFrameClasses[2].handler = [this, metrics](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t,
                                                        uint32_t*) {
            if (hdr.msgId == CTL_SLIDER_MSG_GET_METRICS && metrics) {
                *(CtlSliderMetrics*)wparam = *metrics;
                return true;
            }
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_parts.push_back({msg.element, msg.layer, {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]}});
                return true;
            }
            return false;
        };
        FrameSubclass(id, TestFrameProc<2>, 0);
        Build(id, 0x30, w, h);
        m_heard.clear();
        return id;
    }

    static int32_t Value(uint32_t id) {
        int32_t value = -1;
        FrameSendMessage(id, CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&value);
        return value;
    }

    static void Pointer(uint32_t id, uint32_t msgId, float x, float y, bool held, uint32_t button = 0) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.x = x;
        msg.y = y;
        msg.over = 1;
        msg.buttonState = held ? 1 : 0;
        IFrameSendMessage(IFrameGet(id), msgId, (uintptr_t)&msg, 0);
    }
    static void Down(uint32_t id, float x, float y) { Pointer(id, FRAME_MSG_MOUSE_DOWN, x, y, true); }
    static void Move(uint32_t id, float x, float y) { Pointer(id, FRAME_MSG_MOUSE_MOVE, x, y, true); }
    static void Up(uint32_t id, float x, float y) { Pointer(id, FRAME_MSG_MOUSE_UP, x, y, false); }

    static void KeyDown(uint32_t id, uint32_t key) {
        FrameKeyDownMsg msg = {key, 0, 0};
        IFrameSendMessage(IFrameGet(id), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }

    Heard TakeHeard() { return std::exchange(m_heard, {}); }

    struct Part {
        uint32_t element;
        uint32_t layer;
        std::vector<float> rect;
    };
    std::vector<Part> m_parts;
    Heard m_heard;
};

}  // namespace

// Over {0, 10} the travel of 100 units is 10 units a value; the thumb is 4 units along the
// track. A press on the track right of the thumb steps at once, again after 0.25 s, then
// every 0.1 s until the value under the pointer.
TEST_F(Sliders, APressOnTheTrackWalksTheThumbTowardsThePointer) {
    struct Case {
        const char* name;
        uint32_t style;
        float w, h;
        float x, y;  // the press, over value 7
    };
    const Case cases[] = {
        {"horizontal", 0, 104, 16, 72, 8},
        // The thumb is 16 units high: a travel of 104.
        {"vertical", CTL_SLIDER_STYLE_VERTICAL, 16, 120, 8, 8 + 0.7f * 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t slider = Make(c.style, {0, 10}, c.w, c.h);
        const float x = c.x, y = c.y;
        Down(slider, x, y);
        EXPECT_EQ(TakeHeard(), (Heard{{7, 0}, {8, 1}}));
        std::vector<int32_t> values;
        for (float seconds : {0.2f, 0.06f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}) {
            IFrameTimerRun(seconds);
            values.push_back(Value(slider));
        }
        EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 7}));
        EXPECT_EQ(IFrameTimerCount(slider), 0u);
        Heard heard = TakeHeard();
        EXPECT_EQ(heard.size(), 6u);
        EXPECT_EQ(heard.back(), (std::pair<uint32_t, int32_t>{8, 7}));
        Up(slider, x, y);
        EXPECT_EQ(TakeHeard(), (Heard{{9, 7}}));
        FrameDestroy(slider);
    }
}

TEST_F(Sliders, TheHeldPointerMovesTheTargetAndTheReleaseStopsTheWalk) {
    const uint32_t slider = Make(0, {0, 10}, 104, 16);
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, 5, 0);
    Down(slider, 92, 8);  // value 9
    EXPECT_EQ(Value(slider), 6);
    IFrameTimerRun(0.25f);
    EXPECT_EQ(Value(slider), 7);
    Move(slider, 22, 8);  // value 2: the walk turns round
    IFrameTimerRun(0.1f);
    EXPECT_EQ(Value(slider), 6);
    Up(slider, 22, 8);
    EXPECT_EQ(IFrameTimerCount(slider), 0u);
    IFrameTimerRun(1);
    EXPECT_EQ(Value(slider), 6);
    EXPECT_EQ(TakeHeard(), (Heard{{7, 0}, {8, 6}, {8, 7}, {8, 6}, {9, 6}}));
}

TEST_F(Sliders, DragsNotifyOnlyWholeValueChangesAndTheReleaseSnaps) {
    const uint32_t slider = Make(0, {0, 10}, 104, 16);
    // One unit right of the thumb's centre: the grab keeps that offset.
    Down(slider, 3, 8);
    EXPECT_EQ(TakeHeard(), (Heard{{7, 0}}));
    struct Step {
        float x;
        int32_t value;
    };
    const Step steps[] = {{3 + 13, 1}, {3 + 14, 1}, {3 + 16, 2}, {3 + 4, 0}, {3 + 200, 10}, {3 + 24, 2}};
    for (const Step& step : steps) {
        Move(slider, step.x, 8);
        EXPECT_EQ(Value(slider), step.value) << step.x;
    }
    EXPECT_EQ(TakeHeard(), (Heard{{8, 1}, {8, 2}, {8, 0}, {8, 10}, {8, 2}}));
    // 2.7 rounds to 3: the thumb lands on 3 without a change notify.
    Up(slider, 3 + 27, 8);
    EXPECT_EQ(TakeHeard(), (Heard{{9, 3}}));
    EXPECT_EQ(Value(slider), 3);
    // Not dragging any more: moves do nothing.
    Pointer(slider, FRAME_MSG_MOUSE_MOVE, 90, 8, false);
    EXPECT_EQ(Value(slider), 3);
    // The thumb now sits at 30 to 34: a press there grabs it again and steps nothing.
    Down(slider, 32, 8);
    Up(slider, 32, 8);
    EXPECT_EQ(TakeHeard(), (Heard{{7, 0}, {9, 3}}));
}

TEST_F(Sliders, APressOnTheVisibleThumbGrabsItAcrossTheWholeThumb) {
    // A vertical slider 20 wide draws its 4-wide thumb from x 8 to 12.
    const uint32_t slider = Make(CTL_SLIDER_STYLE_VERTICAL, {0, 10}, 20, 120);
    ASSERT_EQ(m_parts.size(), 2u);
    EXPECT_EQ(m_parts[0].rect, (std::vector<float>{8, 0, 12, 16}));
    EXPECT_EQ(m_parts[1].rect, (std::vector<float>{6, 0, 14, 120}));
    Down(slider, 11, 8);
    Move(slider, 11, 8 + 52);
    Up(slider, 11, 8 + 52);
    EXPECT_EQ(TakeHeard(), (Heard{{7, 0}, {8, 5}, {9, 5}}));
    // Beside it, a press steps.
    Down(slider, 2, 8 + 104);
    Up(slider, 2, 8 + 104);
    EXPECT_EQ(TakeHeard(), (Heard{{7, 0}, {8, 6}, {9, 6}}));
}

TEST_F(Sliders, SettingValuesTellsNobodyAndKeysStepByOne) {
    const uint32_t slider = Make(0, {-5, 5}, 104, 16);
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)(intptr_t)-3, 0);
    EXPECT_EQ(Value(slider), -3);
    EXPECT_TRUE(TakeHeard().empty());
    for (uint32_t key : {28u, 30u})
        KeyDown(slider, key);
    EXPECT_EQ(Value(slider), -1);
    for (uint32_t key : {29u, 31u, 31u})
        KeyDown(slider, key);
    EXPECT_EQ(Value(slider), -4);
    EXPECT_EQ(TakeHeard(), (Heard{{8, -2}, {8, -1}, {8, -2}, {8, -3}, {8, -4}}));
    // The range changes, the fraction stays: 0.1 of {0, 100}.
    const CtlSliderRange range = {0, 100};
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, (uintptr_t)&range, 0);
    EXPECT_EQ(Value(slider), 10);
    // At an end a key does nothing.
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, 100, 0);
    KeyDown(slider, 28);
    EXPECT_EQ(Value(slider), 100);
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(Sliders, MeasuresHalfAThicknessPerValue) {
    struct Case {
        const char* name;
        uint32_t style;
        CtlSliderRange range;
        std::optional<CtlSliderMetrics> metrics;
        Vec2 size;
    };
    const Case cases[] = {
        {"horizontal", 0, {0, 100}, std::nullopt, {800, 16}},
        {"vertical", CTL_SLIDER_STYLE_VERTICAL, {0, 100}, std::nullopt, {8, 400}},
        {"a skin's horizontal", 0, {0, 10}, CtlSliderMetrics{24, 12, 6}, {120, 24}},
        {"a skin's vertical", CTL_SLIDER_STYLE_VERTICAL, {-10, 10}, CtlSliderMetrics{10, 20, 12}, {12, 120}},
        {"a single value", 0, {5, 5}, std::nullopt, {0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t slider = Make(c.style, c.range, 200, 30, c.metrics);
        const Vec2 size = Measured(slider);
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
        FrameDestroy(slider);
    }
}

// A range of one value has no steps and keeps the value at its min; a frame no longer than
// the thumb has no travel and puts every pointer at the start.
TEST_F(Sliders, ARangeOfOneValueOrNoTravelStaysAtTheStart) {
    struct Case {
        const char* name;
        CtlSliderRange range;
        float w;
        int32_t value;  // after every input
    };
    const Case cases[] = {
        {"a single value", {5, 5}, 104, 5},
        {"no range at all", {0, 0}, 104, 0},
        {"no travel", {0, 10}, 4, 0},
        {"a frame shorter than the thumb", {0, 10}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t slider = Make(0, c.range, c.w, 16);
        FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)(intptr_t)c.range.min, 0);
        EXPECT_EQ(Value(slider), c.value);
        // The track, then the thumb.
        for (float x : {80.0f, 1.0f}) {
            Down(slider, x, 8);
            IFrameTimerRun(0.3f);
            Move(slider, x + 30, 8);
            EXPECT_EQ(Value(slider), c.value) << x;
            Up(slider, x + 30, 8);
        }
        EXPECT_EQ(IFrameTimerCount(slider), 0u);
        for (const auto& [code, data] : TakeHeard())
            EXPECT_EQ(data, code == 7 ? 0 : c.value) << code;
        if (c.range.min == c.range.max) {
            KeyDown(slider, 28);
            KeyDown(slider, 29);
            EXPECT_EQ(Value(slider), c.value);
            EXPECT_TRUE(TakeHeard().empty());
        }
        FrameDestroy(slider);
    }
}

TEST_F(Sliders, OtherButtonsDoNothing) {
    const uint32_t slider = Make(0, {0, 10}, 104, 16);
    Pointer(slider, FRAME_MSG_MOUSE_DOWN, 80, 8, false, 1);
    Pointer(slider, FRAME_MSG_MOUSE_UP, 80, 8, false, 1);
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_EQ(Value(slider), 0);
    EXPECT_EQ(IFrameTimerCount(slider), 0u);
}

TEST_F(Sliders, MisuseStops) {
    const uint32_t slider = Make(0, {0, 10}, 104, 16);
    EXPECT_DEATH(FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, 11, 0), "value <= m_range.max");
    EXPECT_DEATH(FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)(intptr_t)-1, 0),
                 "value >= m_range.min");
    EXPECT_DEATH(FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, 0, 0), "value");
}
