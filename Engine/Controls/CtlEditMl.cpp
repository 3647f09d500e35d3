#include "Engine/Controls/CtlEditObj.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayoutRegion.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"

#include <algorithm>
#include <math.h>
#include <vector>

// The multi-line edit: the shown text wrapped into lines inside the text rect, of which the
// lines that fit from the first shown one are displayed; the scroll bar (child 0) shows
// which. The lines are laid out again whenever they are needed, with the layout message 94
// draws with, so that keys, the wheel and the pointer always see the text as it is now.

namespace {

constexpr uint32_t KEY_RETURN = 20, KEY_END = 23, KEY_HOME = 24, KEY_PAGE_DOWN = 26, KEY_PAGE_UP = 27,
                   KEY_DOWN = 28, KEY_UP = 31, KEY_NUMPAD_ENTER = 105;
// The scroll bar docked against the whole client area's right side.
constexpr uint32_t SCROLL_LAYOUT_FLAGS = FRAME_LAYOUT_FIRST | FRAME_LAYOUT_RIGHT;
constexpr float LAYOUT_UNBOUNDED = 8388608;  // taller than any field: the layout takes every line
constexpr uint32_t NO_CARET = 0xffffffffu;

// The shown text and its lines: {start, next} per line, next being the following line's
// start (the break it consumed included). A text that is empty or ends in a line break ends
// with an empty line, where the caret after it stands.
struct Lines {
    TArray<char16_t> scratch;
    const char16_t* text = nullptr;
    uint32_t length = 0;
    std::vector<CtlEditRange> lines;
    uint32_t pageLines = 1;  // lines that fit into the text rect
    uint32_t lastFirst = 0;  // the first line from which all remaining lines fit

