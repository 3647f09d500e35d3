#include "Engine/Controls/CtlEditObj.h"

// The edit field's input-method side: switching the input method on and off with the
// focus, the composition, candidate and reading messages of the key routing, the
// composition's clauses and the indicator drawn, and the candidate and reading windows
// placed under the caret.
//
// The commands go to the device window (GrDeviceImeCommand). The OpenGL ES driver does not
// carry them out, so here they reach no input method: the input layer keeps the window's
// own input context, and composition, candidates and results arrive from it whatever the
// field asked.

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

// The device window's input-method commands.
enum : uint32_t {
    IME_COMMAND_OFF = 0,
    IME_COMMAND_ON = 1,
    IME_COMMAND_CLOSE_CANDIDATES = 2,
    IME_COMMAND_CANCEL = 5,
    IME_COMMAND_COMPLETE = 6,
};

// The state word of the status the field reports.
constexpr uint32_t IME_STATE_ON = 5;
constexpr uint32_t IME_STATE_OFF = 0;

constexpr uint32_t WINDOW_STYLES = FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT;
constexpr float INDICATOR_MIN_PIXELS = 16;
// Attributes beyond this name nothing the input method defines; such clauses draw nothing.
constexpr int32_t LAST_CLAUSE_ATTRIBUTE = 6;

void Command(uint32_t op) {
    // Without a device (the controls' unit fixtures draw nothing) there is no window to tell.
    if (GrDeviceExists())
        GrDeviceImeCommand(nullptr, op, 0, 0);
}

void ReportStatus(uint32_t status, uint32_t state) {
    const uint32_t record[2] = {status, state};
    EvtOsSetImeStatus(record);
}

// The window of child code, made with the proc the field's skin names when missing; 0 when
// the skin or the new window destroyed the field on the way.
uint32_t OpenWindow(uint32_t frameId, uint32_t childCode) {
    if (const uint32_t child = FrameGetChild(frameId, childCode))
        return child;
    CtlEditChildProcs procs;
    CCtlEdit::GetChildProcs(frameId, &procs);
    if (!FrameIsValid(frameId))
        return 0;
    const FrameProc proc = childCode == CTL_EDIT_CHILD_IME_CAND ? procs.candidateProc : procs.readingProc;
    const uint32_t child = FrameCreate(frameId, WINDOW_STYLES, childCode, proc, 0, nullptr);
    if (!FrameIsValid(frameId))
        return 0;
    FrameInvalidateLayout(frameId);
    return child;
}

bool CloseWindow(uint32_t frameId, uint32_t childCode) {
    const uint32_t child = FrameGetChild(frameId, childCode);
    if (!child)
        return false;
    FrameDestroy(child);
    FrameInvalidateLayout(frameId);
    return true;
}

void SendCandidates(uint32_t window, const FrameImeCandidatesMsg& msg) {
    CtlImeCandData data;
    data.vertical = msg.words[0];
    data.count = msg.words[1];
    data.firstNumber = msg.words[2];
    data.selection = (int32_t)msg.words[3];
    data.pageStart = msg.words[4];
    // A page longer than the window's ten items is the window's to cut: it still counts
    // the input method's pages by the page size.
    data.pageSize = msg.words[5];
    data.curPageSize = msg.words[6];
    data.stringBytes = msg.words[7];
    data.strings = (const char16_t*)msg.strings;
    FrameSendMessage(window, CTL_IME_CAND_MSG_SET_DATA, (uintptr_t)&data, 0);
}

void SendReading(uint32_t window, const FrameImeReadingMsg& msg) {
    CtlImeReadingData data;
    data.horizontal = msg.words[0];
    data.count = msg.words[1];
    data.selection = (int32_t)msg.words[2];
    data.stringBytes = msg.words[3];
    data.strings = (const char16_t*)msg.text;
    FrameSendMessage(window, CTL_IME_READING_MSG_SET_DATA, (uintptr_t)&data, 0);
}

// The input method's mode {status value, open flag}; the open flag reserves room for the
// indicator.
void TakeMode(CCtlEdit* obj, uint32_t frameId, uint32_t status, bool open) {
    if (status == obj->m_imeStatus && open == obj->m_imeOpen)
        return;
    obj->m_imeStatus = status;
    obj->m_imeOpen = open;
    CCtlEdit::Redraw(frameId);
}

// The reading window, then the candidate window, each hanging from the anchor's y and
// kept within the field's width; the second starts at the first one's right edge. False when
// a window destroyed the field while it was measured or placed.
bool PlaceWindows(uint32_t frameId, const float anchor[2], float fieldWidth) {
    const float anchorX = anchor[0], anchorY = anchor[1];
    float x = anchorX;
    for (uint32_t childCode : {CTL_EDIT_CHILD_IME_READING, CTL_EDIT_CHILD_IME_CAND}) {
        const uint32_t child = FrameGetChild(frameId, childCode);
        if (!child)
            continue;
        const Vec2 size = FrameMeasure(child, {0, 0});
        if (!FrameIsValid(frameId))
            return false;
        x = std::max(0.0f, std::min(x, fieldWidth - size.x));
        FrameSetRect(child, {x, anchorY - size.y}, size);
        if (!FrameIsValid(frameId))
            return false;
        x += size.x;
    }
    return true;
}

}  // namespace

