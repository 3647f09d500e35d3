#include "Engine/Controls/CtlEdit.h"

#include "Base/Os/Linux/OsClipboard.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/StrChar.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t KEY_CAPS_LOCK = 5, KEY_ESC = 9, KEY_BACKSPACE = 18, KEY_DELETE = 19, KEY_RETURN = 20,
                   KEY_TAB = 22, KEY_END = 23, KEY_HOME = 24, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_A = 65,
                   KEY_C = 67, KEY_V = 86, KEY_X = 88, KEY_NUMPAD_ENTER = 105;
constexpr uint32_t EDIT_GAMEPAD_FLAGS = 57;
constexpr float SCROLL_STEP = 80;
constexpr float IME_INDICATOR_FONT_HEIGHTS = 1.2f;
constexpr float BORDER = 4;
constexpr float CAPS_WARNING_WIDTH = 200;
constexpr float CAPS_WARNING_RIGHT_GAP = 16;
constexpr float CAPS_WARNING_FADE_SECONDS = 0.15f;
constexpr uint32_t CHILD_STYLES = FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT;
// A pointer move shorter than this (squared, in units) does not move the caret.
constexpr float MIN_MOVE_SQUARED = 1.0f / (1 << 23);

constexpr uint32_t CASE_STYLES = CTL_EDIT_STYLE_LOWERCASE | CTL_EDIT_STYLE_UPPERCASE;
constexpr uint32_t CLASS_STYLES = CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC;
constexpr uint32_t RESTRICTING_STYLES = CLASS_STYLES | CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_NO_NEWLINE |
                                        CTL_EDIT_STYLE_NO_WHITESPACE;

bool IsSpace(uint32_t ch) {
    return ch == 32 || (ch >= 9 && ch <= 13);
}

bool IsHighSurrogate(uint32_t ch) {
    return ch >= 0xd800 && ch <= 0xdbff;
}

bool IsLowSurrogate(uint32_t ch) {
    return ch >= 0xdc00 && ch <= 0xdfff;
}

struct PassColor {
    uint32_t pass;
    uint32_t color;
};

// The passes the field draws itself; the rest are left to skins.
constexpr PassColor PASS_COLORS[] = {
    {CTL_EDIT_PASS_CARET, 0xfff0f0f0},
    {3, 0x80fa3232},   // mark 1
    {5, 0x80c8c832},   // clause attributes 0 to 6
    {6, 0xff64c864},
    {7, 0x8064c864},
    {8, 0xff32c8c8},
    {9, 0x80fa3232},
    {10, 0x4032c8c8},
    {11, 0x40c8c832},
    {CTL_EDIT_PASS_HIGHLIGHT, 0x60a096dc},
};
constexpr uint32_t BACKGROUND_ACTIVE = 0xff555555;
constexpr uint32_t BACKGROUND_INACTIVE = 0xff464646;

bool InMask(const FrameBuildContentMsg& msg, uint32_t layer) {
    return msg.layers & (1u << layer);
}

}  // namespace

uint32_t CCtlEdit::s_imeFrameId = 0;
bool CCtlEdit::s_oskEnabled = false;

CCtlEdit* CtlEditCreateObject(uint32_t frameId, uint32_t styles) {
    if (styles & CTL_EDIT_STYLE_MULTILINE)
        return new CCtlEditMl(frameId);
    return new CCtlEdit(frameId);
}

CCtlEdit::CCtlEdit(uint32_t frameId) : m_frameId(frameId) {
    m_text.Add(u'\0');
}

// ---- Filtering and limits

uint32_t CCtlEdit::FilterChar(uint32_t style, uint32_t ch, uint32_t prev, uint32_t next) {
    if ((ch < 32 || ch == 127) && !(ch == 10 && (style & CTL_EDIT_STYLE_MULTILINE)))
        ch = 32;
    const uint32_t caseStyle = style & CASE_STYLES;
    if (caseStyle == CTL_EDIT_STYLE_LOWERCASE) {
        if (ch >= 'A' && ch <= 'Z')
            ch += 'a' - 'A';
    } else if (caseStyle == CTL_EDIT_STYLE_UPPERCASE) {
        if (ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
    } else if (caseStyle == CASE_STYLES) {
        if (!prev || IsSpace(prev)) {
            if (ch >= 'a' && ch <= 'z')
                ch -= 'a' - 'A';
        } else if (ch >= 'A' && ch <= 'Z') {
            ch += 'a' - 'A';
        }
    }
    if (!(style & RESTRICTING_STYLES))
        return ch;
    if ((style & CTL_EDIT_STYLE_NO_NEWLINE) && ch == 10)
        return 0;
    if ((style & CTL_EDIT_STYLE_NO_WHITESPACE) && IsSpace(ch))
        return 0;
    if ((style & CTL_EDIT_STYLE_MULTIWORD) && IsSpace(ch)) {
        if (!prev || IsSpace(prev) || IsSpace(next))
            return 0;
        return 32;
    }
    if (!(style & CLASS_STYLES))
        return ch;
    if ((style & CTL_EDIT_STYLE_ALPHA) && StrIsNameLetter((char16_t)ch))
        return ch;
    if ((style & CTL_EDIT_STYLE_NUMERIC) && ch >= '0' && ch <= '9')
        return ch;
    return 0;
}

uint32_t CCtlEdit::RoomLeft() const {
    const uint32_t selLength = m_cursorIndex > m_selectionTermIndex ? m_cursorIndex - m_selectionTermIndex
                                                                     : m_selectionTermIndex - m_cursorIndex;
    const uint32_t count = m_text.Count();
    CTL_CHECK(selLength < count, "selLength < m_text.Count()");
    // A composition may hold the text beyond the limit for a while; no room is left then.
    CTL_CHECK(m_composing || count <= m_maxCharCount, "m_text.Count() <= m_maxCharCount");
    if (count > m_maxCharCount + selLength)
        return 0;
    return selLength + m_maxCharCount - count;
}

uint32_t CCtlEdit::CutLength(const char16_t* text, uint32_t length, uint32_t maxLength) {
    if (length <= maxLength)
        return length;
    // Never keep the first half of a pair whose second half goes.
    if (maxLength && IsHighSurrogate(text[maxLength - 1]) && IsLowSurrogate(text[maxLength]))
        return maxLength - 1;
    return maxLength;
}

void CCtlEdit::ApplyLimits(const FrameMsgHdr& hdr, bool replaced, bool tellIme) {
    bool changed = false;
    if ((replaced || (hdr.style & (CASE_STYLES | CTL_EDIT_STYLE_MULTIWORD))) && !m_composing) {
        changed = true;
        const uint32_t length = Length();
        char16_t* text = m_text.Ptr();
        uint32_t out = 0;
        uint32_t cursorShift = 0, anchorShift = 0;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t prev = out ? text[out - 1] : 0;
            const uint32_t next = text[i + 1];
            const uint32_t ch = FilterChar(hdr.style, text[i], prev, next);
            if (!ch) {
                cursorShift += i < m_cursorIndex;
                anchorShift += i < m_selectionTermIndex;
                continue;
            }
            text[out++] = (char16_t)ch;
        }
        text[out] = 0;
        m_text.SetCount(out + 1);
        m_cursorIndex -= cursorShift;
        m_selectionTermIndex -= anchorShift;
    }
    uint32_t count = m_text.Count();
    if (m_composing) {
        const uint32_t selLength = m_cursorIndex > m_selectionTermIndex ? m_cursorIndex - m_selectionTermIndex
                                                                         : m_selectionTermIndex - m_cursorIndex;
        count -= std::min(selLength, count - 1);
    }
    if (count > m_maxCharCount) {
        changed = true;
        const uint32_t keep = CutLength(m_text.Ptr(), Length(), m_maxCharCount - 1);
        m_text[keep] = 0;
        m_text.SetCount(keep + 1);
        m_cursorIndex = std::min(m_cursorIndex, keep);
        m_selectionTermIndex = std::min(m_selectionTermIndex, keep);
    }
    if ((changed || tellIme) && IsImeField(hdr)) {
        ImePassText(hdr);
        ImePassSelection(hdr);
    }
}

