// The dialog chrome's behaviour without a screen: borders, the non-client hit test, the
// close keys, the chrome event and the tint.

#include "Client/Ui/Controls/UiCtlChrome.h"

#include "Client/Pref/PrTestContext.h"
#include "Client/Ui/Controls/UiCtlTestContent.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLayout.h"

#include <string>
#include <vector>

namespace {

// The preferences run (flag 69 is one) and a root frame; chrome frames are made of test
// class 0 under the chrome, so the messages the chrome passes on are seen.
class ChromeTest : public prtest::PrefFixture {
protected:
    void SetUp() override {
        PrefFixture::SetUp();
        Reset();
        // The frames refuse to close, so the keys can be pressed again.
        s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CLOSE_QUERY)
                *(uint32_t*)lparam = 1;
            return false;
        };
        m_rootId = IFrameGetId(IFrameCreateRoot());
    }
    void TearDown() override {
        Reset();
        IFrameDestroyRoot();
        IFrameReleaseIds();
        PrefFixture::TearDown();
    }
    static void Reset() {
        for (TestFrameClassSpec& spec : s_testFrameClasses)
            spec = TestFrameClassSpec();
        s_testFrameCalls.clear();
    }
    uint32_t MakeChrome(uint32_t style) {
        uint32_t frame = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, u"Dlg");
        FrameSubclass(frame, UiCtlDlgProc, style);
        s_testFrameCalls.clear();
        return frame;
    }
    // How many of msgId the chrome's base was passed since the last count.
    static int Passed(uint32_t msgId) {
        int count = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            count += call.proc == 0 && call.msgId == msgId;
        s_testFrameCalls.clear();
        return count;
    }
    // The close keys that close the frame: bit 0 key 9, bit 1 key 302.
    static unsigned KeysHeard(uint32_t frame) {
        unsigned heard = 0;
        const uint32_t keys[] = {UI_CTL_DLG_KEY_CLOSE, UI_CTL_DLG_KEY_CLOSE_PAD};
        for (unsigned i = 0; i < 2; ++i) {
            s_testFrameCalls.clear();
            IFrameKeyPressKey(keys[i], 0, 0);
            IFrameKeyReleaseKey(keys[i], 0);
            for (const TestFrameCall& call : s_testFrameCalls) {
                if (call.frameId == frame && call.msgId == FRAME_MSG_CLOSE_QUERY)
                    heard |= 1u << i;
            }
        }
        s_testFrameCalls.clear();
        return heard;
    }
    static void SetPinned(uint32_t frame, bool pinned) {
        FramePlacement placement;
        FrameGetPlacement(frame, &placement);
        placement.flags = pinned ? placement.flags | FRAME_PLACE_TOGGLE : placement.flags & ~FRAME_PLACE_TOGGLE;
        FrameSetPlacement(frame, placement);
    }
    static bool IsPinned(uint32_t frame) {
        FramePlacement placement;
        FrameGetPlacement(frame, &placement);
        return (placement.flags & FRAME_PLACE_TOGGLE) != 0;
    }
    void SetFlag(bool value) {
        Run([&] { PrefSetFlag(UI_CTL_DLG_PREF_FLAG_KEEP_ESCAPE, value); });
    }

    uint32_t m_rootId = 0;
};

