#include "Engine/Frame/FrProp.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextDecode.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <string>
#include <vector>

namespace {

class FrameProps : public FrameFixture {
protected:
    uint32_t Make(uint32_t parentId = 0, uint32_t style = 0) {
        return FrameCreate(parentId ? parentId : m_rootId, style, 0, TestFrameProc<0>, 0, nullptr);
    }
    // The show, enable and text-style messages since the last call, as "msg<id> <wparam>".
    std::vector<std::string> Told() {
        std::vector<std::string> told;
        for (const TestFrameCall& call : s_testFrameCalls) {
            if (call.msgId == FRAME_MSG_SHOW || call.msgId == FRAME_MSG_ENABLE || call.msgId == FRAME_MSG_TEXT_STYLE)
                told.push_back("msg" + std::to_string(call.msgId) + " " + std::to_string(call.wparam));
        }
        s_testFrameCalls.clear();
        return told;
    }
};

}  // namespace

TEST_F(FrameProps, ShowAndEnableTellTheFrameOnlyOfAChange) {
    struct Step {
        bool value;
        std::vector<std::string> told;
        bool stateAfter;
    };
    struct Case {
        const char* name;
        void (*set)(uint32_t, bool);
        bool (*get)(uint32_t);
        uint32_t msgId;
    };
    const Case cases[] = {
        {"show", FrameShow, FrameIsShown, FRAME_MSG_SHOW},
        {"enable", FrameEnable, FrameIsEnabled, FRAME_MSG_ENABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        Told();
        const std::string off = "msg" + std::to_string(c.msgId) + " 0";
        const std::string on = "msg" + std::to_string(c.msgId) + " 1";
        const Step steps[] = {
            {true, {}, true}, {false, {off}, false}, {false, {}, false}, {true, {on}, true}, {true, {}, true},
        };
        for (const Step& step : steps) {
            c.set(frame, step.value);
            EXPECT_EQ(Told(), step.told) << step.value;
            EXPECT_EQ(c.get(frame), step.stateAfter);
        }
    }
}

TEST_F(FrameProps, OwnStatesDifferFromTheTreeStates) {
    uint32_t parent = Make();
    uint32_t child = Make(parent);
    FrameEnable(parent, false);
    FrameEnable(child, false);
    FrameEnable(child, true);
    EXPECT_TRUE(FrameIsEnabled(child));
    EXPECT_FALSE(FrameIsEnabledInTree(child));
    FrameShow(parent, false);
    EXPECT_TRUE(FrameIsShown(child));
    EXPECT_FALSE(FrameIsVisible(child));
    FrameShow(parent, true);
    EXPECT_TRUE(FrameIsVisible(child));
    // A frame created hidden and disabled by its style starts that way.
    uint32_t styled = Make(0, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED);
    EXPECT_FALSE(FrameIsShown(styled));
    EXPECT_FALSE(FrameIsEnabled(styled));
}

TEST_F(FrameProps, ShowIfValidIgnoresFramesThatAreNotThere) {
    uint32_t frame = Make();
    uint32_t gone = Make();
    FrameDestroy(gone);
    Told();
    FrameShowIfValid(0, false);
    FrameShowIfValid(gone, false);
    EXPECT_TRUE(Told().empty());
    FrameShowIfValid(frame, false);
    EXPECT_EQ(Told(), (std::vector<std::string>{"msg54 0"}));
    EXPECT_FALSE(FrameIsShown(frame));
}

TEST_F(FrameProps, StateTestsReadTheirBits) {
    struct Case {
        const char* name;
        bool (*test)(uint32_t);
        uint32_t bit;
    };
    const Case cases[] = {
        {"focus", FrameHasFocus, FRAME_STATE_FOCUS},
        {"mouse over", FrameIsMouseOver, FRAME_STATE_MOUSE_OVER},
        {"destroying", FrameIsDestroying, FRAME_STATE_DESTROYING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        EXPECT_FALSE(c.test(frame));
        IFrameSetState(IFrameGet(frame), c.bit, 0, 0);
        EXPECT_TRUE(c.test(frame));
        IFrameSetState(IFrameGet(frame), 0, c.bit, 0);
    }
    // A class sees its frame destroying while it is taken down.
    uint32_t frame = Make();
    bool destroyingSeen = false;
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_DESTROY && hdr.frameId == frame)
            destroyingSeen = FrameIsDestroying(frame);
        return false;
    };
    FrameDestroy(frame);
    EXPECT_TRUE(destroyingSeen);
}

