#include "Engine/Controls/CtlEdit.h"

#include "Base/Os/Linux/OsClipboard.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrRelation.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_BACKSPACE = 18, KEY_DELETE = 19, KEY_RETURN = 20, KEY_TAB = 22, KEY_END = 23, KEY_HOME = 24,
                   KEY_LEFT = 29, KEY_RIGHT = 30, KEY_A = 65, KEY_C = 67, KEY_V = 86, KEY_X = 88,
                   KEY_NUMPAD_ENTER = 105;
constexpr uint32_t ALT = FRAME_MODIFIER_ALT, CTRL = FRAME_MODIFIER_CTRL, SHIFT = FRAME_MODIFIER_SHIFT;

struct Drawn {
    uint32_t element;
    uint32_t layer;
    float rect[4];
};

class CtlEditFixture : public ControlFixture {
protected:
    uint32_t Make(uint32_t style) { return FrameCreate(m_parent, style, 0, CtlEditProc, 0, nullptr); }

    static CCtlEdit* Obj(uint32_t edit) {
        const TArray<FrameClass*>& classes = IFrameGet(edit)->msg.m_classes;
        for (unsigned i = 0; i < classes.Count(); ++i)
            if (classes[i]->proc == CtlEditProc)
                return (CCtlEdit*)classes[i]->param;
        return nullptr;
    }
    static void Type(uint32_t edit, const std::u16string& text) {
        for (char16_t unit : text) {
            FrameCharMsg msg = {unit, 0, 0};
            IFrameSendMessage(IFrameGet(edit), FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
        }
    }
    static void Press(uint32_t edit, uint32_t key, uint32_t modifiers = 0) {
        FrameKeyDownMsg msg = {key, 0, modifiers};
        IFrameSendMessage(IFrameGet(edit), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }
    static std::u16string Text(uint32_t edit, uint32_t charCount = 512) {
        std::vector<char16_t> buffer(charCount, u'#');
        CtlEditGetText(edit, charCount, buffer.data());
        return buffer.data();
    }
    // Caret and anchor.
    static std::pair<uint32_t, uint32_t> Sel(uint32_t edit) {
        const CCtlEdit* obj = Obj(edit);
        return {obj->m_cursorIndex, obj->m_selectionTermIndex};
    }
    static void Click(uint32_t edit, float x, uint32_t flags = 0, uint32_t modifiers = 0) {
        FrameMouseMsg msg = {};
        msg.flags = flags;
        msg.x = x;
        msg.y = 5;
        msg.over = 1;
        msg.buttonState = 1;
        msg.modifiers = modifiers;
        IFrameSendMessage(IFrameGet(edit), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
    }

    // A class on top of the field that records the passes and texts it would draw.
    void Record(uint32_t edit) {
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_drawn.push_back({msg.element, msg.layer, {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]}});
                return true;
            }
            if (hdr.msgId == CTL_EDIT_MSG_RENDER_TEXT) {
                const TextLayoutRequest& r = *(const TextLayoutRequest*)wparam;
                m_texts.push_back(r.count < 0 ? std::u16string(r.text) : std::u16string(r.text, (size_t)r.count));
                m_textRects.push_back({r.rect[0], r.rect[1], r.rect[2], r.rect[3]});
                m_textFlags = r.layoutFlags;
                return true;
            }
            return false;
        };
        FrameSubclass(edit, TestFrameProc<2>, 0);
    }
    void Rebuild(uint32_t edit, float width = 200, float height = 30) {
        m_drawn.clear();
        m_texts.clear();
        m_textRects.clear();
        Build(edit, FRAME_CONTENT_ALL_LAYERS, width, height);
    }
    std::vector<Drawn> DrawnPasses(uint32_t element) const {
        std::vector<Drawn> found;
        for (const Drawn& d : m_drawn)
            if (d.element == element)
                found.push_back(d);
        return found;
    }
    float Width(uint32_t edit, const std::u16string& text) const {
        return CCtlEdit::MeasureX(edit, text.c_str(), (uint32_t)text.size());
    }

    std::vector<Drawn> m_drawn;
    std::vector<std::u16string> m_texts;
    std::vector<std::vector<float>> m_textRects;
    uint32_t m_textFlags = 0;
};

// ---- Filter and limits

TEST_F(CtlEditFixture, TheFilterShapesTypedAndSetTexts) {
    struct Case {
        uint32_t style;
        bool set;  // through set text instead of typing
        std::u16string input;
        std::u16string held;
        std::u16string read;
        uint32_t length;
    };
    const uint32_t MW = CTL_EDIT_STYLE_MULTIWORD;
    const Case cases[] = {
        {MW | CTL_EDIT_STYLE_ALPHA, false, u"  ab   cd ", u"ab cd ", u"ab cd", 5},
        {MW | CTL_EDIT_STYLE_ALPHA, true, u"  ab \t cd  ", u"ab cd ", u"ab cd", 5},
        {CTL_EDIT_STYLE_LOWERCASE | CTL_EDIT_STYLE_UPPERCASE, false, u"hELLO wORLD", u"Hello World", u"Hello World", 11},
        {CTL_EDIT_STYLE_LOWERCASE | CTL_EDIT_STYLE_UPPERCASE, true, u"hELLO wORLD", u"Hello World", u"Hello World", 11},
        {CTL_EDIT_STYLE_LOWERCASE, false, u"AbC-Z", u"abc-z", u"abc-z", 5},
        {CTL_EDIT_STYLE_UPPERCASE, false, u"aBc-z", u"ABC-Z", u"ABC-Z", 5},
        {CTL_EDIT_STYLE_NUMERIC, false, u"a1 b2-3", u"123", u"123", 3},
        {CTL_EDIT_STYLE_NUMERIC | MW, false, u" 12  34 5", u"12 34 5", u"12 34 5", 7},
        {CTL_EDIT_STYLE_ALPHA, false, u"a1\u00e9\u4e2d!", u"a\u00e9\u4e2d", u"a\u00e9\u4e2d", 3},
        {CTL_EDIT_STYLE_NO_WHITESPACE, false, u"a b\tc", u"abc", u"abc", 3},
        // Control characters become spaces, a line break too outside a multi-line field.
        {0, false, u"a\tb\nc\x7f", u"a b c ", u"a b c ", 6},
        {CTL_EDIT_STYLE_MULTILINE, false, u"a\nb", u"a\nb", u"a\nb", 3},
        {CTL_EDIT_STYLE_MULTILINE | CTL_EDIT_STYLE_NO_NEWLINE, false, u"a\nb", u"ab", u"ab", 2},
    };
    for (const Case& c : cases) {
        const uint32_t edit = Make(c.style);
        if (c.set)
            CtlEditSetText(edit, c.input.c_str());
        else
            Type(edit, c.input);
        const CCtlEdit* obj = Obj(edit);
        EXPECT_EQ(std::u16string(obj->m_text.Ptr()), c.held) << c.style << " " << c.set;
        EXPECT_EQ(Text(edit), c.read) << c.style;
        EXPECT_EQ(CtlEditGetTextLength(edit), c.length) << c.style;
        FrameDestroy(edit);
    }
}