    uint32_t Count() const { return (uint32_t)lines.size(); }
    // The line holding index: the last that starts at or before it.
    uint32_t LineOf(uint32_t index) const {
        const auto it = std::upper_bound(lines.begin(), lines.end(), index,
                                         [](uint32_t i, const CtlEditRange& line) { return i < line.min; });
        return it == lines.begin() ? 0 : (uint32_t)(it - lines.begin()) - 1;
    }
    // The last caret place on a line: before the break or the wrapped line's last character,
    // the end of the text on the last line.
    uint32_t LineEnd(uint32_t line) const {
        const CtlEditRange& r = lines[line];
        if (line + 1 == Count())
            return length;
        if (r.max <= r.min)
            return r.min;
        // Before the last character, a pair counting as one.
        const uint32_t end = r.max - 1;
        return end > r.min && CCtlEdit::SplitsPair(text, length, end) ? end - 1 : end;
    }
    // The characters a line draws marks and highlights over: its break left out.
    uint32_t DrawnEnd(uint32_t line) const {
        const CtlEditRange& r = lines[line];
        return r.max > r.min && text[r.max - 1] == 10 ? r.max - 1 : r.max;
    }
    uint32_t ClampFirst(int64_t first) const { return (uint32_t)std::clamp<int64_t>(first, 0, lastFirst); }
    // The characters on screen when the view starts at line first.
    CtlEditRange View(uint32_t first) const {
        const uint32_t last = std::min(first + pageLines, Count()) - 1;
        return {lines[first].min, lines[last].max};
    }
    bool Shows(uint32_t first, uint32_t index) const {
        const uint32_t line = LineOf(index);
        return line >= first && line < first + pageLines;
    }
};

float LinePitch(uint32_t frameId) {
    return FrameGetFontHeight(frameId) + 2 * FrameGetUnitsPerPixel();
}

void LayOut(const CCtlEditMl& e, const FrameMsgHdr& hdr, Lines* out) {
    out->text = e.ShownText(hdr.style, &out->scratch, &out->length);
    out->lines.clear();
    const float rect[4] = {0, 0, std::max(0.0f, e.m_textRect[2] - e.m_textRect[0]), LAYOUT_UNBOUNDED};
    TArray<TextLineData> data;
    uint32_t at = 0;
    // The layout stops at its line limit; the next round starts where it ended, a line start.
    while (at < out->length) {
        data.Trim(0);
        uint32_t taken = 0;
        TextLayoutParams params = {TEXT_LAYOUT_CHARS | TEXT_LAYOUT_LINE_DATA, nullptr, &taken, &data, nullptr};
        float size[2];
        FrameMeasureText(size, hdr.frameId, out->text + at, (int32_t)(out->length - at), rect, 0,
                         FRAME_TEXT_STYLE_DEFAULT, 0, &params);
        for (unsigned i = 0; i < data.Count(); ++i) {
            const uint32_t start = (uint32_t)(data[i].text - out->text);
            out->lines.push_back({start, start + data[i].consumed});
        }
        if (!taken) {
            out->lines.push_back({at, out->length});
            at = out->length;
        }
        at += taken;
    }
    if (!out->length || out->text[out->length - 1] == 10)
        out->lines.push_back({out->length, out->length});
    // Whole lines a pitch apart, and no more than the layout itself puts into the rect.
    const float height = std::max(0.0f, e.m_textRect[3] - e.m_textRect[1]);
    const float fontHeight = FrameGetFontHeight(hdr.frameId);
    const float whole = floorf((height + 2 * FrameGetUnitsPerPixel()) / LinePitch(hdr.frameId) + 0.001f);
    const float laidOut = roundf((height + 2) / (fontHeight + 2));
    out->pageLines = (uint32_t)std::max(1.0f, std::min(whole, laidOut));
    out->lastFirst = out->Count() > out->pageLines ? out->Count() - out->pageLines : 0;
}

// The bottom of the first line the layout puts into rect.
float FirstLineBottom(uint32_t frameId, const float rect[4]) {
    TArray<TextLineData> data;
    TextLayoutParams params = {TEXT_LAYOUT_LINE_DATA, nullptr, nullptr, &data, nullptr};
    float size[2];
    FrameMeasureText(size, frameId, u" ", 1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, &params);
    return data.Count() ? data[0].rect[1] : rect[3] - FrameGetFontHeight(frameId);
}

uint32_t FirstLine(const Lines& lines, const CtlEditRange& view) {
    return lines.ClampFirst(lines.LineOf(view.min));
}

float XOf(const FrameMsgHdr& hdr, const Lines& lines, uint32_t index) {
    const uint32_t start = lines.lines[lines.LineOf(index)].min;
    return CCtlEdit::MeasureX(hdr.frameId, lines.text + start, index - start);
}

// The caret place on a line nearest to x (from the text's left edge).
uint32_t IndexAtX(const FrameMsgHdr& hdr, const Lines& lines, uint32_t line, float x) {
    const uint32_t start = lines.lines[line].min, end = lines.LineEnd(line);
    float before = 0;
    for (uint32_t i = start; i < end;) {
        // A pair is one character.
        uint32_t next = i + 1;
        if (next < end && CCtlEdit::SplitsPair(lines.text, lines.length, next))
            ++next;
        const float after = CCtlEdit::MeasureX(hdr.frameId, lines.text + start, next - start);
        if (x < after)
            return x - before <= after - x ? i : next;
        before = after;
        i = next;
    }
    return end;
}

// The x the vertical moves keep: the remembered one while the caret stands where the last
// vertical move left it, else the caret's own.
float VerticalX(CCtlEditMl& e, const FrameMsgHdr& hdr, const Lines& lines) {
    if (e.m_rememberedCaret != e.m_cursorIndex) {
        e.m_rememberedX = XOf(hdr, lines, e.m_cursorIndex);
        e.m_rememberedCaret = e.m_cursorIndex;
    }
    return e.m_rememberedX;
}

// The ranges the keys, the wheel and the scroll bar move the view to, around the view
// starting at line first.
void Prepare(CCtlEditMl& e, const FrameMsgHdr& hdr, const Lines& lines, uint32_t first) {
    const uint32_t n = lines.pageLines;
    e.m_displayedChars = lines.View(first);
    e.m_lineUp = lines.View(lines.ClampFirst((int64_t)first - 1));
    e.m_lineDown = lines.View(lines.ClampFirst((int64_t)first + 1));
    e.m_pageUp = lines.View(lines.ClampFirst((int64_t)first - n));
    e.m_pageDown = lines.View(lines.ClampFirst((int64_t)first + n));
    const uint32_t caretLine = lines.LineOf(e.m_cursorIndex);
    uint32_t caretFirst = first;
    if (caretLine < first)
        caretFirst = caretLine;
    else if (caretLine >= first + n)
        caretFirst = lines.ClampFirst((int64_t)caretLine - n + 1);
    e.m_caretView = lines.View(caretFirst);
    e.m_caretLine = lines.lines[caretLine];
    e.m_prevLine = caretLine ? lines.lines[caretLine - 1] : CtlEditRange{0, 0};
    e.m_nextLine =
        caretLine + 1 < lines.Count() ? lines.lines[caretLine + 1] : CtlEditRange{lines.length, lines.length};
    // A page away at the same x; past the first or last line, the text's start or end.
    const float x = VerticalX(e, hdr, lines);
    e.m_pageUpCaret = caretLine >= n ? IndexAtX(hdr, lines, caretLine - n, x) : 0;
    e.m_pageDownCaret = caretLine + n < lines.Count() ? IndexAtX(hdr, lines, caretLine + n, x) : lines.length;
}

// The lines and the prepared ranges of the view as it stands.
void PrepareCurrent(CCtlEditMl& e, const FrameMsgHdr& hdr, Lines* lines) {
    LayOut(e, hdr, lines);
    Prepare(e, hdr, *lines, FirstLine(*lines, e.m_displayedChars));
}

// Moving the view changes only the displayed characters; true when they changed.
bool ShowRange(CCtlEditMl& e, const CtlEditRange& range) {
    if (range.min == e.m_displayedChars.min && range.max == e.m_displayedChars.max)
        return false;
    e.m_displayedChars = range;
    return true;
}

void MoveView(CCtlEditMl& e, const FrameMsgHdr& hdr, const CtlEditRange& range) {
    if (ShowRange(e, range))
        CCtlEdit::Redraw(hdr.frameId);
}

// After a caret move: a caret that left the view brings it along, by one line when that
// is enough.
bool FollowCaret(CCtlEditMl& e, const Lines& lines, const CtlEditRange& oneLine) {
    if (lines.Shows(FirstLine(lines, e.m_displayedChars), e.m_cursorIndex))
        return false;
    if (lines.Shows(FirstLine(lines, oneLine), e.m_cursorIndex))
        return ShowRange(e, oneLine);
    return ShowRange(e, e.m_caretView);
}

}  // namespace