void CCtlEdit::ImeFocusGained(const FrameMsgHdr& hdr) {
    if (!m_imeOn) {
        Command(IME_COMMAND_ON);
        m_imeOn = true;
        // No input method answers the command here with its mode: the field takes the one
        // the input layer last reported, as if it had.
        uint32_t state[2];
        EventOsGetImeState(state);
        TakeMode(this, hdr.frameId, state[0], state[1] != 0);
        ReportStatus(m_imeStatus, IME_STATE_ON);
    }
    ImePassText(hdr);
    ImePassSelection(hdr);
}

void CCtlEdit::ImeSwitchOff(const FrameMsgHdr& hdr, bool notify) {
    const uint32_t frameId = hdr.frameId;
    if (m_composing) {
        m_composing = false;
        m_clauses.SetCount(0);
        Command(IME_COMMAND_CANCEL);
        // The composed text stays; only a composition could hold it past the limit.
        ApplyLimits(hdr, false, false);
    }
    if (CloseWindow(frameId, CTL_EDIT_CHILD_IME_CAND))
        Command(IME_COMMAND_CLOSE_CANDIDATES);
    CloseWindow(frameId, CTL_EDIT_CHILD_IME_READING);
    Command(IME_COMMAND_OFF);
    m_imeOn = false;
    ReportStatus(m_imeStatus, IME_STATE_OFF);
    m_imeOpen = false;
    FrameInvalidate(frameId);
    if (notify)
        FrameNotify(frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
}

void CCtlEdit::ImeComplete(const FrameMsgHdr& hdr) {
    // The result comes back as a composition update that ends it.
    if (IsImeField(hdr) && m_composing)
        Command(IME_COMMAND_COMPLETE);
}

void CCtlEdit::ImePassText(const FrameMsgHdr&) {
    OsInputImeSetText(m_text.Ptr());
}

void CCtlEdit::ImePassSelection(const FrameMsgHdr&) {
    OsInputImeSetSelection((int)m_cursorIndex, (int)m_cursorIndex, (int)m_selectionTermIndex);
}

uint32_t CCtlEdit::ImeMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The input layer keeps the window's input context whichever field has the focus:
    // only the field that switched the input method on takes what it sends.
    if (!m_imeOn)
        return FrameDefProc(hdr, wparam, lparam);
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_IME_CANDIDATES:
    case FRAME_MSG_IME_CANDIDATES_OPEN: {
        CTL_CHECK(wparam, "candidates");
        // An update goes only to a window already open.
        const uint32_t window = hdr.msgId == FRAME_MSG_IME_CANDIDATES_OPEN
                                    ? OpenWindow(frameId, CTL_EDIT_CHILD_IME_CAND)
                                    : FrameGetChild(frameId, CTL_EDIT_CHILD_IME_CAND);
        if (window) {
            SendCandidates(window, *(const FrameImeCandidatesMsg*)wparam);
            // The window's proc is the skin's: it may have destroyed the field.
            if (FrameIsValid(frameId))
                FrameInvalidateLayout(frameId);
        }
        return 0;
    }
    case FRAME_MSG_IME_CANDIDATES_CLOSE:
        CloseWindow(frameId, CTL_EDIT_CHILD_IME_CAND);
        return 0;
    case FRAME_MSG_IME_READING:
        CTL_CHECK(wparam, "reading");
        if (const uint32_t window = OpenWindow(frameId, CTL_EDIT_CHILD_IME_READING)) {
            SendReading(window, *(const FrameImeReadingMsg*)wparam);
            if (FrameIsValid(frameId))
                FrameInvalidateLayout(frameId);
        }
        return 0;
    case FRAME_MSG_IME_READING_CLOSE:
        CloseWindow(frameId, CTL_EDIT_CHILD_IME_READING);
        return 0;
    case FRAME_MSG_IME_MODE: {
        CTL_CHECK(wparam, "mode");
        const FrameImeModeMsg& msg = *(const FrameImeModeMsg*)wparam;
        TakeMode(this, frameId, msg.words[0], msg.words[1] != 0);
        return 0;
    }
    case FRAME_MSG_IME_SELECTION: {
        CTL_CHECK(wparam, "selection");
        const FrameImeSelectionMsg& msg = *(const FrameImeSelectionMsg*)wparam;
        // Input-method data: indices beyond the text stop at its end.
        const uint32_t length = Length();
        const uint32_t anchor = msg.words[0] == msg.words[2] ? msg.words[1] : msg.words[2];
        m_cursorIndex = std::min(msg.words[0], length);
        m_selectionTermIndex = std::min(anchor, length);
        FrameInvalidate(frameId);
        return 0;
    }
    case FRAME_MSG_IME_COMPOSITION: {
        CTL_CHECK(wparam, "composition");
        if (m_readOnly || !m_imeOpen)
            return 0;
        const FrameImeCompositionMsg& msg = *(const FrameImeCompositionMsg*)wparam;
        // The text ends at its first terminator; caret, anchor and clauses stop at its end.
        uint32_t length = msg.text ? msg.length : 0;
        for (uint32_t i = 0; i < length; ++i)
            if (!msg.text[i]) {
                length = i;
                break;
            }
        m_text.SetCount(0);
        m_text.Add(msg.text, length);
        m_text.Add(u'\0');
        m_cursorIndex = std::min(msg.words[0], length);
        m_selectionTermIndex = std::min(msg.words[1], length);
        m_composing = msg.words[3] != 0;
        m_compositionSelection = msg.words[4] != 0;
        // The runs of {start, end, attribute} follow the text unaligned.
        m_clauses.SetCount(0);
        const uint8_t* runs = (const uint8_t*)msg.attributes;
        for (uint32_t i = 0; runs && i < msg.attributeCount; ++i) {
            uint32_t run[3];
            memcpy(run, runs + i * sizeof(run), sizeof(run));
            m_clauses.Add({(int32_t)std::min(run[0], length), (int32_t)std::min(run[1], length), (int32_t)run[2]});
        }
        ApplyLimits(hdr, false, false);
        // The limit may have cut the text behind the clauses.
        const int32_t kept = (int32_t)Length();
        for (uint32_t i = 0; i < m_clauses.Count(); ++i) {
            CtlEditClause& clause = m_clauses[i];
            clause.start = std::min(clause.start, kept);
            clause.end = std::max(clause.start, std::min(clause.end, kept));
        }
        FrameInvalidate(frameId);
        FrameNotify(frameId, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        return 0;
    }
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

void CCtlEdit::ImeBuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, float caretX) {
    const uint32_t frameId = hdr.frameId;
    if (m_imeOpen && (msg.layers & (1u << CTL_EDIT_LAYER_IME_INDICATOR))) {
        const float size = std::max(FrameGetFontHeight(frameId), INDICATOR_MIN_PIXELS * FrameGetUnitsPerPixel());
        const float y0 = (msg.height - size) * 0.5f;
        const float rect[4] = {0, y0, size, y0 + size};
        FrameRenderContent(frameId, CTL_EDIT_PASS_IME_INDICATOR, 0, rect, CTL_EDIT_LAYER_IME_INDICATOR, nullptr);
        // A skin drawing the pass may have destroyed the field.
        if (!FrameIsValid(frameId))
            return;
    }
    // The windows and the input method's caret rect follow the caret: while the input
    // method is on, a moved anchor places them again at the next layout.
    if (caretX != m_imeAnchor[0] || m_imeAnchor[1] != 0) {
        m_imeAnchor[0] = caretX;
        m_imeAnchor[1] = 0;
        if (m_imeOn)
            FrameInvalidateLayout(frameId);
    }
}

void CCtlEdit::ImeDrawClauses(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg, const char16_t* shown,
                              uint32_t lineStart, uint32_t lineEnd, const float lineRect[4]) {
    if (!m_composing || !(msg.layers & (1u << CTL_EDIT_LAYER_MARKS)))
        return;
    for (uint32_t i = 0; i < m_clauses.Count(); ++i) {
        const CtlEditClause& clause = m_clauses[i];
        if (clause.attribute < 0 || clause.attribute > LAST_CLAUSE_ATTRIBUTE)
            continue;
        const uint32_t start = std::max((uint32_t)clause.start, lineStart);
        const uint32_t end = std::min((uint32_t)clause.end, lineEnd);
        if (start >= end)
            continue;
        const float x0 = lineRect[0] + MeasureX(hdr.frameId, shown + lineStart, start - lineStart);
        const float x1 = lineRect[0] + MeasureX(hdr.frameId, shown + lineStart, end - lineStart);
        const float rect[4] = {x0, lineRect[1], x1, lineRect[3]};
        FrameRenderContent(hdr.frameId, CTL_EDIT_PASS_CLAUSE + (uint32_t)clause.attribute, 0, rect,
                           CTL_EDIT_LAYER_MARKS, nullptr);
        if (!FrameIsValid(hdr.frameId))
            return;
    }
}

void CCtlEdit::ImeLayout(const FrameMsgHdr& hdr, const FrameLayoutMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    if (!PlaceWindows(frameId, m_imeAnchor, msg.clientWidth) || !IsImeField(hdr))
        return;
    // The caret bar's rect in screen pixels, y downwards, beside which the input method
    // puts windows of its own.
    const float upp = FrameGetUnitsPerPixel();
    const Vec2 low = FrameMapPoint(frameId, {m_imeAnchor[0] - upp, 0}, 0);
    const Vec2 high = FrameMapPoint(frameId, {m_imeAnchor[0] + upp, msg.clientHeight}, 0);
    Vec2 rootSize;
    FrameGetScreenInfo(0, nullptr, &rootSize, nullptr, nullptr);
    OsInputImeSetRect((int)lroundf(low.x / upp), (int)lroundf((rootSize.y - high.y) / upp),
                      (int)lroundf(high.x / upp), (int)lroundf((rootSize.y - low.y) / upp));
}