TEST_F(CtlEditFixture, AFullFieldRefusesTypingButASelectionIsReplaced) {
    const uint32_t edit = Make(0);
    CtlEditSetMaxChars(edit, 5);
    Type(edit, u"abcdef");
    EXPECT_EQ(Text(edit), u"abcd");
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>(4, CTL_EDIT_NOTIFY_CHANGED));
    EXPECT_EQ(Obj(edit)->RoomLeft(), 0u);

    CtlEditSetSelection(edit, 3, 1);
    EXPECT_EQ(Obj(edit)->RoomLeft(), 2u);
    Type(edit, u"x");
    EXPECT_EQ(Text(edit), u"axd");
    EXPECT_EQ(Sel(edit), std::make_pair(2u, 2u));
    Type(edit, u"yz");
    EXPECT_EQ(Text(edit), u"axyd");
}

TEST_F(CtlEditFixture, LongTextsAreCutToTheLimit) {
    struct Case {
        uint32_t limit;
        std::u16string text;
        std::u16string kept;
    };
    const Case cases[] = {
        {4, u"abcdefghij", u"abc"},
        {1, u"abc", u""},
        // Never half a pair: the cut moves before a pair it would split.
        {4, u"ab\U0001F600", u"ab"},
        {5, u"ab\U0001F600", u"ab\U0001F600"},
        {4, u"a\U0001F600b", u"a\U0001F600"},
    };
    for (const Case& c : cases) {
        const uint32_t edit = Make(0);
        CtlEditSetMaxChars(edit, c.limit);
        CtlEditSetText(edit, c.text.c_str());
        EXPECT_EQ(Text(edit), c.kept) << c.limit;
        EXPECT_EQ(Sel(edit), std::make_pair((uint32_t)c.kept.size(), (uint32_t)c.kept.size()));
        // Lowering the limit later cuts the same way, with the caret clamped.
        const uint32_t later = Make(0);
        CtlEditSetText(later, c.text.c_str());
        CtlEditSetMaxChars(later, c.limit);
        EXPECT_EQ(Text(later), c.kept) << c.limit;
        EXPECT_EQ(Sel(later).first, (uint32_t)c.kept.size());
        FrameDestroy(edit);
        FrameDestroy(later);
    }
    // Setting the text, the limit or the selection tells nobody.
    EXPECT_TRUE(Notified(m_parent).empty());
}

TEST_F(CtlEditFixture, TypedPairsNeedRoomForBothHalves) {
    const std::u16string pair = u"\U0001F600";
    struct Case {
        uint32_t limit;
        std::u16string typed;
        std::u16string kept;
    };
    const Case cases[] = {
        // Room for one unit only: the first half is refused, and its second half with it.
        {4, u"ab" + pair, u"ab"},
        {5, u"ab" + pair, u"ab" + pair},
        // A second half that does not follow its first is refused; a first half alone stays.
        {0xffff, u"a" + pair.substr(1) + u"b", u"ab"},
        {0xffff, pair.substr(0, 1) + u"x", pair.substr(0, 1) + u"x"},
    };
    for (const Case& c : cases) {
        const uint32_t edit = Make(0);
        CtlEditSetMaxChars(edit, c.limit);
        Type(edit, c.typed);
        EXPECT_EQ(Text(edit), c.kept) << c.limit;
        FrameDestroy(edit);
    }
}

TEST_F(CtlEditFixture, ReadOnlyRefusesTypingAndDeleting) {
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"abc");
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, 1, 0);
    int32_t readOnly = 0;
    FrameSendMessage(edit, CTL_EDIT_MSG_GET_READ_ONLY, 0, (uintptr_t)&readOnly);
    EXPECT_EQ(readOnly, 1);
    Type(edit, u"x");
    Press(edit, KEY_BACKSPACE);
    Press(edit, KEY_DELETE, 0);
    Press(edit, KEY_X, CTRL);
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_TRUE(Notified(edit).empty());
}

// ---- Keys

TEST_F(CtlEditFixture, DeletingKeysAlwaysNotify) {
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"abc");
    CtlEditSetSelection(edit, 0, 0);
    Press(edit, KEY_BACKSPACE);  // nothing before the caret
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED});
    Press(edit, KEY_DELETE);
    EXPECT_EQ(Text(edit), u"bc");
    CtlEditSetSelection(edit, 2, 2);
    Press(edit, KEY_DELETE);  // nothing at the caret
    Press(edit, KEY_BACKSPACE);
    EXPECT_EQ(Text(edit), u"b");
    CtlEditSetText(edit, u"abcd");
    CtlEditSetSelection(edit, 1, 3);
    Press(edit, KEY_BACKSPACE);
    EXPECT_EQ(Text(edit), u"ad");
    EXPECT_EQ(Sel(edit), std::make_pair(1u, 1u));
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>(4, CTL_EDIT_NOTIFY_CHANGED));
}

TEST_F(CtlEditFixture, CaretKeysMoveCaretAndAnchor) {
    struct Case {
        uint32_t caret, anchor;
        uint32_t key, modifiers;
        uint32_t wantCaret, wantAnchor;
    };
    // "one two  three": words start at 0, 4 and 9; the end is 14.
    const Case cases[] = {
        {0, 0, KEY_LEFT, SHIFT, 0, 0},
        {0, 0, KEY_LEFT, 0, 0, 0},
        {3, 3, KEY_LEFT, 0, 2, 2},
        {3, 3, KEY_LEFT, SHIFT, 2, 3},
        {5, 2, KEY_LEFT, 0, 2, 2},
        {2, 5, KEY_RIGHT, 0, 5, 5},
        {5, 2, KEY_RIGHT, SHIFT, 6, 2},
        {14, 14, KEY_RIGHT, 0, 14, 14},
        {0, 0, KEY_RIGHT, CTRL, 4, 4},
        {4, 4, KEY_RIGHT, CTRL, 9, 9},
        {5, 5, KEY_RIGHT, CTRL, 9, 9},
        {9, 9, KEY_RIGHT, CTRL, 14, 14},
        {14, 14, KEY_LEFT, CTRL, 9, 9},
        {9, 9, KEY_LEFT, CTRL, 4, 4},
        {8, 8, KEY_LEFT, CTRL, 4, 4},
        {2, 2, KEY_LEFT, CTRL, 0, 0},
        {0, 0, KEY_RIGHT, CTRL | SHIFT, 4, 0},
        {6, 6, KEY_END, 0, 14, 14},
        {6, 6, KEY_END, SHIFT, 14, 6},
        {6, 6, KEY_HOME, 0, 0, 0},
        {6, 6, KEY_HOME, SHIFT, 0, 6},
        {6, 6, KEY_A, CTRL, 14, 0},
        {6, 6, KEY_A, 0, 6, 6},
        // Alt holds every key back.
        {6, 6, KEY_HOME, ALT, 6, 6},
        {6, 6, KEY_A, CTRL | ALT, 6, 6},
    };
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"one two  three");
    for (const Case& c : cases) {
        CtlEditSetSelection(edit, c.caret, c.anchor);
        Press(edit, c.key, c.modifiers);
        EXPECT_EQ(Sel(edit), std::make_pair(c.wantCaret, c.wantAnchor))
            << c.caret << "," << c.anchor << " key " << c.key << " mod " << c.modifiers;
    }
    EXPECT_TRUE(Notified(edit).empty());
}

