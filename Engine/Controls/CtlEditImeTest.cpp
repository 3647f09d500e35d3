// The edit field's input-method side: switching on and off with the focus (the commands
// on the recording driver entry, the status reports), composition updates with their
// clauses drawn, the clamps of input-method data, the candidate and reading windows as
// children placed under the caret, and completing a composition where the field asks.

#include "Engine/Controls/CtlEdit.h"

#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Time.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr uint32_t IME = CTL_EDIT_STYLE_ENABLE_IME;
// The device window's commands.
constexpr uint32_t OFF = 0, ON = 1, CLOSE_LIST = 2, CANCEL = 5, COMPLETE = 6;
constexpr float FIELD_WIDTH = 200, FIELD_HEIGHT = 30;
// The sizes the test windows answer when measured.
constexpr float READING_W = 50, READING_H = 20, CAND_W = 120, CAND_H = 40;

struct Drawn {
    uint32_t element;
    uint32_t layer;
    float rect[4];
};

struct Clause {
    uint32_t start, end, attribute;
};

// A composition as the key routing hands it on.
struct Composition {
    uint32_t caret = 0, anchor = 0;
    bool composing = true;
    bool selectionFlag = false;
    std::u16string text;
    std::vector<Clause> clauses;
};

class CtlEditIme : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IFrameSetScreenSize(800, 600);
        FrameSetRectEx(m_parent, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        // The commands go to the current device, here on the recording entry.
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        EventOsReset();
        // The field's skin (class 2) names test windows (classes 3 and 4) for its children
        // and records what the field draws; the windows record their data.
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            if (DestroyOn(2, hdr, wparam))
                return true;
            if (hdr.msgId == CTL_EDIT_MSG_GET_CHILD_PROCS && m_testWindows) {
                CtlEditChildProcs& procs = *(CtlEditChildProcs*)lparam;
                procs.candidateProc = TestFrameProc<3>;
                procs.readingProc = TestFrameProc<4>;
                return true;
            }
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
                m_drawn.push_back({msg.element, msg.layer, {msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]}});
                return true;
            }
            if (hdr.msgId == CTL_EDIT_MSG_RENDER_TEXT) {
                m_textRect = ((const TextLayoutRequest*)wparam)->rect[0];
                return true;
            }
            return false;
        };
        s_testFrameClasses[3].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (DestroyOn(3, hdr, wparam))
                return true;
            if (hdr.msgId == CTL_IME_CAND_MSG_SET_DATA) {
                m_candData.push_back(*(const CtlImeCandData*)wparam);
                return true;
            }
            return AnswerMeasure(hdr, wparam, CAND_W, CAND_H);
        };
        s_testFrameClasses[4].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (DestroyOn(4, hdr, wparam))
                return true;
            if (hdr.msgId == CTL_IME_READING_MSG_SET_DATA) {
                m_readingData.push_back(*(const CtlImeReadingData*)wparam);
                return true;
            }
            return AnswerMeasure(hdr, wparam, READING_W, READING_H);
        };
        m_edit = Make(IME);
        m_other = Make(0);
        FrameSetRect(m_other, {100, 100}, {FIELD_WIDTH, FIELD_HEIGHT});
        FrameLayoutPass();
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        FrameSetFocus(0);
        ControlFixture::TearDown();
        IGrTransformResetStacks();
        IGrTransformShutdown();
        HandleCloseOptional(m_device);
        m_driver.reset();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        EventOsReset();
        ImeShutdown();
    }

    // The skin (class 2) or a window (3, 4) destroying the field from the message m_destroyOn
    // picks, once.
    bool DestroyOn(uint32_t cls, const FrameMsgHdr& hdr, uintptr_t wparam) {
        if (!m_destroyOn || !m_destroyOn(cls, hdr, wparam))
            return false;
        m_destroyOn = nullptr;
        FrameDestroy(m_edit);
        return true;
    }
    static bool AnswerMeasure(const FrameMsgHdr& hdr, uintptr_t wparam, float w, float h) {
        if (hdr.msgId != FRAME_MSG_MEASURE)
            return false;
        *((const FrameMeasureMsg*)wparam)->size = {w, h};
        return true;
    }

    uint32_t Make(uint32_t style) {
        const uint32_t edit = FrameCreate(m_parent, style, 0, CtlEditProc, 0, nullptr);
        FrameSubclass(edit, TestFrameProc<2>, 0);
        FrameSetRect(edit, {100, 300}, {FIELD_WIDTH, FIELD_HEIGHT});
        return edit;
    }
    static CCtlEdit* Obj(uint32_t edit) {
        const TArray<FrameClass*>& classes = IFrameGet(edit)->msg.m_classes;
        for (unsigned i = 0; i < classes.Count(); ++i)
            if (classes[i]->proc == CtlEditProc)
                return (CCtlEdit*)classes[i]->param;
        return nullptr;
    }
    static std::u16string Text(uint32_t edit) {
        const CCtlEdit* obj = Obj(edit);
        return std::u16string(obj->m_text.Ptr(), obj->Length());
    }
    static std::pair<uint32_t, uint32_t> Sel(uint32_t edit) {
        return {Obj(edit)->m_cursorIndex, Obj(edit)->m_selectionTermIndex};
    }

    std::vector<uint32_t> Commands() {
        std::vector<uint32_t> ops;
        for (const GrDdiRecord& record : m_driver->OfType(DDI_CMD_IME))
            ops.push_back(record.As<DdiCmdIme>().op);
        m_driver->Clear();
        return ops;
    }
    static std::vector<uint32_t> Status() {
        uint32_t status[2];
        EvtOsGetImeStatus(status);
        return {status[0], status[1]};
    }

    static void Send(uint32_t edit, uint32_t msgId, const void* record) {
        IFrameSendMessage(IFrameGet(edit), msgId, (uintptr_t)record, 0);
    }
    static void Mode(uint32_t edit, uint32_t status, uint32_t open) {
        const FrameImeModeMsg msg = {{status, open}};
        Send(edit, FRAME_MSG_IME_MODE, &msg);
    }
    static void Compose(uint32_t edit, const Composition& c) {
        // The runs follow the text in the event's data: two bytes off a word boundary
        // after an odd number of units.
        std::vector<uint8_t> runs(2 + c.clauses.size() * 12);
        for (size_t i = 0; i < c.clauses.size(); ++i)
            memcpy(runs.data() + 2 + i * 12, &c.clauses[i], 12);
        const FrameImeCompositionMsg msg = {{c.caret, c.anchor, 0, c.composing ? 1u : 0u, c.selectionFlag ? 1u : 0u},
                                            c.text.data(),
                                            (uint32_t)c.text.size(),
                                            c.clauses.empty() ? nullptr : runs.data() + 2,
                                            (uint32_t)c.clauses.size()};
        Send(edit, FRAME_MSG_IME_COMPOSITION, &msg);
    }
    // The field focused with the input method open, and a composition of two clauses
    // going on: "ab" typed before it, then ㅎ (input) and 하 (target).
    void Composing(uint32_t edit) {
        FrameSetFocus(edit);
        Mode(edit, 1, 1);
        Compose(edit, {2, 4, true, false, u"ab\u314E\uD558", {{2, 3, 0}, {3, 4, 1}}});
        Commands();
        s_testFrameCalls.clear();
    }
    static void Candidates(uint32_t edit, uint32_t msgId, std::vector<uint32_t> words,
                           const std::u16string& strings) {
        FrameImeCandidatesMsg msg;
        for (unsigned i = 0; i < 8; ++i)
            msg.words[i] = words[i];
        msg.strings = strings.data();
        Send(edit, msgId, &msg);
    }
    static void Reading(uint32_t edit, std::vector<uint32_t> words, const std::u16string& strings) {
        FrameImeReadingMsg msg;
        for (unsigned i = 0; i < 4; ++i)
            msg.words[i] = words[i];
        msg.text = strings.data();
        Send(edit, FRAME_MSG_IME_READING, &msg);
    }

    // A content rebuild at the field's client size.
    void Rebuild(uint32_t edit) {
        m_drawn.clear();
        const FrameBox client = FrameGetClientRect(edit);
        Build(edit, FRAME_CONTENT_ALL_LAYERS, client.x1 - client.x0, client.y1 - client.y0);
    }
    std::vector<Drawn> Passes(uint32_t element) const {
        std::vector<Drawn> found;
        for (const Drawn& d : m_drawn)
            if (d.element == element)
                found.push_back(d);
        return found;
    }
    static float X(uint32_t edit, const std::u16string& text, uint32_t count) {
        return CCtlEdit::MeasureX(edit, text.c_str(), count);
    }
    // A child's rect in the field's client coordinates.
    static FrameBox RectIn(uint32_t edit, uint32_t child) {
        const FrameBox r = FrameGetFrameRect(child), c = FrameGetClientRect(edit);
        return {r.x0 - c.x0, r.y0 - c.y0, r.x1 - c.x0, r.y1 - c.y0};
    }
    static bool HasProc(uint32_t frameId, FrameProc proc) {
        const TArray<FrameClass*>& classes = IFrameGet(frameId)->msg.m_classes;
        for (unsigned i = 0; i < classes.Count(); ++i)
            if (classes[i]->proc == proc)
                return true;
        return false;
    }

    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
    uint32_t m_edit = 0, m_other = 0;
    bool m_testWindows = true;
    std::function<bool(uint32_t cls, const FrameMsgHdr& hdr, uintptr_t wparam)> m_destroyOn;
    std::vector<Drawn> m_drawn;
    float m_textRect = -1;
    std::vector<CtlImeCandData> m_candData;
    std::vector<CtlImeReadingData> m_readingData;
};

