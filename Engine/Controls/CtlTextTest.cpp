#include "Engine/Controls/CtlText.h"

#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/Fnt/FntConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Text(const TArray<char16_t>& array) {
    return array.Count() ? std::u16string(array.Ptr()) : u"<no terminator>";
}

class CtlTextControls : public ControlFixture {
protected:
    uint32_t Make(FrameProc proc, uint32_t style, const char16_t* coded = nullptr) {
        return FrameCreate(m_parent, style, 0, proc, (uintptr_t)coded, nullptr);
    }

    std::u16string LabelText(uint32_t label) {
        TArray<char16_t> text;
        CtlTextGetDecodedText(label, &text);
        return Text(text);
    }
    std::u16string SelText(uint32_t item) {
        TArray<char16_t> text;
        CtlTextSelectableGetText(item, &text);
        return Text(text);
    }

    // A listener on the selectable text that records the texts it asks to be drawn and
    // draws nothing.
    struct Drawn {
        uint32_t msgId;
        std::u16string text;
        std::vector<float> rect;
        uint32_t layoutFlags;
    };
    void Listen(uint32_t item) {
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == CTL_TEXT_SEL_MSG_RENDER_TEXT || hdr.msgId == CTL_TEXT_SEL_MSG_RENDER_NUMBER) {
                const TextLayoutRequest& r = *(const TextLayoutRequest*)wparam;
                m_drawn.push_back({hdr.msgId, r.text, {r.rect[0], r.rect[1], r.rect[2], r.rect[3]}, r.layoutFlags});
                return true;
            }
            if (hdr.msgId == CTL_TEXT_SEL_MSG_RENDER_BACK) {
                m_drawn.push_back({hdr.msgId, u"", {}, 0});
                return true;
            }
            return false;
        };
        FrameSubclass(item, TestFrameProc<2>, 0);
    }

    std::vector<Drawn> m_drawn;
};

}  // namespace

TEST(CtlTextSelectableCompare, NaturalOrder) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int result;
    };
    const Case cases[] = {
        {u"item2", u"item10", -1},
        {u"item10", u"item2", 1},
        {u"a10b", u"a9c", -1},  // the numbers decide only where the rest agrees
        {u"a10", u"a9", 1},
        {u"x2y3", u"x2y3", 0},
        {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},
        {u"B", u"a", -1},  // plain code order, no case folding
        {u"abc", u"abc", 0},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"a1", u"ab", -1},       // a digit against a letter by code
        {u"a02", u"a2", 0},       // equal numbers
        {u"a2b3", u"a2b10", -1},  // the second run decides
        {u"a3b2", u"a2b9", 1},    // the first runs differ, the rest agrees up to the next runs
        {u"n99999999999", u"n5", 1},  // a run beyond 32 bits is read to its end
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtlTextSelectableCompareText(c.a, c.b), c.result)
            << testing::PrintToString(std::u16string(c.a)) << " against " << testing::PrintToString(std::u16string(c.b));
    EXPECT_DEATH(CtlTextSelectableCompareText(nullptr, u"a"), "str1");
    EXPECT_DEATH(CtlTextSelectableCompareText(u"a", nullptr), "str2");
}

TEST_F(CtlTextControls, SelectableTextsSortByTheirShownTexts) {
    const uint32_t a = Make(CtlTextSelectableProc, 0), b = Make(CtlTextSelectableProc, 0);
    FrameSendMessage(a, CTL_TEXT_SEL_MSG_SET_TEXT, (uintptr_t)u"item10", 0);
    FrameSendMessage(b, CTL_TEXT_SEL_MSG_SET_TEXT, (uintptr_t)u"item2", 0);
    EXPECT_TRUE(CtlTextSelectableCompareFrames(a, b));
    EXPECT_FALSE(CtlTextSelectableCompareFrames(b, a));
    EXPECT_FALSE(CtlTextSelectableCompareFrames(a, a));
}

