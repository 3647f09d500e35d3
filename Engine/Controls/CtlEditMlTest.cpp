#include "Engine/Controls/CtlEdit.h"

#include "Base/Rtl/Str.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrRelation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The multi-line edit: its view of wrapped lines, the keys that move through them, the wheel
// and the scroll bar. The field is wide enough that no line wraps unless a test makes one
// long, and PAGE lines high.

namespace {

constexpr uint32_t KEY_BACKSPACE = 18, KEY_DELETE = 19, KEY_RETURN = 20, KEY_END = 23, KEY_HOME = 24,
                   KEY_PAGE_DOWN = 26, KEY_PAGE_UP = 27, KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31,
                   KEY_NUMPAD_ENTER = 105;
constexpr uint32_t CTRL = FRAME_MODIFIER_CTRL, SHIFT = FRAME_MODIFIER_SHIFT;
constexpr float WIDTH = 400;
constexpr uint32_t PAGE = 3;
constexpr uint32_t ALL_LAYERS = (1u << FRAME_CONTENT_LAYERS) - 1;

// Ten lines "l0" to "l9": line k starts at 3k.
const char16_t TEN_LINES[] = u"l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9";

struct Quad {
    uint32_t pass;
    uint32_t layer;
    float rect[4];
};

class CtlEditMlTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // A listener on top of the field: what it asks to draw, answered here as the rebuilds
        // are sent outside the content tick.
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            if (hdr.msgId == CTL_EDIT_MSG_RENDER_TEXT) {
                const TextLayoutRequest& request = *(const TextLayoutRequest*)wparam;
                m_drawn = std::u16string(request.text, request.count < 0 ? StrLen(request.text) : request.count);
                m_drawnFlags = request.layoutFlags;
                m_drawnRight = request.rect[2];
                return true;
            }
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_quads.push_back({msg.element, msg.layer, {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]}});
                return true;
            }
            if (hdr.msgId == CTL_EDIT_MSG_GET_CHILD_PROCS && m_scrollSkin) {
                ((CtlEditChildProcs*)lparam)->scrollProc = m_scrollSkin;
                return true;
            }
            return false;
        };
    }

    float Pitch() const { return FontHeight() + 2; }

    uint32_t Make(uint32_t style = 0, const char16_t* text = nullptr, uint32_t lines = PAGE) {
        // The listener is the top class from the start, so that it hears the field's creation.
        s_testFrameClasses[2].base = CtlEditProc;
        m_edit = FrameCreate(m_parent, CTL_EDIT_STYLE_MULTILINE | style, 1, TestFrameProc<2>, 0, nullptr);
        m_height = lines * Pitch() - 1;
        if (text)
            CtlEditSetText(m_edit, text);
        Rebuild();
        s_testFrameCalls.clear();
        return m_edit;
    }
    void Rebuild() {
        m_drawn = u"-";
        m_quads.clear();
        Build(m_edit, ALL_LAYERS, WIDTH, m_height);
    }
    void Press(uint32_t key, uint32_t modifiers = 0) {
        FrameKeyDownMsg msg = {key, 0, modifiers};
        IFrameSendMessage(IFrameGet(m_edit), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }
    void Type(char16_t ch) {
        FrameCharMsg msg = {ch, 0, 0};
        IFrameSendMessage(IFrameGet(m_edit), FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
    }
    void Wheel(float amount) {
        FrameMouseMsg msg = {};
        msg.amount = amount;
        msg.over = 1;
        IFrameSendMessage(IFrameGet(m_edit), FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&msg, 0);
    }
    void Click(float x, float y) {
        FrameMouseMsg msg = {};
        msg.button = 0;
        msg.x = x;
        msg.y = y;
        msg.over = 1;
        msg.buttonState = 1;
        IFrameSendMessage(IFrameGet(m_edit), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
    }
    std::u16string Text() {
        char16_t buffer[256] = {};
        CtlEditGetText(m_edit, 256, buffer);
        return buffer;
    }
    // The caret's index: a marker typed there is found and taken back.
    uint32_t Caret() {
        const std::u16string before = Text();
        Type(u'|');
        const std::u16string after = Text();
        const size_t at = after.find(u'|');
        EXPECT_NE(at, std::u16string::npos) << "nothing typed";
        if (at == std::u16string::npos)
            return ~0u;
        Press(KEY_BACKSPACE);
        EXPECT_EQ(Text(), before);
        s_testFrameCalls.clear();
        return (uint32_t)at;
    }
    uint32_t Bar() { return FrameGetChild(m_edit, CTL_EDIT_CHILD_SCROLL); }
    int32_t BarPos() {
        int32_t pos = -1;
        FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
        return pos;
    }
    uint32_t BarSize() {
        uint32_t size = 0;
        FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        return size;
    }
    CtlScrollRange BarRange() {
        CtlScrollRange range = {-9, -9};
        return *CtlScrollGetRange(&range, Bar());
    }
    // The first line in view after a rebuild, as the scroll bar shows it.
    int32_t FirstLine() {
        Rebuild();
        return BarPos();
    }
    std::vector<Quad> Quads(uint32_t pass) const {
        std::vector<Quad> quads;
        for (const Quad& quad : m_quads)
            if (quad.pass == pass)
                quads.push_back(quad);
        return quads;
    }
    float X(const char16_t* text) const {
        const float rect[4] = {0, 0, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
        float size[2];
        FrameMeasureText(size, m_parent, text, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
        return size[0];
    }

    uint32_t m_edit = 0;
    float m_height = 0;
    std::u16string m_drawn;
    uint32_t m_drawnFlags = 0;
    float m_drawnRight = 0;
    std::vector<Quad> m_quads;
    FrameProc m_scrollSkin = nullptr;
};

}  // namespace

TEST_F(CtlEditMlTest, OnlyTheLinesInViewAreDrawn) {
    Make(0, TEN_LINES);
    EXPECT_EQ(m_drawn, u"l0\nl1\nl2\n");
    EXPECT_EQ(m_drawnFlags, 0u);
    // A caret put out of view brings its line in at the bottom.
    CtlEditSetSelection(m_edit, 13, 13);
    Rebuild();
    EXPECT_EQ(m_drawn, u"l2\nl3\nl4\n");
    EXPECT_EQ(BarPos(), 2);
}

TEST_F(CtlEditMlTest, PagingMovesTheCaretAPageAndShowsIt) {
    struct Case {
        const char* name;
        uint32_t caret;
        std::vector<uint32_t> keys;
        uint32_t caretAfter;
        int32_t firstAfter;
    };
    const Case cases[] = {
        {"down from the top", 0, {KEY_PAGE_DOWN}, 9, 3},
        {"down keeps the x", 1, {KEY_PAGE_DOWN}, 10, 3},
        {"the last page ends the view", 0, {KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_PAGE_DOWN}, 27, 7},
        {"past the last line: the end", 0, {KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_PAGE_DOWN}, 29, 7},
        {"up at 0: nothing moves", 0, {KEY_PAGE_UP}, 0, 0},
        {"up within the first page: the start", 4, {KEY_PAGE_UP}, 0, 0},
        {"up from the last page", 28, {KEY_PAGE_UP}, 19, 4},
        {"down and up again", 1, {KEY_PAGE_DOWN, KEY_PAGE_UP}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, TEN_LINES);
        CtlEditSetSelection(m_edit, c.caret, c.caret);
        Rebuild();
        for (uint32_t key : c.keys)
            Press(key);
        EXPECT_EQ(FirstLine(), c.firstAfter);
        EXPECT_EQ(m_drawn.substr(0, 2), u"l" + std::u16string(1, (char16_t)(u'0' + c.firstAfter)));
        EXPECT_EQ(Caret(), c.caretAfter);
        FrameDestroy(m_edit);
    }
}

// Between two long lines a short one: down twice comes back to the x the caret left.
TEST_F(CtlEditMlTest, LineMovesKeepTheRememberedX) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> keys;  // key, modifiers
        uint32_t caretAfter;
    };
    const Case cases[] = {
        {"down to the short line's end", {{KEY_DOWN, 0}}, 9},
        {"down twice: the old x", {{KEY_DOWN, 0}, {KEY_DOWN, 0}}, 14},
        {"and back up", {{KEY_DOWN, 0}, {KEY_DOWN, 0}, {KEY_UP, 0}, {KEY_UP, 0}}, 4},
        {"a move along the line takes its x", {{KEY_DOWN, 0}, {KEY_LEFT, 0}, {KEY_DOWN, 0}}, 11},
        {"up on the first line: nothing", {{KEY_UP, 0}}, 4},
        {"down on the last line: nothing", {{KEY_DOWN, 0}, {KEY_DOWN, 0}, {KEY_DOWN, 0}}, 14},
        {"an edit that leaves the index takes the caret's x", {{KEY_DOWN, 0}, {KEY_DELETE, 0}, {KEY_UP, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, u"xxxxxx\nxx\nxxxxxx");
        CtlEditSetSelection(m_edit, 4, 4);
        Rebuild();
        for (const auto& [key, modifiers] : c.keys) {
            Press(key, modifiers);
            Rebuild();
        }
        EXPECT_EQ(Caret(), c.caretAfter);
        FrameDestroy(m_edit);
    }
}

TEST_F(CtlEditMlTest, HomeAndEndStayOnTheLineUnlessCtrl) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        uint32_t caretAfter;
    };
    const Case cases[] = {
        {"end of the line", {{KEY_END, 0}}, 7},
        {"start of the line", {{KEY_HOME, 0}}, 4},
        {"end of the text", {{KEY_END, CTRL}}, 14},
        {"start of the text", {{KEY_HOME, CTRL}}, 0},
        {"end remembers the line's width", {{KEY_END, 0}, {KEY_DOWN, 0}}, 11},
        {"home remembers 0", {{KEY_HOME, 0}, {KEY_DOWN, 0}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, u"xxx\nxxx\nxxxxxx");
        CtlEditSetSelection(m_edit, 5, 5);
        Rebuild();
        for (const auto& [key, modifiers] : c.keys)
            Press(key, modifiers);
        EXPECT_EQ(Caret(), c.caretAfter);
        FrameDestroy(m_edit);
    }
}

// With Shift the anchor stays: what is typed then replaces the range the move spanned.
TEST_F(CtlEditMlTest, ShiftedMovesSelect) {
    struct Case {
        uint32_t key, modifiers;
        const char16_t* after;
    };
    const Case cases[] = {
        {KEY_END, SHIFT, u"abc\naX\nabc"},
        {KEY_HOME, SHIFT, u"abc\nXbc\nabc"},
        {KEY_END, SHIFT | CTRL, u"abc\naX"},
        {KEY_DOWN, SHIFT, u"abc\naXbc"},
        {KEY_UP, SHIFT, u"aXbc\nabc"},
        {KEY_PAGE_DOWN, SHIFT, u"abc\naX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Make(0, u"abc\nabc\nabc");
        CtlEditSetSelection(m_edit, 5, 5);
        Rebuild();
        Press(c.key, c.modifiers);
        Type(u'X');
        EXPECT_EQ(Text(), c.after);
        FrameDestroy(m_edit);
    }
}

TEST_F(CtlEditMlTest, TheViewFollowsTheCaret) {
    struct Case {
        const char* name;
        uint32_t caret;
        int32_t firstBefore;  // from the scroll bar; -1 where the caret puts it
        uint32_t key, modifiers;
        int32_t firstAfter;
    };
    const Case cases[] = {
        {"down off the bottom: one line", 6, -1, KEY_DOWN, 0, 1},
        {"right onto the next line: one line", 8, -1, KEY_RIGHT, 0, 1},
        {"to the end: the last page", 0, -1, KEY_END, CTRL, 7},
        {"back to the start", 29, -1, KEY_HOME, CTRL, 0},
        {"up off the top: one line", 21, 7, KEY_UP, 0, 6},
        {"a line break typed at the bottom", 29, -1, KEY_RETURN, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, TEN_LINES);
        CtlEditSetSelection(m_edit, c.caret, c.caret);
        Rebuild();
        if (c.firstBefore >= 0) {
            FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, (uintptr_t)c.firstBefore, 0);
            ASSERT_EQ(FirstLine(), c.firstBefore);
        }
        Press(c.key, c.modifiers);
        EXPECT_EQ(FirstLine(), c.firstAfter);
        FrameDestroy(m_edit);
    }
}

// Whole steps of 120 move one line each time one completes, however many it completes; a
// turn of the wheel starts the gathering again.
TEST_F(CtlEditMlTest, TheWheelMovesOneLinePerStepTaken) {
    struct Case {
        std::vector<float> deltas;
        int32_t firstAfter;
    };
    const Case cases[] = {
        {{-120}, 1},
        {{-60, -60}, 1},
        {{-360}, 1},
        {{-120, -120, -120}, 3},
        {{-60, 60, -60}, 0},
        {{-100, 80, -100}, 0},
        {{-120, 120}, 0},
        {{120}, 0},
        {{-120, -120, -120, -120, -120, -120, -120, -120, -120, -120}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.deltas));
        Make(0, TEN_LINES);
        for (float delta : c.deltas)
            Wheel(delta);
        EXPECT_EQ(FirstLine(), c.firstAfter);
        // The view moves, the caret stays.
        EXPECT_EQ(Caret(), 0u);
        FrameDestroy(m_edit);
    }
}

TEST_F(CtlEditMlTest, ScrollBarNotifiesMoveTheView) {
    struct Case {
        uint32_t code;
        uintptr_t data;
        int32_t firstAfter;
    };
    const Case cases[] = {
        {CTL_SCROLL_NOTIFY_LINE_NEXT, 0, 4}, {CTL_SCROLL_NOTIFY_LINE_PREV, 0, 2}, {CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 6},
        {CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 0}, {CTL_SCROLL_NOTIFY_POS, 5, 5},       {CTL_SCROLL_NOTIFY_POS, 100, 7},
        {CTL_SCROLL_NOTIFY_POS, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Make(0, TEN_LINES);
        FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, 3, 0);
        ASSERT_EQ(FirstLine(), 3);
        FrameNotify(Bar(), c.code, c.data, 0);
        EXPECT_EQ(FirstLine(), c.firstAfter);
        EXPECT_EQ(Caret(), 0u);
        FrameDestroy(m_edit);
    }
}

TEST_F(CtlEditMlTest, MisuseStops) {
    Make(0, TEN_LINES);
    EXPECT_DEATH(FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, 0xffffffffu, 0), "0<=\\(int\\)msg.notifyData");
    FrameDestroy(Bar());
    EXPECT_DEATH(Rebuild(), "scrollFrameId");
}