TEST_F(CtlEditFixture, OneCharacterStepsTakeAPairWhole) {
    struct Case {
        std::u16string text;
        uint32_t caret, anchor;
        uint32_t key, modifiers;
        std::u16string wantText;
        uint32_t wantCaret, wantAnchor;
    };
    // "a", a pair at 1..2, "b": the caret stands at 0, 1, 3 or 4.
    const std::u16string face = u"a\U0001F600b";
    const std::u16string loneHigh = std::u16string(u"a\xd800") + u"b";
    const std::u16string loneLow = std::u16string(u"\xdc00") + u"b";
    const Case cases[] = {
        {face, 3, 3, KEY_BACKSPACE, 0, u"ab", 1, 1},
        {face, 1, 1, KEY_DELETE, 0, u"ab", 1, 1},
        {face, 3, 3, KEY_LEFT, 0, face, 1, 1},
        {face, 1, 1, KEY_RIGHT, 0, face, 3, 3},
        {face, 3, 3, KEY_LEFT, SHIFT, face, 1, 3},
        {face, 1, 1, KEY_RIGHT, SHIFT, face, 3, 1},
        {face, 4, 4, KEY_BACKSPACE, 0, u"a\U0001F600", 3, 3},
        // A caret the program set between the halves: the steps and cuts still take both.
        {face, 2, 2, KEY_BACKSPACE, 0, u"ab", 1, 1},
        {face, 2, 2, KEY_DELETE, 0, u"ab", 1, 1},
        {face, 2, 2, KEY_LEFT, 0, face, 1, 1},
        {face, 2, 2, KEY_RIGHT, 0, face, 3, 3},
        {face, 2, 4, KEY_BACKSPACE, 0, u"a", 1, 1},
        {face, 0, 2, KEY_DELETE, 0, u"b", 0, 0},
        // A lone surrogate is one character.
        {loneHigh, 2, 2, KEY_BACKSPACE, 0, u"ab", 1, 1},
        {loneHigh, 1, 1, KEY_RIGHT, 0, loneHigh, 2, 2},
        {loneLow, 0, 0, KEY_DELETE, 0, u"b", 0, 0},
        {loneLow, 1, 1, KEY_LEFT, 0, loneLow, 0, 0},
    };
    const uint32_t edit = Make(0);
    for (const Case& c : cases) {
        CtlEditSetText(edit, c.text.c_str());
        ASSERT_EQ(Text(edit), c.text);
        CtlEditSetSelection(edit, c.caret, c.anchor);
        Press(edit, c.key, c.modifiers);
        EXPECT_EQ(Text(edit), c.wantText) << c.caret << "," << c.anchor << " key " << c.key;
        EXPECT_EQ(Sel(edit), std::make_pair(c.wantCaret, c.wantAnchor))
            << c.caret << "," << c.anchor << " key " << c.key;
    }
}

TEST_F(CtlEditFixture, AClickNeverLandsInsideAPair) {
    for (uint32_t style : {0u, (uint32_t)CTL_EDIT_STYLE_PASSWORD}) {
        const uint32_t edit = Make(style);
        CtlEditSetText(edit, u"a\U0001F600b\U0001F600");
        FrameSetRect(edit, {0, 0}, {400, 30});
        FrameLayoutPass();
        uint32_t last = 0;
        for (float x = 0; x < 200; x += 0.5f) {
            Click(edit, x);
            const uint32_t caret = Sel(edit).first;
            ASSERT_TRUE(caret != 2 && caret != 5) << "style " << style << " x " << x;
            ASSERT_GE(caret, last) << "style " << style << " x " << x;
            last = caret;
        }
        EXPECT_EQ(last, 6u) << style;
    }
}

TEST_F(CtlEditFixture, ActionKeysNotifyTheParent) {
    struct Case {
        uint32_t key, modifiers;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {FRAME_KEY_ESCAPE, 0, {CTL_EDIT_NOTIFY_ESC}},
        {KEY_RETURN, 0, {CTL_EDIT_NOTIFY_ENTER}},
        {KEY_NUMPAD_ENTER, 0, {CTL_EDIT_NOTIFY_ENTER}},
        {KEY_TAB, 0, {CTL_EDIT_NOTIFY_TAB}},
        {KEY_RETURN, ALT, {}},
    };
    const uint32_t edit = Make(0);
    for (const Case& c : cases) {
        Press(edit, c.key, c.modifiers);
        EXPECT_EQ(Notified(edit), c.codes) << c.key;
    }
}

// The parent answers the field's notify of code by destroying the field.
void DestroyOnNotify(uint32_t edit, uint32_t code) {
    s_testFrameClasses[0].handler = [edit, code](const FrameMsgHdr&, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.frameId == edit && n.code == code && FrameIsValid(edit))
            FrameDestroy(edit);
        return false;
    };
}

TEST_F(CtlEditFixture, AParentMayDestroyTheFieldFromItsNotify) {
    struct Case {
        const char* what;
        uint32_t style;
        uint32_t code;
        std::function<void(uint32_t edit, uint32_t other)> before, act;
    };
    const auto none = [](uint32_t, uint32_t) {};
    const auto focus = [](uint32_t edit, uint32_t) { FrameSetFocus(edit); };
    const auto focusOther = [](uint32_t, uint32_t other) { FrameSetFocus(other); };
    const Case cases[] = {
        {"backspace", 0, CTL_EDIT_NOTIFY_CHANGED, none, [](uint32_t e, uint32_t) { Press(e, KEY_BACKSPACE); }},
        {"delete", 0, CTL_EDIT_NOTIFY_CHANGED, [](uint32_t e, uint32_t) { CtlEditSetSelection(e, 0, 0); },
         [](uint32_t e, uint32_t) { Press(e, KEY_DELETE); }},
        {"typing", 0, CTL_EDIT_NOTIFY_CHANGED, none, [](uint32_t e, uint32_t) { Type(e, u"x"); }},
        {"return", 0, CTL_EDIT_NOTIFY_ENTER, none, [](uint32_t e, uint32_t) { Press(e, KEY_RETURN); }},
        {"tab", 0, CTL_EDIT_NOTIFY_TAB, none, [](uint32_t e, uint32_t) { Press(e, KEY_TAB); }},
        {"esc", 0, CTL_EDIT_NOTIFY_ESC, none, [](uint32_t e, uint32_t) { Press(e, FRAME_KEY_ESCAPE); }},
        {"focus gained", CTL_EDIT_STYLE_ENABLE_IME, CTL_EDIT_NOTIFY_FOCUS_GAINED, none, focus},
        {"input method off", CTL_EDIT_STYLE_ENABLE_IME, CTL_EDIT_NOTIFY_CHANGED, focus, focusOther},
        {"focus lost", 0, CTL_EDIT_NOTIFY_FOCUS_LOST, focus, focusOther},
    };
    CtlEditEnableOsk(true);
    for (const Case& c : cases) {
        const uint32_t edit = Make(c.style);
        const uint32_t other = Make(0);
        CtlEditSetText(edit, u"abc");
        c.before(edit, other);
        DestroyOnNotify(edit, c.code);
        c.act(edit, other);
        EXPECT_FALSE(FrameIsValid(edit)) << c.what;
        s_testFrameClasses[0].handler = nullptr;
        FrameDestroy(other);
    }
    CtlEditEnableOsk(false);
    EXPECT_EQ(CCtlEdit::s_imeFrameId, 0u);
}