TEST_F(CtlTextControls, ALabelKeepsAPlainTextAndDecodesACodedOneAgain) {
    const uint32_t plain = Make(CtlTextProc, 0);
    CtlTextSetText(plain, u"plain");
    const uint32_t coded = Make(CtlTextProc, 0, TextBuildCoded(2));
    EXPECT_EQ(LabelText(coded), u"");
    EXPECT_TRUE(Notified(coded).empty());
    Arrive();
    EXPECT_EQ(LabelText(coded), u"_Cx");
    EXPECT_EQ(Notified(coded), std::vector<uint32_t>{7});
    TArray<char16_t> codedText;
    CtlTextGetCodedText(coded, &codedText);
    EXPECT_EQ(Text(codedText), std::u16string(TextBuildCoded(2)));
    CtlTextGetCodedText(plain, &codedText);
    EXPECT_EQ(Text(codedText), u"");

    SwitchLanguage();
    EXPECT_EQ(LabelText(plain), u"plain");
    EXPECT_EQ(LabelText(coded), u"");
    ArriveSecond();
    EXPECT_EQ(LabelText(coded), u"_Xy");
    EXPECT_EQ(Notified(coded), std::vector<uint32_t>{7});
    EXPECT_TRUE(Notified(plain).empty());
    // A plain text set while a coded one waits wins over the late decode.
    CtlTextSetCodedText(coded, TextBuildCoded(3));
    CtlTextSetText(coded, u"now");
    ArriveSecond();
    EXPECT_EQ(LabelText(coded), u"now");
}

TEST_F(CtlTextControls, ALabelTakesNoPointerInputAndMeasuresByItsStyles) {
    const uint32_t label = Make(CtlTextProc, 0);
    EXPECT_EQ(IFrameGet(label)->mouse.m_flags, 0u);
    EXPECT_EQ(FrameGetGamepadFlags(label) & 48, 0u);
    EXPECT_EQ(Measured(label).x, 0);
    EXPECT_EQ(Measured(label).y, 0);
    const uint32_t single = Make(CtlTextProc, CTLTEXT_STYLE_SINGLE_LINE);
    EXPECT_FLOAT_EQ(Measured(single).y, FontHeight());
    CtlTextSetText(single, u"abc");
    const Vec2 size = Measured(single);
    EXPECT_GT(size.x, 0);
    EXPECT_FLOAT_EQ(size.y, FontHeight());
    uint32_t color = 1;
    FrameSendMessage(single, CTL_TEXT_MSG_GET_COLOR, 0, (uintptr_t)&color);
    EXPECT_EQ(color, 0u);  // the text style's own
}

TEST_F(CtlTextControls, TheModelColourNeedsTheModelStyle) {
    const uint32_t color = 0xff00ff00;
    const uint32_t model = Make(CtlTextProc, CTLTEXT_STYLE_MODEL);
    CtlTextSetText(model, u"tinted");
    FrameSendMessage(model, CTL_TEXT_MSG_SET_MODEL_COLOR, (uintptr_t)&color, 0);
    const uint32_t label = Make(CtlTextProc, 0);
    EXPECT_DEATH(FrameSendMessage(label, CTL_TEXT_MSG_SET_MODEL_COLOR, (uintptr_t)&color, 0),
                 "FrameTestStyles\\(hdr.frameId, CTLTEXT_STYLE_MODEL\\)");
    EXPECT_DEATH(CtlTextSetText(label, nullptr), "text");
    EXPECT_DEATH(CtlTextSetCodedText(label, nullptr), "codedText");
    EXPECT_DEATH(FrameSendMessage(label, CTL_TEXT_MSG_GET_CODED_TEXT, 0, 0), "codedText");
}