// All lines fit: the page is the whole text. Otherwise the bar counts first lines, a page
// of one, up to the first line from which the rest fits.
TEST_F(CtlEditMlTest, TheScrollBarCountsLines) {
    std::u16string wrapped;
    while (X(wrapped.c_str()) < WIDTH + 50)
        wrapped += u"word ";
    wrapped += u"end";
    std::u16string many;
    for (unsigned i = 0; i < 1500; ++i)
        many += u"x\n";
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t size;
        uint32_t rangeMax;
    };
    const Case cases[] = {
        {"empty", u"", 1, 0},
        {"two lines", u"a\nb", 2, 1},
        {"as many lines as fit", u"a\nb\nc", 3, 2},
        {"a break at the end makes a line", u"a\nb\nc\n", 1, 1},
        {"ten lines", TEN_LINES, 1, 7},
        {"one long line wrapped", wrapped, 2, 1},
        {"more lines than one layout takes", many, 1, 1501 - PAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, c.text.c_str());
        EXPECT_EQ(BarSize(), c.size);
        EXPECT_EQ(BarRange().min, 0);
        EXPECT_EQ(BarRange().max, (int32_t)c.rangeMax);
        EXPECT_EQ(BarPos(), 0);
        FrameDestroy(m_edit);
    }
}

