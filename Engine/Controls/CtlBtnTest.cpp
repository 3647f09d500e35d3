#include "Engine/Controls/CtlBtn.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTimer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_TAB = 22, KEY_ESCAPE = 9, KEY_RETURN = 20, KEY_SPACE = 21, KEY_NUMPAD_ENTER = 105;

class CtlButton : public ControlFixture {
protected:
    uint32_t Make(uint32_t style, const char16_t* coded = nullptr, uint32_t parent = 0) {
        return FrameCreate(parent ? parent : m_parent, style, 0, CtlBtnProc, (uintptr_t)coded, nullptr);
    }

    // A skin on top of the button: it answers the check metrics when given, and records the
    // label the button asks to be drawn (its text, and whether the blink hides it).
    void Skin(uint32_t button, std::optional<CtlBtnCheckMetrics> metrics = std::nullopt) {
        s_testFrameClasses[2].handler = [this, metrics](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                                        uint32_t*) {
            if (hdr.msgId == CTL_BTN_MSG_GET_CHECK_METRICS && metrics) {
                *(CtlBtnCheckMetrics*)lparam = *metrics;
                return true;
            }
            if (hdr.msgId == CTL_BTN_MSG_RENDER_LABEL) {
                const TextLayoutRequest& request = *(const TextLayoutRequest*)wparam;
                m_label = std::u16string(request.text);
                m_labelHidden = request.userValue & 1;
                m_labelRect = {request.rect[0], request.rect[1], request.rect[2], request.rect[3]};
                return true;
            }
            return false;
        };
        FrameSubclass(button, TestFrameProc<2>, 0);
    }

    // The label the button draws now: "-" for none.
    std::u16string Label(uint32_t button) {
        m_label = u"-";
        Build(button, 1u << 6, 200, 30);
        return m_label;
    }

    std::u16string m_label;
    bool m_labelHidden = false;
    std::vector<float> m_labelRect;
};

}  // namespace

TEST_F(CtlButton, ClicksNotifyCheckChangesThenTheClick) {
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<std::vector<uint32_t>> notifies;  // per click
        std::vector<int32_t> checked;                 // after each click
    };
    const Case cases[] = {
        {"a check box toggles", CTL_BTN_STYLE_CHECKBOX, {{8, 7}, {9, 7}, {8, 7}}, {1, 0, 1}},
        {"a radio button checks once", CTL_BTN_STYLE_RADIO, {{8, 7}, {7}}, {1, 1}},
        {"a push button only clicks", 0, {{7}, {7}}, {0, 0}},
        {"a push-like check box still toggles", CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_PUSHLIKE, {{8, 7}, {9, 7}},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t button = Make(c.style);
        for (size_t i = 0; i < c.notifies.size(); ++i) {
            FrameSendMessage(button, CTL_BTN_MSG_CLICK, 0, 0);
            EXPECT_EQ(Notified(button), c.notifies[i]) << "click " << i;
            EXPECT_EQ(CtlBtnIsChecked(button), c.checked[i]) << "click " << i;
        }
        // Setting the checked state tells nobody.
        CtlBtnSetChecked(button, !CtlBtnIsChecked(button));
        EXPECT_TRUE(Notified(button).empty());
        FrameDestroy(button);
    }
}

TEST_F(CtlButton, ADisabledButtonIgnoresClicksOfEveryOrigin) {
    const uint32_t button = Make(CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_ENTER_KEY);
    FrameEnable(button, false);
    FrameSendMessage(button, CTL_BTN_MSG_CLICK, 0, 0);
    Mouse(button, FRAME_MSG_MOUSE_DOWN, true, true);
    EXPECT_FALSE(CtlBtnIsPushed(button));
    Mouse(button, FRAME_MSG_MOUSE_UP, true, false);
    Key(KEY_RETURN);
    EXPECT_TRUE(Notified(button).empty());
    EXPECT_FALSE(CtlBtnIsChecked(button));
}

