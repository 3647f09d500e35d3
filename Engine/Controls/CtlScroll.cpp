#include "Engine/Controls/CtlScroll.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Frame/FrTouch.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr uint32_t TRACK_LAYER = 4, THUMB_LAYER = 5;
constexpr uint32_t TRACK_LAYER_MASK = 1u << TRACK_LAYER, THUMB_LAYER_MASK = 1u << THUMB_LAYER;
constexpr uint32_t REPEAT_TIMER = 0;
constexpr float REPEAT_FIRST = 0.5f, REPEAT_NEXT = 0.1f;
constexpr float SMOOTH_TIME = 0.08f;
constexpr float DEFAULT_THICKNESS = 12;
constexpr float DEFAULT_MIN_LENGTH = 24;
constexpr float MIN_THUMB = 32;
constexpr uint32_t BUTTON_COLOR = 0xff606060, TRACK_COLOR = 0xffc8c8c8, THUMB_COLOR = 0xff808080;

// The frame key codes of the scroll actions.
constexpr uint32_t KEY_PAGE_NEXT = 26, KEY_PAGE_PREV = 27;
constexpr uint32_t KEY_LINE_NEXT_A = 28, KEY_LINE_PREV_A = 29, KEY_LINE_NEXT_B = 30, KEY_LINE_PREV_B = 31;

// Where the parts lie along the axis, in the variant's own coordinate.
struct Geometry {
    float start, end;              // the track; start on the previous side
    float thumbStart, thumbEnd;    // thumbEnd lies after thumbStart
    float thumb, step;             // thumb length, and units per position
    float length;                  // the frame's length along the axis
};

// The state of one bar; the two variants differ only in which way the axis runs.
class CScrollBar {
public:
    virtual ~CScrollBar() { delete m_smooth; }

    // The track's end (next side) and start (previous side) for a w x h bar with buttons b long.
    virtual float TrackEnd(float w, float h, float b) const = 0;
    virtual float TrackStart(float w, float h, float end) const = 0;
    // a lies before c: nearer the previous side.
    virtual bool Before(float a, float c) const = 0;
    // The coordinate distance after from.
    virtual float After(float from, float distance) const = 0;
    virtual void NextButtonRect(float w, float h, float end, float rect[4]) const = 0;
    virtual void PrevButtonRect(float w, float h, float start, float rect[4]) const = 0;
    // The span from a to c, a before c.
    virtual void SpanRect(float w, float h, float a, float c, float rect[4]) const = 0;
    virtual float Length(float w, float h) const = 0;

    float Offset(float x, float start) const { return Before(start, x) ? fabsf(x - start) : -fabsf(x - start); }

    int32_t m_element = CTL_SCROLL_ELEMENT_NONE;
    float m_layoutDims[2] = {0, 0};
    float m_pointerPos = 0;
    uint32_t m_size = 0;
    int32_t m_pos = 0;
    CtlScrollRange m_range = {0, 0};
    int32_t m_axis = 0;
    MathSmooth1* m_smooth = nullptr;
    float m_grabOffset = 0;
};

class CScrollBarVert : public CScrollBar {
public:
    CScrollBarVert() { m_axis = 1; }
    float TrackEnd(float, float h, float b) const override { return b < 0 ? 0 : std::min(b, h / 2); }
    float TrackStart(float, float h, float end) const override { return h - end; }
    bool Before(float a, float c) const override { return a > c; }
    float After(float from, float distance) const override { return from - distance; }
    void NextButtonRect(float w, float, float end, float rect[4]) const override {
        rect[0] = 0, rect[1] = 0, rect[2] = w, rect[3] = end;
    }
    void PrevButtonRect(float w, float h, float start, float rect[4]) const override {
        rect[0] = 0, rect[1] = start, rect[2] = w, rect[3] = h;
    }
    void SpanRect(float w, float, float a, float c, float rect[4]) const override {
        rect[0] = 0, rect[1] = c, rect[2] = w, rect[3] = a;
    }
    float Length(float, float h) const override { return h; }
};

