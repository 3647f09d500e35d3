#pragma once
// The edit control's own side: the edit object behind the field's class param word. The
// single-line edit holds the text, caret, selection, limits and the input method's state;
// the multi-line edit derives from it and adds its view of wrapped lines. The core
// (CtlEdit.cpp) runs the messages and calls the virtual operations; the multi-line
// operations live in CtlEditMl.cpp, the input-method members in CtlEditIme.cpp.

#include "Base/Rtl/Array.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"

#include <stdint.h>

// Content passes the field draws through FRAME_MSG_RENDER_CONTENT (element numbers).
enum : uint32_t {
    CTL_EDIT_PASS_BACKGROUND = 0,
    CTL_EDIT_PASS_CARET = 1,
    CTL_EDIT_PASS_MARK = 2,      // + the mark value
    CTL_EDIT_PASS_CLAUSE = 5,    // + the clause attribute
    CTL_EDIT_PASS_IME_INDICATOR = 12,
    CTL_EDIT_PASS_HIGHLIGHT = 13,
};

// The layers the field builds into.
enum : uint32_t {
    CTL_EDIT_LAYER_MARKS = 4,      // marks and composition clauses
    CTL_EDIT_LAYER_TEXT = 6,
    CTL_EDIT_LAYER_CARET = 7,      // the caret and a blinking highlight
    CTL_EDIT_LAYER_HIGHLIGHT = 8,
    CTL_EDIT_LAYER_IME_INDICATOR = 9,
};

// One run of the composition string with its attribute.
struct CtlEditClause {
    int32_t start;
    int32_t end;
    int32_t attribute;
};

// A character range [min, max).
struct CtlEditRange {
    uint32_t min;
    uint32_t max;
};

// How the caret and selection show: the caret index, the highlighted range (empty when
// min == max), whether the caret bar is drawn and whether the highlight blinks.
struct CtlEditDisplay {
    uint32_t caret;
    CtlEditRange highlight;
    bool showCaret;
    bool blink;
};

class CCtlEdit {
public:
    static constexpr unsigned TEXT_GROWTH_STEP = 128;
    static constexpr unsigned CLAUSE_GROWTH_STEP = 21;
    static constexpr unsigned MARK_GROWTH_STEP = 64;
    static constexpr uint32_t DEFAULT_MAX_CHARS = 0xffff;

    explicit CCtlEdit(uint32_t frameId);
    virtual ~CCtlEdit() = default;
    CCtlEdit(const CCtlEdit&) = delete;
    CCtlEdit& operator=(const CCtlEdit&) = delete;