// Four radio buttons in a row, all checked to begin with; the second starts a new group.
TEST_F(CtlButton, RadioGroupsAreSplitByTheGroupStyle) {
    struct Case {
        int clicked;
        std::vector<int32_t> checked;
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1}},  // the second starts another group
        {1, {1, 1, 0, 0}},
        {2, {1, 0, 1, 0}},  // the group start is unchecked, the first is not
        {3, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        std::vector<uint32_t> buttons;
        for (int i = 0; i < 4; ++i) {
            buttons.push_back(Make(CTL_BTN_STYLE_RADIO | (i == 1 ? (uint32_t)CTL_BTN_STYLE_GROUP : 0u)));
            CtlBtnSetChecked(buttons.back(), 1);
        }
        FrameSendMessage(buttons[c.clicked], CTL_BTN_MSG_CLICK, 0, 0);
        std::vector<int32_t> checked;
        for (uint32_t button : buttons)
            checked.push_back(CtlBtnIsChecked(button));
        EXPECT_EQ(checked, c.checked);
        // It was checked already: only the click is told.
        EXPECT_EQ(Notified(buttons[c.clicked]), std::vector<uint32_t>{7});
        FrameDestroyChildren(m_parent);
    }
}

TEST_F(CtlButton, TheGroupWalkStopsAtAFrameThatIsNoButton) {
    const uint32_t first = Make(CTL_BTN_STYLE_RADIO);
    FrameCreate(m_parent, 0, 0, TestFrameProc<1>, 0, nullptr);
    const uint32_t second = Make(CTL_BTN_STYLE_RADIO);
    const uint32_t check = Make(CTL_BTN_STYLE_CHECKBOX);
    const uint32_t third = Make(CTL_BTN_STYLE_RADIO);
    for (uint32_t button : {first, second, check, third})
        CtlBtnSetChecked(button, 1);
    FrameSendMessage(second, CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_TRUE(CtlBtnIsChecked(first));
    // A check box is a button of the group without being a radio button: kept, and passed.
    EXPECT_TRUE(CtlBtnIsChecked(check));
    EXPECT_FALSE(CtlBtnIsChecked(third));
}

TEST_F(CtlButton, ThePointerPushesWhileItHoldsTheButtonOverIt) {
    enum Step { DOWN_IN, MOVE_OUT, MOVE_IN, UP_IN, UP_OUT };
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<Step> steps;
        std::vector<int32_t> pushed;  // after each step
        std::vector<uint32_t> notifies;
    };
    const Case cases[] = {
        {"a press and a release inside click", 0, {DOWN_IN, UP_IN}, {1, 0}, {7}},
        {"out and released outside: no click", 0, {DOWN_IN, MOVE_OUT, UP_OUT}, {1, 0, 0}, {}},
        {"out and back in: the release clicks", 0, {DOWN_IN, MOVE_OUT, MOVE_IN, UP_IN}, {1, 0, 1, 0}, {7}},
        {"out and released inside without moving back is no click", 0, {DOWN_IN, MOVE_OUT, UP_IN}, {1, 0, 0}, {}},
        {"click on press clicks at once and not on the release", CTL_BTN_STYLE_CLICK_ON_PRESS, {DOWN_IN, UP_IN},
         {1, 0}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t button = Make(c.style);
        std::vector<int32_t> pushed;
        for (Step step : c.steps) {
            switch (step) {
            case DOWN_IN:
                Mouse(button, FRAME_MSG_MOUSE_DOWN, true, true);
                if (c.style & CTL_BTN_STYLE_CLICK_ON_PRESS) {
                    EXPECT_EQ(Notified(button), c.notifies);
                }
                break;
            case MOVE_OUT:
                Mouse(button, FRAME_MSG_MOUSE_MOVE, false, true);
                break;
            case MOVE_IN:
                Mouse(button, FRAME_MSG_MOUSE_MOVE, true, true);
                break;
            case UP_IN:
                Mouse(button, FRAME_MSG_MOUSE_UP, true, false);
                break;
            case UP_OUT:
                Mouse(button, FRAME_MSG_MOUSE_UP, false, false);
                break;
            }
            pushed.push_back(CtlBtnIsPushed(button));
        }
        EXPECT_EQ(pushed, c.pushed);
        if (!(c.style & CTL_BTN_STYLE_CLICK_ON_PRESS)) {
            EXPECT_EQ(Notified(button), c.notifies);
        } else {
            EXPECT_TRUE(Notified(button).empty());
        }
        FrameDestroy(button);
    }
}

TEST_F(CtlButton, OnlyTheLeftButtonPushesAndMovesWithoutItChangeNothing) {
    const uint32_t button = Make(0);
    Mouse(button, FRAME_MSG_MOUSE_DOWN, true, false, 1);
    EXPECT_FALSE(CtlBtnIsPushed(button));
    Mouse(button, FRAME_MSG_MOUSE_MOVE, true, false);
    EXPECT_FALSE(CtlBtnIsPushed(button));
    Mouse(button, FRAME_MSG_MOUSE_UP, true, false, 1);
    // A click message while pushed is ignored.
    Mouse(button, FRAME_MSG_MOUSE_DOWN, true, true);
    FrameSendMessage(button, CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_TRUE(Notified(button).empty());
    // Disabled while held: it is never pushed again.
    FrameEnable(button, false);
    Mouse(button, FRAME_MSG_MOUSE_MOVE, false, true);
    Mouse(button, FRAME_MSG_MOUSE_MOVE, true, true);
    EXPECT_FALSE(CtlBtnIsPushed(button));
}

TEST_F(CtlButton, MnemonicsAreTheLetterAfterTheFirstUnderscore) {
    struct Case {
        const char16_t* label;
        int32_t key;
    };
    const Case cases[] = {
        {u"_Vote", 'V'},
        {u"sa_ve", 'V'},   // lower case goes up
        {u"a_b_c", 'B'},   // the first underscore counts
        {u"_7 days", '7'},
        {u"end_", -1},
        {u"a_#", -1},
        {u"none", -1},
        {u"", -1},
        // Name letters beyond the keyboard's 117 codes have no key.
        {u"caf_\u00e9", -1},
        {u"_\u0416", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtlBtnGetMnemonicKey(c.label), c.key) << testing::PrintToString(std::u16string(c.label));
}

TEST_F(CtlButton, TheMnemonicClicksWithAndWithoutAltUntilTheLabelChanges) {
    const uint32_t focus = FrameCreate(m_parent, 0, 0, TestFrameProc<1>, 0, nullptr);
    const uint32_t button = Make(0);
    CtlBtnSetText(button, u"_Vote");
    // Alone the key goes to the focus frame first; with Alt it goes to the button first.
    FrameSetFocus(focus);
    Key('V');
    EXPECT_TRUE(Notified(button).empty());
    Key('V', FRAME_MODIFIER_ALT);
    EXPECT_EQ(Notified(button), std::vector<uint32_t>{7});
    FrameSetFocus(0);
    Key('V');
    EXPECT_EQ(Notified(button), std::vector<uint32_t>{7});
    CtlBtnSetText(button, u"_Next");
    Key('V');
    Key('V', FRAME_MODIFIER_ALT);
    EXPECT_TRUE(Notified(button).empty());
    Key('N', FRAME_MODIFIER_ALT);
    EXPECT_EQ(Notified(button), std::vector<uint32_t>{7});
    CtlBtnSetText(button, u"No mnemonic_");
    Key('N', FRAME_MODIFIER_ALT);
    EXPECT_TRUE(Notified(button).empty());
}

TEST_F(CtlButton, StyleKeysClickItAsRegistered) {
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t key;
        bool focusElsewhere;  // another frame has the focus and hears the keys first
        bool clicks;
    };
    const Case cases[] = {
        {"Esc before the focus", CTL_BTN_STYLE_ESC_KEY, KEY_ESCAPE, true, true},
        {"default key: Return before the focus", CTL_BTN_STYLE_DEFAULT_KEY, KEY_RETURN, true, true},
        {"default key: numpad Enter before the focus", CTL_BTN_STYLE_DEFAULT_KEY, KEY_NUMPAD_ENTER, true, true},
        {"default key: Space after the focus", CTL_BTN_STYLE_DEFAULT_KEY, KEY_SPACE, true, false},
        {"default key: Space without a focus", CTL_BTN_STYLE_DEFAULT_KEY, KEY_SPACE, false, true},
        {"enter key: Return after the focus", CTL_BTN_STYLE_ENTER_KEY, KEY_RETURN, true, false},
        {"enter key: Return without a focus", CTL_BTN_STYLE_ENTER_KEY, KEY_RETURN, false, true},
        {"enter key: Space without a focus", CTL_BTN_STYLE_ENTER_KEY, KEY_SPACE, false, true},
        {"no style: no key", 0, KEY_RETURN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t focus = FrameCreate(m_parent, 0, 0, TestFrameProc<1>, 0, nullptr);
        const uint32_t button = Make(c.style);
        FrameSetFocus(c.focusElsewhere ? focus : 0);
        Key(c.key);
        EXPECT_EQ(Notified(button), c.clicks ? std::vector<uint32_t>{7} : std::vector<uint32_t>{});
        FrameDestroyChildren(m_parent);
    }
}

// A focused tab stop hears every key; only its own click it, and Tab goes on to move the
// focus.
TEST_F(CtlButton, AFocusedButtonClicksOnlyForItsOwnKeys) {
    const uint32_t dialog = FrameCreate(m_parent, 0, 0, CtlDefDlgProc, 0, nullptr);
    const uint32_t a = Make(CTL_STYLE_TAB_STOP | CTL_BTN_STYLE_ENTER_KEY | CTL_BTN_STYLE_CHECKBOX, nullptr, dialog);
    const uint32_t b = Make(CTL_STYLE_TAB_STOP | CTL_BTN_STYLE_CHECKBOX, nullptr, dialog);
    FrameSetFocus(a);
    ASSERT_EQ(FrameGetFocus(), a);
    s_testFrameCalls.clear();
    Key('X');
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), b);
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), a);
    EXPECT_FALSE(CtlBtnIsChecked(a));
    EXPECT_FALSE(CtlBtnIsChecked(b));
    Key(KEY_RETURN);
    EXPECT_TRUE(CtlBtnIsChecked(a));
    EXPECT_FALSE(CtlBtnIsChecked(b));
}

