#include "Engine/Controls/CtlProgress.h"

#include "Engine/Controls/CtlTestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProgressBars : public ControlFixture {
protected:
    // A progress bar under a skin that records the bar rect and the text it is asked to
    // draw and lets the bar draw itself otherwise.
    uint32_t Make(uint32_t style) {
        const uint32_t id = FrameCreate(m_parent, style, 0, CtlProgressProc, 0, nullptr);
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_bar = {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]};
                return true;
            }
            if (hdr.msgId == CTL_PROGRESS_MSG_TEXT) {
                m_text = ((const TextLayoutRequest*)wparam)->text;
                return true;
            }
            if (hdr.msgId == CTL_PROGRESS_MSG_INVALIDATE)
                m_invalidated |= (uint32_t)wparam;
            if (hdr.msgId == FRAME_MSG_FRAME_TIME)
                ++m_frameTimes;
            return false;
        };
        FrameSubclass(id, TestFrameProc<2>, 0);
        return id;
    }

    // The text shown after a content rebuild of w x h: "-" for none.
    std::u16string Shown(uint32_t id, float w = 200, float h = 30) {
        m_text = u"-";
        Build(id, 1u << 6, w, h);
        return m_text;
    }
    std::vector<float> Bar(uint32_t id, float w, float h) {
        m_bar.clear();
        Build(id, 1u << 4, w, h);
        return m_bar;
    }

    static uint32_t Value(uint32_t id) {
        uint32_t value = 0;
        FrameSendMessage(id, CTL_PROGRESS_MSG_GET_VALUE, 0, (uintptr_t)&value);
        return value;
    }
    static void Set(uint32_t id, uint32_t curr, uint32_t max) {
        FrameSendMessage(id, CTL_PROGRESS_MSG_SET_MAX, max, 0);
        FrameSendMessage(id, CTL_PROGRESS_MSG_SET_VALUE, curr, 0);
    }
    // The frame time as the frame system broadcasts it.
    static void FrameTime(float seconds) {
        FrameTimeMsg msg = {seconds, seconds};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg, 0);
    }

    std::vector<float> m_bar;
    std::u16string m_text;
    uint32_t m_invalidated = 0;
    unsigned m_frameTimes = 0;
};

}  // namespace

TEST_F(ProgressBars, AutomaticTextsShowThePercentOrTheValueOverTheMaximum) {
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t curr, max;
        std::u16string text;
    };
    const Case cases[] = {
        {"percent", CTL_PROGRESS_STYLE_PERCENT_TEXT, 1, 3, u"33%"},
        {"value", CTL_PROGRESS_STYLE_VALUE_TEXT, 1, 3, u"1 / 3"},
        {"the percent wins", CTL_PROGRESS_AUTO_TEXT_STYLE_MASK, 1, 3, u"33%"},
        {"full", CTL_PROGRESS_STYLE_PERCENT_TEXT, 100, 100, u"100%"},
        {"a maximum of 0", CTL_PROGRESS_STYLE_PERCENT_TEXT, 5, 0, u"0%"},
        {"values past 42949672", CTL_PROGRESS_STYLE_PERCENT_TEXT, 3000000000u, 4000000000u, u"75%"},
        {"no style", 0, 1, 3, u"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Make(c.style);
        Set(bar, c.curr, c.max);
        EXPECT_EQ(Shown(bar), c.text);
        FrameDestroy(bar);
    }
}

TEST_F(ProgressBars, TheTextNeedsAHorizontalBarOfAlmostTheFontsHeight) {
    const uint32_t bar = Make(CTL_PROGRESS_STYLE_PERCENT_TEXT);
    Set(bar, 1, 2);
    const float font = FontHeight();
    ASSERT_GT(font, 0);
    EXPECT_EQ(Shown(bar, 200, font * 0.85f), u"50%");
    EXPECT_EQ(Shown(bar, 200, font * 0.8f), u"-");
    // Taller than wide: vertical, without a text.
    EXPECT_EQ(Shown(bar, 40, 100), u"-");
}

