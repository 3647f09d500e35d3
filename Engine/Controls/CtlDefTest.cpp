#include "Engine/Controls/CtlDef.h"

#include "Engine/Frame/FrProp.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_TAB = 22;
constexpr uint32_t KEY_A = 65;

// Test class 1 is a dialog, 2 a control, 3 a plain frame (a container).
constexpr int DIALOG = 1, CONTROL = 2, PLAIN = 3;

class ControlFocus : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_testFrameClasses[DIALOG].base = CtlDefDlgProc;
        s_testFrameClasses[CONTROL].base = CtlDefProc;
    }

    void TearDown() override {
        FrameFixture::TearDown();
        m_names.clear();
    }

    uint32_t Make(int kind, uint32_t parent, const char* name, uint32_t style = 0) {
        FrameProc proc = kind == DIALOG ? TestFrameProc<DIALOG> : kind == CONTROL ? TestFrameProc<CONTROL>
                                                                                  : TestFrameProc<PLAIN>;
        uint32_t id = FrameCreate(parent, style, 0, proc, 0, nullptr);
        m_names[id] = name;
        return id;
    }
    uint32_t Dialog(uint32_t parent, const char* name, uint32_t style = 0) {
        return Make(DIALOG, parent, name, style);
    }
    uint32_t TabStop(uint32_t parent, const char* name, uint32_t style = 0) {
        return Make(CONTROL, parent, name, style | CTL_STYLE_TAB_STOP);
    }

    // The focus frame by name, "-" for none.
    std::string Focus() const {
        uint32_t id = FrameGetFocus();
        if (!id)
            return "-";
        auto it = m_names.find(id);
        return it == m_names.end() ? "#" + std::to_string(id) : it->second;
    }

    static void Event(uint32_t id, std::vector<uint32_t> words) {
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, (uint32_t)(words.size() * 4), nullptr, nullptr};
        if (id == EVENT_KEY_DOWN)
            IFrameKeyOnKeyDown(&header, words.data());
        else
            IFrameKeyOnKeyUp(&header, words.data());
    }
    // A keystroke as the key events bring it, to whichever frame the routing picks.
    static void Press(uint32_t key, uint32_t modifiers = 0) {
        Event(EVENT_KEY_DOWN, {key, 0, modifiers});
        Event(EVENT_KEY_UP, {key, 0, modifiers});
    }
    // The focus after each Tab (or Shift+Tab) from the current focus, by name.
    std::vector<std::string> Tabs(int count, uint32_t modifiers = 0) {
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            Press(KEY_TAB, modifiers);
            seen.push_back(Focus());
        }
        return seen;
    }

    static void MouseDown(uint32_t frameId, uint32_t button) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.over = 1;
        msg.buttonState = 1u << button;
        IFrameSendMessage(IFrameGet(frameId), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
    }

    std::map<uint32_t, std::string> m_names;
};

typedef std::vector<std::string> Names;

}  // namespace

// dialog: a, (plain b), container{c1, c2}, d; a container is not a dialog, so its tab
// stops sit in the dialog's order at the container's place.
TEST_F(ControlFocus, TabAndShiftTabCycleThroughTheDialogInChildOrder) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t a = TabStop(dialog, "a");
    Make(CONTROL, dialog, "b");  // a control without the tab-stop style
    uint32_t container = Make(PLAIN, dialog, "container");
    TabStop(container, "c1");
    TabStop(container, "c2");
    TabStop(dialog, "d");

    FrameSetFocus(a);
    EXPECT_EQ(Tabs(5), (Names{"c1", "c2", "d", "a", "c1"}));
    FrameSetFocus(a);
    EXPECT_EQ(Tabs(5, FRAME_MODIFIER_SHIFT), (Names{"d", "c2", "c1", "a", "d"}));
}

TEST_F(ControlFocus, TabWithOtherModifiersLeavesTheFocus) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t a = TabStop(dialog, "a");
    TabStop(dialog, "b");
    for (uint32_t modifiers : {(uint32_t)FRAME_MODIFIER_CTRL, (uint32_t)FRAME_MODIFIER_ALT, FRAME_MODIFIER_CTRL | FRAME_MODIFIER_SHIFT,
                               FRAME_MODIFIER_ALT | FRAME_MODIFIER_SHIFT}) {
        SCOPED_TRACE(modifiers);
        FrameSetFocus(a);
        EXPECT_EQ(Tabs(1, modifiers), (Names{"a"}));
    }
    // Another key is no Tab.
    Press(KEY_A);
    EXPECT_EQ(Focus(), "a");
}