class CScrollBarHorz : public CScrollBar {
public:
    CScrollBarHorz() { m_axis = 0; }
    // No buttons for a negative length, as on the vertical bar.
    float TrackEnd(float w, float, float b) const override { return b < 0 ? w : std::max(w - b, w / 2); }
    float TrackStart(float w, float, float end) const override { return w - end; }
    bool Before(float a, float c) const override { return a < c; }
    float After(float from, float distance) const override { return from + distance; }
    void NextButtonRect(float w, float h, float end, float rect[4]) const override {
        rect[0] = end, rect[1] = 0, rect[2] = w, rect[3] = h;
    }
    void PrevButtonRect(float, float h, float start, float rect[4]) const override {
        rect[0] = 0, rect[1] = 0, rect[2] = start, rect[3] = h;
    }
    void SpanRect(float, float h, float a, float c, float rect[4]) const override {
        rect[0] = a, rect[1] = 0, rect[2] = c, rect[3] = h;
    }
    float Length(float w, float) const override { return w; }
};

CScrollBar* State(const FrameMsgHdr& hdr) {
    return (CScrollBar*)*hdr.param;
}

CtlScrollMetrics AskMetrics(uint32_t frameId) {
    CtlScrollMetrics metrics = {0, 0};
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

int64_t Count(const CScrollBar& bar) {
    return (int64_t)bar.m_range.max - bar.m_range.min + 1;
}

bool PageSmaller(const CScrollBar& bar) {
    return (int64_t)bar.m_size < Count(bar);
}

int32_t Clamp(const CScrollBar& bar, int64_t pos) {
    if (!PageSmaller(bar))
        return bar.m_range.min;
    const int64_t high = (int64_t)bar.m_range.max - bar.m_size + 1;
    return (int32_t)std::clamp<int64_t>(pos, bar.m_range.min, high);
}

// The positions from min to the one shown at the track's start side of the thumb.
int64_t ThumbSteps(const CScrollBar& bar, uint32_t style) {
    if (style & CTL_SCROLL_STYLE_REVERSED)
        return (int64_t)bar.m_range.max - bar.m_size + 1 - bar.m_pos;
    return (int64_t)bar.m_pos - bar.m_range.min;
}

// The skin's button length, by default as long as the bar is thick.
float ButtonLength(const CScrollBar& bar, uint32_t frameId, float w, float h) {
    const float b = AskMetrics(frameId).buttonLength;
    return b != 0 ? b : bar.m_axis ? w : h;
}

Geometry Lay(const CScrollBar& bar, uint32_t frameId, uint32_t style, float w, float h) {
    const float b = ButtonLength(bar, frameId, w, h);
    Geometry g;
    g.length = bar.Length(w, h);
    g.end = bar.TrackEnd(w, h, b);
    g.start = bar.TrackStart(w, h, g.end);
    const float L = fabsf(g.end - g.start);
    const int64_t count = Count(bar);
    if (PageSmaller(bar)) {
        g.thumb = L * (float)bar.m_size / (float)count;
        if (g.thumb < MIN_THUMB)
            g.thumb = std::min(L / 2, MIN_THUMB);
        g.step = (L - g.thumb) / (float)(count - bar.m_size);
    } else {
        g.thumb = L;
        g.step = 0;
    }
    float offset;
    if (bar.m_element == CTL_SCROLL_ELEMENT_THUMB)
        offset = std::clamp(bar.Offset(bar.m_pointerPos, g.start) - bar.m_grabOffset, 0.0f,
                            std::max(0.0f, L - g.thumb));
    else
        offset = g.step * (float)ThumbSteps(bar, style);
    g.thumbStart = bar.After(g.start, offset);
    g.thumbEnd = bar.After(g.thumbStart, g.thumb);
    return g;
}

int32_t HitTest(const CScrollBar& bar, const Geometry& g, float x, float* grabOffset) {
    if (x < 0 || x > g.length)
        return CTL_SCROLL_ELEMENT_NONE;
    if (bar.Before(x, g.start))
        return CTL_SCROLL_ELEMENT_PREV_BUTTON;
    if (bar.Before(g.end, x))
        return CTL_SCROLL_ELEMENT_NEXT_BUTTON;
    if (bar.Before(x, g.thumbStart))
        return CTL_SCROLL_ELEMENT_PAGE_PREV;
    if (bar.Before(g.thumbEnd, x))
        return CTL_SCROLL_ELEMENT_PAGE_NEXT;
    if (grabOffset)
        *grabOffset = fabsf(g.thumbStart - x);
    return CTL_SCROLL_ELEMENT_THUMB;
}

int32_t PosFromPointer(const CScrollBar& bar, const Geometry& g, uint32_t style, float x) {
    int64_t d = 0;
    if (g.step > 0)
        d = MathRound((bar.Offset(x, g.start) - bar.m_grabOffset) / g.step);
    if (style & CTL_SCROLL_STYLE_REVERSED)
        return Clamp(bar, (int64_t)bar.m_range.max - bar.m_size + 1 - d);
    return Clamp(bar, bar.m_range.min + d);
}

Geometry LayForLayout(const CScrollBar& bar, uint32_t frameId, uint32_t style) {
    return Lay(bar, frameId, style, bar.m_layoutDims[0], bar.m_layoutDims[1]);
}

uint32_t ElementNotify(int32_t element, uint32_t style) {
    const bool reversed = style & CTL_SCROLL_STYLE_REVERSED;
    switch (element) {
    case CTL_SCROLL_ELEMENT_NEXT_BUTTON:
        return reversed ? CTL_SCROLL_NOTIFY_LINE_PREV : CTL_SCROLL_NOTIFY_LINE_NEXT;
    case CTL_SCROLL_ELEMENT_PREV_BUTTON:
        return reversed ? CTL_SCROLL_NOTIFY_LINE_NEXT : CTL_SCROLL_NOTIFY_LINE_PREV;
    case CTL_SCROLL_ELEMENT_PAGE_NEXT:
        return reversed ? CTL_SCROLL_NOTIFY_PAGE_PREV : CTL_SCROLL_NOTIFY_PAGE_NEXT;
    case CTL_SCROLL_ELEMENT_PAGE_PREV:
        return reversed ? CTL_SCROLL_NOTIFY_PAGE_NEXT : CTL_SCROLL_NOTIFY_PAGE_PREV;
    default:
        AssertFail("No valid case for switch variable 'm_element'", ASSERT_FILE, __LINE__);
    }
}

// The pressed element steps again while the pointer is still over it. The notify may
// destroy the frame.
void RepeatStep(const FrameMsgHdr& hdr, CScrollBar* bar) {
    const Geometry g = LayForLayout(*bar, hdr.frameId, hdr.style);
    if (!FrameIsValid(hdr.frameId))
        return;
    if (HitTest(*bar, g, bar->m_pointerPos, nullptr) != bar->m_element)
        return;
    FrameNotify(hdr.frameId, ElementNotify(bar->m_element, hdr.style), 0, 0);
}

float AxisCoord(const CScrollBar& bar, const FrameMouseMsg& msg) {
    return bar.m_axis ? msg.y : msg.x;
}

void Press(const FrameMsgHdr& hdr, CScrollBar* bar, const FrameMouseMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    delete bar->m_smooth;
    bar->m_smooth = nullptr;
    FrameStopTimer(frameId, REPEAT_TIMER);
    bar->m_pointerPos = AxisCoord(*bar, msg);
    bar->m_element = CTL_SCROLL_ELEMENT_NONE;
    const Geometry g = LayForLayout(*bar, frameId, hdr.style);
    if (!FrameIsValid(frameId))
        return;
    float grab = 0;
    bar->m_element = HitTest(*bar, g, bar->m_pointerPos, &grab);
    if (bar->m_element == CTL_SCROLL_ELEMENT_THUMB)
        bar->m_grabOffset = grab;
    FrameInvalidate(frameId);
    if (bar->m_element >= CTL_SCROLL_ELEMENT_NEXT_BUTTON && bar->m_element <= CTL_SCROLL_ELEMENT_PAGE_PREV) {
        FrameSetTimer(frameId, REPEAT_TIMER, REPEAT_FIRST);
        RepeatStep(hdr, bar);
    }
}

void Move(const FrameMsgHdr& hdr, CScrollBar* bar, const FrameMouseMsg& msg) {
    const float x = AxisCoord(*bar, msg);
    if (bar->m_element != CTL_SCROLL_ELEMENT_THUMB) {
        bar->m_pointerPos = x;
        return;
    }
    const uint32_t frameId = hdr.frameId;
    const Geometry g = LayForLayout(*bar, frameId, hdr.style);
    if (!FrameIsValid(frameId))
        return;
    const int32_t before = PosFromPointer(*bar, g, hdr.style, bar->m_pointerPos);
    const int32_t after = PosFromPointer(*bar, g, hdr.style, x);
    bar->m_pointerPos = x;
    FrameInvalidateLayers(frameId, THUMB_LAYER_MASK);
    if (before != after)
        FrameNotify(frameId, CTL_SCROLL_NOTIFY_POS, (uintptr_t)(intptr_t)after, 0);
}

void BuildContent(const FrameMsgHdr& hdr, CScrollBar* bar, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const float w = msg.width, h = msg.height;
    const Geometry g = Lay(*bar, frameId, hdr.style, w, h);
    if (!FrameIsValid(frameId))
        return;
    const bool buttonsOnly = hdr.style & CTL_SCROLL_STYLE_BUTTONS_ONLY;
    struct DrawnPart {
        uint32_t part;
        uint32_t layer;
        float rect[4];
    } parts[4];
    unsigned count = 0;
    if (!buttonsOnly && msg.layers & THUMB_LAYER_MASK) {
        parts[count] = {CTL_SCROLL_PART_THUMB, THUMB_LAYER, {}};
        bar->SpanRect(w, h, g.thumbStart, g.thumbEnd, parts[count++].rect);
    }
    if (msg.layers & TRACK_LAYER_MASK) {
        if (!buttonsOnly) {
            parts[count] = {CTL_SCROLL_PART_TRACK, TRACK_LAYER, {}};
            bar->SpanRect(w, h, g.start, g.end, parts[count++].rect);
        }
        parts[count] = {CTL_SCROLL_PART_PREV_BUTTON, TRACK_LAYER, {}};
        bar->PrevButtonRect(w, h, g.start, parts[count++].rect);
        parts[count] = {CTL_SCROLL_PART_NEXT_BUTTON, TRACK_LAYER, {}};
        bar->NextButtonRect(w, h, g.end, parts[count++].rect);
    }
    for (unsigned i = 0; i < count; ++i) {
        const float* rect = parts[i].rect;
        if (!(rect[0] < rect[2]) || !(rect[1] < rect[3]))
            continue;
        FrameRenderContent(frameId, parts[i].part, 0, rect, parts[i].layer, nullptr);
        if (!FrameIsValid(frameId))
            return;
    }
}

void DrawPart(const FrameMsgHdr& hdr, const FrameRenderContentMsg& msg, uint32_t color) {
    CtlSetContentColor(hdr.frameId, msg.rect, color, msg.layer, msg.model);
}

void Measure(const FrameMsgHdr& hdr, const CScrollBar& bar, const FrameMeasureMsg& msg) {
    const CtlScrollMetrics metrics = AskMetrics(hdr.frameId);
    const float thickness = metrics.thickness != 0 ? metrics.thickness : DEFAULT_THICKNESS;
    float length = metrics.buttonLength > 0 ? 2 * metrics.buttonLength : DEFAULT_MIN_LENGTH;
    if (!(hdr.style & CTL_SCROLL_STYLE_BUTTONS_ONLY)) {
        // An unbounded room has no length to fill.
        const float available = bar.m_axis ? msg.height : msg.width;
        if (available > 0 && available < FRAME_MEASURE_UNBOUNDED)
            length = std::max(length, available);
    }
    *msg.size = bar.m_axis ? Vec2{thickness, length} : Vec2{length, thickness};
}

void ScrollBy(const FrameMsgHdr& hdr, CScrollBar* bar, int32_t delta) {
    if (!bar->m_smooth) {
        bar->m_smooth = new MathSmooth1{SMOOTH_TIME, (float)bar->m_pos,
                                        (float)Clamp(*bar, (int64_t)bar->m_pos + delta), 0};
    } else {
        MathSmooth1& smooth = *bar->m_smooth;
        if (bar->m_pos != MathRound(smooth.current))
            smooth.current = (float)bar->m_pos;
        smooth.target = (float)Clamp(*bar, (int64_t)MathRound(smooth.target + (float)delta));
    }
    FrameRegisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
}

void SmoothStep(const FrameMsgHdr& hdr, CScrollBar* bar, float seconds) {
    if (!bar->m_smooth) {
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        return;
    }
    MathSmoothDamp1(bar->m_smooth, seconds);
    const int32_t pos = MathRound(bar->m_smooth->current);
    if (pos == MathRound(bar->m_smooth->target)) {
        delete bar->m_smooth;
        bar->m_smooth = nullptr;
    }
    FrameNotify(hdr.frameId, CTL_SCROLL_NOTIFY_POS, (uintptr_t)(intptr_t)pos, 0);
}

void EnsureVisible(const FrameMsgHdr& hdr, const CScrollBar& bar, const CtlScrollRange& want) {
    const int64_t lo = want.min, hi = want.max;
    const bool above = lo < bar.m_pos;
    const bool below = hi > (int64_t)bar.m_pos + bar.m_size;
    if (above == below)
        return;
    const bool fits = hi - lo <= (int64_t)bar.m_size;
    const int64_t wanted = above != fits ? hi - bar.m_size : lo;
    FrameNotify(hdr.frameId, CTL_SCROLL_NOTIFY_POS, (uintptr_t)(intptr_t)Clamp(bar, wanted), 0);
}

void GamepadPoint(const FrameMsgHdr& hdr, const CScrollBar& bar, FrameGamepadQuery* query) {
    const float w = bar.m_layoutDims[0], h = bar.m_layoutDims[1];
    const float b = ButtonLength(bar, hdr.frameId, w, h);
    const float end = std::max(std::min(w, h), bar.TrackEnd(w, h, b));
    float rect[4];
    bar.NextButtonRect(w, h, end, rect);
    query->x = (rect[0] + rect[2]) / 2;
    query->y = (rect[1] + rect[3]) / 2;
}

void ChangedThumb(uint32_t frameId) {
    FrameInvalidateLayers(frameId, THUMB_LAYER_MASK);
}

}  // namespace