bool CCtlEdit::DeleteSelection() {
    if (m_cursorIndex == m_selectionTermIndex)
        return false;
    DeleteRange(std::min(m_cursorIndex, m_selectionTermIndex), std::max(m_cursorIndex, m_selectionTermIndex));
    return true;
}

void CCtlEdit::DeleteRange(uint32_t lo, uint32_t hi) {
    // A caret set between a pair's halves must not leave half of it behind.
    const uint32_t length = Length();
    if (SplitsPair(m_text.Ptr(), length, lo))
        --lo;
    if (SplitsPair(m_text.Ptr(), length, hi))
        ++hi;
    m_text.DeleteRange(lo, hi - lo);
    m_cursorIndex = m_selectionTermIndex = lo;
}

uint32_t CCtlEdit::PrevCharStop(uint32_t index) const {
    if (!index)
        return 0;
    --index;
    return SplitsPair(m_text.Ptr(), Length(), index) ? index - 1 : index;
}

uint32_t CCtlEdit::NextCharStop(uint32_t index) const {
    const uint32_t length = Length();
    if (index >= length)
        return length;
    ++index;
    return SplitsPair(m_text.Ptr(), length, index) ? index + 1 : index;
}

void CCtlEdit::InsertAtCaret(const char16_t* text, uint32_t count) {
    const uint32_t index = m_cursorIndex;
    const uint32_t sourceLen = Length();
    CTL_CHECK(index <= sourceLen, "index <= sourceLen");
    const uint32_t oldCount = m_text.Count();
    m_text.SetCount(oldCount + count);
    m_text.Move(index + count, index, oldCount - index);
    memcpy(m_text.Ptr() + index, text, count * sizeof(char16_t));
    m_cursorIndex = m_selectionTermIndex = index + count;
}

void CCtlEdit::TypeChar(const FrameMsgHdr& hdr, uint32_t ch) {
    if (m_readOnly)
        return;
    if (hdr.style & CTL_EDIT_STYLE_PASSWORD)
        ShowCapsWarning(hdr, false);
    const uint32_t room = RoomLeft();
    if (!room)
        return;
    // The character path brings a pair one unit at a time: the first half waits for room
    // for both, and a second half is kept only right behind its first.
    if (IsHighSurrogate(ch) && room < 2)
        return;
    if (IsLowSurrogate(ch)) {
        const uint32_t at = std::min(m_cursorIndex, m_selectionTermIndex);
        if (!at || !IsHighSurrogate(m_text[at - 1]))
            return;
    }
    const uint32_t prev = m_cursorIndex ? m_text[m_cursorIndex - 1] : 0;
    const uint32_t next = m_text[m_cursorIndex];
    const uint32_t filtered = FilterChar(hdr.style, ch, prev, next);
    if (!filtered)
        return;
    ImeComplete(hdr);
    DeleteSelection();
    CTL_CHECK(Length() + 1 < m_maxCharCount, "(sourceLen + 1) < maxCharCount");
    const char16_t unit = (char16_t)filtered;
    InsertAtCaret(&unit, 1);
    ApplyLimits(hdr, false, true);
    Redraw(hdr.frameId);
    FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
}

void CCtlEdit::ReplaceText(const FrameMsgHdr& hdr, const char16_t* text, bool caretAtEnd) {
    const uint32_t length = StrLen(text);
    m_text.SetCount(0);
    m_text.Add(text, length);
    m_text.Add(u'\0');
    m_cursorIndex = m_selectionTermIndex = caretAtEnd ? length : 0;
    ImeComplete(hdr);
    ApplyLimits(hdr, true, true);
    Redraw(hdr.frameId);
}