TEST_F(ProgressBars, TheBarFillsItsFractionAndAVerticalOneIsDrawnTransposed) {
    struct Case {
        const char* name;
        uint32_t curr, max;
        float w, h;
        std::vector<float> bar;
    };
    const Case cases[] = {
        {"a quarter", 1, 4, 200, 30, {0, 0, 50, 30}},
        {"a maximum of 0", 3, 0, 200, 30, {0, 0, 0, 30}},
        {"vertical, along the transposed rect", 1, 4, 20, 100, {0, -20, 25, 0}},
        {"square is horizontal", 1, 2, 40, 40, {0, 0, 20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Make(0);
        Set(bar, c.curr, c.max);
        EXPECT_EQ(Bar(bar, c.w, c.h), c.bar);
        FrameDestroy(bar);
    }
    float rect[4] = {2, 3, 12, 53};
    EXPECT_TRUE(CtlProgressRectIsVertical(rect));
    CtlProgressRectTranspose(rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{3, -12, 53, -2}));
    EXPECT_FALSE(CtlProgressRectIsVertical(rect));
}

TEST_F(ProgressBars, ARateMovesWholeIncrementsAndKeepsTheRemainder) {
    const uint32_t bar = Make(CTL_PROGRESS_STYLE_VALUE_TEXT);
    Set(bar, 0, 100);
    FrameTime(1);  // no rate yet: nothing
    EXPECT_EQ(Value(bar), 0u);
    CtlProgressSetRate(bar, 10);
    m_invalidated = 0;
    FrameTime(0.25f);
    EXPECT_EQ(Value(bar), 2u);
    EXPECT_EQ(m_invalidated, 7u);
    // 0.05 s were kept: 0.15 s make one more.
    FrameTime(0.1f);
    EXPECT_EQ(Value(bar), 3u);
    FrameTime(0.04f);
    EXPECT_EQ(Value(bar), 3u);
    // The same rate again keeps the remainder; another starts afresh.
    CtlProgressSetRate(bar, 10);
    FrameTime(0.02f);
    EXPECT_EQ(Value(bar), 4u);
    CtlProgressSetRate(bar, 20);
    FrameTime(0.04f);
    EXPECT_EQ(Value(bar), 4u);
    EXPECT_TRUE(Notified(bar).empty());
}

TEST_F(ProgressBars, AnimationsEndAtTheirEndWithADoneNotify) {
    struct Case {
        const char* name;
        uint32_t curr, max;
        float rate;
        std::vector<uint32_t> values;  // after each frame time of 0.2 s
        size_t doneAfter;              // frame times until the notify
    };
    const Case cases[] = {
        {"counting down", 9, 10, -10, {7, 5, 3, 1, 0, 0}, 5},
        {"up to the maximum, never past it", 95, 100, 10, {97, 99, 100, 100}, 3},
        {"past the maximum ends at once", 120, 100, 10, {120, 120}, 1},
        {"a maximum that is reached already", 100, 100, 10, {100, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = Make(0);
        Set(bar, c.curr, c.max);
        CtlProgressSetRate(bar, c.rate);
        Notified(bar);
        std::vector<uint32_t> values;
        for (size_t i = 0; i < c.values.size(); ++i) {
            FrameTime(0.2f);
            values.push_back(Value(bar));
            EXPECT_EQ(Notified(bar), i + 1 == c.doneAfter ? std::vector<uint32_t>{7} : std::vector<uint32_t>{})
                << i;
        }
        EXPECT_EQ(values, c.values);
        FrameDestroy(bar);
    }
}

// Only a running animation is told the frame time: not one that has ended or been stopped.
TEST_F(ProgressBars, OnlyARunningAnimationGetsTheFrameTime) {
    const uint32_t bar = Make(0);
    Set(bar, 98, 100);
    CtlProgressSetRate(bar, 10);
    FrameTime(0.2f);
    FrameTime(0.2f);
    ASSERT_EQ(Value(bar), 100u);
    m_frameTimes = 0;
    FrameTime(0.2f);
    EXPECT_EQ(m_frameTimes, 0u);

    Set(bar, 50, 100);
    CtlProgressSetRate(bar, 10);
    FrameTime(0.2f);
    EXPECT_EQ(m_frameTimes, 1u);
    EXPECT_EQ(Value(bar), 52u);
    CtlProgressSetRate(bar, 0);
    FrameTime(0.2f);
    EXPECT_EQ(m_frameTimes, 1u);
    EXPECT_EQ(Value(bar), 52u);
}

TEST_F(ProgressBars, PercentsAndValuesInvalidateOnlyWhenTheyChange) {
    const uint32_t bar = Make(0);
    EXPECT_EQ(CtlProgressGetMax(bar), 100u);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, 30, 0);
    m_invalidated = 0;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_PERCENT, 50, 0);
    EXPECT_EQ(Value(bar), 15u);
    // Without an automatic text the bar alone.
    EXPECT_EQ(m_invalidated, 3u);
    m_invalidated = 0;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, 15, 0);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, 30, 0);
    EXPECT_EQ(m_invalidated, 0u);
}

TEST_F(ProgressBars, ACallersTextIsDecodedAndDecodedAgainInAnotherLanguage) {
    const uint32_t bar = Make(0);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, (uintptr_t)TextBuildCoded(2), 0);
    EXPECT_EQ(Shown(bar), u"-");
    Arrive();
    EXPECT_EQ(Shown(bar), u"_Cx");
    // The same text again is not decoded again.
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, (uintptr_t)TextBuildCoded(2), 0);
    EXPECT_EQ(IFrameTextPendingCount(), 0u);
    SwitchLanguage();
    ArriveSecond();
    EXPECT_EQ(Shown(bar), u"_Xy");
    m_invalidated = 0;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, 0, 0);
    EXPECT_EQ(m_invalidated, (uint32_t)CTL_PROGRESS_PART_TEXT);
    EXPECT_EQ(Shown(bar), u"-");
}

TEST_F(ProgressBars, MeasuresTheAvailableWidthAndOneAndAHalfFontHeights) {
    const uint32_t bar = Make(0);
    const Vec2 size = Measured(bar, 240, 500);
    EXPECT_EQ(size.x, 240);
    EXPECT_EQ(size.y, 1.5f * FontHeight());
    // It takes no pointer input.
    EXPECT_EQ(IFrameGet(bar)->mouse.m_flags, 0u);
}

TEST_F(ProgressBars, MisuseStops) {
    const uint32_t bar = Make(CTL_PROGRESS_STYLE_PERCENT_TEXT);
    EXPECT_DEATH(FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_VALUE, 0, 0), "curr");
    EXPECT_DEATH(FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_MAX, 0, 0), "max");
    EXPECT_DEATH(FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, 0, 0), "incrementsPerSecond");
    EXPECT_DEATH(FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, (uintptr_t)u"x", 0),
                 "CTL_PROGRESS_AUTO_TEXT_STYLE_MASK");
}