TEST_F(CtlEditFixture, ASkinMayDestroyTheFieldWhileItDraws) {
    struct Case {
        uint32_t msgId;
        uint32_t element;  // of FRAME_MSG_RENDER_CONTENT
        uint32_t caret, anchor;
    };
    const Case cases[] = {
        {CTL_EDIT_MSG_RENDER_TEXT, 0, 1, 1},
        {FRAME_MSG_RENDER_CONTENT, CTL_EDIT_PASS_HIGHLIGHT, 0, 2},
        {FRAME_MSG_RENDER_CONTENT, CTL_EDIT_PASS_CARET, 1, 1},
        {FRAME_MSG_RENDER_CONTENT, CTL_EDIT_PASS_MARK + 1, 1, 1},
    };
    const uint32_t marks[] = {1, 1, 0, 1};
    for (const Case& c : cases) {
        const uint32_t edit = Make(0);
        CtlEditSetText(edit, u"abcd");
        CtlEditSetSelection(edit, c.caret, c.anchor);
        CtlEditSetMarks(edit, 4, marks);
        s_testFrameClasses[2].handler = [c](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            // Drawing is only recorded here, as the field is built outside a content tick.
            if (hdr.msgId != CTL_EDIT_MSG_RENDER_TEXT && hdr.msgId != FRAME_MSG_RENDER_CONTENT)
                return false;
            if (hdr.msgId == c.msgId &&
                (c.msgId != FRAME_MSG_RENDER_CONTENT || ((const FrameRenderContentMsg*)wparam)->element == c.element))
                FrameDestroy(hdr.frameId);
            return true;
        };
        FrameSubclass(edit, TestFrameProc<2>, 0);
        Build(edit, FRAME_CONTENT_ALL_LAYERS, 200, 30);
        EXPECT_FALSE(FrameIsValid(edit)) << c.msgId << " " << c.element;
        s_testFrameClasses[2].handler = nullptr;
    }
}

TEST_F(CtlEditFixture, AFocusMovedOnFromTheGainedNotifyLeavesTheInputMethodAlone) {
    const uint32_t edit = Make(CTL_EDIT_STYLE_ENABLE_IME);
    const uint32_t next = Make(CTL_EDIT_STYLE_ENABLE_IME);
    s_testFrameClasses[0].handler = [edit, next](const FrameMsgHdr&, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.frameId == edit && n.code == CTL_EDIT_NOTIFY_FOCUS_GAINED)
            FrameSetFocus(next);
        return false;
    };
    FrameSetFocus(edit);
    s_testFrameClasses[0].handler = nullptr;
    EXPECT_EQ(FrameGetFocus(), next);
    EXPECT_FALSE(Obj(edit)->m_imeOn);
    EXPECT_TRUE(Obj(next)->m_imeOn);
    EXPECT_EQ(CCtlEdit::s_imeFrameId, next);
}

// ---- Pointer

TEST_F(CtlEditFixture, APressPlacesTheCaretAndADoubleClickSelectsAWord) {
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"one two  three");
    FrameSetRect(edit, {0, 0}, {400, 30});
    FrameLayoutPass();
    const float one = Width(edit, u"one");
    struct Case {
        float x;
        uint32_t caret;
    };
    const Case cases[] = {
        {-5, 0},
        {500, 14},
        {one - 1, 3},
        {one + 1, 3},
        {Width(edit, u"o") * 0.25f, 0},
        {Width(edit, u"o") * 0.75f, 1},
        {Width(edit, u"one two  three") - 1, 14},
    };
    for (const Case& c : cases) {
        Click(edit, c.x);
        EXPECT_EQ(Sel(edit), std::make_pair(c.caret, c.caret)) << c.x;
    }
    Click(edit, 0);
    Click(edit, Width(edit, u"one tw"), 0, SHIFT);
    EXPECT_EQ(Sel(edit), std::make_pair(6u, 0u));

    // The word at the caret and the spaces behind it.
    CtlEditSetSelection(edit, 5, 5);
    Click(edit, Width(edit, u"one t"), FRAME_MOUSE_DOUBLE_CLICK);
    EXPECT_EQ(Sel(edit), std::make_pair(9u, 4u));

    // Dragging with the button held moves the caret and keeps the anchor.
    Click(edit, 0);
    FrameMouseMsg move = {};
    move.x = Width(edit, u"one two");
    move.y = 5;
    move.buttonState = 1;
    IFrameSendMessage(IFrameGet(edit), FRAME_MSG_MOUSE_MOVE, (uintptr_t)&move, 0);
    EXPECT_EQ(Sel(edit), std::make_pair(7u, 0u));
    move.buttonState = 0;
    move.x = 500;
    IFrameSendMessage(IFrameGet(edit), FRAME_MSG_MOUSE_MOVE, (uintptr_t)&move, 0);
    EXPECT_EQ(Sel(edit), std::make_pair(7u, 0u));
}

// ---- Focus

TEST_F(CtlEditFixture, FocusSelectsAllAndLosingItCollapses) {
    const uint32_t edit = Make(0);
    const uint32_t keep = Make(CTL_EDIT_STYLE_KEEP_SELECTION);
    for (uint32_t e : {edit, keep}) {
        CtlEditSetText(e, u"hello");
        CtlEditSetSelection(e, 2, 1);
    }
    Notified(edit);
    FrameSetFocus(edit);
    EXPECT_EQ(Sel(edit), std::make_pair(5u, 0u));
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_FOCUS_GAINED});
    FrameSetFocus(keep);
    EXPECT_EQ(Sel(edit), std::make_pair(5u, 5u));
    EXPECT_EQ(Sel(keep), std::make_pair(2u, 1u));
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_FOCUS_LOST});
    FrameSetFocus(edit);
    EXPECT_EQ(Sel(keep), std::make_pair(2u, 1u));
    // The class makes every field a tab stop.
    EXPECT_TRUE(FrameTestStyles(edit, CTL_STYLE_TAB_STOP));
}