    // ---- Virtual operations, in slot order.
    // Switches the input method off without notify, hides an on-screen keyboard it opened
    // and deletes the object.
    virtual void Destroy(const FrameMsgHdr& hdr);
    // Pointer position (client units) to caret index; true when it placed the caret.
    virtual bool HitTest(const FrameMsgHdr& hdr, float x, float y);
    virtual void SetText(const FrameMsgHdr& hdr, const char16_t* text);
    virtual void BuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg);
    virtual void Created(const FrameMsgHdr& hdr);
    // A key press; true when it changed something (the caller redraws and lays out).
    virtual bool KeyAction(const FrameMsgHdr& hdr, const FrameKeyDownMsg& msg);
    virtual void MouseDown(const FrameMsgHdr& hdr, const FrameMouseMsg& msg);
    virtual void MouseWheel(const FrameMsgHdr& hdr, const FrameMouseMsg& msg);
    virtual void ChildNotify(const FrameMsgHdr& hdr, const FrameNotification& msg);

    // ---- The core's shared operations (CtlEdit.cpp).
    uint32_t Length() const { return m_text.Count() - 1; }
    // The character filter: the filtered character, 0 when refused. prev and next are 0
    // when there is none.
    static uint32_t FilterChar(uint32_t style, uint32_t ch, uint32_t prev, uint32_t next);
    // |caret - anchor| + m_maxCharCount - m_text.Count().
    uint32_t RoomLeft() const;
    // Brings the text in line after a change: re-filters when the text was replaced (or a
    // case or multi-word style is set) outside a composition, then cuts to the limit;
    // passes text and selection to the input method when asked or when it changed them.
    void ApplyLimits(const FrameMsgHdr& hdr, bool replaced, bool tellIme);
    // Deletes the selection; false when it was empty.
    bool DeleteSelection();
    // Inserts count characters at the caret (no filtering); caret and anchor after them.
    void InsertAtCaret(const char16_t* text, uint32_t count);
    // The typing path of one UTF-16 unit (FRAME_MSG_CHAR), also for a multi-line Return.
    void TypeChar(const FrameMsgHdr& hdr, uint32_t ch);
    // Replaces the text as set text does, caret and anchor at the end or at 0.
    void ReplaceText(const FrameMsgHdr& hdr, const char16_t* text, bool caretAtEnd);
    // The caret to index; the anchor follows unless extend.
    void MoveCaret(uint32_t index, bool extend);
    // Between the halves of a pair outside the BMP, where no caret may stand and no cut may
    // fall; a lone surrogate is a character of its own.
    static bool SplitsPair(const char16_t* text, uint32_t length, uint32_t index) {
        return index && index < length && text[index - 1] >= 0xd800 && text[index - 1] < 0xdc00 &&
               text[index] >= 0xdc00 && text[index] < 0xe000;
    }
    // The caret places one character before and after index, a pair counting as one.
    uint32_t PrevCharStop(uint32_t index) const;
    uint32_t NextCharStop(uint32_t index) const;
    // Deletes [lo, hi), widened over a pair either end would split; caret and anchor at lo.
    void DeleteRange(uint32_t lo, uint32_t hi);
    // Word boundaries of the text around index.
    uint32_t NextWordStart(uint32_t index) const;
    uint32_t PrevWordStart(uint32_t index) const;

    // What is shown: the hint while the field is empty and not composing, '*' per
    // character in a password field (written into scratch), else the text.
    bool HintShown() const;
    const char16_t* ShownText(uint32_t style, TArray<char16_t>* scratch, uint32_t* length) const;
    CtlEditDisplay GetDisplay(const FrameMsgHdr& hdr) const;
    // 1.2 font heights with the input method's open flag (room for its indicator), else 0.
    float TextStart(uint32_t frameId) const;
    // Width of the first count characters of text laid out on one line.
    static float MeasureX(uint32_t frameId, const char16_t* text, uint32_t count);
    // Draws the marks and the composition clauses of shown[lineStart, lineEnd) on one line
    // whose text starts at lineRect's left edge; rect y0..y1 the line's height.
    void DrawRuns(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const char16_t* shown,
                  uint32_t lineStart, uint32_t lineEnd, const float lineRect[4]);
    // The highlight quad, clipped to the field, into layer 7 (blinking) or 8.
    static void DrawHighlight(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const float rect[4],
                              bool blink);
    // The caret bar at x over y0..y1, moved inwards at the field's edges.
    static void DrawCaret(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, float x, float y0, float y1);

    // Redraws and lays the field out again.
    static void Redraw(uint32_t frameId);
    // This field is the module's input-method field and has CTL_EDIT_STYLE_ENABLE_IME.
    bool IsImeField(const FrameMsgHdr& hdr) const;
    // Message 96 to the field, pre-filled with the engine's procs.
    static void GetChildProcs(uint32_t frameId, CtlEditChildProcs* procs);
    // The clipboard keys: copy, and cut and paste (true when they changed the text).
    void Copy(const FrameMsgHdr& hdr);
    bool Cut(const FrameMsgHdr& hdr);
    bool Paste(const FrameMsgHdr& hdr);
    // FRAME_MSG_FOCUS and FRAME_MSG_LAYOUT.
    void FocusGained(const FrameMsgHdr& hdr);
    void FocusLost(const FrameMsgHdr& hdr);
    void Layout(const FrameMsgHdr& hdr, const FrameLayoutMsg& msg);
    // The on-screen keyboard: asked for (kept pending before the first layout), hidden.
    bool RequestOsk(const FrameMsgHdr& hdr);
    void HideOsk();
    // The caps-lock warning (child 3) faded in or out; false when the skin asked for the
    // warning destroyed the field.
    bool ShowCapsWarning(const FrameMsgHdr& hdr, bool show);
    // How many of text's first length units may be kept within maxLength without
    // splitting a surrogate pair.
    static uint32_t CutLength(const char16_t* text, uint32_t length, uint32_t maxLength);

    // ---- The input-method members (CtlEditIme.cpp).
    // Focus gained with CTL_EDIT_STYLE_ENABLE_IME: switches it on when not yet (command
    // 1, status {status, 5}), then passes text and selection.
    void ImeFocusGained(const FrameMsgHdr& hdr);
    // Switching off: cancels a composition, closes the windows, command 0, status
    // {status, 0}, clears the open flag, redraws; notify 7 when asked.
    void ImeSwitchOff(const FrameMsgHdr& hdr, bool notify);
    // Completes a composition in progress on the input-method field (command 6).
    void ImeComplete(const FrameMsgHdr& hdr);
    // The whole text, and caret and anchor, to the input method.
    void ImePassText(const FrameMsgHdr& hdr);
    void ImePassSelection(const FrameMsgHdr& hdr);
    // FRAME_MSG_IME_CANDIDATES to FRAME_MSG_IME_COMPOSITION (24-31).
    uint32_t ImeMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
    // Content rebuild: the indicator square (with the open flag) and the windows' anchor
    // at the caret's x on the field's bottom edge.
    void ImeBuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, float caretX);
    // The composition clauses of shown[lineStart, lineEnd) as passes attribute + 5 in
    // layer 4, on a line whose text starts at lineRect's left edge.
    void ImeDrawClauses(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const char16_t* shown,
                        uint32_t lineStart, uint32_t lineEnd, const float lineRect[4]);
    // Layout: the reading and candidate windows placed, the caret rect to the input method.
    void ImeLayout(const FrameMsgHdr& hdr, const FrameLayoutMsg& msg);

    // ---- Fields, in order.
    uint32_t m_frameId;
    uint32_t m_cursorIndex = 0;
    uint32_t m_selectionTermIndex = 0;
    // Input method:
    TArray<CtlEditClause> m_clauses{CLAUSE_GROWTH_STEP};
    bool m_composing = false;
    bool m_imeOn = false;                // this field switched the input method on
    bool m_compositionSelection = false;  // the composition message's selection flag
    uint32_t m_imeStatus = 0;
    bool m_imeOpen = false;
    float m_imeAnchor[2] = {0, 0};  // the caret's x, the field's bottom edge
    // (end of the input-method block)
    bool m_laidOut = false;
    bool m_oskShown = false;
    bool m_oskPending = false;
    float m_scrollOffset = 0;  // 0 or negative
    uint32_t m_maxCharCount = DEFAULT_MAX_CHARS;
    bool m_readOnly = false;
    TArray<char16_t> m_text{TEXT_GROWTH_STEP};
    CtlTextStore m_hint;
    TArray<uint32_t> m_marks{MARK_GROWTH_STEP};
    float m_lastPointer[2] = {0, 0};

    // ---- Module state.
    static uint32_t s_imeFrameId;  // the focused field that talks to the input method
    static bool s_oskEnabled;
};