CCtlEditMl::CCtlEditMl(uint32_t frameId) : CCtlEdit(frameId) {}

void CCtlEditMl::Destroy(const FrameMsgHdr& hdr) {
    CCtlEdit::Destroy(hdr);
}

bool CCtlEditMl::HitTest(const FrameMsgHdr& hdr, float x, float y) {
    // The pointer's place, even the one the caret already had, sets the x vertical moves keep.
    m_rememberedCaret = NO_CARET;
    if (HintShown()) {
        m_cursorIndex = 0;
        return true;
    }
    Lines lines;
    LayOut(*this, hdr, &lines);
    const uint32_t first = FirstLine(lines, m_displayedChars);
    const uint32_t shown = std::min(lines.pageLines, lines.Count() - first);
    const float pitch = LinePitch(hdr.frameId);
    // Lines run down from the text rect's top; above the first or below the last shown line
    // counts as that line.
    const float row = floorf((m_textRect[3] - y) / pitch);
    const uint32_t line = first + (uint32_t)std::clamp(row, 0.0f, (float)(shown - 1));
    m_cursorIndex = IndexAtX(hdr, lines, line, x - m_textRect[0]);
    return true;
}

void CCtlEditMl::SetText(const FrameMsgHdr& hdr, const char16_t* text) {
    ReplaceText(hdr, text, false);
    m_displayedChars = m_lineUp = m_lineDown = m_pageUp = m_pageDown = m_caretView = {0, 0};
    m_caretLine = m_prevLine = m_nextLine = {0, 0};
    m_pageUpCaret = m_pageDownCaret = 0;
    m_rememberedX = 0;
    m_rememberedCaret = NO_CARET;
    m_requestedFirstLine = -1;
}