// ---- On and off with the focus

TEST_F(CtlEditIme, TheFocusSwitchesTheInputMethodOnAndOff) {
    struct Case {
        const char* what;
        bool composing, candidates, reading;
        std::vector<uint32_t> off;  // the commands when the focus goes
    };
    const std::u16string strings = u"x\0y\0"s;
    const Case cases[] = {
        {"idle", false, false, false, {OFF}},
        {"composing", true, false, false, {CANCEL, OFF}},
        {"candidates open", true, true, false, {CANCEL, CLOSE_LIST, OFF}},
        {"reading open", false, false, true, {OFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameSetFocus(m_edit);
        EXPECT_EQ(Commands(), std::vector<uint32_t>{ON});
        EXPECT_EQ(Status(), (std::vector<uint32_t>{0, 5}));
        EXPECT_TRUE(Obj(m_edit)->m_imeOn);
        Mode(m_edit, 1, 1);
        if (c.composing)
            Compose(m_edit, {1, 2, true, false, u"a\u314E", {{1, 2, 0}}});
        if (c.candidates)
            Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 2, 1, 0xffffffff, 0, 2, 2, 8}, strings);
        if (c.reading)
            Reading(m_edit, {1, 2, 0xffffffff, 8}, strings);
        Notified(m_edit);

        FrameSetFocus(m_other);
        EXPECT_EQ(Commands(), c.off);
        EXPECT_EQ(Status(), (std::vector<uint32_t>{1, 0}));
        const CCtlEdit* obj = Obj(m_edit);
        EXPECT_FALSE(obj->m_imeOn || obj->m_imeOpen || obj->m_composing);
        EXPECT_EQ(obj->m_clauses.Count(), 0u);
        EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND), 0u);
        EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING), 0u);
        EXPECT_EQ(Notified(m_edit), (std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_FOCUS_LOST}));
        // The text composed so far stays.
        EXPECT_EQ(Text(m_edit), c.composing ? u"a\u314E" : u"");
        CtlEditSetText(m_edit, u"");
        Commands();
    }
    // A field without the style never switches it on.
    FrameSetFocus(0);
    FrameSetFocus(m_other);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(Obj(m_other)->m_imeOn);
    EXPECT_EQ(Status(), (std::vector<uint32_t>{1, 0}));
}