class CCtlEditMl : public CCtlEdit {
public:
    explicit CCtlEditMl(uint32_t frameId);

    void Destroy(const FrameMsgHdr& hdr) override;
    bool HitTest(const FrameMsgHdr& hdr, float x, float y) override;
    void SetText(const FrameMsgHdr& hdr, const char16_t* text) override;
    void BuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg) override;
    void Created(const FrameMsgHdr& hdr) override;
    bool KeyAction(const FrameMsgHdr& hdr, const FrameKeyDownMsg& msg) override;
    void MouseDown(const FrameMsgHdr& hdr, const FrameMouseMsg& msg) override;
    void MouseWheel(const FrameMsgHdr& hdr, const FrameMouseMsg& msg) override;
    void ChildNotify(const FrameMsgHdr& hdr, const FrameNotification& msg) override;

    // Multi-line:
    CtlEditRange m_displayedChars = {0, 0};
    CtlEditRange m_lineUp = {0, 0};
    CtlEditRange m_lineDown = {0, 0};
    CtlEditRange m_pageUp = {0, 0};
    uint32_t m_pageUpCaret = 0;
    CtlEditRange m_pageDown = {0, 0};
    uint32_t m_pageDownCaret = 0;
    CtlEditRange m_caretView = {0, 0};
    CtlEditRange m_caretLine = {0, 0};
    CtlEditRange m_prevLine = {0, 0};
    CtlEditRange m_nextLine = {0, 0};
    int32_t m_requestedFirstLine = -1;
    float m_rememberedX = 0;
    bool m_keepCaretVisible = false;
    float m_textRect[4] = {0, 0, 0, 0};
    CtlWheelAccumulator m_wheel = {0, 120, CTL_WHEEL_RESTART_AT_TURN};
    // The caret m_rememberedX belongs to; a caret moved elsewhere takes its own x.
    uint32_t m_rememberedCaret = 0xffffffffu;
    // The caret and the text count of the last rebuild: a change brings the caret into view.
    uint32_t m_builtCaret = 0;
    uint32_t m_builtCount = 1;
    // (end of the multi-line block)
};

// The single-line or, with CTL_EDIT_STYLE_MULTILINE, the multi-line edit object.
CCtlEdit* CtlEditCreateObject(uint32_t frameId, uint32_t styles);