TEST_F(ChromeTest, BordersFollowTheMarginTitleAndButtons) {
    struct Case {
        uint32_t style;
        FrameBorders borders;
    };
    const Case cases[] = {
        {0, {14, 16, 14, 10}},
        {UI_CTL_DLG_THIN, {9, 10, 9, 3}},
        {UI_CTL_DLG_TITLE, {14, 16, 14, 30}},
        {UI_CTL_DLG_TITLE | UI_CTL_DLG_THIN, {9, 10, 9, 23}},
        {UI_CTL_DLG_SIZE_X, {14, 16, 14, 30}},  // a resize bit brings the title bar
        {UI_CTL_DLG_SIZE_Y | UI_CTL_DLG_THIN, {9, 10, 9, 23}},
        {UI_CTL_DLG_CLOSE, {14, 16, 14, 16}},
        {UI_CTL_DLG_PIN | UI_CTL_DLG_THIN, {9, 10, 9, 16}},
        {UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE, {14, 16, 14, 30}},
    };
    for (const Case& c : cases) {
        uint32_t frame = MakeChrome(c.style);
        FrameBorders borders = {-1, -1, -1, -1};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_GET_BORDERS, 0, (uintptr_t)&borders);
        EXPECT_EQ(borders.left, c.borders.left) << c.style;
        EXPECT_EQ(borders.bottom, c.borders.bottom) << c.style;
        EXPECT_EQ(borders.right, c.borders.right) << c.style;
        EXPECT_EQ(borders.top, c.borders.top) << c.style;
        EXPECT_EQ(Passed(FRAME_MSG_GET_BORDERS), 0) << c.style;
        FrameDestroy(frame);
    }
}

TEST_F(ChromeTest, HitTestFindsGripButtonsAndTitle) {
    constexpr uint32_t UNTOUCHED = 99;
    const uint32_t both = UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y;
    const uint32_t buttons = UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN;
    struct Case {
        uint32_t style;
        float x, y;
        uint32_t code;
    };
    // A 200 by 100 frame, the title at high y.
    const Case cases[] = {
        {both, 172, 0, FRAME_HIT_BOTTOMRIGHT},
        {both, 199.9f, 23.9f, FRAME_HIT_BOTTOMRIGHT},
        {both, 171.9f, 10, UNTOUCHED},
        {both, 180, 24, UNTOUCHED},
        {UI_CTL_DLG_SIZE_X, 180, 10, FRAME_HIT_RIGHT},
        {UI_CTL_DLG_SIZE_Y, 180, 10, FRAME_HIT_BOTTOM},
        {UI_CTL_DLG_SIZE_Y, 100, 90, FRAME_HIT_CAPTION},  // its implied title bar
        {0, 180, 10, UNTOUCHED},
        // Close with the title bar: x 176..192, y 82..98.
        {buttons | UI_CTL_DLG_TITLE, 176, 82, FRAME_HIT_CLOSE},
        {buttons | UI_CTL_DLG_TITLE, 191.9f, 97.9f, FRAME_HIT_CLOSE},
        {buttons | UI_CTL_DLG_TITLE, 192, 90, FRAME_HIT_CAPTION},
        {buttons | UI_CTL_DLG_TITLE, 175.9f, 90, FRAME_HIT_CAPTION},
        // Pin with the title bar: x 158..174.
        {buttons | UI_CTL_DLG_TITLE, 158, 90, FRAME_HIT_TOGGLE},
        {buttons | UI_CTL_DLG_TITLE, 174, 90, FRAME_HIT_CAPTION},
        {buttons | UI_CTL_DLG_TITLE, 100, 80, FRAME_HIT_CAPTION},
        {buttons | UI_CTL_DLG_TITLE, 100, 79.9f, UNTOUCHED},
        // Without the title bar: close x 174..190, y 86..102 (above the frame's edge); pin x 156..172.
        {buttons, 174, 86, FRAME_HIT_CLOSE},
        {buttons, 189.9f, 101.9f, FRAME_HIT_CLOSE},
        {buttons, 190, 90, UNTOUCHED},
        {buttons, 156, 90, FRAME_HIT_TOGGLE},
        {buttons, 155.9f, 90, UNTOUCHED},
        {buttons, 100, 95, UNTOUCHED},
        {UI_CTL_DLG_PIN, 180, 90, UNTOUCHED},  // the pin box stays put without a close button
        {UI_CTL_DLG_PIN, 160, 90, FRAME_HIT_TOGGLE},
        {UI_CTL_DLG_CLOSE | both, 180, 90, FRAME_HIT_CLOSE},
        {UI_CTL_DLG_CLOSE | both, 190, 10, FRAME_HIT_BOTTOMRIGHT},
    };
    for (const Case& c : cases) {
        uint32_t frame = MakeChrome(c.style);
        uint32_t code = UNTOUCHED;
        FrameHitTestMsg hit = {{c.x, c.y}, {200, 100}, &code};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_HIT_TEST, (uintptr_t)&hit, 0);
        EXPECT_EQ(code, c.code) << c.style << " at " << c.x << ", " << c.y;
        EXPECT_EQ(Passed(FRAME_MSG_HIT_TEST), 0) << c.style;
        FrameDestroy(frame);
    }
}