TEST_F(CtlEditIme, DestroyingTheFocusedFieldSwitchesOffWithoutNotify) {
    Composing(m_edit);
    FrameDestroy(m_edit);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{CANCEL, OFF}));
    EXPECT_EQ(Status(), (std::vector<uint32_t>{1, 0}));
    EXPECT_TRUE(Notified(m_edit).empty());
}

// The input layer's last state is the field's mode at once: no input method answers the
// on command here.
TEST_F(CtlEditIme, GainingTheFocusTakesTheInputLayersState) {
    const uint32_t state[3] = {1, 1, 1};  // {x, open code, language}, as the input layer reports
    EventOsNote(EVENT_IME_STATE, state);
    FrameSetFocus(m_edit);
    EXPECT_TRUE(Obj(m_edit)->m_imeOpen);
    EXPECT_EQ(Obj(m_edit)->m_imeStatus, 1u);
    EXPECT_EQ(Status(), (std::vector<uint32_t>{1, 5}));
    // The mode message changes it while focused; the same mode again changes nothing.
    Mode(m_edit, 2, 0);
    EXPECT_FALSE(Obj(m_edit)->m_imeOpen);
    EXPECT_EQ(Obj(m_edit)->m_imeStatus, 2u);
    FrameSetFocus(m_other);
    EXPECT_EQ(Status(), (std::vector<uint32_t>{2, 0}));
}