TEST_F(CtlEditMlTest, ReturnTypesALineBreakThenNotifiesEnter) {
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t key;
        bool readOnly;
        const char16_t* after;
        std::vector<uint32_t> notifies;
    };
    const Case cases[] = {
        {"return", 0, KEY_RETURN, false, u"a\nb", {CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_ENTER}},
        {"numpad enter", 0, KEY_NUMPAD_ENTER, false, u"a\nb", {CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_ENTER}},
        {"no line breaks allowed", CTL_EDIT_STYLE_NO_NEWLINE, KEY_RETURN, false, u"ab", {CTL_EDIT_NOTIFY_ENTER}},
        {"read-only", 0, KEY_RETURN, true, u"ab", {CTL_EDIT_NOTIFY_ENTER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style, u"ab");
        CtlEditSetSelection(m_edit, 1, 1);
        FrameSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, c.readOnly, 0);
        Notified(m_edit);
        Press(c.key);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Notified(m_edit), c.notifies);
        FrameDestroy(m_edit);
    }
}

// The bar takes its width and a quarter font height off the text's right; without a bar
// the text has the whole width.
TEST_F(CtlEditMlTest, NoScrollbarHidesTheBarAndWidensTheText) {
    Make(0, TEN_LINES);
    ASSERT_TRUE(Bar());
    EXPECT_TRUE(FrameIsShown(Bar()));
    const float barWidth = FrameMeasure(Bar(), {FRAME_MEASURE_UNBOUNDED, m_height}).x;
    EXPECT_GT(barWidth, 0);
    EXPECT_FLOAT_EQ(m_drawnRight, WIDTH - barWidth - FontHeight() / 4);
    FrameDestroy(m_edit);

    Make(CTL_EDIT_STYLE_NO_SCROLLBAR, TEN_LINES);
    ASSERT_TRUE(Bar());
    EXPECT_FALSE(FrameIsShown(Bar()));
    EXPECT_FLOAT_EQ(m_drawnRight, WIDTH);
    // Still scrolled by the keys.
    Press(KEY_END, CTRL);
    EXPECT_EQ(FirstLine(), 7);
}