TEST_F(CtlTextControls, TextButtonsNotifyOnReleaseInsideOrOnThePress) {
    enum Step { DOWN, DOWN_DOUBLE, UP_IN, UP_OUT, MOVE_OUT, MOVE_IN, KEY_DOWN, KEY_UP };
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<Step> steps;
        std::vector<uint32_t> notifies;
        std::vector<uintptr_t> params;  // of the clicks
    };
    const Case cases[] = {
        {"released inside", 0, {DOWN, UP_IN}, {7}, {0}},
        {"released outside", 0, {DOWN, UP_OUT}, {}, {}},
        {"out and back in", 0, {DOWN, MOVE_OUT, MOVE_IN, UP_IN}, {7}, {0}},
        {"out and released inside", 0, {DOWN, MOVE_OUT, UP_IN}, {}, {}},
        {"Return pressed and released", 0, {KEY_DOWN, KEY_UP}, {7}, {0}},
        {"on the press, not again on the release", CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS, {DOWN, UP_IN}, {7}, {0}},
        {"a double press tells its flag", CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS, {DOWN_DOUBLE, UP_IN}, {7}, {1}},
        {"a key press notifies at once", CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS, {KEY_DOWN, KEY_UP}, {7}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uintptr_t> params;
        s_testFrameClasses[0].handler = [&params](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code == 7)
                params.push_back(((const FrameNotification*)wparam)->param);
            return false;
        };
        const uint32_t button = Make(CtlTextBtnProc, c.style);
        CtlTextBtnSetText(button, u"link", 100);
        s_testFrameCalls.clear();
        for (Step step : c.steps) {
            switch (step) {
            case DOWN:
                Mouse(button, FRAME_MSG_MOUSE_DOWN, true, true);
                break;
            case DOWN_DOUBLE:
                Mouse(button, FRAME_MSG_MOUSE_DOWN, true, true, 0, FRAME_MOUSE_DOUBLE_CLICK);
                break;
            case UP_IN:
                Mouse(button, FRAME_MSG_MOUSE_UP, true, false);
                break;
            case UP_OUT:
                Mouse(button, FRAME_MSG_MOUSE_UP, false, false);
                break;
            case MOVE_OUT:
                Mouse(button, FRAME_MSG_MOUSE_MOVE, false, true);
                break;
            case MOVE_IN:
                Mouse(button, FRAME_MSG_MOUSE_MOVE, true, true);
                break;
            case KEY_DOWN: {
                FrameKeyDownMsg msg = {20, 0, 0};
                IFrameSendMessage(IFrameGet(button), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
                break;
            }
            case KEY_UP: {
                FrameKeyUpMsg msg = {20, 1, 0};
                IFrameSendMessage(IFrameGet(button), FRAME_MSG_KEY_UP, (uintptr_t)&msg, 0);
                break;
            }
            }
        }
        EXPECT_EQ(Notified(button), c.notifies);
        EXPECT_EQ(params, c.params);
        FrameDestroy(button);
        s_testFrameClasses[0].handler = nullptr;
    }
}

TEST_F(CtlTextControls, TextButtonTextsAndLengths) {
    const uint32_t button = Make(CtlTextBtnProc, 0, TextBuildCoded(4));
    EXPECT_EQ(CtlTextBtnGetTextLength(button), 0u);
    Arrive();
    EXPECT_EQ(Notified(button), std::vector<uint32_t>{9});
    EXPECT_EQ(CtlTextBtnGetTextLength(button), 3u);
    char16_t buffer[3];
    CtlTextBtnGetText(button, buffer, 3);
    EXPECT_EQ(std::u16string(buffer), u"_E");  // cut and terminated
    CtlTextBtnSetText(button, u"abcdef", 4);
    EXPECT_EQ(CtlTextBtnGetTextLength(button), 4u);
    uint32_t color = 0, hover = 0;
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_GET_COLOR, (uintptr_t)&color, 0);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_GET_HOVER_COLOR, (uintptr_t)&hover, 0);
    EXPECT_EQ(color, 0xff64beebu);
    EXPECT_EQ(hover, 0xff78d2ffu);
    // The hover tells the parent.
    IFrameSendMessage(IFrameGet(button), FRAME_MSG_MOUSE_HOVER, 1, 0);
    EXPECT_EQ(Notified(button), std::vector<uint32_t>{8});
    EXPECT_DEATH(FrameSendMessage(button, CTL_TEXT_BTN_MSG_GET_TEXT_LENGTH, 0, 0), "textLen");
}