TEST_F(CtlEditIme, GainingTheFocusHandsTextAndCaretToTheInputLayer) {
    CtlEditSetText(m_edit, u"hello");
    CtlEditSetSelection(m_edit, 1, 1);
    Obj(m_edit)->m_readOnly = true;  // keeps the selection at the focus
    FrameSetFocus(m_edit);
    // What the layer holds shows in the composition it builds next: the line, the
    // composition at the caret.
    ImeCompositionPayload* payload = ImeComposition("Z", 1);
    EXPECT_EQ(std::u16string((const char16_t*)(payload + 1), payload->textBytes / 2), u"hZello");
    EXPECT_EQ(payload->start, 1u);
    MemFree(payload);
}

// ---- Composition

TEST_F(CtlEditIme, ACompositionReplacesTheTextAndDrawsItsClauses) {
    Composing(m_edit);
    const std::u16string text = u"ab\u314E\uD558";
    EXPECT_EQ(Text(m_edit), text);
    EXPECT_EQ(Sel(m_edit), (std::pair<uint32_t, uint32_t>{2, 4}));
    EXPECT_TRUE(Obj(m_edit)->m_composing);
    Compose(m_edit, {2, 4, true, false, text, {{2, 3, 0}, {3, 4, 1}}});
    EXPECT_EQ(Notified(m_edit), std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED});

    Rebuild(m_edit);
    const float start = m_textRect;
    const std::vector<Drawn> input = Passes(CTL_EDIT_PASS_CLAUSE + 0), target = Passes(CTL_EDIT_PASS_CLAUSE + 1);
    ASSERT_EQ(input.size(), 1u);
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(input[0].layer, CTL_EDIT_LAYER_MARKS);
    EXPECT_FLOAT_EQ(input[0].rect[0], start + X(m_edit, text, 2));
    EXPECT_FLOAT_EQ(input[0].rect[2], start + X(m_edit, text, 3));
    EXPECT_FLOAT_EQ(target[0].rect[0], start + X(m_edit, text, 3));
    EXPECT_FLOAT_EQ(target[0].rect[2], start + X(m_edit, text, 4));
    EXPECT_FLOAT_EQ(target[0].rect[3], FrameGetClientRect(m_edit).y1 - FrameGetClientRect(m_edit).y0);
    // The target clause is the highlight; no caret while the selection is not empty.
    const std::vector<Drawn> highlight = Passes(CTL_EDIT_PASS_HIGHLIGHT);
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].layer, CTL_EDIT_LAYER_HIGHLIGHT);
    EXPECT_FLOAT_EQ(highlight[0].rect[0], target[0].rect[0]);

    // With the selection flag (a Korean syllable) the composed range blinks instead.
    Compose(m_edit, {3, 4, true, true, text, {{3, 4, 0}}});
    Rebuild(m_edit);
    ASSERT_EQ(Passes(CTL_EDIT_PASS_HIGHLIGHT).size(), 1u);
    EXPECT_EQ(Passes(CTL_EDIT_PASS_HIGHLIGHT)[0].layer, CTL_EDIT_LAYER_CARET);
    EXPECT_TRUE(Passes(CTL_EDIT_PASS_CARET).empty());
    EXPECT_EQ(Passes(CTL_EDIT_PASS_CLAUSE).size(), 1u);

    // The result ends it: the text stays, no clause is drawn.
    Compose(m_edit, {4, 4, false, false, text, {}});
    EXPECT_FALSE(Obj(m_edit)->m_composing);
    Rebuild(m_edit);
    for (uint32_t attribute = 0; attribute <= 6; ++attribute)
        EXPECT_TRUE(Passes(CTL_EDIT_PASS_CLAUSE + attribute).empty()) << attribute;
    EXPECT_EQ(Passes(CTL_EDIT_PASS_CARET).size(), 1u);
    EXPECT_EQ(Text(m_edit), text);
}