TEST_F(CtlEditFixture, WithoutAnOnScreenKeyboardTheFieldGoesOn) {
    CtlEditEnableOsk(true);
    const uint32_t edit = Make(0);
    FrameSetRect(edit, {0, 0}, {200, 30});
    FrameSetFocus(edit);
    EXPECT_TRUE(Obj(edit)->m_oskPending);  // kept until the first layout
    FrameLayoutPass();
    EXPECT_FALSE(Obj(edit)->m_oskPending);
    EXPECT_FALSE(Obj(edit)->m_oskShown);
    FrameGamepadActionMsg action = {0, FRAME_GAMEPAD_ACTION_ACCEPT, 0};
    uint32_t answer = 0;
    IFrameSendMessage(IFrameGet(edit), FRAME_MSG_GAMEPAD_ACTION, (uintptr_t)&action, (uintptr_t)&answer);
    EXPECT_EQ(answer, 0u);
    Type(edit, u"ok");
    EXPECT_EQ(Text(edit), u"ok");
    CtlEditEnableOsk(false);
}

// An on-screen keyboard of a platform link: it records what it is asked.
class RecordingOsk : public COsInputPlatform {
public:
    void Poll(Callback, void*) override {}
    bool IsActive() override { return true; }
    int ShowOsk(const void* parameters) override {
        const float* rect = (const float*)parameters;
        m_rect.assign(rect, rect + 4);
        ++m_shown;
        return 1;
    }
    void HideOsk() override { ++m_hidden; }

    std::vector<float> m_rect;
    int m_shown = 0, m_hidden = 0;
};

TEST_F(CtlEditFixture, AnOnScreenKeyboardGetsTheFieldsScreenRect) {
    RecordingOsk osk;
    OsInputAddPlatform(&osk, 100);
    // A screen to lay the field out on, where it stays visible and focused.
    const Vec2 savedScreen = IFrameGetScreenSize();
    IFrameSetScreenSize(800, 600);
    FrameSetRectEx(m_parent, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    // Switched off, nothing is asked.
    const uint32_t off = Make(0);
    FrameSetFocus(off);
    EXPECT_FALSE(Obj(off)->m_oskPending);
    FrameDestroy(off);

    CtlEditEnableOsk(true);
    const uint32_t edit = Make(0);
    FrameSetRect(edit, {10, 20}, {200, 30});
    FrameSetFocus(edit);
    EXPECT_EQ(osk.m_shown, 0);  // waits for the first layout
    FrameLayoutPass();
    EXPECT_EQ(osk.m_shown, 1);
    // The client rect in pixels, y downwards from the screen's top.
    const FrameBox client = FrameGetClientRect(edit);
    const Vec2 low = FrameMapPoint(edit, {0, 0}, 0);
    const float top = FrameGetRootSize().y - low.y;
    const float w = client.x1 - client.x0, h = client.y1 - client.y0;
    EXPECT_EQ(osk.m_rect, (std::vector<float>{low.x, top - h, low.x + w, top + 0.5f}));
    EXPECT_TRUE(Obj(edit)->m_oskShown);
    FrameSetFocus(0);
    EXPECT_EQ(osk.m_hidden, 1);
    EXPECT_FALSE(Obj(edit)->m_oskShown);
    // The gamepad's accept asks for it and is answered.
    FrameGamepadActionMsg action = {0, FRAME_GAMEPAD_ACTION_ACCEPT, 0};
    uint32_t answer = 0;
    IFrameSendMessage(IFrameGet(edit), FRAME_MSG_GAMEPAD_ACTION, (uintptr_t)&action, (uintptr_t)&answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(osk.m_shown, 2);
    // Destroying a field hides the keyboard it opened.
    FrameDestroy(edit);
    EXPECT_EQ(osk.m_hidden, 2);
    CtlEditEnableOsk(false);
    OsInputRemovePlatform(&osk);
    IFrameSetScreenSize(savedScreen.x, savedScreen.y);
}

// ---- Hint, password and drawing

TEST_F(CtlEditFixture, TheHintIsMeasuredAndDrawnUntilTyped) {
    const uint32_t edit = Make(0);
    Record(edit);
    EXPECT_FLOAT_EQ(Measured(edit).x, FontHeight());
    EXPECT_FLOAT_EQ(Measured(edit).y, FontHeight());
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, (uintptr_t)TextBuildCoded(7), 0);
    Arrive();
    EXPECT_EQ(Text(edit), u"");
    const Vec2 hinted = Measured(edit);
    EXPECT_FLOAT_EQ(hinted.x, Width(edit, u"_Hx"));
    Rebuild(edit);
    EXPECT_EQ(m_texts, std::vector<std::u16string>{u"_Hx"});
    EXPECT_EQ(m_textFlags, (uint32_t)(FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_MIDDLE));
    // Focused, the whole hint is highlighted.
    EXPECT_TRUE(DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT).empty());
    FrameSetFocus(edit);
    Rebuild(edit);
    ASSERT_EQ(DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT).size(), 1u);
    EXPECT_FLOAT_EQ(DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT)[0].rect[2], Width(edit, u"_Hx"));

    Type(edit, u"q");
    EXPECT_EQ(Text(edit), u"q");
    EXPECT_FLOAT_EQ(Measured(edit).x, Width(edit, u"q"));
    Rebuild(edit);
    EXPECT_EQ(m_texts, std::vector<std::u16string>{u"q"});

    // The hint is what an empty field copies and cuts, the cut telling the parent.
    Press(edit, KEY_BACKSPACE);
    Notified(edit);
    Press(edit, KEY_X, CTRL);
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED});
    // Another language decodes the hint again.
    SwitchLanguage();
    ArriveSecond();
    Rebuild(edit);
    EXPECT_EQ(m_texts, std::vector<std::u16string>{u"_Sy"});
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, 0, 0);
    Rebuild(edit);
    EXPECT_TRUE(m_texts.empty());
}

TEST_F(CtlEditFixture, APasswordFieldShowsStars) {
    const uint32_t edit = Make(CTL_EDIT_STYLE_PASSWORD);
    Record(edit);
    Type(edit, u"secret");
    EXPECT_EQ(Text(edit), u"secret");
    Rebuild(edit);
    EXPECT_EQ(m_texts, std::vector<std::u16string>{u"******"});
    EXPECT_FLOAT_EQ(Measured(edit).x, Width(edit, u"******"));
}

