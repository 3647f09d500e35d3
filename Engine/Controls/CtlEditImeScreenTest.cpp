// The edit field and a real input method, end to end: a private X display, an IBus daemon
// of the test's own with the Korean engine, the whole screen (TestScreen) with its event
// pump, keys pressed as SDL reports them. Composing in the focused field shows the
// composition with its clause attributes and commits the result into the field; text from
// beyond the BMP pasted whole, also at the limit, reaches the input method whole. Each
// test runs in a process of its own; without the daemon or the engine they are skipped.

#include "Engine/Controls/CtlEdit.h"

#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/OsClipboard.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Tests/Support/TestIbus.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestXvfb.h"

#include <math.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;
constexpr unsigned KEY_CTRL = 1, KEY_SHIFT = 2, KEY_ESC = 9, KEY_RETURN = 20, KEY_G = 71, KEY_K = 75, KEY_S = 83, KEY_V = 86, KEY_HANGUL = 112,
                 KEY_HANJA = 113;

struct Drawn {
    uint32_t element;
    uint32_t layer;
    float x0, x1;
};

std::vector<uint32_t> s_notified;
std::vector<Drawn> s_drawn;

// The panel behind the field: one colour, and the field's notifications heard.
uint32_t PanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const uint32_t code = ((const FrameNotification*)wparam)->code;
        if (code >= FRAME_NOTIFY_EX)
            s_notified.push_back(code);
        return 0;
    }
    return CtlTestSolidProc<0xFF182028>(hdr, wparam, lparam);
}

// On top of the field: notes each pass it draws, and lets it draw.
uint32_t WatchProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        s_drawn.push_back({msg.element, msg.layer, msg.rect[0], msg.rect[2]});
    }
    return FrameDefProc(hdr, wparam, lparam);
}

CCtlEdit* Obj(uint32_t edit) {
    const TArray<FrameClass*>& classes = IFrameGet(edit)->msg.m_classes;
    for (unsigned i = 0; i < classes.Count(); ++i)
        if (classes[i]->proc == CtlEditProc)
            return (CCtlEdit*)classes[i]->param;
    return nullptr;
}

std::u16string Text(uint32_t edit) {
    const CCtlEdit* obj = Obj(edit);
    return std::u16string(obj->m_text.Ptr(), obj->Length());
}

// What is missing for these tests, in the parent process: the child cannot skip.
std::string Missing() {
    std::string missing = TestIbus::Missing("hangul");
    if (missing.empty() && access("/usr/bin/Xvfb", X_OK))
        missing = "no Xvfb";
    return missing;
}

// The daemon, the screen and a focused field with the input method on; the window focused
// and the Korean engine picked as the user would.
// A child that hangs (a daemon that stopped answering) ends with a message long before the
// test runner's timeout; its daemons end with it.
void OnHang(int) {
    static const char message[] = "the test did not end within 60 s\n";
    if (write(STDERR_FILENO, message, sizeof(message) - 1) < 0) {
    }
    _exit(1);
}