// What keeps a frame in the tab order from being reached: it, or its container, is in
// the tab order but not a tab stop.
TEST_F(ControlFocus, TabPassesOverWhatCannotTakeTheFocus) {
    struct Case {
        const char* name;
        std::function<void(uint32_t container, uint32_t inner)> spoil;
    };
    const Case cases[] = {
        {"a disabled container", [](uint32_t container, uint32_t) { FrameEnable(container, false); }},
        {"a hidden container", [](uint32_t container, uint32_t) { FrameShow(container, false); }},
        {"a disabled control", [](uint32_t, uint32_t inner) { FrameEnable(inner, false); }},
        {"a hidden control", [](uint32_t, uint32_t inner) { FrameShow(inner, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t dialog = Dialog(m_rootId, "dialog");
        uint32_t a = TabStop(dialog, "a");
        uint32_t container = Make(PLAIN, dialog, "container");
        uint32_t inner = TabStop(container, "inner");
        TabStop(dialog, "z");
        c.spoil(container, inner);
        FrameSetFocus(a);
        EXPECT_EQ(Tabs(2), (Names{"z", "a"}));
        EXPECT_EQ(Tabs(2, FRAME_MODIFIER_SHIFT), (Names{"z", "a"}));
        FrameDestroy(dialog);
    }
}

// The tab-stop style counts only on a frame with the control base: a plain frame with it
// is passed over, and so is a dialog (which may use the bit for itself). A dialog inside
// the dialog keeps Tab among its own tab stops, as the nearest dialog.
TEST_F(ControlFocus, TheTabStopStyleNeedsTheControlBaseAndTheNearestDialogBindsTab) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t a = TabStop(dialog, "a");
    Make(PLAIN, dialog, "plain", CTL_STYLE_TAB_STOP);
    uint32_t inner = Dialog(dialog, "inner dialog", CTL_STYLE_TAB_STOP);
    TabStop(inner, "deep 1");
    TabStop(inner, "deep 2");
    uint32_t z = TabStop(dialog, "z");
    FrameSetFocus(a);
    EXPECT_EQ(Tabs(3), (Names{"deep 1", "deep 2", "deep 1"}));
    FrameSetFocus(z);
    EXPECT_EQ(Tabs(1), (Names{"a"}));
    EXPECT_EQ(Tabs(1, FRAME_MODIFIER_SHIFT), (Names{"z"}));
}

TEST_F(ControlFocus, TabStaysWhereThereIsNoOtherTabStop) {
    // Alone in its dialog.
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t only = TabStop(dialog, "only");
    Make(CONTROL, dialog, "no tab stop");
    FrameSetFocus(only);
    EXPECT_EQ(Tabs(2), (Names{"only", "only"}));
    EXPECT_EQ(Tabs(1, FRAME_MODIFIER_SHIFT), (Names{"only"}));
    // Outside any dialog Tab moves nothing, however many tab stops there are.
    uint32_t loose = TabStop(m_rootId, "loose");
    TabStop(m_rootId, "loose too");
    FrameSetFocus(loose);
    EXPECT_EQ(Tabs(1), (Names{"loose"}));
}

// A tab stop's own children are skipped by its Tab; inside a nested container the walk
// climbs out to the next sibling of the container.
TEST_F(ControlFocus, TabLeavesTheFocusFramesSubtreeAndClimbsOutOfContainers) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t outer = Make(PLAIN, dialog, "outer");
    uint32_t middle = Make(PLAIN, outer, "middle");
    uint32_t deep = TabStop(middle, "deep");
    TabStop(deep, "child of deep");
    TabStop(dialog, "z");
    FrameSetFocus(deep);
    EXPECT_EQ(Tabs(2), (Names{"z", "child of deep"}));
}

TEST_F(ControlFocus, ALeftClickFocusesOnlyATabStop) {
    struct Case {
        const char* name;
        bool tabStop;
        uint32_t button;
        bool focused;
    };
    const Case cases[] = {
        {"left on a tab stop", true, 0, true},
        {"right on a tab stop", true, 1, false},
        {"middle on a tab stop", true, 2, false},
        {"left on a control without the style", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t elsewhere = TabStop(m_rootId, "elsewhere");
        uint32_t clicked = Make(CONTROL, m_rootId, "clicked", c.tabStop ? CTL_STYLE_TAB_STOP : 0);
        FrameSetFocus(elsewhere);
        MouseDown(clicked, c.button);
        EXPECT_EQ(Focus(), c.focused ? "clicked" : "elsewhere");
        FrameDestroy(elsewhere);
        FrameDestroy(clicked);
    }
}

// A dialog that gets the focus hands it on to its first tab stop at once.
TEST_F(ControlFocus, ADialogPassesItsFocusToItsFirstTabStop) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    Make(CONTROL, dialog, "no tab stop");
    uint32_t container = Make(PLAIN, dialog, "container");
    TabStop(container, "first");
    TabStop(dialog, "second");
    FrameSetFocus(dialog);
    EXPECT_EQ(Focus(), "first");

    // With nothing to take it, the dialog lets the focus go rather than keep it.
    uint32_t empty = Dialog(m_rootId, "empty");
    Make(CONTROL, empty, "no tab stop");
    FrameSetFocus(empty);
    EXPECT_EQ(Focus(), "-");
}

// Activation (and a press on the dialog itself) moves the focus into the dialog, to its
// first tab stop, unless it already lies inside.
TEST_F(ControlFocus, AnActivatedDialogTakesTheFocusFromOutside) {
    uint32_t one = Dialog(m_rootId, "one", FRAME_STYLE_POPUP);
    TabStop(one, "one first");
    uint32_t oneSecond = TabStop(one, "one second");
    uint32_t two = Dialog(m_rootId, "two", FRAME_STYLE_POPUP);
    TabStop(two, "two first");
    uint32_t twoSecond = TabStop(two, "two second");

    FrameSetFocus(twoSecond);
    FrameBringToFront(one);
    EXPECT_EQ(Focus(), "one first");
    FrameSetFocus(oneSecond);
    FrameBringToFront(two);
    EXPECT_EQ(Focus(), "two first");
    // Inside the activated dialog already: the focus stays, and the dialog that went to the
    // back moves nothing either.
    FrameSetFocus(oneSecond);
    FrameBringToFront(one);
    EXPECT_EQ(Focus(), "one second");
}

TEST_F(ControlFocus, APressOnTheDialogTakesTheFocusFromOutside) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    TabStop(dialog, "first");
    uint32_t second = TabStop(dialog, "second");
    uint32_t outside = TabStop(m_rootId, "outside");
    for (uint32_t button : {0u, 1u, 2u}) {
        SCOPED_TRACE(button);
        FrameSetFocus(outside);
        MouseDown(dialog, button);
        EXPECT_EQ(Focus(), "first");
        FrameSetFocus(second);
        MouseDown(dialog, button);
        EXPECT_EQ(Focus(), "second");
    }
}