TEST_F(CtlEditMlTest, CreatedMakesTheBarFromTheAnsweredProc) {
    s_testFrameClasses[3].base = CtlScrollProc;
    m_scrollSkin = TestFrameProc<3>;
    s_testFrameCalls.clear();
    Make();
    const uint32_t bar = Bar();
    ASSERT_TRUE(bar);
    // The bar's messages pass the answered proc first.
    int32_t pos = -1;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
    bool skinned = false;
    for (const TestFrameCall& call : s_testFrameCalls)
        skinned = skinned || (call.proc == 3 && call.frameId == bar && call.msgId == CTL_SCROLL_MSG_GET_POS);
    EXPECT_TRUE(skinned);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(IFrameGet(m_edit)->mouse.m_flags & FRAME_MOUSE_FLAG_WHEEL, (uint32_t)FRAME_MOUSE_FLAG_WHEEL);
    EXPECT_EQ(FrameGetGamepadFlags(m_edit) & 57u, 57u);
}

TEST_F(CtlEditMlTest, ThePointerPlacesTheCaretOnTheLineUnderIt) {
    struct Case {
        const char* name;
        float x, rowsDown;  // rows below the field's top edge; negative above it
        uint32_t caret;
    };
    const Case cases[] = {
        {"the first line shown", 0, 0.5f, 6},
        {"past a line's end", WIDTH - 20, 0.5f, 8},
        {"the second line", 0, 1.5f, 9},
        {"below the last line shown", 0, 5, 12},
        {"above the top", 0, -2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, TEN_LINES);
        // Focused before: gaining the focus would select everything.
        FrameSetFocus(m_edit);
        CtlEditSetSelection(m_edit, 13, 13);
        ASSERT_EQ(FirstLine(), 2);
        Click(c.x, m_height - c.rowsDown * Pitch());
        EXPECT_EQ(Caret(), c.caret);
        FrameDestroy(m_edit);
    }
}