void CCtlEdit::MoveCaret(uint32_t index, bool extend) {
    m_cursorIndex = std::min(index, Length());
    if (!extend)
        m_selectionTermIndex = m_cursorIndex;
}

uint32_t CCtlEdit::NextWordStart(uint32_t index) const {
    const uint32_t length = Length();
    while (index < length && !IsSpace(m_text[index]))
        ++index;
    while (index < length && IsSpace(m_text[index]))
        ++index;
    return index;
}

uint32_t CCtlEdit::PrevWordStart(uint32_t index) const {
    while (index && IsSpace(m_text[index - 1]))
        --index;
    while (index && !IsSpace(m_text[index - 1]))
        --index;
    return index;
}

// ---- What is shown

bool CCtlEdit::HintShown() const {
    return Length() == 0 && !m_composing && m_hint.Shown();
}

const char16_t* CCtlEdit::ShownText(uint32_t style, TArray<char16_t>* scratch, uint32_t* length) const {
    if (HintShown()) {
        const char16_t* hint = m_hint.Shown();
        *length = StrLen(hint);
        return hint;
    }
    *length = Length();
    if (!(style & CTL_EDIT_STYLE_PASSWORD))
        return m_text.Ptr();
    scratch->SetCount(*length + 1);
    for (uint32_t i = 0; i < *length; ++i)
        (*scratch)[i] = u'*';
    (*scratch)[*length] = 0;
    return scratch->Ptr();
}

CtlEditDisplay CCtlEdit::GetDisplay(const FrameMsgHdr& hdr) const {
    CtlEditDisplay display;
    display.caret = m_cursorIndex;
    display.highlight = {std::min(m_cursorIndex, m_selectionTermIndex), std::max(m_cursorIndex, m_selectionTermIndex)};
    display.showCaret = !m_readOnly && m_cursorIndex == m_selectionTermIndex;
    display.blink = false;
    if (HintShown() && FrameHasFocus(hdr.frameId)) {
        display.caret = 0;
        display.highlight = {0, StrLen(m_hint.Shown())};
    } else if (m_composing) {
        if (m_compositionSelection) {
            display.blink = true;
            display.showCaret = false;
        } else {
            display.highlight = {0, 0};
            bool found = false;
            for (unsigned i = 0; i < m_clauses.Count(); ++i) {
                const CtlEditClause& clause = m_clauses[i];
                if (clause.attribute != 1 && clause.attribute != 3)
                    continue;
                if (!found)
                    display.highlight.min = (uint32_t)std::max(clause.start, 0);
                display.highlight.max = (uint32_t)std::max(clause.end, 0);
                found = true;
            }
        }
    }
    const uint32_t limit = HintShown() ? StrLen(m_hint.Shown()) : Length();
    display.caret = std::min(display.caret, limit);
    display.highlight.max = std::min(display.highlight.max, limit);
    display.highlight.min = std::min(display.highlight.min, display.highlight.max);
    return display;
}

float CCtlEdit::TextStart(uint32_t frameId) const {
    return m_imeOpen ? IME_INDICATOR_FONT_HEIGHTS * FrameGetFontHeight(frameId) : 0;
}