TEST_F(FrameProps, StylesAreMaskedAndTheUserValueIsKept) {
    const uint32_t style = FRAME_STYLE_CLIP | 0x1000 | 0x40000;
    uint32_t frame = Make(0, style);
    EXPECT_EQ(FrameTestStyles(frame, ~0u), style);
    EXPECT_EQ(FrameTestStyles(frame, 0x1000 | FRAME_STYLE_POPUP), 0x1000u);
    EXPECT_EQ(FrameTestStyles(frame, FRAME_STYLE_POPUP), 0u);

    EXPECT_EQ(FrameGetUserData(frame), 0u);
    const uintptr_t wide = (uintptr_t)&style;
    FrameSetUserData(frame, wide);
    EXPECT_EQ(FrameGetUserData(frame), wide);
    EXPECT_EQ(FrameGetUserData(Make()), 0u);
}

TEST_F(FrameProps, SwitchesSetAndClearOneStateBitSilently) {
    struct Case {
        const char* name;
        void (*set)(uint32_t, bool);
        uint32_t bit;
        bool onSets;  // whether "on" sets the bit or clears it
        bool atCreation;
    };
    const Case cases[] = {
        {"interface element", FrameSetInterfaceElement, FRAME_STATE_INTERFACE, true, true},
        {"own opacity", FrameSetOwnOpacity, FRAME_STATE_OWN_OPACITY, true, false},
        {"3-D rendering", FrameEnableRender3d, FRAME_STATE_NO_RENDER_3D, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        Frame* record = IFrameGet(frame);
        EXPECT_EQ(IFrameTestState(record, c.bit) != 0, c.atCreation);
        const uint32_t others = IFrameTestState(record, ~c.bit);
        Log();
        for (bool on : {false, true, true, false}) {
            c.set(frame, on);
            EXPECT_EQ(IFrameTestState(record, c.bit) != 0, on == c.onSets) << on;
            EXPECT_EQ(IFrameTestState(record, ~c.bit), others);
        }
        EXPECT_TRUE(Log().empty());
    }
}

TEST_F(FrameProps, TheTextStyleIsStoredAndAnnouncedAndGivesTheFontHeight) {
    IFrameFontReset();
    IFrameSetUnitsPerPixel(1);
    FrameFontRegister(0, 0, 0, 0, {8, 10}, 0, nullptr, nullptr, 0);
    FrameFontRegister(0, 0, 1, 0, {8, 20}, 0, nullptr, nullptr, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
    FrameRegisterTextStyle(1, 1, 0, 0xFFFFFFFF, nullptr);
    uint32_t parent = Make();
    FrameSetTextStyle(parent, 0);
    uint32_t child = Make(parent);
    Told();
    struct Case {
        int32_t style;
        float height;
    };
    // The default style resolves as the text layout does: to the last one registered.
    for (const Case& c : {Case{1, 20}, Case{0, 10}, Case{0, 10}, Case{FRAME_TEXT_STYLE_DEFAULT, 20}}) {
        FrameSetTextStyle(child, c.style);
        // Told even when the style stays the same.
        EXPECT_EQ(Told(), (std::vector<std::string>{"msg57 0"})) << c.style;
        EXPECT_EQ(IFrameGet(child)->text.m_style, c.style);
        EXPECT_EQ(FrameGetFontHeight(child), c.height) << c.style;
    }
    // A new frame takes its parent's style.
    EXPECT_EQ(FrameGetFontHeight(Make(parent)), 10.0f);
    IFrameFontReset();
}

TEST_F(FrameProps, MisuseStops) {
    uint32_t frame = Make();
    EXPECT_ASSERT(FrameShow(0, true), "frameId");
    EXPECT_ASSERT(FrameEnable(frame + 100, true), "Validate(id)");
    EXPECT_ASSERT(FrameIsShown(0), "frameId");
    EXPECT_ASSERT(FrameSetUserData(0, 1), "frameId");
    EXPECT_ASSERT(FrameSetTitle(frame, nullptr), "encodedTitle");
    EXPECT_ASSERT(FrameSetHotkeyText(frame, nullptr), "encodedHotkey");
    EXPECT_ASSERT(FrameGetTitle(0), "frameId");
}

// ---- Window texts, decoded by the text system from string files that arrive when a test
// lets them.

namespace {

class FrameWindowTexts : public FrameProps, protected TestFrameTexts {
protected:
    void SetUp() override {
        OpenContext();
        FrameFixture::SetUp();
        LoadTexts();
    }
    void TearDown() override {
        FrameFixture::TearDown();
        CloseContext();
    }

};

}  // namespace

TEST_F(FrameWindowTexts, TextsAreEmptyUntilTheirDecodingArrives) {
    uint32_t frame = Make();
    EXPECT_EQ(std::u16string(FrameGetTitle(frame)), u"");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(frame)), u"");
    FrameSetTitle(frame, TextBuildCoded(1));
    EXPECT_EQ(std::u16string(FrameGetTitle(frame)), u"");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(frame)), u"");
    FrameSetHotkeyText(frame, TextBuildCoded(2));
    Arrive();
    EXPECT_EQ(std::u16string(FrameGetTitle(frame)), u"text B");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(frame)), u"text C");
    // A new title is empty again until it arrives; the hotkey text stays.
    FrameSetTitle(frame, TextBuildCoded(3));
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(frame)), u"text C");
    Arrive();
    EXPECT_EQ(std::u16string(FrameGetTitle(frame)), u"text D");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(FrameWindowTexts, EachFrameKeepsItsOwnAndTheLastRequestWins) {
    uint32_t a = Make(), b = Make(), c = Make();
    FrameSetTitle(c, TextBuildCoded(5));
    FrameSetTitle(a, TextBuildCoded(1));
    FrameSetTitle(b, TextBuildCoded(2));
    FrameSetTitle(a, TextBuildCoded(4));  // replaces the pending one
    Arrive();
    EXPECT_EQ(std::u16string(FrameGetTitle(a)), u"text E");
    EXPECT_EQ(std::u16string(FrameGetTitle(b)), u"text C");
    EXPECT_EQ(std::u16string(FrameGetTitle(c)), u"text F");
}