TEST_F(CtlEditIme, ACompositionIsIgnoredReadOnlyClosedOrUnasked) {
    struct Case {
        const char* what;
        bool readOnly, open, focused;
    };
    const Case cases[] = {
        {"read-only", true, true, true},
        {"closed", false, false, true},
        {"not switched on", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CtlEditSetText(m_edit, u"keep");
        FrameSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, c.readOnly, 0);
        if (c.focused)
            FrameSetFocus(m_edit);
        Mode(m_edit, 1, c.open);
        Notified(m_edit);
        Compose(m_edit, {1, 2, true, false, u"k\u314E", {{1, 2, 0}}});
        EXPECT_EQ(Text(m_edit), u"keep");
        EXPECT_FALSE(Obj(m_edit)->m_composing);
        EXPECT_TRUE(Notified(m_edit).empty());
        FrameSetFocus(m_other);
        FrameSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, 0, 0);
    }
    // A field without the style takes nothing of the input method, its windows neither.
    FrameSetFocus(m_other);
    Mode(m_other, 1, 1);
    EXPECT_FALSE(Obj(m_other)->m_imeOpen);
    Compose(m_other, {1, 1, true, false, u"\u314E", {}});
    Candidates(m_other, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
    EXPECT_EQ(Text(m_other), u"");
    EXPECT_EQ(FrameGetChild(m_other, CTL_EDIT_CHILD_IME_CAND), 0u);
}

TEST_F(CtlEditIme, CompositionIndicesAreClampedToTheirText) {
    struct Case {
        const char* what;
        Composition c;
        std::u16string text;
        std::pair<uint32_t, uint32_t> sel;
        std::vector<std::vector<int32_t>> clauses;
    };
    const Case cases[] = {
        {"caret and anchor beyond", {99, 50, true, false, u"abc", {{0, 3, 0}}}, u"abc", {3, 3}, {{0, 3, 0}}},
        {"clauses beyond", {1, 1, true, false, u"abc", {{1, 99, 1}, {70, 80, 2}, {2, 1, 3}}}, u"abc", {1, 1},
         {{1, 3, 1}, {3, 3, 2}, {2, 2, 3}}},
        {"a terminator inside", {4, 5, true, false, u"ab\0cd"s, {{0, 5, 0}}}, u"ab", {2, 2}, {{0, 2, 0}}},
        {"no text", {3, 3, true, false, u"", {{0, 1, 0}}}, u"", {0, 0}, {{0, 0, 0}}},
    };
    FrameSetFocus(m_edit);
    Mode(m_edit, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compose(m_edit, c.c);
        EXPECT_EQ(Text(m_edit), c.text);
        EXPECT_EQ(Sel(m_edit), c.sel);
        std::vector<std::vector<int32_t>> clauses;
        const CCtlEdit* obj = Obj(m_edit);
        for (unsigned i = 0; i < obj->m_clauses.Count(); ++i)
            clauses.push_back({obj->m_clauses[i].start, obj->m_clauses[i].end, obj->m_clauses[i].attribute});
        EXPECT_EQ(clauses, c.clauses);
        Rebuild(m_edit);  // draws within the text
    }
    // Attributes the input method does not define draw nothing.
    Compose(m_edit, {0, 0, true, false, u"ab", {{0, 1, 7}, {1, 2, 0xffffffff}}});
    Rebuild(m_edit);
    for (const Drawn& d : m_drawn)
        EXPECT_NE(d.layer, CTL_EDIT_LAYER_MARKS) << d.element;
}

TEST_F(CtlEditIme, ALongCompositionIsCutBetweenCharacters) {
    CtlEditSetMaxChars(m_edit, 5);  // four characters
    FrameSetFocus(m_edit);
    Mode(m_edit, 1, 1);
    // 😀 would be cut in half at four units: it goes whole, and the clauses with it.
    Compose(m_edit, {0, 0, true, false, u"abc\U0001F600d", {{0, 3, 0}, {3, 6, 1}}});
    EXPECT_EQ(Text(m_edit), u"abc");
    const CCtlEdit* obj = Obj(m_edit);
    ASSERT_EQ(obj->m_clauses.Count(), 2u);
    EXPECT_EQ(obj->m_clauses[1].start, 3);
    EXPECT_EQ(obj->m_clauses[1].end, 3);
    // The composed range itself does not count against the limit.
    Compose(m_edit, {2, 5, true, false, u"ab\U0001F600c", {{2, 4, 1}}});
    EXPECT_EQ(Text(m_edit), u"ab\U0001F600c");
}

// The selection's allowance ends with the composition: a field switched off while
// composing keeps its text only within the limit, and typing works on it afterwards.
TEST_F(CtlEditIme, AnAbandonedCompositionIsCutToTheLimit) {
    CtlEditSetMaxChars(m_edit, 5);  // four characters
    FrameSetFocus(m_edit);
    Mode(m_edit, 1, 1);
    Compose(m_edit, {2, 5, true, false, u"ab\U0001F600c", {{2, 4, 1}}});
    FrameSetFocus(m_other);
    ASSERT_EQ(Text(m_edit), u"ab\U0001F600");
    FrameSetFocus(m_edit);  // everything selected
    const FrameCharMsg msg = {'x', 0, 0};
    Send(m_edit, FRAME_MSG_CHAR, &msg);
    EXPECT_EQ(Text(m_edit), u"x");
}