float CCtlEdit::MeasureX(uint32_t frameId, const char16_t* text, uint32_t count) {
    if (!count)
        return 0;
    const float rect[4] = {0, 0, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    float cursor[2] = {0, 0};
    TextLayoutParams params = {};
    params.flags = TEXT_LAYOUT_CURSOR;
    params.cursor = cursor;
    float size[2];
    FrameMeasureText(size, frameId, text, (int32_t)count, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0,
                     &params);
    return cursor[0];
}

void CCtlEdit::DrawRuns(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const char16_t* shown,
                        uint32_t lineStart, uint32_t lineEnd, const float lineRect[4]) {
    if (!InMask(msg, CTL_EDIT_LAYER_MARKS))
        return;
    // Marks beyond the shown text have no character to lie under.
    const uint32_t end = std::min(lineEnd, m_marks.Count());
    for (uint32_t i = lineStart; i < end;) {
        const uint32_t mark = m_marks[i];
        uint32_t j = i + 1;
        while (j < end && m_marks[j] == mark)
            ++j;
        if (mark) {
            const float x0 = lineRect[0] + MeasureX(hdr.frameId, shown + lineStart, i - lineStart);
            const float x1 = lineRect[0] + MeasureX(hdr.frameId, shown + lineStart, j - lineStart);
            const float rect[4] = {x0, lineRect[1], x1, lineRect[3]};
            FrameRenderContent(hdr.frameId, CTL_EDIT_PASS_MARK + mark, 0, rect, CTL_EDIT_LAYER_MARKS, nullptr);
            // A skin drawing the pass may have destroyed the field.
            if (!FrameIsValid(hdr.frameId))
                return;
        }
        i = j;
    }
    ImeDrawClauses(hdr, msg, shown, lineStart, lineEnd, lineRect);
}

void CCtlEdit::DrawHighlight(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const float rect[4],
                             bool blink) {
    const uint32_t layer = blink ? CTL_EDIT_LAYER_CARET : CTL_EDIT_LAYER_HIGHLIGHT;
    if (!InMask(msg, layer))
        return;
    const float clipped[4] = {std::max(rect[0], 0.0f), std::max(rect[1], 0.0f), std::min(rect[2], msg.width),
                              std::min(rect[3], msg.height)};
    if (clipped[0] >= clipped[2] || clipped[1] >= clipped[3])
        return;
    FrameRenderContent(hdr.frameId, CTL_EDIT_PASS_HIGHLIGHT, 0, clipped, layer, nullptr);
}

void CCtlEdit::DrawCaret(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, float x, float y0, float y1) {
    if (!InMask(msg, CTL_EDIT_LAYER_CARET))
        return;
    const float upp = FrameGetUnitsPerPixel();
    x = std::max(x, upp);
    x = std::min(x, msg.width - upp);
    const float rect[4] = {x - upp, y0, x + upp, y1};
    FrameRenderContent(hdr.frameId, CTL_EDIT_PASS_CARET, 0, rect, CTL_EDIT_LAYER_CARET, nullptr);
}

void CCtlEdit::Redraw(uint32_t frameId) {
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

bool CCtlEdit::IsImeField(const FrameMsgHdr& hdr) const {
    return s_imeFrameId == hdr.frameId && (hdr.style & CTL_EDIT_STYLE_ENABLE_IME);
}

void CCtlEdit::GetChildProcs(uint32_t frameId, CtlEditChildProcs* procs) {
    *procs = {CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_CHILD_PROCS, 0, (uintptr_t)procs);
}

// ---- On-screen keyboard and caps-lock warning

bool CCtlEdit::RequestOsk(const FrameMsgHdr& hdr) {
    if (!s_oskEnabled)
        return false;
    if (!m_laidOut) {
        m_oskPending = true;
        return false;
    }
    m_oskPending = false;
    // The field's rect in screen pixels, y downwards.
    const float upp = FrameGetUnitsPerPixel();
    const FrameBox client = FrameGetClientRect(hdr.frameId);
    const Vec2 low = FrameMapPoint(hdr.frameId, {0, 0}, 0);
    const Vec2 rootSize = FrameGetRootSize();
    const float width = client.x1 - client.x0, height = client.y1 - client.y0;
    const float rect[4] = {low.x / upp, (rootSize.y - (low.y + height)) / upp, (low.x + width) / upp,
                           (rootSize.y - low.y) / upp + 0.5f};
    if (!OsInputOskShow(rect))
        return false;
    m_oskShown = true;
    return true;
}

void CCtlEdit::HideOsk() {
    m_oskPending = false;
    if (!m_oskShown)
        return;
    m_oskShown = false;
    OsInputOskHide();
}

bool CCtlEdit::ShowCapsWarning(const FrameMsgHdr& hdr, bool show) {
    uint32_t child = FrameGetChild(hdr.frameId, CTL_EDIT_CHILD_CAPS_WARNING);
    if (!show) {
        if (child)
            FrameFade(child, CAPS_WARNING_FADE_SECONDS, 1, 0, 0);
        return true;
    }
    if (!child) {
        CtlEditCapsWarning warning = {};
        FrameSendMessage(hdr.frameId, CTL_EDIT_MSG_GET_CAPS_WARNING, 0, (uintptr_t)&warning);
        // The skin answering may have destroyed the field.
        if (!FrameIsValid(hdr.frameId))
            return false;
        if (!warning.codedText)
            return true;
        child = FrameCreate(hdr.frameId, CHILD_STYLES, CTL_EDIT_CHILD_CAPS_WARNING, CtlTextProc,
                            (uintptr_t)warning.codedText, nullptr);
        if (warning.proc)
            FrameSubclass(child, warning.proc, 0);
        FrameSetOpacity(child, 0);
    }
    FrameFade(child, CAPS_WARNING_FADE_SECONDS, 0, 1, 0);
    return true;
}

// ---- Virtual operations of the single-line edit

void CCtlEdit::Destroy(const FrameMsgHdr& hdr) {
    if (m_imeOn)
        ImeSwitchOff(hdr, false);
    HideOsk();
    if (s_imeFrameId == hdr.frameId)
        s_imeFrameId = 0;
    delete this;
}

bool CCtlEdit::HitTest(const FrameMsgHdr& hdr, float x, float) {
    if (HintShown()) {
        m_cursorIndex = 0;
        return true;
    }
    TArray<char16_t> scratch;
    uint32_t length;
    const char16_t* shown = ShownText(hdr.style, &scratch, &length);
    const FrameBox client = FrameGetClientRect(hdr.frameId);
    const float width = client.x1 - client.x0;
    if (x < m_scrollOffset) {
        m_cursorIndex = 0;
        return true;
    }
    if (x > width) {
        m_cursorIndex = length;
        return true;
    }
    // The last index whose x lies at or left of the pointer, then the nearer side.
    const float rel = x - m_scrollOffset;
    uint32_t lo = 0, hi = length;
    while (lo < hi) {
        const uint32_t mid = (lo + hi + 1) / 2;
        if (MeasureX(hdr.frameId, shown, mid) <= rel)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A pair is one character: its halves' places are the text's, also under '*'.
    if (SplitsPair(m_text.Ptr(), Length(), lo))
        --lo;
    if (lo < length) {
        const uint32_t next = NextCharStop(lo);
        const float left = MeasureX(hdr.frameId, shown, lo);
        const float right = MeasureX(hdr.frameId, shown, next);
        if (rel - left > right - rel)
            lo = next;
    }
    m_cursorIndex = lo;
    return true;
}

void CCtlEdit::SetText(const FrameMsgHdr& hdr, const char16_t* text) {
    ReplaceText(hdr, text, true);
}

void CCtlEdit::BuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    TArray<char16_t> scratch;
    uint32_t length;
    const char16_t* shown = ShownText(hdr.style, &scratch, &length);
    const CtlEditDisplay display = GetDisplay(hdr);
    const float start = TextStart(frameId);
    const float caretX = MeasureX(frameId, shown, display.caret);

    // The caret stays in view in whole scroll steps.
    if (start + MeasureX(frameId, shown, length) <= msg.width) {
        m_scrollOffset = start;
    } else {
        const float x = m_scrollOffset + caretX;
        if (x > msg.width)
            m_scrollOffset -= ceilf((x - msg.width) / SCROLL_STEP) * SCROLL_STEP;
        else if (x < start)
            m_scrollOffset += ceilf((start - x) / SCROLL_STEP) * SCROLL_STEP;
        m_scrollOffset = std::min(m_scrollOffset, start);
    }
    const float offset = m_scrollOffset;

    if (InMask(msg, CTL_EDIT_LAYER_TEXT) && length) {
        const float rect[4] = {offset, 0, msg.width, msg.height};
        FrameSendTextMessage(frameId, CTL_EDIT_MSG_RENDER_TEXT, shown, (int32_t)length, rect,
                             FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_MIDDLE, 0, 0, nullptr, nullptr);
    }
    // Skins answer the text message and the passes; one may have destroyed the field.
    if (!FrameIsValid(frameId))
        return;
    if (display.highlight.min < display.highlight.max) {
        const float rect[4] = {offset + MeasureX(frameId, shown, display.highlight.min), 0,
                               offset + MeasureX(frameId, shown, display.highlight.max), msg.height};
        DrawHighlight(hdr, msg, rect, display.blink);
        if (!FrameIsValid(frameId))
            return;
    }
    if (display.showCaret)
        DrawCaret(hdr, msg, offset + caretX, 0, msg.height);
    if (!FrameIsValid(frameId))
        return;
    ImeBuildContent(hdr, msg, offset + caretX);
    if (!FrameIsValid(frameId))
        return;
    const float lineRect[4] = {offset, 0, msg.width, msg.height};
    DrawRuns(hdr, msg, shown, 0, length, lineRect);
}

void CCtlEdit::Created(const FrameMsgHdr& hdr) {
    FrameSetOffset(hdr.frameId, {0, 0});
    FrameSetGamepadFlags(hdr.frameId, EDIT_GAMEPAD_FLAGS, 0);
}

bool CCtlEdit::KeyAction(const FrameMsgHdr& hdr, const FrameKeyDownMsg& msg) {
    if (msg.modifiers & FRAME_MODIFIER_ALT)
        return false;
    const uint32_t frameId = hdr.frameId;
    const bool shift = msg.modifiers & FRAME_MODIFIER_SHIFT;
    const bool ctrl = msg.modifiers & FRAME_MODIFIER_CTRL;
    const uint32_t oldCaret = m_cursorIndex, oldAnchor = m_selectionTermIndex;
    switch (msg.key) {
    case KEY_CAPS_LOCK:
        if (hdr.style & CTL_EDIT_STYLE_PASSWORD)
            ShowCapsWarning(hdr, FrameIsKeyToggled(KEY_CAPS_LOCK));
        return false;
    case KEY_ESC:
        FrameNotify(frameId, CTL_EDIT_NOTIFY_ESC, 0, 0);
        return false;
    case KEY_BACKSPACE:
    case KEY_DELETE:
        if (m_readOnly)
            return false;
        // One character: both halves of a pair.
        if (!DeleteSelection()) {
            if (msg.key == KEY_BACKSPACE && m_cursorIndex)
                DeleteRange(PrevCharStop(m_cursorIndex), m_cursorIndex);
            else if (msg.key == KEY_DELETE && m_cursorIndex < Length())
                DeleteRange(m_cursorIndex, NextCharStop(m_cursorIndex));
        }
        ApplyLimits(hdr, false, true);
        FrameNotify(frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        return true;
    case KEY_RETURN:
    case KEY_NUMPAD_ENTER:
        FrameNotify(frameId, CTL_EDIT_NOTIFY_ENTER, 0, 0);
        return false;
    case KEY_TAB:
        FrameNotify(frameId, CTL_EDIT_NOTIFY_TAB, 0, 0);
        return false;
    case KEY_END:
        MoveCaret(Length(), shift);
        break;
    case KEY_HOME:
        MoveCaret(0, shift);
        break;
    case KEY_LEFT:
    case KEY_RIGHT: {
        const bool left = msg.key == KEY_LEFT;
        if (ctrl) {
            MoveCaret(left ? PrevWordStart(m_cursorIndex) : NextWordStart(m_cursorIndex), shift);
        } else if (m_cursorIndex == m_selectionTermIndex || shift) {
            MoveCaret(left ? PrevCharStop(m_cursorIndex) : NextCharStop(m_cursorIndex), shift);
        } else {
            const uint32_t to = left ? std::min(m_cursorIndex, m_selectionTermIndex)
                                     : std::max(m_cursorIndex, m_selectionTermIndex);
            m_cursorIndex = m_selectionTermIndex = to;
        }
        break;
    }
    case KEY_A:
        if (!ctrl)
            return false;
        m_selectionTermIndex = 0;
        m_cursorIndex = Length();
        break;
    case KEY_C:
        if (ctrl)
            Copy(hdr);
        return false;
    case KEY_V:
        return ctrl && Paste(hdr);
    case KEY_X:
        return ctrl && Cut(hdr);
    default:
        return false;
    }
    if (m_cursorIndex == oldCaret && m_selectionTermIndex == oldAnchor)
        return false;
    if (IsImeField(hdr))
        ImePassSelection(hdr);
    return true;
}

void CCtlEdit::MouseDown(const FrameMsgHdr& hdr, const FrameMouseMsg& msg) {
    if (m_composing) {
        ImeComplete(hdr);
        return;
    }
    if (msg.button != 0)
        return;
    m_lastPointer[0] = msg.x;
    m_lastPointer[1] = msg.y;
    if (msg.flags & FRAME_MOUSE_DOUBLE_CLICK) {
        uint32_t wordStart = std::min(m_cursorIndex, Length());
        while (wordStart && !IsSpace(m_text[wordStart - 1]))
            --wordStart;
        m_selectionTermIndex = wordStart;
        m_cursorIndex = NextWordStart(m_cursorIndex);
    } else {
        if (HitTest(hdr, msg.x, msg.y) && !(msg.modifiers & FRAME_MODIFIER_SHIFT))
            m_selectionTermIndex = m_cursorIndex;
        if (FrameHasFocus(hdr.frameId))
            RequestOsk(hdr);
    }
    Redraw(hdr.frameId);
    if (IsImeField(hdr))
        ImePassSelection(hdr);
}

void CCtlEdit::MouseWheel(const FrameMsgHdr&, const FrameMouseMsg&) {}

void CCtlEdit::ChildNotify(const FrameMsgHdr&, const FrameNotification&) {}

// ---- Clipboard

void CCtlEdit::Copy(const FrameMsgHdr& hdr) {
    if (hdr.style & CTL_EDIT_STYLE_PASSWORD)
        return;
    if (HintShown()) {
        OsClipboardSetText(m_hint.Shown());
        return;
    }
    const uint32_t lo = std::min(m_cursorIndex, m_selectionTermIndex);
    const uint32_t hi = std::max(m_cursorIndex, m_selectionTermIndex);
    if (lo == hi)
        return;
    TArray<char16_t> copy{TEXT_GROWTH_STEP};
    copy.Add(m_text.Ptr() + lo, hi - lo);
    copy.Add(u'\0');
    OsClipboardSetText(copy.Ptr());
}

bool CCtlEdit::Cut(const FrameMsgHdr& hdr) {
    if (m_readOnly || (hdr.style & CTL_EDIT_STYLE_PASSWORD))
        return false;
    if (HintShown()) {
        OsClipboardSetText(m_hint.Shown());
        FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        return false;
    }
    if (m_cursorIndex == m_selectionTermIndex)
        return false;
    Copy(hdr);
    DeleteSelection();
    ApplyLimits(hdr, false, true);
    FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    return true;
}

bool CCtlEdit::Paste(const FrameMsgHdr& hdr) {
    if (m_readOnly || (hdr.style & CTL_EDIT_STYLE_NO_PASTE))
        return false;
    const uint32_t room = RoomLeft();
    if (!room)
        return false;
    ImeComplete(hdr);
    // The clipboard leaves a pair out whole rather than cut it at the room's end.
    TArray<char16_t> pasted{TEXT_GROWTH_STEP};
    OsClipboardGetText(room + 1, &pasted);
    const uint32_t insertLen = pasted.Count() - 1;
    if (!insertLen)
        return false;
    DeleteSelection();
    CTL_CHECK(Length() + insertLen < m_maxCharCount, "(sourceLen + insertLen) < maxCharCount");
    InsertAtCaret(pasted.Ptr(), insertLen);
    ApplyLimits(hdr, true, true);
    FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    return true;
}

// ---- Focus and layout

void CCtlEdit::FocusGained(const FrameMsgHdr& hdr) {
    s_imeFrameId = hdr.frameId;
    if ((hdr.style & CTL_EDIT_STYLE_PASSWORD) && !ShowCapsWarning(hdr, FrameIsKeyToggled(KEY_CAPS_LOCK)))
        return;
    if (!m_readOnly && !(hdr.style & CTL_EDIT_STYLE_KEEP_SELECTION)) {
        m_selectionTermIndex = 0;
        m_cursorIndex = Length();
    }
    Redraw(hdr.frameId);
    FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_FOCUS_GAINED, 0, 0);
    // The listener may have destroyed the field or moved the focus on: the input method and
    // the keyboard belong to the focused field only.
    if (!FrameIsValid(hdr.frameId) || !FrameHasFocus(hdr.frameId))
        return;
    if (hdr.style & CTL_EDIT_STYLE_ENABLE_IME)
        ImeFocusGained(hdr);
    RequestOsk(hdr);
}

void CCtlEdit::FocusLost(const FrameMsgHdr& hdr) {
    if (s_imeFrameId == hdr.frameId)
        s_imeFrameId = 0;
    if (hdr.style & CTL_EDIT_STYLE_PASSWORD)
        ShowCapsWarning(hdr, false);
    if (m_imeOn) {
        ImeSwitchOff(hdr, true);
        if (!FrameIsValid(hdr.frameId))
            return;
    }
    HideOsk();
    if (!(hdr.style & CTL_EDIT_STYLE_KEEP_SELECTION))
        m_selectionTermIndex = m_cursorIndex;
    Redraw(hdr.frameId);
    FrameNotify(hdr.frameId, CTL_EDIT_NOTIFY_FOCUS_LOST, 0, 0);
}

void CCtlEdit::Layout(const FrameMsgHdr& hdr, const FrameLayoutMsg& msg) {
    if (const uint32_t warning = FrameGetChild(hdr.frameId, CTL_EDIT_CHILD_CAPS_WARNING)) {
        const Vec2 size = FrameMeasure(warning, {CAPS_WARNING_WIDTH, 0});
        // The warning's proc is the skin's: measuring it may have destroyed the field.
        if (!FrameIsValid(hdr.frameId))
            return;
        FrameSetRect(warning, {msg.clientWidth - CAPS_WARNING_RIGHT_GAP - size.x, msg.clientHeight - size.y}, size);
        if (!FrameIsValid(hdr.frameId))
            return;
    }
    ImeLayout(hdr, msg);
    // An input-method window measured or placed may have destroyed the field.
    if (!FrameIsValid(hdr.frameId))
        return;
    m_laidOut = true;
    if (m_oskPending)
        RequestOsk(hdr);
}

// ---- The frame proc

static CCtlEdit* Obj(const FrameMsgHdr& hdr) {
    return (CCtlEdit*)*hdr.param;
}

static void ClassCreate(uintptr_t wparam) {
    const FrameClassCreate& msg = *(const FrameClassCreate*)wparam;
    CTL_CHECK(!((*msg.style & CTL_EDIT_STYLE_ENABLE_IME) && (*msg.style & CTL_EDIT_STYLE_PASSWORD)),
              "!( (*msg.styles & CTL_EDIT_STYLE_ENABLE_IME) && (*msg.styles & CTL_EDIT_STYLE_PASSWORD) )");
    CTL_CHECK(!((*msg.style & CTL_EDIT_STYLE_MULTIWORD) && !(*msg.style & CLASS_STYLES)),
              "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && !(*msg.styles & (CTL_EDIT_STYLE_ALPHA | "
              "CTL_EDIT_STYLE_NUMERIC)) )");
    CTL_CHECK(!((*msg.style & CTL_EDIT_STYLE_MULTIWORD) && (*msg.style & CTL_EDIT_STYLE_NO_WHITESPACE)),
              "!( (*msg.styles & CTL_EDIT_STYLE_MULTIWORD) && (*msg.styles & CTL_EDIT_STYLE_NO_WHITESPACE) )");
    *msg.style |= CTL_STYLE_TAB_STOP;
    *msg.baseProc = CtlDefProc;
}

static void RenderContent(const FrameMsgHdr& hdr, const FrameRenderContentMsg& msg) {
    if (msg.element == CTL_EDIT_PASS_BACKGROUND) {
        const CCtlEdit* obj = Obj(hdr);
        const bool active = FrameHasFocus(hdr.frameId) && !obj->m_readOnly;
        const float rect[4] = {msg.rect[0] + 1, msg.rect[1] + 1, msg.rect[2] - 1, msg.rect[3] - 1};
        CtlSetContentColor(hdr.frameId, rect, active ? BACKGROUND_ACTIVE : BACKGROUND_INACTIVE, msg.layer, msg.model);
        return;
    }
    CTL_CHECK(msg.element != CTL_EDIT_PASS_MARK, "msg.element != 2");
    for (const PassColor& entry : PASS_COLORS)
        if (entry.pass == msg.element) {
            CtlSetContentColor(hdr.frameId, msg.rect, entry.color, msg.layer, msg.model);
            return;
        }
    // Passes without a colour of their own draw nothing: they are left to skins.
}

uint32_t CtlEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        ClassCreate(wparam);
        return 0;
    case FRAME_MSG_CREATE:
        CTL_CHECK(!*hdr.param, "!obj");
        *hdr.param = (uintptr_t)CtlEditCreateObject(hdr.frameId, hdr.style);
        return 0;
    case FRAME_MSG_DESTROY:
        CTL_CHECK(*hdr.param, "obj");
        Obj(hdr)->Destroy(hdr);
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    // The class-wide messages have no param word.
    CCtlEdit* obj = hdr.param ? Obj(hdr) : nullptr;
    if (!obj)
        return FrameDefProc(hdr, wparam, lparam);
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT:
        RenderContent(hdr, *(const FrameRenderContentMsg*)wparam);
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        obj->BuildContent(hdr, *(const FrameBuildContentMsg*)wparam);
        return 0;
    case FRAME_MSG_CREATED:
        obj->Created(hdr);
        break;
    case FRAME_MSG_CHAR:
        obj->TypeChar(hdr, ((const FrameCharMsg*)wparam)->character);
        return 0;
    case FRAME_MSG_KEY_DOWN:
        // A listener of the key's notify may have destroyed the field.
        if (obj->KeyAction(hdr, *(const FrameKeyDownMsg*)wparam) && FrameIsValid(frameId))
            CCtlEdit::Redraw(frameId);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        obj->MouseDown(hdr, *(const FrameMouseMsg*)wparam);
        break;
    case FRAME_MSG_MOUSE_MOVE: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (!(msg.buttonState & 1) || obj->m_composing)
            break;
        const float dx = msg.x - obj->m_lastPointer[0], dy = msg.y - obj->m_lastPointer[1];
        if (dx * dx + dy * dy <= MIN_MOVE_SQUARED)
            break;
        obj->m_lastPointer[0] = msg.x;
        obj->m_lastPointer[1] = msg.y;
        if (obj->HitTest(hdr, msg.x, msg.y)) {
            FrameInvalidate(frameId);
            if (obj->IsImeField(hdr))
                obj->ImePassSelection(hdr);
        }
        break;
    }
    case FRAME_MSG_MOUSE_WHEEL:
        obj->MouseWheel(hdr, *(const FrameMouseMsg*)wparam);
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        obj->ChildNotify(hdr, *(const FrameNotification*)wparam);
        break;
    case FRAME_MSG_FOCUS:
        if (wparam)
            obj->FocusGained(hdr);
        else
            obj->FocusLost(hdr);
        break;
    case FRAME_MSG_LAYOUT:
        obj->Layout(hdr, *(const FrameLayoutMsg*)wparam);
        break;
    case FRAME_MSG_GAMEPAD_ACTION:
        if (((const FrameGamepadActionMsg*)wparam)->action == FRAME_GAMEPAD_ACTION_ACCEPT && obj->RequestOsk(hdr)) {
            if (lparam)
                *(uint32_t*)lparam = 1;
            return 0;
        }
        break;
    case FRAME_MSG_IME_CANDIDATES:
    case FRAME_MSG_IME_CANDIDATES_CLOSE:
    case FRAME_MSG_IME_CANDIDATES_OPEN:
    case FRAME_MSG_IME_MODE:
    case FRAME_MSG_IME_READING_CLOSE:
    case FRAME_MSG_IME_READING:
    case FRAME_MSG_IME_SELECTION:
    case FRAME_MSG_IME_COMPOSITION:
        return obj->ImeMessage(hdr, wparam, lparam);
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        TArray<char16_t> scratch;
        uint32_t length;
        const char16_t* shown = obj->ShownText(hdr.style, &scratch, &length);
        if (!length) {
            const float height = FrameGetFontHeight(frameId);
            *msg.size = {height, height};
            return 0;
        }
        const float rect[4] = {0, 0, msg.width > 0 ? msg.width : FRAME_MEASURE_UNBOUNDED,
                               msg.height > 0 ? msg.height : FRAME_MEASURE_UNBOUNDED};
        float size[2];
        FrameMeasureText(size, frameId, shown, (int32_t)length, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT,
                         0, nullptr);
        *msg.size = {size[0], size[1]};
        return 0;
    }
    case FRAME_MSG_GET_BORDERS: {
        CTL_CHECK(lparam, "param");
        FrameBorders& borders = *(FrameBorders*)lparam;
        borders = {BORDER, BORDER, BORDER, BORDER};
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        CCtlEdit::Redraw(frameId);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        const FrameTextDecoded& decoded = *(const FrameTextDecoded*)wparam;
        if (decoded.index == 0 && obj->m_hint.Resolve(decoded.text) && !obj->Length())
            CCtlEdit::Redraw(frameId);
        break;
    }
    case FRAME_MSG_LANGUAGE:
        obj->m_hint.Redecode(frameId);
        break;
    case CTL_EDIT_MSG_GET_READ_ONLY:
        CTL_CHECK(lparam, "readOnly");
        *(int32_t*)lparam = obj->m_readOnly;
        return 0;
    case CTL_EDIT_MSG_GET_TEXT: {
        char16_t* buffer = (char16_t*)lparam;
        const uint32_t charCount = (uint32_t)wparam;
        CTL_CHECK(buffer, "text");
        if (!charCount)
            return 0;
        StrCopy(buffer, obj->m_text.Ptr(), charCount);
        // A multi-word field's trailing space only waits for the next word.
        const uint32_t length = StrLen(buffer);
        if ((hdr.style & CTL_EDIT_STYLE_MULTIWORD) && length && IsSpace(buffer[length - 1]))
            buffer[length - 1] = 0;
        return 0;
    }
    case CTL_EDIT_MSG_GET_TEXT_LENGTH: {
        CTL_CHECK(lparam, "textLen");
        CTL_CHECK(obj->m_text.Count(), "m_text.Count()");
        uint32_t length = obj->Length();
        if ((hdr.style & CTL_EDIT_STYLE_MULTIWORD) && length && IsSpace(obj->m_text[length - 1]))
            --length;
        *(uint32_t*)lparam = length;
        return 0;
    }
    case CTL_EDIT_MSG_SET_MARKS: {
        const uint32_t count = (uint32_t)wparam;
        const uint32_t* values = (const uint32_t*)lparam;
        CTL_CHECK(values || !count, "values");
        TArray<uint32_t>& marks = obj->m_marks;
        if (count == marks.Count() && (!count || !memcmp(values, marks.Ptr(), count * sizeof(uint32_t))))
            return 0;
        marks.SetCount(0);
        if (count)
            marks.Add(values, count);
        FrameInvalidate(frameId);
        return 0;
    }
    case CTL_EDIT_MSG_SET_MAX_CHARS: {
        const uint32_t charCount = (uint32_t)wparam;
        CTL_CHECK(charCount >= 1, "charCount >= 1");
        obj->m_maxCharCount = charCount;
        if (charCount < obj->m_text.Count()) {
            obj->ApplyLimits(hdr, false, true);
            CCtlEdit::Redraw(frameId);
        }
        return 0;
    }
    case CTL_EDIT_MSG_SET_READ_ONLY:
        obj->m_readOnly = wparam != 0;
        if (obj->IsImeField(hdr) && obj->m_imeOn && obj->m_composing)
            obj->ImeComplete(hdr);
        CCtlEdit::Redraw(frameId);
        return 0;
    case CTL_EDIT_MSG_SET_HINT: {
        const char16_t* coded = (const char16_t*)wparam;
        if (coded && *coded) {
            FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
            obj->m_hint.SetCoded(frameId, coded);
        } else {
            obj->m_hint.Clear();
            CCtlEdit::Redraw(frameId);
        }
        return 0;
    }
    case CTL_EDIT_MSG_SET_SELECTION: {
        const uint32_t cursorIndex = (uint32_t)wparam, selectionTermIndex = (uint32_t)lparam;
        CTL_CHECK(cursorIndex < obj->m_text.Count(), "selection.cursorIndex < m_text.Count()");
        CTL_CHECK(selectionTermIndex < obj->m_text.Count(), "selection.selectionTermIndex < m_text.Count()");
        obj->m_cursorIndex = cursorIndex;
        obj->m_selectionTermIndex = selectionTermIndex;
        CCtlEdit::Redraw(frameId);
        if (obj->IsImeField(hdr))
            obj->ImePassSelection(hdr);
        return 0;
    }
    case CTL_EDIT_MSG_SET_TEXT:
        CTL_CHECK(wparam, "text");
        obj->SetText(hdr, (const char16_t*)wparam);
        return 0;
    case CTL_EDIT_MSG_RENDER_TEXT:
        FrameSetContentTextParams(frameId, (const TextLayoutRequest*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// ---- Wrappers

void CtlEditGetText(uint32_t frameId, uint32_t charCount, char16_t* text) {
    CTL_CHECK(text, "text");
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT, charCount, (uintptr_t)text);
}

uint32_t CtlEditGetTextLength(uint32_t frameId) {
    uint32_t length = 0;
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT_LENGTH, 0, (uintptr_t)&length);
    return length;
}

void CtlEditSetMarks(uint32_t frameId, uint32_t count, const uint32_t* values) {
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_MARKS, count, (uintptr_t)values);
}

void CtlEditSetMaxChars(uint32_t frameId, uint32_t charCount) {
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_MAX_CHARS, charCount, 0);
}

void CtlEditSetSelection(uint32_t frameId, uint32_t cursorIndex, uint32_t selectionTermIndex) {
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_SELECTION, cursorIndex, selectionTermIndex);
}

void CtlEditSetText(uint32_t frameId, const char16_t* text) {
    CTL_CHECK(text, "text");
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)text, 0);
}

void CtlEditEnableOsk(bool on) {
    CCtlEdit::s_oskEnabled = on;
}