TEST_F(CtlEditFixture, SelectionCaretAndMarksAreDrawnInTheirPassesAndLayers) {
    const uint32_t edit = Make(0);
    Record(edit);
    CtlEditSetText(edit, u"abcdef");
    CtlEditSetSelection(edit, 4, 1);
    // Marks beyond the six characters have nothing to lie under.
    const uint32_t marks[] = {0, 1, 1, 0, 3, 3, 1, 1, 1};
    CtlEditSetMarks(edit, 9, marks);
    Rebuild(edit);
    const std::vector<Drawn> highlight = DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].layer, (uint32_t)CTL_EDIT_LAYER_HIGHLIGHT);
    EXPECT_FLOAT_EQ(highlight[0].rect[0], Width(edit, u"a"));
    EXPECT_FLOAT_EQ(highlight[0].rect[2], Width(edit, u"abcd"));
    EXPECT_FLOAT_EQ(highlight[0].rect[3], 30);
    EXPECT_TRUE(DrawnPasses(CTL_EDIT_PASS_CARET).empty());  // no caret over a selection

    const std::vector<Drawn> mark1 = DrawnPasses(CTL_EDIT_PASS_MARK + 1);
    const std::vector<Drawn> mark3 = DrawnPasses(CTL_EDIT_PASS_MARK + 3);
    ASSERT_EQ(mark1.size(), 1u);
    ASSERT_EQ(mark3.size(), 1u);
    EXPECT_EQ(mark1[0].layer, (uint32_t)CTL_EDIT_LAYER_MARKS);
    EXPECT_FLOAT_EQ(mark1[0].rect[0], Width(edit, u"a"));
    EXPECT_FLOAT_EQ(mark1[0].rect[2], Width(edit, u"abc"));
    EXPECT_FLOAT_EQ(mark3[0].rect[0], Width(edit, u"abcd"));
    EXPECT_FLOAT_EQ(mark3[0].rect[2], Width(edit, u"abcdef"));

    CtlEditSetSelection(edit, 2, 2);
    Rebuild(edit);
    EXPECT_TRUE(DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT).empty());
    const std::vector<Drawn> caret = DrawnPasses(CTL_EDIT_PASS_CARET);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0].layer, (uint32_t)CTL_EDIT_LAYER_CARET);
    EXPECT_FLOAT_EQ(caret[0].rect[0], Width(edit, u"ab") - 1);
    EXPECT_FLOAT_EQ(caret[0].rect[2], Width(edit, u"ab") + 1);
    // At the left edge the bar moves inwards.
    CtlEditSetSelection(edit, 0, 0);
    Rebuild(edit);
    ASSERT_EQ(DrawnPasses(CTL_EDIT_PASS_CARET).size(), 1u);
    EXPECT_FLOAT_EQ(DrawnPasses(CTL_EDIT_PASS_CARET)[0].rect[0], 0);
    // A read-only field shows no caret.
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, 1, 0);
    Rebuild(edit);
    EXPECT_TRUE(DrawnPasses(CTL_EDIT_PASS_CARET).empty());
}

TEST_F(CtlEditFixture, TheTextScrollsInStepsOf80ToKeepTheCaretInView) {
    const uint32_t edit = Make(0);
    Record(edit);
    const std::u16string text(60, u'm');
    CtlEditSetText(edit, text.c_str());
    const float width = 100;
    Rebuild(edit, width);
    const float caretX = Width(edit, text);
    ASSERT_GT(caretX, width);
    const float offset = -ceilf((caretX - width) / 80) * 80;
    ASSERT_EQ(m_textRects.size(), 1u);
    EXPECT_FLOAT_EQ(m_textRects[0][0], offset);
    EXPECT_FLOAT_EQ(m_textRects[0][2], width);
    // A caret left of the start brings the text back right in whole steps.
    CtlEditSetSelection(edit, 10, 10);
    Rebuild(edit, width);
    const float x = offset + Width(edit, text.substr(0, 10));
    ASSERT_LT(x, 0);
    EXPECT_FLOAT_EQ(m_textRects[0][0], std::min(offset + ceilf(-x / 80) * 80, 0.0f));
    // Home: back in whole steps, never past the start.
    Press(edit, KEY_HOME);
    Rebuild(edit, width);
    EXPECT_FLOAT_EQ(m_textRects[0][0], 0);
    // A text that fits starts at the start.
    CtlEditSetText(edit, u"mm");
    Rebuild(edit, width);
    EXPECT_FLOAT_EQ(m_textRects[0][0], 0);
}

TEST_F(CtlEditFixture, APassForAMarkOfZeroStops) {
    const uint32_t edit = Make(0);
    // Element 2 would be a mark of 0, which is never drawn.
    TestSupportUseSafeDeathTests();
    const float rect[4] = {0, 0, 10, 10};
    EXPECT_ASSERT(FrameRenderContent(edit, CTL_EDIT_PASS_MARK, 0, rect, 4, nullptr), "msg.element != 2");
}

TEST_F(CtlEditFixture, ACompositionHighlightsItsConvertedClausesOrItsSelection) {
    const uint32_t edit = Make(0);
    Record(edit);
    CtlEditSetText(edit, u"abcdefgh");
    CCtlEdit* obj = Obj(edit);
    obj->m_composing = true;
    obj->m_cursorIndex = obj->m_selectionTermIndex = 8;
    obj->m_clauses.Add({0, 2, 0});
    obj->m_clauses.Add({2, 4, 1});
    obj->m_clauses.Add({4, 6, 2});
    obj->m_clauses.Add({6, 7, 3});
    Rebuild(edit);
    // From the first clause of attribute 1 or 3 to the last one's end, in the steady layer.
    std::vector<Drawn> highlight = DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].layer, (uint32_t)CTL_EDIT_LAYER_HIGHLIGHT);
    EXPECT_FLOAT_EQ(highlight[0].rect[0], Width(edit, u"ab"));
    EXPECT_FLOAT_EQ(highlight[0].rect[2], Width(edit, u"abcdefg"));
    EXPECT_EQ(DrawnPasses(CTL_EDIT_PASS_CARET).size(), 1u);

    // With the selection flag the selection blinks in the caret's layer, without a caret.
    obj->m_compositionSelection = true;
    obj->m_selectionTermIndex = 3;
    obj->m_cursorIndex = 5;
    Rebuild(edit);
    highlight = DrawnPasses(CTL_EDIT_PASS_HIGHLIGHT);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].layer, (uint32_t)CTL_EDIT_LAYER_CARET);
    EXPECT_FLOAT_EQ(highlight[0].rect[0], Width(edit, u"abc"));
    EXPECT_FLOAT_EQ(highlight[0].rect[2], Width(edit, u"abcde"));
    EXPECT_TRUE(DrawnPasses(CTL_EDIT_PASS_CARET).empty());
    obj->m_composing = false;
    obj->m_clauses.SetCount(0);
}