TEST_F(CtlEditIme, TheSelectionMessageTakesItsWordsWithinTheText) {
    struct Case {
        uint32_t words[3];
        std::pair<uint32_t, uint32_t> sel;
    };
    const Case cases[] = {
        {{1, 3, 4}, {1, 4}},     // caret, anchor the third word
        {{2, 0, 2}, {2, 0}},     // first and third equal: the second is the anchor
        {{9, 1, 50}, {5, 5}},    // beyond the text: its end
        {{0xffffffff, 7, 0xffffffff}, {5, 5}},
    };
    CtlEditSetText(m_edit, u"hello");
    FrameSetFocus(m_edit);
    for (const Case& c : cases) {
        const FrameImeSelectionMsg msg = {{c.words[0], c.words[1], c.words[2]}};
        Send(m_edit, FRAME_MSG_IME_SELECTION, &msg);
        EXPECT_EQ(Sel(m_edit), c.sel) << c.words[0] << " " << c.words[1] << " " << c.words[2];
    }
}

// ---- Candidate and reading windows

TEST_F(CtlEditIme, TheWindowsComeAndGoAsChildrenWithTheirData) {
    FrameSetFocus(m_edit);
    const std::u16string strings = u"\u97D3\0\u6F22\0\u5BD2\0"s;
    Candidates(m_edit, FRAME_MSG_IME_CANDIDATES, {0, 3, 1, 0xffffffff, 0, 3, 3, 12}, strings);
    EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND), 0u) << "a change opens nothing";
    Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {1, 23, 7, 4, 3, 9, 3, 12}, strings);
    const uint32_t cand = FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND);
    ASSERT_NE(cand, 0u);
    EXPECT_EQ(IFrameGet(cand)->style, FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT);
    EXPECT_TRUE(HasProc(cand, TestFrameProc<3>));
    ASSERT_EQ(m_candData.size(), 1u);
    const CtlImeCandData& d = m_candData[0];
    EXPECT_EQ((std::vector<uint32_t>{d.vertical, d.count, d.firstNumber, (uint32_t)d.selection, d.pageStart,
                                     d.pageSize, d.curPageSize, d.stringBytes}),
              (std::vector<uint32_t>{1, 23, 7, 4, 3, 9, 3, 12}));
    EXPECT_EQ(d.strings, strings.data());
    // A change updates the same window, a page longer than its items as it is.
    Candidates(m_edit, FRAME_MSG_IME_CANDIDATES, {0, 40, 1, 0xffffffff, 0, 12, 11, 12}, strings);
    EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND), cand);
    ASSERT_EQ(m_candData.size(), 2u);
    EXPECT_EQ(m_candData[1].pageSize, 12u);
    EXPECT_EQ(m_candData[1].curPageSize, 11u);
    EXPECT_EQ(m_candData[1].selection, -1);
    Send(m_edit, FRAME_MSG_IME_CANDIDATES_CLOSE, nullptr);
    EXPECT_FALSE(FrameIsValid(cand));
    EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND), 0u);

    const std::u16string reading = u"n\0i\0"s;
    Reading(m_edit, {1, 2, 0xffffffff, 8}, reading);
    const uint32_t window = FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(IFrameGet(window)->style, FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT);
    EXPECT_TRUE(HasProc(window, TestFrameProc<4>));
    Reading(m_edit, {0, 1, 0, 4}, reading);
    EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING), window);
    ASSERT_EQ(m_readingData.size(), 2u);
    const CtlImeReadingData& r = m_readingData[1];
    EXPECT_EQ((std::vector<uint32_t>{r.horizontal, r.count, (uint32_t)r.selection, r.stringBytes}),
              (std::vector<uint32_t>{0, 1, 0, 4}));
    EXPECT_EQ(r.strings, reading.data());
    Send(m_edit, FRAME_MSG_IME_READING_CLOSE, nullptr);
    EXPECT_EQ(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING), 0u);
    // The windows close without a command: the input method closed them.
    EXPECT_EQ(Commands(), std::vector<uint32_t>{ON});
}