TEST_F(ChromeTest, CloseKeysFollowStylePreferenceAndPin) {
    EXPECT_EQ(KeysHeard(MakeChrome(UI_CTL_DLG_CLOSE)), 3u);
    EXPECT_EQ(KeysHeard(MakeChrome(UI_CTL_DLG_CLOSE | UI_CTL_DLG_NO_CLOSE_KEYS)), 0u);
    EXPECT_EQ(KeysHeard(MakeChrome(UI_CTL_DLG_TITLE)), 0u);
}

// A window drawing its own chrome gives the two conditions itself.
TEST_F(ChromeTest, SetCloseKeysTakesTheConditionsFromTheCaller) {
    uint32_t own = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, u"Own");
    FrameSubclass(own, UiCtlDlgProc, UI_CTL_DLG_NO_CLOSE_KEYS);
    UiCtlDlgSetCloseKeys(own, true, true);
    EXPECT_EQ(KeysHeard(own), 3u);
    UiCtlDlgSetCloseKeys(own, true, false);
    EXPECT_EQ(KeysHeard(own), 0u);
}

TEST_F(ChromeTest, KeepEscapePreferenceLeavesOnlyThePadKey) {
    uint32_t frame = MakeChrome(UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN);
    SetFlag(true);
    EXPECT_EQ(KeysHeard(frame), 2u);
    SetFlag(false);
    EXPECT_EQ(KeysHeard(frame), 3u);
    // A frame made while the preference is set starts without the first key.
    FrameDestroy(frame);
    SetFlag(true);
    EXPECT_EQ(KeysHeard(MakeChrome(UI_CTL_DLG_CLOSE)), 2u);
}

TEST_F(ChromeTest, PinningDropsTheCloseKeysAndBroadcastsEveryToggle) {
    uint32_t listener = FrameCreate(m_rootId, 0, 1, TestFrameProc<1>, 0, u"Listener");
    std::vector<uint32_t> events;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == UI_MSG_DIALOG_CHROME_EVENT)
            events.push_back(((const UiDialogChromeEvent*)wparam)->frameId);
        return false;
    };
    FrameRegisterMessage(listener, UI_MSG_DIALOG_CHROME_EVENT);
    // Style 0x4 keeps moves and resizes quiet, never the pin.
    uint32_t frame = MakeChrome(UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN | UI_CTL_DLG_NO_EVENT);
    ASSERT_EQ(KeysHeard(frame), 3u);
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_MOVE_END, 0, 0);
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_SIZE_END, 0, 0);
    EXPECT_TRUE(events.empty());

    SetPinned(frame, true);
    FramePlaceToggleMsg toggle = {frame, 1};
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_PLACE_TOGGLE, (uintptr_t)&toggle, 0);
    EXPECT_EQ(events, std::vector<uint32_t>{frame});
    EXPECT_EQ(KeysHeard(frame), 0u);
    SetFlag(true);  // the preference re-applies the rule, still pinned
    SetFlag(false);
    EXPECT_EQ(KeysHeard(frame), 0u);

    SetPinned(frame, false);
    toggle.value = 0;
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_PLACE_TOGGLE, (uintptr_t)&toggle, 0);
    EXPECT_EQ(events, (std::vector<uint32_t>{frame, frame}));
    EXPECT_EQ(KeysHeard(frame), 3u);

    uint32_t loud = MakeChrome(UI_CTL_DLG_TITLE);
    IFrameSendMessage(IFrameGet(loud), FRAME_MSG_MOVE_END, 0, 0);
    IFrameSendMessage(IFrameGet(loud), FRAME_MSG_SIZE_END, 0, 0);
    EXPECT_EQ(events, (std::vector<uint32_t>{frame, frame, loud, loud}));
}