// A click on the very place a vertical move left the caret still makes the click's x the one
// the next vertical move keeps.
TEST_F(CtlEditMlTest, AClickTakesItsOwnX) {
    Make(0, u"xxxxxx\nxx\nxxxxxx");
    FrameSetFocus(m_edit);
    CtlEditSetSelection(m_edit, 4, 4);
    Rebuild();
    // Down to the short line's end, a click there, up.
    Press(KEY_DOWN);
    Rebuild();
    Click(WIDTH - 20, m_height - 1.5f * Pitch());
    Rebuild();
    Press(KEY_UP);
    EXPECT_EQ(Caret(), 2u);
}

TEST_F(CtlEditMlTest, SettingTheTextPutsTheCaretAndViewAtTheStart) {
    Make(0, TEN_LINES);
    Press(KEY_END, CTRL);
    ASSERT_EQ(FirstLine(), 7);
    CtlEditSetText(m_edit, TEN_LINES);
    EXPECT_EQ(FirstLine(), 0);
    EXPECT_EQ(Caret(), 0u);
}

// A selection across a line break is highlighted on both lines, a pitch apart; the caret
// bar stands on its own line only.
TEST_F(CtlEditMlTest, HighlightsAndTheCaretAreDrawnPerLine) {
    Make(0, TEN_LINES);
    CtlEditSetSelection(m_edit, 4, 1);
    Rebuild();
    const std::vector<Quad> highlight = Quads(CTL_EDIT_PASS_HIGHLIGHT);
    ASSERT_EQ(highlight.size(), 2u);
    EXPECT_FLOAT_EQ(highlight[0].rect[0], X(u"l"));
    EXPECT_FLOAT_EQ(highlight[0].rect[2], X(u"l0"));
    EXPECT_FLOAT_EQ(highlight[1].rect[0], 0);
    EXPECT_FLOAT_EQ(highlight[1].rect[2], X(u"l"));
    EXPECT_FLOAT_EQ(highlight[0].rect[1] - highlight[1].rect[1], Pitch());
    EXPECT_TRUE(Quads(CTL_EDIT_PASS_CARET).empty());

    CtlEditSetSelection(m_edit, 4, 4);
    Rebuild();
    const std::vector<Quad> caret = Quads(CTL_EDIT_PASS_CARET);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_FLOAT_EQ(caret[0].rect[1], highlight[1].rect[1]);
    EXPECT_FLOAT_EQ(caret[0].rect[3], highlight[1].rect[3]);
    // Marks follow the lines the same way.
    const uint32_t marks[] = {0, 1, 1, 1, 0};
    CtlEditSetMarks(m_edit, 5, marks);
    Rebuild();
    const std::vector<Quad> marked = Quads(CTL_EDIT_PASS_MARK + 1);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_FLOAT_EQ(marked[1].rect[1], highlight[1].rect[1]);
}