TEST_F(CtlTextControls, AnEqualCodedTextIsNotDecodedAgain) {
    const uint32_t item = Make(CtlTextSelectableProc, 0);
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(5), 0);
    EXPECT_EQ(IFrameTextPendingCount(), 1u);
    Arrive();
    EXPECT_EQ(Notified(item), std::vector<uint32_t>{10});
    EXPECT_EQ(SelText(item), u"_Fx");
    // With the strings at hand a decode answers at once: no answer, no decode.
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(5), 0);
    EXPECT_EQ(IFrameTextPendingCount(), 0u);
    EXPECT_TRUE(Notified(item).empty());
    EXPECT_EQ(SelText(item), u"_Fx");
    // Another one is decoded.
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(6), 0);
    Arrive();
    EXPECT_EQ(Notified(item), std::vector<uint32_t>{10});
    EXPECT_EQ(SelText(item), u"_Gx");
    // Null clears.
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, 0, 0);
    EXPECT_EQ(SelText(item), u"");
}

TEST_F(CtlTextControls, TheNumberColumnTakesWhatTheFrameHas) {
    struct Case {
        const char* name;
        float width;  // of the frame
        std::vector<float> numberRect;
        std::vector<float> textRect;
    };
    const Case cases[] = {
        {"a 15-wide frame: the column is cut and the text has no room", 15, {0, 0, 15, 20}, {15, 0, 15, 20}},
        {"a wide frame: the text follows the column", 100, {0, 0, 20, 20}, {20, 0, 100, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t item = Make(CtlTextSelectableProc, CTL_TEXT_SEL_STYLE_SINGLE_LINE);
        FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_TEXT, (uintptr_t)u"three", 0);
        CtlTextSelectableSetNumber(item, 3, 20);
        Listen(item);
        m_drawn.clear();
        Build(item, 1u << 6 | 1, c.width, 20);
        ASSERT_EQ(m_drawn.size(), 3u);
        EXPECT_EQ(m_drawn[0].msgId, CTL_TEXT_SEL_MSG_RENDER_NUMBER);
        EXPECT_EQ(m_drawn[0].text, u"3");
        EXPECT_EQ(m_drawn[0].rect, c.numberRect);
        EXPECT_EQ(m_drawn[0].layoutFlags, 0u);
        EXPECT_EQ(m_drawn[1].msgId, CTL_TEXT_SEL_MSG_RENDER_TEXT);
        EXPECT_EQ(m_drawn[1].rect, c.textRect);
        EXPECT_EQ(m_drawn[1].layoutFlags, (uint32_t)FRAME_TEXT_SINGLE_LINE);
        EXPECT_EQ(m_drawn[2].msgId, CTL_TEXT_SEL_MSG_RENDER_BACK);
        FrameDestroy(item);
    }
    // The measure: the column adds its width within what is offered, the height one font
    // height at least.
    const uint32_t item = Make(CtlTextSelectableProc, 0);
    CtlTextSelectableSetNumber(item, 3, 20);
    EXPECT_EQ(Measured(item, 15, 100).x, 15);
    EXPECT_FLOAT_EQ(Measured(item, 100, 100).x, 20);
    EXPECT_FLOAT_EQ(Measured(item, 100, 100).y, FontHeight());
    EXPECT_FLOAT_EQ(Measured(item, 100, 5).y, 5);
    CtlTextSelNumber number = {};
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_GET_NUMBER, 0, (uintptr_t)&number);
    EXPECT_EQ(number.number, 3);
    EXPECT_EQ(number.columnWidth, 20);
}