TEST_F(ChromeTest, WithoutAPinButtonARectChangeUnpins) {
    uint32_t plain = MakeChrome(UI_CTL_DLG_CLOSE);
    uint32_t pinnable = MakeChrome(UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN);
    for (uint32_t frame : {plain, pinnable}) {
        SetPinned(frame, true);
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_RECT_CHANGED, 0, 0);
    }
    EXPECT_FALSE(IsPinned(plain));
    EXPECT_EQ(KeysHeard(plain), 3u);
    EXPECT_TRUE(IsPinned(pinnable));
    EXPECT_EQ(KeysHeard(pinnable), 0u);
}

TEST_F(ChromeTest, TheSameTintInvalidatesOnce) {
    uint32_t frame = MakeChrome(UI_CTL_DLG_TITLE);
    Frame* record = IFrameGet(frame);
    const uint32_t tints[] = {0xBE3060F0, 0xBE3060F0, 0, 0};
    const bool invalidates[] = {true, false, true, false};
    for (unsigned i = 0; i < 4; ++i) {
        record->content.m_invalidLayers = 0;
        FrameSendMessage(frame, UI_CTL_DLG_MSG_SET_TINT, (uintptr_t)&tints[i], 0);
        EXPECT_EQ(record->content.m_invalidLayers != 0, invalidates[i]) << i;
    }
}

TEST_F(ChromeTest, AHotButtonRedrawsItsLayers) {
    uint32_t frame = MakeChrome(UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN);
    Frame* record = IFrameGet(frame);
    const uint32_t masks[] = {1u << FRAME_HIT_CLOSE, 1u << FRAME_HIT_TOGGLE, 1u << FRAME_HIT_CAPTION};
    for (uint32_t mask : masks) {
        record->content.m_invalidLayers = 0;
        FrameNcStateMsg state = {frame, 0, 0, mask};
        IFrameSendMessage(record, FRAME_MSG_NONCLIENT_STATE, (uintptr_t)&state, 0);
        EXPECT_EQ(record->content.m_invalidLayers, mask == (1u << FRAME_HIT_CAPTION) ? 0u : 0x24u) << mask;
    }
}

TEST_F(ChromeTest, ThePadOrEscapeKeyClosesTheFrame) {
    MakeChrome(UI_CTL_DLG_CLOSE);
    IFrameKeyPressKey(UI_CTL_DLG_KEY_CLOSE_PAD, 0, 0);
    IFrameKeyReleaseKey(UI_CTL_DLG_KEY_CLOSE_PAD, 0);
    EXPECT_EQ(Passed(FRAME_MSG_CLOSE_QUERY), 1);
}

// The layers the chrome builds, on the recording device; styles without the close keys
// need no preferences.
class ChromeContentTest : public LookContentFixture {
protected:
    uint32_t MakeChrome(uint32_t style) {
        uint32_t frame = MakeAt(m_rootId, 20, 20, 200, 100);
        FrameSubclass(frame, UiCtlDlgProc, style | UI_CTL_DLG_NO_CLOSE_KEYS);
        return frame;
    }
};