uint32_t CtlScrollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CScrollBar* bar = hdr.style & CTL_SCROLL_STYLE_HORIZONTAL ? (CScrollBar*)new CScrollBarHorz
                                                                   : (CScrollBar*)new CScrollBarVert;
        *hdr.param = (uintptr_t)bar;
        FrameSetTouchFlags(frameId, FRAME_TOUCH_FLAG_ACCEPT, 0);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete State(hdr);
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    CScrollBar* bar = hdr.param ? State(hdr) : nullptr;
    if (!bar)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        switch (msg.element) {
        case CTL_SCROLL_PART_NEXT_BUTTON:
        case CTL_SCROLL_PART_PREV_BUTTON:
            DrawPart(hdr, msg, BUTTON_COLOR);
            return 0;
        case CTL_SCROLL_PART_TRACK:
            DrawPart(hdr, msg, TRACK_COLOR);
            return 0;
        case CTL_SCROLL_PART_THUMB:
            DrawPart(hdr, msg, THUMB_COLOR);
            return 0;
        default:
            break;
        }
        break;
    }
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(hdr, bar, *(const FrameBuildContentMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_GAMEPAD_QUERY:
        GamepadPoint(hdr, *bar, (FrameGamepadQuery*)lparam);
        return 0;
    case FRAME_MSG_KEY_DOWN: {
        // A key acts as a press on the element it stands for.
        int32_t element = CTL_SCROLL_ELEMENT_NONE;
        switch (((const FrameKeyDownMsg*)wparam)->key) {
        case KEY_PAGE_NEXT:
            element = CTL_SCROLL_ELEMENT_PAGE_NEXT;
            break;
        case KEY_PAGE_PREV:
            element = CTL_SCROLL_ELEMENT_PAGE_PREV;
            break;
        case KEY_LINE_NEXT_A:
        case KEY_LINE_NEXT_B:
            element = CTL_SCROLL_ELEMENT_NEXT_BUTTON;
            break;
        case KEY_LINE_PREV_A:
        case KEY_LINE_PREV_B:
            element = CTL_SCROLL_ELEMENT_PREV_BUTTON;
            break;
        default:
            break;
        }
        if (element != CTL_SCROLL_ELEMENT_NONE) {
            FrameNotify(frameId, ElementNotify(element, hdr.style), 0, 0);
            return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.buttonState == 1) {
            Press(hdr, bar, msg);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.buttonState & 1) {
            Move(hdr, bar, msg);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_UP:
        if (((const FrameMouseMsg*)wparam)->button == 0) {
            bar->m_element = CTL_SCROLL_ELEMENT_NONE;
            FrameInvalidate(frameId);
            FrameStopTimer(frameId, REPEAT_TIMER);
        }
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        bar->m_layoutDims[0] = msg.clientWidth;
        bar->m_layoutDims[1] = msg.clientHeight;
        break;
    }
    case FRAME_MSG_MEASURE:
        Measure(hdr, *bar, *(const FrameMeasureMsg*)wparam);
        return 0;
    case FRAME_MSG_TIMER:
        if (((const FrameMsgTimer*)wparam)->code == REPEAT_TIMER) {
            // A press that has ended leaves nothing to repeat.
            if (bar->m_element < CTL_SCROLL_ELEMENT_NEXT_BUTTON || bar->m_element > CTL_SCROLL_ELEMENT_PAGE_PREV)
                return 0;
            FrameSetTimer(frameId, REPEAT_TIMER, REPEAT_NEXT);
            RepeatStep(hdr, bar);
            return 0;
        }
        break;
    case FRAME_MSG_FRAME_TIME:
        SmoothStep(hdr, bar, ((const FrameTimeMsg*)wparam)->smoothed);
        return 0;
    case CTL_SCROLL_MSG_GET_ELEMENT:
        CTL_CHECK(lparam, "element");
        *(int32_t*)lparam = bar->m_element;
        return 0;
    case CTL_SCROLL_MSG_GET_SIZE:
        CTL_CHECK(lparam, "size");
        *(uint32_t*)lparam = bar->m_size;
        return 0;
    case CTL_SCROLL_MSG_GET_POS:
        CTL_CHECK(lparam, "pos");
        *(int32_t*)lparam = bar->m_pos;
        return 0;
    case CTL_SCROLL_MSG_GET_RANGE:
        CTL_CHECK(lparam, "range");
        *(CtlScrollRange*)lparam = bar->m_range;
        return 0;
    case CTL_SCROLL_MSG_SCROLL_BY:
        ScrollBy(hdr, bar, (int32_t)(intptr_t)wparam);
        return 0;
    case CTL_SCROLL_MSG_ENSURE_VISIBLE: {
        const CtlScrollRange* range = (const CtlScrollRange*)wparam;
        CTL_CHECK(range, "range");
        CTL_CHECK(range->max >= range->min, "range.max >= range.min");
        EnsureVisible(hdr, *bar, *range);
        return 0;
    }
    case CTL_SCROLL_MSG_SET_SIZE:
        bar->m_size = std::max<uint32_t>((uint32_t)wparam, 1);
        bar->m_pos = Clamp(*bar, bar->m_pos);
        ChangedThumb(frameId);
        return 0;
    case CTL_SCROLL_MSG_SET_POS:
        bar->m_pos = Clamp(*bar, (int32_t)(intptr_t)wparam);
        ChangedThumb(frameId);
        return 0;
    case CTL_SCROLL_MSG_SET_RANGE: {
        const CtlScrollRange* range = (const CtlScrollRange*)wparam;
        CTL_CHECK(range, "range");
        CTL_CHECK(range->max >= range->min, "range.max >= range.min");
        bar->m_range = *range;
        bar->m_pos = Clamp(*bar, bar->m_pos);
        ChangedThumb(frameId);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

CtlScrollRange* CtlScrollGetRange(CtlScrollRange* out, uint32_t frameId) {
    CTL_CHECK(out, "range");
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_RANGE, 0, (uintptr_t)out);
    return out;
}

bool CtlScrollIsScrollable(uint32_t frameId) {
    uint32_t size = 0;
    CtlScrollRange range = {0, 0};
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_RANGE, 0, (uintptr_t)&range);
    return (int64_t)size < (int64_t)range.max - range.min + 1;
}