void CCtlEditMl::BuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const uint32_t bar = FrameGetChild(frameId, CTL_EDIT_CHILD_SCROLL);
    CTL_CHECK(bar, "scrollFrameId");
    const float fontHeight = FrameGetFontHeight(frameId);
    m_textRect[0] = TextStart(frameId);
    m_textRect[1] = 0;
    m_textRect[2] = msg.width;
    m_textRect[3] = msg.height;
    if (FrameIsShown(bar)) {
        const float barWidth = FrameMeasure(bar, {FRAME_MEASURE_UNBOUNDED, msg.height}).x;
        m_textRect[2] = std::max(m_textRect[0], msg.width - barWidth - fontHeight * 0.25f);
    }

    Lines lines;
    LayOut(*this, hdr, &lines);
    uint32_t first;
    if (m_requestedFirstLine >= 0)
        first = lines.ClampFirst(m_requestedFirstLine);
    else
        first = FirstLine(lines, m_displayedChars);
    m_requestedFirstLine = -1;
    // A caret moved or a text changed since the last rebuild comes into view.
    if (m_cursorIndex != m_builtCaret || m_text.Count() != m_builtCount)
        m_keepCaretVisible = true;
    m_builtCaret = m_cursorIndex;
    m_builtCount = m_text.Count();
    if (m_keepCaretVisible) {
        Prepare(*this, hdr, lines, first);
        first = FirstLine(lines, m_caretView);
        m_keepCaretVisible = false;
    }
    Prepare(*this, hdr, lines, first);

    if (lines.Count() <= lines.pageLines) {
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, lines.Count(), 0);
        const CtlScrollRange range = {0, (int32_t)lines.Count() - 1};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    } else {
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, 1, 0);
        const CtlScrollRange range = {0, (int32_t)lines.lastFirst};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    }
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)first, 0);

    const CtlEditRange shown = m_displayedChars;
    if ((msg.layers & (1u << CTL_EDIT_LAYER_TEXT)) && shown.max > shown.min) {
        FrameSendTextMessage(frameId, CTL_EDIT_MSG_RENDER_TEXT, lines.text + shown.min,
                             (int32_t)(shown.max - shown.min), m_textRect, 0, 0, 0, nullptr, nullptr);
        if (!FrameIsValid(frameId))
            return;
    }

    // Where the shown lines lie: the first as the layout places it, the others a pitch apart.
    const float pitch = LinePitch(frameId);
    const float firstY = FirstLineBottom(frameId, m_textRect);

    const CtlEditDisplay display = GetDisplay(hdr);
    const uint32_t selMin = display.highlight.min, selMax = display.highlight.max;
    const uint32_t lastLine = std::min(first + lines.pageLines, lines.Count());
    float caretX = m_textRect[0];
    for (uint32_t line = first; line < lastLine; ++line) {
        const float y0 = firstY - (float)(line - first) * pitch;
        const uint32_t start = lines.lines[line].min, end = lines.DrawnEnd(line);
        const float lineRect[4] = {m_textRect[0], y0, m_textRect[2], y0 + fontHeight};
        const uint32_t from = std::max(selMin, start), to = std::min(selMax, end);
        if (from < to) {
            const float rect[4] = {m_textRect[0] + MeasureX(frameId, lines.text + start, from - start), y0,
                                   m_textRect[0] + MeasureX(frameId, lines.text + start, to - start), y0 + fontHeight};
            DrawHighlight(hdr, msg, rect, display.blink);
            // A skin answering a pass may destroy the field.
            if (!FrameIsValid(frameId))
                return;
        }
        if (lines.LineOf(display.caret) == line) {
            caretX = m_textRect[0] + MeasureX(frameId, lines.text + start, display.caret - start);
            if (display.showCaret) {
                DrawCaret(hdr, msg, caretX, y0, y0 + fontHeight);
                if (!FrameIsValid(frameId))
                    return;
            }
        }
        DrawRuns(hdr, msg, lines.text, start, end, lineRect);
        if (!FrameIsValid(frameId))
            return;
    }
    ImeBuildContent(hdr, msg, caretX);
}

void CCtlEditMl::Created(const FrameMsgHdr& hdr) {
    const uint32_t frameId = hdr.frameId;
    CtlEditChildProcs procs;
    GetChildProcs(frameId, &procs);
    const uint32_t hidden = (hdr.style & CTL_EDIT_STYLE_NO_SCROLLBAR) ? (uint32_t)FRAME_STYLE_HIDDEN : 0u;
    FrameCreate(frameId, hidden, CTL_EDIT_CHILD_SCROLL, procs.scrollProc, 0, nullptr);
    FrameLayoutAddNode(frameId, CTL_EDIT_CHILD_SCROLL, SCROLL_LAYOUT_FLAGS, (uint32_t)-1);
    FrameSetMouseFlags(frameId, FRAME_MOUSE_FLAG_WHEEL, 0);
    // The pixel offset and the gamepad flags, as a single line sets them.
    CCtlEdit::Created(hdr);
}