TEST_F(CtlTextControls, SelectableTextsAskForSelectionAndActivate) {
    struct Case {
        const char* name;
        uint32_t style;
        bool selected;    // before
        bool selectable;
        uint32_t msgId;
        bool over;
        std::vector<uint32_t> notifies;
    };
    const Case cases[] = {
        {"a press selects and activates", 0, false, true, FRAME_MSG_MOUSE_DOWN, true, {8, 9}},
        {"a press on a selected item activates", 0, true, true, FRAME_MSG_MOUSE_DOWN, true, {9}},
        {"activate on release: the press only selects", CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE, false, true,
         FRAME_MSG_MOUSE_DOWN, true, {8}},
        {"activate on release: a release inside activates", CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE, true, true,
         FRAME_MSG_MOUSE_UP, true, {9}},
        {"activate on release: not outside", CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE, true, true, FRAME_MSG_MOUSE_UP,
         false, {}},
        {"an unselectable item ignores the press", 0, false, false, FRAME_MSG_MOUSE_DOWN, true, {}},
        {"select on move over an unselected item", CTL_TEXT_SEL_STYLE_SELECT_ON_MOVE, false, true,
         FRAME_MSG_MOUSE_MOVE, true, {8}},
        {"select on move: a selected item asks nothing", CTL_TEXT_SEL_STYLE_SELECT_ON_MOVE, true, true,
         FRAME_MSG_MOUSE_MOVE, true, {}},
        {"no select on move without the style", 0, false, true, FRAME_MSG_MOUSE_MOVE, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t item = Make(CtlTextSelectableProc, c.style);
        if (c.selected)
            FrameSendMessage(item, CTL_TEXT_SEL_MSG_SELECT, 0, 0);
        FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_SELECTABLE, c.selectable, 0);
        Notified(item);
        Mouse(item, c.msgId, c.over, c.msgId != FRAME_MSG_MOUSE_UP);
        EXPECT_EQ(Notified(item), c.notifies);
        FrameDestroy(item);
    }
}

TEST_F(CtlTextControls, ASelectedItemThatIsLostTellsItsParent) {
    const uint32_t item = Make(CtlTextSelectableProc, 0);
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SELECT, 0, 0);
    EXPECT_EQ(CtlTextSelectableIsSelected(item), 1);
    FrameEnable(item, false);
    EXPECT_EQ(Notified(item), std::vector<uint32_t>{7});
    FrameEnable(item, true);
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_SELECTABLE, 0, 0);
    EXPECT_EQ(Notified(item), std::vector<uint32_t>{7});
    EXPECT_EQ(CtlTextSelectableIsSelectable(item), 0);
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_DESELECT, 0, 0);
    EXPECT_DEATH(FrameSendMessage(item, CTL_TEXT_SEL_MSG_DESELECT, 0, 0), "m_selected");
    EXPECT_DEATH(FrameSendMessage(item, CTL_TEXT_SEL_MSG_SELECT, 0, 0), "m_selectable");
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_SELECTABLE, 1, 0);
    FrameSendMessage(item, CTL_TEXT_SEL_MSG_SELECT, 0, 0);
    EXPECT_DEATH(FrameSendMessage(item, CTL_TEXT_SEL_MSG_SELECT, 0, 0), "!m_selected");
    FrameBorders borders = FrameGetBorders(item);
    EXPECT_EQ(std::vector<float>({borders.left, borders.bottom, borders.right, borders.top}),
              std::vector<float>({1, 2, 1, 0}));
}

// A parent that destroys the item when asked to select it: the press goes no further.
TEST_F(CtlTextControls, AnItemDestroyedByItsSelectRequestStopsThere) {
    const uint32_t item = Make(CtlTextSelectableProc, 0);
    s_testFrameClasses[0].handler = [item](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code == 8)
            FrameDestroy(item);
        return false;
    };
    Mouse(item, FRAME_MSG_MOUSE_DOWN, true, true);
    EXPECT_FALSE(FrameIsValid(item));
    EXPECT_EQ(Notified(item), std::vector<uint32_t>{8});
}