TEST_F(FrameWindowTexts, ADestroyedFramesPendingTextsAreDropped) {
    uint32_t doomed = Make(), kept = Make();
    FrameSetTitle(doomed, TextBuildCoded(1));
    FrameSetHotkeyText(doomed, TextBuildCoded(2));
    FrameSetTitle(kept, TextBuildCoded(3));
    FrameDestroy(doomed);
    Arrive();
    EXPECT_EQ(std::u16string(FrameGetTitle(kept)), u"text D");
    // The id's next frame starts without texts.
    IFrameReleaseIds();
    uint32_t again = Make();
    EXPECT_EQ(again, doomed);
    EXPECT_EQ(std::u16string(FrameGetTitle(again)), u"");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(again)), u"");
}

TEST_F(FrameWindowTexts, AnInvalidCodedTextIsLoggedAndShownEmpty) {
    uint32_t frame = Make();
    FrameSetTitle(frame, TextBuildCoded(1));
    Arrive();
    LogLines();
    for (const std::u16string& bad : {std::u16string(u"plain"), std::u16string()}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        FrameSetTitle(frame, bad.c_str());
        EXPECT_EQ(std::u16string(FrameGetTitle(frame)), u"");
        std::vector<std::u16string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(u"not valid"), std::u16string::npos);
    }
}