TEST_F(CtlEditFixture, DuringACompositionTheLimitDiscountsTheSelection) {
    const uint32_t edit = Make(0);
    CtlEditSetMaxChars(edit, 5);
    CtlEditSetText(edit, u"abcd");
    CCtlEdit* obj = Obj(edit);
    // Six characters, two of them selected, stay while composing; seven do not.
    obj->m_composing = true;
    obj->m_text.SetCount(0);
    obj->m_text.Add(u"abcdef", 7);
    obj->m_selectionTermIndex = 4;
    obj->m_cursorIndex = 6;
    FrameMsgHdr hdr = {edit, 0, nullptr, 0, 0, 0};
    obj->ApplyLimits(hdr, false, false);
    EXPECT_EQ(Text(edit), u"abcdef");
    EXPECT_EQ(obj->RoomLeft(), 0u);
    Type(edit, u"x");
    EXPECT_EQ(Text(edit), u"abcdef");
    obj->m_text.SetCount(0);
    obj->m_text.Add(u"abcdefg", 8);
    obj->ApplyLimits(hdr, false, false);
    EXPECT_EQ(Text(edit), u"abcd");
    EXPECT_EQ(Sel(edit), std::make_pair(4u, 4u));
    obj->m_composing = false;
}

// ---- Messages

TEST_F(CtlEditFixture, GetTextCopiesWithinTheBuffer) {
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"abcdef");
    EXPECT_EQ(Text(edit, 4), u"abc");
    EXPECT_EQ(Text(edit, 1), u"");
    const uint32_t words = Make(CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA);
    Type(words, u"ab ");
    EXPECT_EQ(Text(words, 3), u"ab");
    EXPECT_EQ(Text(words), u"ab");
}

TEST_F(CtlEditFixture, MisuseStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(Make(CTL_EDIT_STYLE_ENABLE_IME | CTL_EDIT_STYLE_PASSWORD),
                  "!( (*msg.styles & CTL_EDIT_STYLE_ENABLE_IME) && (*msg.styles & CTL_EDIT_STYLE_PASSWORD) )");
    EXPECT_ASSERT(Make(CTL_EDIT_STYLE_MULTIWORD),
                  "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && !(*msg.styles & (CTL_EDIT_STYLE_ALPHA | "
                  "CTL_EDIT_STYLE_NUMERIC)) )");
    EXPECT_ASSERT(Make(CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_NUMERIC | CTL_EDIT_STYLE_NO_WHITESPACE),
                  "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && (*msg.styles & CTL_EDIT_STYLE_NO_WHITESPACE) )");
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"ab");
    EXPECT_ASSERT(CtlEditSetSelection(edit, 3, 0), "selection.cursorIndex < m_text.Count()");
    EXPECT_ASSERT(CtlEditSetSelection(edit, 0, 3), "selection.selectionTermIndex < m_text.Count()");
    EXPECT_ASSERT(CtlEditSetMaxChars(edit, 0), "charCount >= 1");
    EXPECT_ASSERT(CtlEditSetMarks(edit, 2, nullptr), "values");
    EXPECT_ASSERT(CtlEditSetText(edit, nullptr), "text");
    EXPECT_ASSERT(CtlEditGetText(edit, 4, nullptr), "text");
    EXPECT_ASSERT(FrameSendMessage(edit, CTL_EDIT_MSG_GET_READ_ONLY, 0, 0), "readOnly");
    EXPECT_ASSERT(FrameSendMessage(edit, CTL_EDIT_MSG_GET_TEXT_LENGTH, 0, 0), "textLen");
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(edit), FRAME_MSG_GET_BORDERS, 0, 0), "param");
}

TEST_F(CtlEditFixture, BordersAndCreatedSettings) {
    const uint32_t edit = Make(0);
    const FrameBorders borders = FrameGetBorders(edit);
    EXPECT_EQ(borders.left, 4);
    EXPECT_EQ(borders.bottom, 4);
    EXPECT_EQ(borders.right, 4);
    EXPECT_EQ(borders.top, 4);
}

// ---- Caps-lock warning

TEST_F(CtlEditFixture, ACapsWarningComesOnlyFromASkin) {
    const uint32_t plain = Make(CTL_EDIT_STYLE_PASSWORD);
    Press(plain, 5);
    FrameSetFocus(plain);
    EXPECT_EQ(FrameGetChild(plain, CTL_EDIT_CHILD_CAPS_WARNING), 0u);

    const uint32_t skinned = Make(CTL_EDIT_STYLE_PASSWORD);
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_EDIT_MSG_GET_CAPS_WARNING)
            return false;
        ((CtlEditCapsWarning*)lparam)->codedText = TextBuildCoded(1);
        return true;
    };
    FrameSubclass(skinned, TestFrameProc<3>, 0);
    FrameMsgHdr hdr = {skinned, 0, nullptr, (uint32_t)CTL_EDIT_STYLE_PASSWORD, 0, 0};
    Obj(skinned)->ShowCapsWarning(hdr, true);
    const uint32_t warning = FrameGetChild(skinned, CTL_EDIT_CHILD_CAPS_WARNING);
    ASSERT_NE(warning, 0u);
    EXPECT_TRUE(FrameTestStyles(warning, FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT));
    EXPECT_EQ(FrameGetOpacity(warning), 0);
    // Placed at the field's top, 16 units in from its right edge.
    Arrive();
    FrameSetRect(skinned, {0, 0}, {300, 30});
    FrameLayoutPass();
    // Placed with its top at the field's top, its right edge 16 units in from the right
    // (the client rect is 292 x 22 inside the borders).
    FramePlacement placement;
    FrameGetPlacement(warning, &placement);
    const Vec2 size = FrameMeasure(warning, {200, 0});
    EXPECT_GT(size.x, 0);
    EXPECT_FLOAT_EQ(placement.x2, 292 - 16);
    EXPECT_FLOAT_EQ(placement.x1, 292 - 16 - size.x);
    EXPECT_FLOAT_EQ(placement.y2, 22);
    EXPECT_FLOAT_EQ(placement.y1, 22 - size.y);
    // It fades in, and out again when the field is typed into.
    FrameContentTick(0.1f);
    FrameContentTick(0.1f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(warning), 1);
    Type(skinned, u"x");
    FrameContentTick(0.1f);
    FrameContentTick(0.1f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(warning), 0);
}