TEST_F(ChromeContentTest, LayersFollowTitleButtonsAndTint) {
    struct Case {
        uint32_t style;
        unsigned art, buttons;
    };
    const Case cases[] = {
        {0, 1, 0},
        {UI_CTL_DLG_FAINT_BORDER | UI_CTL_DLG_CLOSE, 1, 1},
        {UI_CTL_DLG_TITLE, 2, 0},
        {UI_CTL_DLG_SIZE_X | UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN, 2, 2},
        {UI_CTL_DLG_PIN, 1, 1},
    };
    for (const Case& c : cases) {
        uint32_t frame = MakeChrome(c.style);
        Tick();
        EXPECT_EQ(Count(frame, 1), c.art) << c.style;
        EXPECT_EQ(Count(frame, 2), c.buttons) << c.style;
        EXPECT_EQ(Count(frame, 0), 0u) << c.style;
        // A tint shows only under a title bar.
        const uint32_t tint = 0xBE2080C0;
        FrameSendMessage(frame, UI_CTL_DLG_MSG_SET_TINT, (uintptr_t)&tint, 0);
        Tick();
        EXPECT_EQ(Count(frame, 0), (c.style & (UI_CTL_DLG_TITLE | UI_CTL_DLG_SIZE_X)) ? 1u : 0u) << c.style;
        EXPECT_EQ(Count(frame, 1), c.art) << c.style;
        FrameDestroy(frame);
    }
}

TEST_F(ChromeContentTest, FillScreenStyleTakesTheRootLessEight) {
    uint32_t frame = MakeChrome(UI_CTL_DLG_FILL_SCREEN);
    Tick();
    const FrameBox& rect = IFrameGet(frame)->rect.m_frameRect;
    EXPECT_EQ(rect.x0, 8);
    EXPECT_EQ(rect.y0, 8);
    EXPECT_EQ(rect.x1, 792);
    EXPECT_EQ(rect.y1, 592);
}

class ChromeTitleTest : public FrameFixture, protected TestFrameTexts {
protected:
    void SetUp() override {
        OpenContext();
        FrameFixture::SetUp();
        LoadTexts();
    }
    void TearDown() override {
        FrameSetGamepadMode(false, 0);
        FrameFixture::TearDown();
        CloseContext();
    }
    static std::u16string Title(uint32_t frame) {
        char16_t text[UI_CTL_DLG_TITLE_MAX + 1];
        IUiCtlDlgGetTitleText(frame, text);
        return text;
    }
};

TEST_F(ChromeTitleTest, TheHotKeyShowsInBracketsUnlessEmptyOrInGamepadMode) {
    uint32_t keyed = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    uint32_t plain = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    uint32_t untitled = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameSetTitle(keyed, TextBuildCoded(1));
    FrameSetHotkeyText(keyed, TextBuildCoded(2));
    FrameSetTitle(plain, TextBuildCoded(3));
    EXPECT_EQ(Title(keyed), u"");  // nothing until the texts arrive
    Arrive();
    EXPECT_EQ(Title(keyed), u"text B  [text C]");
    EXPECT_EQ(Title(plain), u"text D");
    EXPECT_EQ(Title(untitled), u"");
    FrameEnableGamepad();  // for the rest of the program; the fixture turns the mode off
    FrameSetGamepadMode(true, 0);
    ASSERT_TRUE(FrameIsGamepadMode());
    EXPECT_EQ(Title(keyed), u"text B");
}

}  // namespace

TEST(ChromeKeyCap, ShownBesideTheCloseButtonInGamepadModeUnlessPinnedOrKeyless) {
    struct Case {
        uint32_t style;
        bool gamepad, pinned, shown;
    };
    const uint32_t close = UI_CTL_DLG_CLOSE;
    const Case cases[] = {
        {close, true, false, true},
        {close | UI_CTL_DLG_PIN | UI_CTL_DLG_TITLE, true, false, true},
        {close, false, false, false},
        {close, true, true, false},
        {close | UI_CTL_DLG_NO_CLOSE_KEYS, true, false, false},
        {UI_CTL_DLG_PIN, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiCtlDlgShowsKeyCap(c.style, c.gamepad, c.pinned), c.shown)
            << c.style << " " << c.gamepad << " " << c.pinned;
}