bool CCtlEditMl::KeyAction(const FrameMsgHdr& hdr, const FrameKeyDownMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const bool shift = msg.modifiers & FRAME_MODIFIER_SHIFT, ctrl = msg.modifiers & FRAME_MODIFIER_CTRL;
    // Alt is ignored by the single-line keys only; the line keys work with it.
    Lines lines;
    switch (msg.key) {
    case KEY_RETURN:
    case KEY_NUMPAD_ENTER:
        TypeChar(hdr, 10);
        if (FrameIsValid(frameId))
            FrameNotify(frameId, CTL_EDIT_NOTIFY_ENTER, 0, 0);
        // Typing has redrawn what it changed; the listener may have destroyed the field.
        return false;
    case KEY_END:
    case KEY_HOME: {
        if (ctrl)
            break;
        PrepareCurrent(*this, hdr, &lines);
        const uint32_t line = lines.LineOf(m_cursorIndex);
        const uint32_t start = lines.lines[line].min;
        const uint32_t index = msg.key == KEY_END ? lines.LineEnd(line) : start;
        MoveCaret(index, shift);
        m_rememberedX = msg.key == KEY_END ? MeasureX(frameId, lines.text + start, index - start) : 0;
        m_rememberedCaret = index;
        FollowCaret(*this, lines, m_caretView);
        if (IsImeField(hdr))
            ImePassSelection(hdr);
        return true;
    }
    case KEY_PAGE_DOWN:
    case KEY_PAGE_UP: {
        PrepareCurrent(*this, hdr, &lines);
        if (msg.key == KEY_PAGE_UP && !m_cursorIndex)
            return false;
        const uint32_t target = msg.key == KEY_PAGE_DOWN ? m_pageDownCaret : m_pageUpCaret;
        const CtlEditRange view = msg.key == KEY_PAGE_DOWN ? m_pageDown : m_pageUp;
        MoveCaret(target, shift);
        m_rememberedCaret = target;
        ShowRange(*this, view);
        Prepare(*this, hdr, lines, FirstLine(lines, m_displayedChars));
        FollowCaret(*this, lines, m_caretView);
        if (IsImeField(hdr))
            ImePassSelection(hdr);
        return true;
    }
    case KEY_DOWN:
    case KEY_UP: {
        PrepareCurrent(*this, hdr, &lines);
        const uint32_t line = lines.LineOf(m_cursorIndex);
        const bool down = msg.key == KEY_DOWN;
        if (down ? line + 1 >= lines.Count() : line == 0)
            return false;
        const uint32_t index = IndexAtX(hdr, lines, down ? line + 1 : line - 1, VerticalX(*this, hdr, lines));
        MoveCaret(index, shift);
        m_rememberedCaret = index;
        Prepare(*this, hdr, lines, FirstLine(lines, m_displayedChars));
        FollowCaret(*this, lines, down ? m_lineDown : m_lineUp);
        if (IsImeField(hdr))
            ImePassSelection(hdr);
        return true;
    }
    default:
        break;
    }
    const uint32_t count = m_text.Count();
    const bool changed = CCtlEdit::KeyAction(hdr, msg);
    // A listener of the single-line keys' notifies may have destroyed the field.
    if (!FrameIsValid(frameId))
        return false;
    // An edit that leaves the caret's index as it was may still move it on screen.
    if (m_text.Count() != count)
        m_rememberedCaret = NO_CARET;
    PrepareCurrent(*this, hdr, &lines);
    return FollowCaret(*this, lines, m_lineDown) || changed;
}

void CCtlEditMl::MouseDown(const FrameMsgHdr& hdr, const FrameMouseMsg& msg) {
    CCtlEdit::MouseDown(hdr, msg);
}

void CCtlEditMl::MouseWheel(const FrameMsgHdr& hdr, const FrameMouseMsg& msg) {
    const float steps = CtlWheelFeed(&m_wheel, msg.amount);
    if (steps == 0)
        return;
    Lines lines;
    PrepareCurrent(*this, hdr, &lines);
    // One line whatever the steps.
    MoveView(*this, hdr, steps < 0 ? m_lineDown : m_lineUp);
}

void CCtlEditMl::ChildNotify(const FrameMsgHdr& hdr, const FrameNotification& msg) {
    if (msg.childCode != CTL_EDIT_CHILD_SCROLL)
        return;
    if (msg.code == CTL_SCROLL_NOTIFY_POS) {
        CTL_CHECK(0 <= (int)msg.data, "0<=(int)msg.notifyData");
        m_requestedFirstLine = (int32_t)msg.data;
        Redraw(hdr.frameId);
        return;
    }
    if (msg.code < CTL_SCROLL_NOTIFY_LINE_NEXT || msg.code > CTL_SCROLL_NOTIFY_PAGE_PREV)
        return;
    Lines lines;
    PrepareCurrent(*this, hdr, &lines);
    switch (msg.code) {
    case CTL_SCROLL_NOTIFY_LINE_NEXT:
        MoveView(*this, hdr, m_lineDown);
        break;
    case CTL_SCROLL_NOTIFY_LINE_PREV:
        MoveView(*this, hdr, m_lineUp);
        break;
    case CTL_SCROLL_NOTIFY_PAGE_NEXT:
        MoveView(*this, hdr, m_pageDown);
        break;
    default:
        MoveView(*this, hdr, m_pageUp);
        break;
    }
}