TEST_F(CtlEditFixture, AWarningSkinMayDestroyTheFieldWhileItIsMeasured) {
    const uint32_t edit = Make(CTL_EDIT_STYLE_PASSWORD);
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_EDIT_MSG_GET_CAPS_WARNING)
            return false;
        ((CtlEditCapsWarning*)lparam)->codedText = TextBuildCoded(1);
        ((CtlEditCapsWarning*)lparam)->proc = TestFrameProc<4>;
        return true;
    };
    FrameSubclass(edit, TestFrameProc<3>, 0);
    FrameMsgHdr hdr = {edit, 0, nullptr, (uint32_t)CTL_EDIT_STYLE_PASSWORD, 0, 0};
    ASSERT_TRUE(Obj(edit)->ShowCapsWarning(hdr, true));
    ASSERT_NE(FrameGetChild(edit, CTL_EDIT_CHILD_CAPS_WARNING), 0u);
    bool asked = false;
    s_testFrameClasses[4].handler = [&asked](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_MEASURE || asked)
            return false;
        asked = true;
        FrameDestroy(FrameGetParent(hdr.frameId));
        return true;
    };
    FrameSetRect(edit, {0, 0}, {300, 30});
    FrameLayoutPass();
    s_testFrameClasses[3].handler = nullptr;
    s_testFrameClasses[4].handler = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_FALSE(FrameIsValid(edit));
}

}  // namespace

// ---- Clipboard, on a display of its own

namespace {

class CtlEditClipboard : public CtlEditFixture {
protected:
    void SetUp() override {
        CtlEditFixture::SetUp();
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
        m_window = SDL_CreateWindow("edit clipboard", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override {
        if (m_window)
            SDL_DestroyWindow(m_window);
        // The next test's display is another server.
        if (OsSdlIsHeld())
            OsSdlShutdown();
        CtlEditFixture::TearDown();
    }
    static std::u16string Clipboard() {
        TArray<char16_t> text;
        return OsClipboardGetText(1024, &text);
    }

    TestXvfb m_x;
    SDL_Window* m_window = nullptr;
};

TEST_F(CtlEditClipboard, PasteIsCutToTheRoomLeft) {
    struct Case {
        uint32_t limit;
        std::u16string before;
        uint32_t caret, anchor;
        std::u16string clipboard;
        std::u16string after;
        bool notified;
    };
    const std::u16string pair = u"\U0001F600";
    const Case cases[] = {
        {0xffff, u"ad", 1, 1, u"bc", u"abcd", true},
        {6, u"ad", 1, 1, u"bcxyz", u"abcxd", true},
        {6, u"abcd", 1, 3, u"123456", u"a123d", true},
        {6, u"abcde", 5, 5, u"x", u"abcde", false},
        // A pair that does not fit is left out whole, one that does is kept whole.
        {6, u"abc", 3, 3, u"x" + pair, u"abcx", true},
        {6, u"ab", 2, 2, u"x" + pair, u"abx" + pair, true},
        {4, u"ab", 2, 2, pair, u"ab", false},
    };
    for (const Case& c : cases) {
        const uint32_t edit = Make(0);
        CtlEditSetMaxChars(edit, c.limit);
        CtlEditSetText(edit, c.before.c_str());
        CtlEditSetSelection(edit, c.caret, c.anchor);
        OsClipboardSetText(c.clipboard.c_str());
        Notified(edit);
        Press(edit, KEY_V, CTRL);
        EXPECT_EQ(Text(edit), c.after) << c.limit << " " << (int)c.before.size();
        EXPECT_EQ(Notified(edit).size(), c.notified ? 1u : 0u);
        FrameDestroy(edit);
    }
    // Pasted text is filtered as a whole.
    const uint32_t digits = Make(CTL_EDIT_STYLE_NUMERIC);
    OsClipboardSetText(u"a1b2");
    Press(digits, KEY_V, CTRL);
    EXPECT_EQ(Text(digits), u"12");
    const uint32_t noPaste = Make(CTL_EDIT_STYLE_NO_PASTE);
    Press(noPaste, KEY_V, CTRL);
    EXPECT_EQ(Text(noPaste), u"");
}

TEST_F(CtlEditClipboard, CopyAndCutTakeTheSelectionButNotAPassword) {
    const uint32_t edit = Make(0);
    CtlEditSetText(edit, u"hello world");
    CtlEditSetSelection(edit, 5, 11);
    OsClipboardSetText(u"before");
    Press(edit, KEY_C, CTRL);
    EXPECT_EQ(Clipboard(), u" world");
    EXPECT_TRUE(Notified(edit).empty());
    CtlEditSetSelection(edit, 5, 0);
    Press(edit, KEY_X, CTRL);
    EXPECT_EQ(Clipboard(), u"hello");
    EXPECT_EQ(Text(edit), u" world");
    EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED});
    // An empty selection cuts nothing.
    Press(edit, KEY_X, CTRL);
    EXPECT_EQ(Clipboard(), u"hello");
    EXPECT_TRUE(Notified(edit).empty());

    const uint32_t password = Make(CTL_EDIT_STYLE_PASSWORD);
    CtlEditSetText(password, u"secret");
    CtlEditSetSelection(password, 0, 6);
    OsClipboardSetText(u"kept");
    Press(password, KEY_C, CTRL);
    Press(password, KEY_X, CTRL);
    EXPECT_EQ(Clipboard(), u"kept");
    EXPECT_EQ(Text(password), u"secret");
    EXPECT_TRUE(Notified(password).empty());
}


TEST_F(CtlEditClipboard, APasteOrCutNotifyMayDestroyTheField) {
    for (uint32_t key : {KEY_V, KEY_X}) {
        const uint32_t edit = Make(0);
        CtlEditSetText(edit, u"abc");
        CtlEditSetSelection(edit, 0, 2);
        OsClipboardSetText(u"xy");
        DestroyOnNotify(edit, CTL_EDIT_NOTIFY_CHANGED);
        Press(edit, key, CTRL);
        EXPECT_FALSE(FrameIsValid(edit)) << key;
        s_testFrameClasses[0].handler = nullptr;
    }
}

// The caps-lock state is the window system's: it is set here on a display of its own.
class CtlEditCapsLock : public CtlEditClipboard {
protected:
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        CtlEditClipboard::TearDown();
    }
};

TEST_F(CtlEditCapsLock, FocusShowsTheWarningAndASkinMayDestroyTheFieldAskedForIt) {
    SDL_SetModState(KMOD_CAPS);
    ASSERT_TRUE(FrameIsKeyToggled(5));
    for (const bool destroy : {false, true}) {
        const uint32_t edit = Make(CTL_EDIT_STYLE_PASSWORD);
        s_testFrameClasses[3].handler = [destroy](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId != CTL_EDIT_MSG_GET_CAPS_WARNING)
                return false;
            ((CtlEditCapsWarning*)lparam)->codedText = TextBuildCoded(1);
            if (destroy)
                FrameDestroy(hdr.frameId);
            return true;
        };
        FrameSubclass(edit, TestFrameProc<3>, 0);
        Notified(edit);
        FrameSetFocus(edit);
        s_testFrameClasses[3].handler = nullptr;
        if (destroy) {
            EXPECT_FALSE(FrameIsValid(edit));
            continue;
        }
        EXPECT_NE(FrameGetChild(edit, CTL_EDIT_CHILD_CAPS_WARNING), 0u);
        EXPECT_EQ(Notified(edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_FOCUS_GAINED});
        FrameDestroy(edit);
    }
}

}  // namespace