class ImeSession {
public:
    ImeSession() {
        signal(SIGALRM, OnHang);
        alarm(60);
        if (!m_ibus.Start()) {
            ADD_FAILURE() << m_ibus.Reason();
            return;
        }
        FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
        FrameTestRegisterTextStyle();
        m_screen = std::make_unique<TestScreen>(CtlTestScreenParams());
        if (!m_screen->IsOpen()) {
            ADD_FAILURE() << "the screen did not open";
            return;
        }
        m_panel = FrameCreate(0, 0, 0, PanelProc, 0, nullptr);
        FrameSetRectEx(m_panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        m_edit = FrameCreate(m_panel, CTL_EDIT_STYLE_ENABLE_IME, 0, CtlEditProc, 0, nullptr);
        FrameSubclass(m_edit, WatchProc, 0);
        FrameSetRectEx(m_edit, {40, 600}, {400, 32}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        m_screen->Tick(2);
        FrameSetFocus(m_edit);
        m_screen->FocusGained();
        m_screen->Tick();
        if (!m_ibus.SetEngine("hangul")) {
            ADD_FAILURE() << "the daemon did not take the Korean engine";
            return;
        }
        // The engine starts as a process of its own; the input layer reports it at the next
        // focus of the window once it answers, however long that takes (the alarm above is
        // the only bound).
        while (!Ready()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_screen->FocusGained();
            m_screen->Tick();
        }
        m_ready = Ready();
        if (!m_ready) {
            ADD_FAILURE() << "the Korean engine did not start";
            return;
        }
        // What the daemon and the engine still send for the focus and the engine switch
        // (an empty pre-edit among it, made from the field's text of then) comes in before
        // the reply to a key the engine passes on: the test's own text comes after it.
        Press(KEY_SHIFT);
        s_notified.clear();
    }
    ~ImeSession() {
        if (m_panel && m_screen && m_screen->IsOpen()) {
            FrameDestroy(m_panel);
            m_screen->Tick();
        }
        m_screen.reset();
        m_ibus.Stop();
    }
    bool Ready() const { return ImeGetLanguage() == IME_LANG_KOR && Obj(m_edit)->m_imeOpen; }

    // A key as the keyboard gives it: through the input method first.
    void Press(unsigned key) {
        TestIbus::PressKey(key);
        m_screen->Tick(2);
    }

    TestIbus m_ibus;
    std::unique_ptr<TestScreen> m_screen;
    uint32_t m_panel = 0, m_edit = 0;
    bool m_ready = false;
};

void ComposeAndCommit() {
    ImeSession session;
    ASSERT_TRUE(session.m_ready);
    TestScreen& screen = *session.m_screen;
    const uint32_t edit = session.m_edit;
    // Text typed before: the input method composes behind it.
    CtlEditSetText(edit, u"ab");
    screen.Tick();

    // The engine starts in Latin mode; the Hangul key switches it. ㅎ, 하, 한 as g, k, s come.
    session.Press(KEY_HANGUL);
    s_notified.clear();
    const std::u16string want[] = {u"ab\u314E", u"ab\uD558", u"ab\uD55C"};
    const unsigned keys[] = {KEY_G, KEY_K, KEY_S};
    for (int i = 0; i < 3; ++i) {
        session.Press(keys[i]);
        EXPECT_EQ(Text(edit), want[i]) << i;
        EXPECT_TRUE(Obj(edit)->m_composing) << i;
    }
    EXPECT_EQ(s_notified, std::vector<uint32_t>(3, CTL_EDIT_NOTIFY_CHANGED));

    // Drawn: the syllable under its clause attribute in layer 4, and, the engine marking
    // the composed syllable as selected, that range in the blinking layer.
    const CCtlEdit* obj = Obj(edit);
    ASSERT_GE(obj->m_clauses.Count(), 1u);
    EXPECT_EQ(obj->m_clauses[0].start, 2);
    EXPECT_EQ(obj->m_clauses[0].end, 3);
    EXPECT_TRUE(obj->m_compositionSelection);
    s_drawn.clear();
    FrameInvalidate(edit);
    screen.Tick();
    const float x0 = CCtlEdit::MeasureX(edit, want[2].c_str(), 2), x1 = CCtlEdit::MeasureX(edit, want[2].c_str(), 3);
    const float start = obj->m_scrollOffset;
    EXPECT_GT(x1, x0) << "the syllable takes room";
    const uint32_t clausePass = CTL_EDIT_PASS_CLAUSE + (uint32_t)obj->m_clauses[0].attribute;
    bool clause = false, highlight = false, indicator = false;
    for (const Drawn& d : s_drawn) {
        if (d.element == clausePass && d.layer == CTL_EDIT_LAYER_MARKS)
            clause = clause || (fabsf(d.x0 - (start + x0)) < 0.01f && fabsf(d.x1 - (start + x1)) < 0.01f);
        if (d.element == CTL_EDIT_PASS_HIGHLIGHT && d.layer == CTL_EDIT_LAYER_CARET)
            highlight = highlight || fabsf(d.x0 - (start + x0)) < 0.01f;
        indicator = indicator || (d.element == CTL_EDIT_PASS_IME_INDICATOR && d.layer == CTL_EDIT_LAYER_IME_INDICATOR);
    }
    EXPECT_TRUE(clause) << "the clause over the syllable";
    EXPECT_TRUE(highlight) << "the composed syllable highlighted";
    EXPECT_TRUE(indicator) << "the open input method's indicator";
    EXPECT_GT(start, 0) << "the text starts right of the indicator";
    // The blinking layer is taken showing, as the caret would be.
    bool shown = false;
    for (unsigned i = 0; i < 100 && !shown; ++i) {
        screen.Tick();
        IFrameContentGetCaret(&shown);
    }
    ASSERT_TRUE(shown);
    screen.ExpectPicture(CtlTestReference("edit-ime-composing"));

    // Return commits the syllable into the field (the engine may end its pre-edit first)
    // and goes on to it as the Enter key.
    s_notified.clear();
    session.Press(KEY_RETURN);
    EXPECT_EQ(Text(edit), u"ab\uD55C");
    EXPECT_FALSE(Obj(edit)->m_composing);
    EXPECT_EQ(Obj(edit)->m_cursorIndex, 3u);
    ASSERT_GE(s_notified.size(), 2u);
    EXPECT_EQ(s_notified.back(), CTL_EDIT_NOTIFY_ENTER);
    s_notified.pop_back();
    EXPECT_EQ(s_notified, std::vector<uint32_t>(s_notified.size(), CTL_EDIT_NOTIFY_CHANGED));
    // The next syllable composes behind it.
    session.Press(KEY_G);
    EXPECT_EQ(Text(edit), u"ab\uD55C\u314E");
    // The focus leaves: the field switches off and keeps what was composed.
    FrameSetFocus(session.m_panel);
    screen.Tick();
    EXPECT_FALSE(Obj(edit)->m_imeOn);
    EXPECT_FALSE(Obj(edit)->m_composing);
    EXPECT_EQ(Text(edit), u"ab\uD55C\u314E");
}

void HanjaCandidates() {
    ImeSession session;
    ASSERT_TRUE(session.m_ready);
    TestScreen& screen = *session.m_screen;
    const uint32_t edit = session.m_edit;
    for (unsigned key : {KEY_HANGUL, KEY_G, KEY_K, KEY_S})
        session.Press(key);
    ASSERT_EQ(Text(edit), u"\uD55C");
    // The Hanja key opens the engine's candidates in the field's own window, under the field.
    session.Press(KEY_HANJA);
    const uint32_t cand = FrameGetChild(edit, CTL_EDIT_CHILD_IME_CAND);
    ASSERT_NE(cand, 0u);
    screen.Tick(2);
    bool han = false;
    for (uint32_t item = CHILD_CANDIDATE_FIRST; item < CHILD_CANDIDATE_TERM; ++item) {
        TArray<char16_t> text;
        if (const uint32_t child = FrameGetChild(cand, item))
            CtlTextSelectableGetText(child, &text);
        const std::u16string got = text.Count() ? text.Ptr() : u"";
        han = han || got.find(u'\u97D3') != std::u16string::npos || got.find(u'\u6F22') != std::u16string::npos;
    }
    EXPECT_TRUE(han) << "neither \u97D3 nor \u6F22 among the items";
    const FrameBox window = FrameGetFrameRect(cand), field = FrameGetClientRect(edit);
    EXPECT_NEAR(window.y1, field.y0, 0.5f);
    EXPECT_GT(window.x1, window.x0);
    // Escape closes the list; the syllable is still being composed.
    session.Press(KEY_ESC);
    EXPECT_EQ(FrameGetChild(edit, CTL_EDIT_CHILD_IME_CAND), 0u);
    EXPECT_EQ(Text(edit), u"\uD55C");
}

// Ctrl+V, as the keyboard gives it.
void Paste(TestScreen& screen) {
    screen.KeyDown(KEY_CTRL);
    screen.KeyDown(KEY_V);
    screen.KeyUp(KEY_V);
    screen.KeyUp(KEY_CTRL);
    screen.Tick();
}

void PasteBeyondTheBmp() {
    ImeSession session;
    ASSERT_TRUE(session.m_ready);
    TestScreen& screen = *session.m_screen;
    const uint32_t edit = session.m_edit;
    OsClipboardSetText(u"x\U0001F600y");
    Paste(screen);
    EXPECT_EQ(Text(edit), u"x\U0001F600y");
    // The input method got the pasted text whole: it composes and commits behind it.
    session.Press(KEY_HANGUL);
    session.Press(KEY_G);
    EXPECT_EQ(Text(edit), u"x\U0001F600y\u314E");
    session.Press(KEY_RETURN);
    EXPECT_EQ(Text(edit), u"x\U0001F600y\u314E");
    EXPECT_FALSE(Obj(edit)->m_composing);

    // At the limit the pair takes two of the room: it fits whole or stays out whole.
    struct Case {
        uint32_t maxChars;
        std::u16string held;
    };
    const Case cases[] = {{4, u"x\U0001F600"}, {3, u"x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxChars);
        CtlEditSetText(edit, u"");
        CtlEditSetMaxChars(edit, c.maxChars);
        Paste(screen);
        EXPECT_EQ(Text(edit), c.held);
    }
}

}  // namespace

// The display is the parent's, made before the child process, which finds it in its
// environment (a child that runs the test again from the start makes none): a child that
// dies leaves nothing behind that holds its output open.
void RunWithDisplay(void (*body)()) {
    const std::string missing = Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    TestXvfb x;
    if (GTEST_FLAG_GET(internal_run_death_test).empty() && !x.Start())
        GTEST_SKIP() << x.Reason();
    TestScreenRunAlone(body);
}

TEST(CtlEditImeScreen, ComposingShowsClausesAndCommitsIntoTheField) {
    RunWithDisplay(ComposeAndCommit);
}

TEST(CtlEditImeScreen, PastedTextBeyondTheBmpStaysWhole) {
    RunWithDisplay(PasteBeyondTheBmp);
}

TEST(CtlEditImeScreen, TheEnginesCandidatesOpenInTheFieldsWindow) {
    RunWithDisplay(HanjaCandidates);
}