// dialog: a, container{c1}, popup{p1{p2}}; disabling the dialog reaches its whole subtree
// except the popup and what lies below it, and enabling brings it all back.
TEST_F(ControlFocus, EnablingADialogSparesItsPopups) {
    uint32_t dialog = Dialog(m_rootId, "dialog");
    uint32_t a = TabStop(dialog, "a");
    uint32_t container = Make(PLAIN, dialog, "container");
    uint32_t c1 = TabStop(container, "c1");
    uint32_t popup = Make(PLAIN, dialog, "popup", FRAME_STYLE_POPUP);
    uint32_t p1 = TabStop(popup, "p1");
    uint32_t p2 = TabStop(p1, "p2");
    const uint32_t spared[] = {popup, p1, p2};

    FrameEnable(dialog, false);
    for (uint32_t id : {a, container, c1})
        EXPECT_FALSE(FrameIsEnabled(id)) << m_names[id];
    for (uint32_t id : spared) {
        EXPECT_TRUE(FrameIsEnabled(id)) << m_names[id];
        EXPECT_TRUE(FrameIsEnabledInTree(id)) << m_names[id];
    }

    // A popup disabled on its own keeps that too.
    FrameEnable(p1, false);
    FrameEnable(dialog, true);
    for (uint32_t id : {dialog, a, container, c1, popup, p2})
        EXPECT_TRUE(FrameIsEnabled(id)) << m_names[id];
    EXPECT_FALSE(FrameIsEnabled(p1));
}

TEST_F(ControlFocus, TheLayerColourBaseStopsOnALayerOutOfRange) {
    uint32_t control = Make(CONTROL, m_rootId, "control");
    FrameRenderContentMsg msg = {1, 0, {0, 0, 10, 10}, FRAME_CONTENT_LAYERS, nullptr};
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(control), FRAME_MSG_RENDER_CONTENT, (uintptr_t)&msg, 0),
                  "add.layer < arrsize(s_layerColor)");
}