TEST_F(CtlEditIme, TheEnginesOwnWindowsByDefault) {
    m_testWindows = false;
    FrameSetFocus(m_edit);
    Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
    Reading(m_edit, {1, 1, 0xffffffff, 4}, u"n\0"s);
    EXPECT_TRUE(HasProc(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND), CtlImeCandProc));
    EXPECT_TRUE(HasProc(FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING), CtlImeReadingProc));
}

TEST_F(CtlEditIme, TheWindowsHangUnderTheCaretWithinTheField) {
    Composing(m_edit);
    Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
    Reading(m_edit, {1, 1, 0xffffffff, 4}, u"n\0"s);
    const uint32_t cand = FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_CAND);
    const uint32_t reading = FrameGetChild(m_edit, CTL_EDIT_CHILD_IME_READING);
    const float width = FrameGetClientRect(m_edit).x1 - FrameGetClientRect(m_edit).x0;
    struct Case {
        const char* what;
        uint32_t caret;
        bool withReading;
    };
    const std::u16string text = u"WWWWWWWWWWWW";
    const Case cases[] = {{"at the start", 1, true}, {"at the end", 12, true}, {"candidates alone", 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.withReading)
            Send(m_edit, FRAME_MSG_IME_READING_CLOSE, nullptr);
        Compose(m_edit, {c.caret, c.caret, true, true, text, {}});
        Rebuild(m_edit);
        FrameLayoutPass();
        const float caretX = Obj(m_edit)->m_imeAnchor[0];
        EXPECT_FLOAT_EQ(caretX, m_textRect + X(m_edit, text, c.caret));
        float x = caretX;
        if (c.withReading) {
            x = std::max(0.0f, std::min(x, width - READING_W));
            const FrameBox r = RectIn(m_edit, reading);
            EXPECT_NEAR(r.x0, x, 0.01f);
            EXPECT_NEAR(r.x1, x + READING_W, 0.01f);
            EXPECT_NEAR(r.y1, 0, 0.01f);  // its top on the field's bottom edge
            EXPECT_NEAR(r.y0, -READING_H, 0.01f);
            x += READING_W;
        }
        x = std::max(0.0f, std::min(x, width - CAND_W));
        const FrameBox r = RectIn(m_edit, cand);
        EXPECT_NEAR(r.x0, x, 0.01f);
        EXPECT_NEAR(r.x1, x + CAND_W, 0.01f);
        EXPECT_NEAR(r.y0, -CAND_H, 0.01f);
        if (c.caret == 12) {
            EXPECT_NEAR(r.x1, width, 0.01f) << "clamped at the field's right edge";
        }
    }
}

TEST_F(CtlEditIme, TheOpenFlagReservesAndDrawsTheIndicator) {
    FrameSetFocus(m_edit);
    CtlEditSetText(m_edit, u"abc");
    Rebuild(m_edit);
    EXPECT_TRUE(Passes(CTL_EDIT_PASS_IME_INDICATOR).empty());
    EXPECT_FLOAT_EQ(m_textRect, 0);
    Mode(m_edit, 1, 1);
    Rebuild(m_edit);
    const float fontHeight = FrameGetFontHeight(m_edit);
    const std::vector<Drawn> indicator = Passes(CTL_EDIT_PASS_IME_INDICATOR);
    ASSERT_EQ(indicator.size(), 1u);
    EXPECT_EQ(indicator[0].layer, CTL_EDIT_LAYER_IME_INDICATOR);
    const float side = std::max(fontHeight, 16 * FrameGetUnitsPerPixel());
    EXPECT_FLOAT_EQ(indicator[0].rect[0], 0);
    EXPECT_FLOAT_EQ(indicator[0].rect[2] - indicator[0].rect[0], side);
    EXPECT_FLOAT_EQ(indicator[0].rect[3] - indicator[0].rect[1], side);
    EXPECT_FLOAT_EQ(m_textRect, 1.2f * fontHeight);
}

// ---- Completing