// A line wrapped at a space: its end is before the space, the next line starts after it,
// and the keys move between the two as between lines broken by the text.
TEST_F(CtlEditMlTest, WrappedLinesAreLinesToo) {
    std::u16string text;
    while (X(text.c_str()) < WIDTH + 50)
        text += u"word ";
    text += u"end";
    Make(0, text.c_str());
    Press(KEY_END);
    const uint32_t end = Caret();
    ASSERT_LT(end, text.size());
    EXPECT_EQ(text[end], u' ');
    EXPECT_GT(end, 0u);
    Press(KEY_RIGHT);
    Press(KEY_HOME);
    EXPECT_EQ(Caret(), end + 1);
    Press(KEY_UP);
    EXPECT_EQ(Caret(), 0u);
    Press(KEY_DOWN);
    EXPECT_EQ(Caret(), end + 1);
    Press(KEY_END);
    EXPECT_EQ(Caret(), text.size());
}

// Only the single-line keys are ignored while Alt is held: the multi-line ones work with it.
TEST_F(CtlEditMlTest, TheLineKeysWorkWithAlt) {
    constexpr uint32_t ALT = FRAME_MODIFIER_ALT;
    struct Case {
        const char* name;
        uint32_t key, modifiers;
        const char16_t* after;  // the text after the key and a typed X
        std::vector<uint32_t> notifies;
    };
    const Case cases[] = {
        {"return", KEY_RETURN, ALT, u"a\nXb\ncd", {CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_ENTER}},
        {"down", KEY_DOWN, ALT, u"ab\ncXd", {}},
        {"end", KEY_END, ALT, u"abX\ncd", {}},
        {"shifted home", KEY_HOME, ALT | SHIFT, u"Xb\ncd", {}},
        {"page down", KEY_PAGE_DOWN, ALT, u"ab\ncdX", {}},
        // The single-line keys still ignore it.
        {"right", KEY_RIGHT, ALT, u"aXb\ncd", {}},
        {"backspace", KEY_BACKSPACE, ALT, u"aXb\ncd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, u"ab\ncd");
        CtlEditSetSelection(m_edit, 1, 1);
        Rebuild();
        Notified(m_edit);
        Press(c.key, c.modifiers);
        EXPECT_EQ(Notified(m_edit), c.notifies);
        Rebuild();
        Type(u'X');
        EXPECT_EQ(Text(), c.after);
        FrameDestroy(m_edit);
    }
}

// A wrapped line ending in a pair outside the BMP: the caret stops before or after the pair,
// never between its halves, whether a key or the pointer puts it on a line.
TEST_F(CtlEditMlTest, TheCaretNeverSplitsAPair) {
    std::u16string text;
    for (unsigned i = 0; i < 60; ++i)
        text += u"x\U0001F600";
    const auto splits = [&](uint32_t caret) { return caret && text[caret - 1] >= 0xd800 && text[caret - 1] < 0xdc00; };
    for (const std::vector<uint32_t>& keys : {std::vector<uint32_t>{KEY_END}, {KEY_END, KEY_DOWN}}) {
        SCOPED_TRACE(keys.size());
        Make(0, text.c_str());
        for (uint32_t key : keys)
            Press(key);
        const uint32_t caret = Caret();
        ASSERT_LT(caret, text.size());
        EXPECT_FALSE(splits(caret)) << caret;
        FrameDestroy(m_edit);
    }
    Make(0, text.c_str());
    FrameSetFocus(m_edit);
    for (float x = 0; x < WIDTH; x += 1) {
        Click(x, m_height - Pitch() / 2);
        const uint32_t caret = Caret();
        ASSERT_FALSE(splits(caret)) << "x " << x << " caret " << caret;
    }
}

TEST_F(CtlEditMlTest, ASkinMayDestroyTheFieldWhileItDraws) {
    struct Case {
        uint32_t pass;  // of FRAME_MSG_RENDER_CONTENT
        uint32_t caret, anchor;
    };
    // Each pass is asked for on the first line and again on the next, which a destroyed
    // field must not reach.
    const Case cases[] = {
        {CTL_EDIT_PASS_HIGHLIGHT, 1, 4},
        {CTL_EDIT_PASS_CARET, 1, 1},
        {CTL_EDIT_PASS_MARK + 1, 1, 1},
    };
    const uint32_t marks[] = {0, 1, 1, 1, 1};
    for (const Case& c : cases) {
        Make(0, TEN_LINES);
        CtlEditSetSelection(m_edit, c.caret, c.anchor);
        CtlEditSetMarks(m_edit, 5, marks);
        s_testFrameClasses[3].handler = [c](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT && ((const FrameRenderContentMsg*)wparam)->element == c.pass) {
                FrameDestroy(hdr.frameId);
                return true;
            }
            return false;
        };
        FrameSubclass(m_edit, TestFrameProc<3>, 0);
        Rebuild();
        EXPECT_FALSE(FrameIsValid(m_edit)) << c.pass;
        s_testFrameClasses[3].handler = nullptr;
    }
}