TEST_F(CtlButton, MeasureWidensByTheStyleFactorAndMakesRoomForTheCheck) {
    const uint32_t probe = Make(0);
    CtlBtnSetText(probe, u"ab");
    const Vec2 plain = Measured(probe);
    ASSERT_GT(plain.y, 0);
    ASSERT_LT(plain.x, plain.y * 3);  // a short label: every factor above 1 shows
    struct Case {
        uint32_t wide;
        float factor;
    };
    const Case cases[] = {{0, 0}, {0x200000, 3}, {0x400000, 4.5f}, {0x600000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const uint32_t button = Make(c.wide);
        CtlBtnSetText(button, u"ab");
        const Vec2 size = Measured(button);
        EXPECT_FLOAT_EQ(size.x, std::max(plain.x, plain.y * c.factor));
        EXPECT_FLOAT_EQ(size.y, plain.y);
    }

    // With a check image the skin's metrics add the image and the gap, and the height grows
    // to the image's.
    const CtlBtnCheckMetrics metrics = {40, 16, 5, 0, {0, 0, 0, 0}};
    const uint32_t check = Make(CTL_BTN_STYLE_CHECKBOX | 0x400000);
    CtlBtnSetText(check, u"ab");
    Skin(check, metrics);
    const Vec2 size = Measured(check);
    EXPECT_FLOAT_EQ(size.x, std::max(plain.x, plain.y * 4.5f) + 16 + 5);
    EXPECT_FLOAT_EQ(size.y, 40);
    // Push-like: no room for the check.
    const uint32_t pushlike = Make(CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_PUSHLIKE);
    CtlBtnSetText(pushlike, u"ab");
    Skin(pushlike, metrics);
    EXPECT_FLOAT_EQ(Measured(pushlike).x, plain.x);
    // No label, no image list: one font height square.
    const uint32_t empty = Make(0);
    EXPECT_FLOAT_EQ(Measured(empty).x, FontHeight());
    EXPECT_FLOAT_EQ(Measured(empty).y, FontHeight());
}

TEST_F(CtlButton, TheLabelStartsAfterTheCheckAndItsGap) {
    const uint32_t check = Make(CTL_BTN_STYLE_CHECKBOX);
    CtlBtnSetText(check, u"ab");
    Skin(check, CtlBtnCheckMetrics{10, 12, 3, 0, {0, 0, 0, 0}});
    EXPECT_EQ(Label(check), u"ab");
    EXPECT_EQ(m_labelRect, (std::vector<float>{15, 0, 200, 30}));
    const uint32_t button = Make(0);
    CtlBtnSetText(button, u"ab");
    Skin(button);
    EXPECT_EQ(Label(button), u"ab");
    EXPECT_EQ(m_labelRect, (std::vector<float>{0, 0, 200, 30}));
}

TEST_F(CtlButton, PlainLabelsSurviveALanguageChangeCodedOnesAreDecodedAgain) {
    const uint32_t plain = Make(0);
    CtlBtnSetText(plain, u"_Plain");
    Skin(plain);
    const uint32_t coded = Make(0, TextBuildCoded(1));
    Skin(coded);
    EXPECT_EQ(Label(coded), u"-");
    Arrive();
    EXPECT_EQ(Label(coded), u"_Bx");
    Key('B');
    EXPECT_EQ(Notified(coded), std::vector<uint32_t>{7});

    SwitchLanguage();
    EXPECT_EQ(Label(plain), u"_Plain");
    EXPECT_EQ(Label(coded), u"-");
    // The old mnemonic went with the old text.
    Key('B');
    EXPECT_TRUE(Notified(coded).empty());
    ArriveSecond();
    EXPECT_EQ(Label(coded), u"_Yy");
    Key('Y');
    EXPECT_EQ(Notified(coded), std::vector<uint32_t>{7});
    Key('P');
    EXPECT_EQ(Notified(plain), std::vector<uint32_t>{7});
}

TEST_F(CtlButton, TheLabelBlinksByTimerAndIsShownAgainWhenBlinkingStops) {
    const uint32_t button = Make(0);
    CtlBtnSetText(button, u"blink");
    Skin(button);
    auto hidden = [&] {
        Label(button);
        return m_labelHidden;
    };
    EXPECT_FALSE(hidden());
    const float period = 0.5f;
    FrameSendMessage(button, CTL_BTN_MSG_SET_BLINK, (uintptr_t)&period, 0);
    EXPECT_TRUE(hidden());
    EXPECT_EQ(IFrameTimerCount(button), 1u);
    IFrameTimerRun(0.3f);
    EXPECT_TRUE(hidden());
    IFrameTimerRun(0.2f);
    EXPECT_FALSE(hidden());
    IFrameTimerRun(0.5f);
    EXPECT_TRUE(hidden());
    IFrameTimerRun(0.5f);
    EXPECT_FALSE(hidden());
    // Stopped in the shown phase: it stays shown, and no timer is left.
    FrameSendMessage(button, CTL_BTN_MSG_SET_BLINK, 0, 0);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(IFrameTimerCount(button), 0u);
    // Started and stopped in the hidden phase: shown again.
    FrameSendMessage(button, CTL_BTN_MSG_SET_BLINK, (uintptr_t)&period, 0);
    FrameSendMessage(button, CTL_BTN_MSG_SET_BLINK, 0, 0);
    EXPECT_FALSE(hidden());
}

TEST_F(CtlButton, ItSetsItsGamepadFlagsAndAnswersTheQueryWithTheCheckCentre) {
    const uint32_t check = Make(CTL_BTN_STYLE_CHECKBOX);
    EXPECT_EQ(FrameGetGamepadFlags(check), 57u);
    FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
    const float hot[2] = {1, 1};
    IFrameSendMessage(IFrameGet(check), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)hot, (uintptr_t)&query);
    EXPECT_EQ(query.x, FRAME_GAMEPAD_NO_POINT);  // not laid out yet
    Skin(check, CtlBtnCheckMetrics{10, 12, 3, 0, {0, 0, 0, 0}});
    Build(check, 1u << 6, 100, 30);
    IFrameSendMessage(IFrameGet(check), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)hot, (uintptr_t)&query);
    EXPECT_FLOAT_EQ(query.x, 6);
    EXPECT_FLOAT_EQ(query.y, 5);
    FrameBorders borders = FrameGetBorders(check);
    EXPECT_EQ(borders.left + borders.bottom + borders.right + borders.top, 16);
}

TEST_F(CtlButton, MisuseStops) {
    const uint32_t button = Make(0);
    EXPECT_DEATH(FrameSendMessage(button, CTL_BTN_MSG_GET_CHECKED, 0, 0), "checked");
    EXPECT_DEATH(FrameSendMessage(button, CTL_BTN_MSG_GET_PUSHED, 0, 0), "pushed");
    EXPECT_DEATH(CtlBtnSetText(button, nullptr), "text");
    EXPECT_DEATH(CtlBtnSetCodedText(button, nullptr), "codedText");
    EXPECT_DEATH(CtlBtnSetText(0, u"a"), "frameId");
}