TEST_F(CtlEditIme, TheFieldCompletesACompositionWhereItAsks) {
    struct Case {
        const char* what;
        std::function<void(uint32_t edit)> act;
    };
    const Case cases[] = {
        {"typing", [](uint32_t edit) {
             const FrameCharMsg msg = {'x', 0, 0};
             Send(edit, FRAME_MSG_CHAR, &msg);
         }},
        {"mouse down", [](uint32_t edit) { Mouse(edit, FRAME_MSG_MOUSE_DOWN, true, true); }},
        {"read-only", [](uint32_t edit) { FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, 1, 0); }},
        {"set text", [](uint32_t edit) { CtlEditSetText(edit, u"new"); }},
        {"paste", [](uint32_t edit) {
             const FrameKeyDownMsg msg = {86, 0, FRAME_MODIFIER_CTRL};  // Ctrl+V
             Send(edit, FRAME_MSG_KEY_DOWN, &msg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composing(m_edit);
        c.act(m_edit);
        EXPECT_EQ(Commands(), std::vector<uint32_t>{COMPLETE});
        FrameSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, 0, 0);
        Compose(m_edit, {0, 0, false, false, u"", {}});
        FrameSetFocus(m_other);
        Commands();
    }
    // A mouse down during a composition does nothing else: the caret stays.
    Composing(m_edit);
    Mouse(m_edit, FRAME_MSG_MOUSE_DOWN, true, true);
    EXPECT_EQ(Sel(m_edit), (std::pair<uint32_t, uint32_t>{2, 4}));
    // Without a composition there is nothing to complete.
    Compose(m_edit, {4, 4, false, false, u"ab\uD558", {}});
    Commands();
    const FrameCharMsg msg = {'x', 0, 0};
    Send(m_edit, FRAME_MSG_CHAR, &msg);
    CtlEditSetText(m_edit, u"other");
    EXPECT_TRUE(Commands().empty());
}

// ---- A skin or a window destroying the field

TEST_F(CtlEditIme, AFieldDestroyedFromASkinOrWindowMessageIsLeftAlone) {
    struct Case {
        const char* what;
        uint32_t cls;  // 2 the field's skin, 3 the candidate window, 4 the reading window
        uint32_t msgId;
        uint32_t element;  // of a content pass
        bool windowsOpen;  // before the act
        std::function<void()> act;
    };
    const auto openBoth = [this] {
        Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
        Reading(m_edit, {1, 1, 0xffffffff, 4}, u"n\0"s);
    };
    const Case cases[] = {
        {"the indicator pass", 2, FRAME_MSG_RENDER_CONTENT, CTL_EDIT_PASS_IME_INDICATOR, false,
         [this] { Rebuild(m_edit); }},
        {"the first clause's pass", 2, FRAME_MSG_RENDER_CONTENT, CTL_EDIT_PASS_CLAUSE, false,
         [this] { Rebuild(m_edit); }},
        {"naming the candidate window", 2, CTL_EDIT_MSG_GET_CHILD_PROCS, 0, false,
         [this] {
             Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
         }},
        {"naming the reading window", 2, CTL_EDIT_MSG_GET_CHILD_PROCS, 0, false,
         [this] { Reading(m_edit, {1, 1, 0xffffffff, 4}, u"n\0"s); }},
        {"the candidate window's new data", 3, CTL_IME_CAND_MSG_SET_DATA, 0, false,
         [this] {
             Candidates(m_edit, FRAME_MSG_IME_CANDIDATES_OPEN, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
         }},
        {"the candidate window's changed data", 3, CTL_IME_CAND_MSG_SET_DATA, 0, true,
         [this] {
             Candidates(m_edit, FRAME_MSG_IME_CANDIDATES, {0, 1, 1, 0xffffffff, 0, 1, 1, 4}, u"x\0"s);
         }},
        {"the reading window's data", 4, CTL_IME_READING_MSG_SET_DATA, 0, true,
         [this] { Reading(m_edit, {1, 1, 0xffffffff, 4}, u"n\0"s); }},
        {"the reading window measured", 4, FRAME_MSG_MEASURE, 0, true, [] { FrameLayoutPass(); }},
        {"the candidate window measured", 3, FRAME_MSG_MEASURE, 0, true, [] { FrameLayoutPass(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_edit = Make(IME);
        Composing(m_edit);
        if (c.windowsOpen)
            openBoth();
        FrameLayoutPass();
        m_destroyOn = [&c](uint32_t cls, const FrameMsgHdr& hdr, uintptr_t wparam) {
            if (cls != c.cls || hdr.msgId != c.msgId)
                return false;
            return c.msgId != FRAME_MSG_RENDER_CONTENT || ((const FrameRenderContentMsg*)wparam)->element == c.element;
        };
        if (c.msgId == FRAME_MSG_MEASURE)
            FrameInvalidateLayout(m_edit);
        c.act();
        EXPECT_FALSE(m_destroyOn) << "the field was not asked";
        EXPECT_FALSE(FrameIsValid(m_edit));
        m_destroyOn = nullptr;
        FrameLayoutPass();
    }
    m_edit = 0;
}

}  // namespace
