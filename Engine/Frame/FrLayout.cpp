#include "Engine/Frame/FrLayout.h"

#include "Base/Rtl/Log.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayoutRegion.h"

#include <math.h>

// Plain comparisons: the C library's fminf and fmaxf are calls, and no NaN reaches here.
static inline float MinF(float a, float b) {
    return b < a ? b : a;
}

static inline float MaxF(float a, float b) {
    return a < b ? b : a;
}

// Frames waiting for the pass, in the order of their latest queuing; and, during a pass,
// the frames that were laid out too often in it and wait for the next one.
static TList<FrameRect> s_dirtyList(&FrameRect::m_dirtyLink);
static TList<FrameRect> s_deferredList(&FrameRect::m_dirtyLink);
static uint32_t s_passSerial;

void CFrameLayoutItem::AdjustMeasure(const FrameRegionRun&, Vec2*) const {}

bool CFrameLayoutItem::Place(FrameRegionRun*) const {
    return true;
}

void IFrameLayoutInit(Frame*) {}

void IFrameLayoutAddItem(Frame* frame, CFrameLayoutItem* item) {
    ASSERT(item);
    frame->layout.m_items.Add(item);
}

void IFrameLayoutDestroy(Frame* frame) {
    TArray<CFrameLayoutItem*>& items = frame->layout.m_items;
    while (items.Count())
        delete items.Pop();
    items.Clear();
}

void IFrameLayoutQueue(Frame* frame) {
    s_dirtyList.Link(&frame->rect, LIST_LINK_BEFORE, nullptr);
}

void IFrameLayoutUnqueue(Frame* frame) {
    frame->rect.m_dirtyLink.Unlink();
}

bool IFrameLayoutIsQueued(const Frame* frame) {
    return frame->rect.m_dirtyLink.IsLinked();
}

static void QueueChildren(Frame* frame) {
    const TList<FrameRelation>& children = frame->relation.m_childList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child)) {
        if (child->m_frame)
            IFrameLayoutQueue(child->m_frame);
    }
}

void FrameInvalidateLayout(uint32_t frameId) {
    Frame* frame = IFrameGet(frameId);
    IFrameSetState(frame, FRAME_STATE_LAYOUT_DIRTY, 0, 0);
    IFrameLayoutQueue(frame);
}

// Sends a message; false when the frame did not survive it. A frame without classes (no
// top slot, read from the record's first line) runs no code on a message, so its id need
// not be looked up again.
static bool Send(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    if (!frame->msg.m_top)
        return true;
    uint32_t id = IFrameGetId(frame);
    IFrameSendMessage(frame, msgId, wparam, lparam);
    return IFrameFind(id) != nullptr;
}

static bool GetBorders(Frame* frame, FrameBorders* borders) {
    *borders = {0, 0, 0, 0};
    return Send(frame, FRAME_MSG_GET_BORDERS, 0, (uintptr_t)borders);
}

FrameBorders FrameGetBorders(uint32_t frameId) {
    FrameBorders borders;
    GetBorders(IFrameGet(frameId), &borders);
    return borders;
}

static Vec2 Rounded(const Vec2& size) {
    return {roundf(size.x), roundf(size.y)};
}

// The parent's client size in whole units, against which forms size and place a frame.
static Vec2 FormReference(const Frame* frame) {
    const Frame* parent = IFrameGetParent(frame->relation);
    return Rounded(parent ? IFrameGetClientSize(parent) : IFrameGetScreenSize());
}

// Whether the frame's size comes from measuring on some axis.
static bool SizeIsMeasured(const Frame* frame) {
    FrameBox rel = IFrameRectGetRelative(frame);
    Vec2 form = IFrameFormGetSize(frame, FormReference(frame));
    return (rel.x1 - rel.x0 == 0 && !form.x) || (rel.y1 - rel.y0 == 0 && !form.y);
}

static void Update(Frame* frame);

static void UpdateParent(Frame* frame, uint32_t style) {
    Frame* parent = IFrameGetParent(frame->relation);
    if (!parent)
        return;
    uint32_t parentId = IFrameGetId(parent);
    if (style & FRAME_STYLE_SIZE_ANCESTOR) {
        Update(parent);
        parent = IFrameFind(parentId);
        if (!parent)
            return;
    }
    if (style & FRAME_STYLE_SIZE_PARENT) {
        IFrameSetState(parent, FRAME_STATE_LAYOUT_DIRTY, 0, 0);
        IFrameLayoutQueue(parent);
    }
}

static void Update(Frame* frame) {
    uint32_t id = IFrameGetId(frame);
    UpdateParent(frame, frame->style);
    if (!IFrameFind(id))
        return;
    IFrameNotify(frame, FRAME_NOTIFY_LAYOUT, 0, 0);
    if (!IFrameFind(id))
        return;
    if (SizeIsMeasured(frame))
        IFrameLayoutQueue(frame);
}

void FrameUpdateLayout(uint32_t frameId) {
    Update(IFrameGet(frameId));
}

void IFrameLayoutUpdateParent(Frame* frame, uint32_t style) {
    // A parent on its way out is not laid out again for the children it loses.
    const Frame* parent = IFrameGetParent(frame->relation);
    if (parent && !parent->state.Test(FRAME_STATE_DESTROYING))
        UpdateParent(frame, style);
}

Vec2 IFrameMeasure(Frame* frame, const Vec2& available) {
    uint32_t id = IFrameGetId(frame);
    Vec2 min = IFrameGetMinSize(frame);
    Vec2 a = {available.x > 0 ? MaxF(available.x, min.x) : FRAME_MEASURE_UNBOUNDED,
              available.y > 0 ? MaxF(available.y, min.y) : FRAME_MEASURE_UNBOUNDED};
    FrameBorders b;
    if (!GetBorders(frame, &b))
        return {0, 0};
    Vec2 inner = {MaxF(0, a.x - b.left - b.right), MaxF(0, a.y - b.bottom - b.top)};
    Vec2 s = {0, 0};
    FrameMeasureMsg msg = {inner.x, inner.y, &s};
    if (!Send(frame, FRAME_MSG_MEASURE, (uintptr_t)&msg, 0))
        return {0, 0};
    if (!s.x || !s.y) {
        Vec2 def = IFrameFormGetDefaultSize(frame);
        if (!s.x)
            s.x = MinF(def.x, inner.x);
        if (!s.y)
            s.y = MinF(def.y, inner.y);
    }
    if ((!s.x || !s.y) && frame->layout.m_items.Count()) {
        Vec2 region = IFrameLayoutRegionMeasure(frame, inner);
        if (!IFrameFind(id))
            return {0, 0};
        if (!s.x)
            s.x = region.x;
        if (!s.y)
            s.y = region.y;
    }
    return {b.left + b.right + s.x, b.bottom + b.top + s.y};
}

Vec2 FrameMeasure(uint32_t frameId, const Vec2& available) {
    return IFrameMeasure(IFrameGet(frameId), available);
}

Vec2 FrameGetDesiredSize(uint32_t frameId) {
    return FrameMeasure(frameId, {0, 0});
}

// The frame's new rect; false when the frame did not survive being measured.
static bool ComputeRect(Frame* frame, FrameBox* out) {
    Vec2 screen = IFrameGetScreenSize();
    Frame* parent = IFrameGetParent(frame->relation);
    if (!parent) {
        *out = {0, 0, screen.x, screen.y};
        return true;
    }
    if (frame->style & FRAME_STYLE_FILL) {
        *out = parent->rect.m_clientRect;
        return true;
    }
    uint32_t id = IFrameGetId(frame);
    Vec2 parentSize = IFrameGetClientSize(parent->rect);
    FrameBox rel = IFrameRectGetRelative(frame);
    Vec2 size = {rel.x1 - rel.x0, rel.y1 - rel.y0};
    if (!size.x || !size.y) {
        Vec2 form = IFrameFormGetSize(frame, Rounded(parentSize));
        if (!size.x)
            size.x = form.x;
        if (!size.y)
            size.y = form.y;
    }
    if (!size.x || !size.y) {
        Vec2 measured = IFrameMeasure(frame, {size.x ? size.x : screen.x, size.y ? size.y : screen.y});
        if (!IFrameFind(id))
            return false;
        if (!size.x)
            size.x = measured.x;
        if (!size.y)
            size.y = measured.y;
    }
    Vec2 min = IFrameGetMinSize(frame);
    size = {MaxF(size.x, min.x), MaxF(size.y, min.y)};

    const FrameBox& parentClient = parent->rect.m_clientRect;
    uint32_t flags = frame->rect.m_placeFlags;
    Vec2 pos;
    if (!(flags & FRAME_PLACE_FORM)) {
        pos = {rel.x0, rel.y0};
        // A top-anchored frame of measured height hangs down from its top edge.
        if ((flags & FRAME_PLACE_TOP) && rel.y1 - rel.y0 == 0)
            pos.y = rel.y0 - size.y;
    } else if (frame->form.m_ctlSpec >= 0) {
        Vec2 origin = {parentClient.x0, screen.y - parentClient.y1};
        Vec2 form = IFrameFormGetPosition(frame, Rounded(parentSize), Rounded(size), origin);
        // Form coordinates run downwards from the top-left corner.
        pos = {form.x, parentSize.y - form.y - size.y};
    } else {
        pos = {0, 0};
    }
    if ((frame->style & FRAME_STYLE_POPUP) && (frame->style & FRAME_STYLE_MODAL)) {
        pos = {screen.x / 2 - size.x / 2, screen.y / 2 - size.y / 2};
    } else {
        pos.x += (float)parent->rect.m_offset[0] + parentClient.x0;
        pos.y += (float)parent->rect.m_offset[1] + parentClient.y0;
    }
    *out = {MinF(pos.x, pos.x + size.x), MinF(pos.y, pos.y + size.y), pos.x + size.x, pos.y + size.y};
    return true;
}

static void KeepOnScreen(FrameBox* rect, const Vec2& screen) {
    float dx = rect->x0 < 0 ? -rect->x0 : rect->x1 > screen.x ? -(rect->x1 - screen.x) : 0;
    float dy = rect->y0 < 0 ? -rect->y0 : rect->y1 > screen.y ? -(rect->y1 - screen.y) : 0;
    rect->x0 = MaxF(0, rect->x0 + dx);
    rect->x1 = MinF(screen.x, rect->x1 + dx);
    rect->y0 = MaxF(0, rect->y0 + dy);
    rect->y1 = MinF(screen.y, rect->y1 + dy);
}

static bool SameSize(const FrameBox& a, const FrameBox& b) {
    return fabsf((a.x1 - a.x0) - (b.x1 - b.x0)) < FRAME_RECT_TOLERANCE &&
           fabsf((a.y1 - a.y0) - (b.y1 - b.y0)) < FRAME_RECT_TOLERANCE;
}

static void Normalize(FrameBox* rect) {
    rect->x0 = MinF(rect->x0, rect->x1);
    rect->y0 = MinF(rect->y0, rect->y1);
}

// Stores the new rect and its client and clip rects and tells the frame; false when the
// frame did not survive its messages.
static bool ApplyRect(Frame* frame, FrameBox rect) {
    Vec2 screen = IFrameGetScreenSize();
    FrameRect& r = frame->rect;
    Frame* parent = IFrameGetParent(frame->relation);
    if (frame->style & FRAME_STYLE_POPUP)
        KeepOnScreen(&rect, screen);
    bool rectChanged = !IFrameRectSame(rect, r.m_frameRect);
    bool sizeChanged = rectChanged && !SameSize(rect, r.m_frameRect);
    if (rectChanged)
        r.m_frameRect = rect;

    FrameBox parentClip = IFrameGetParentClip(frame);
    FrameBox visible = IFrameRectIntersect(rect, parentClip);
    bool clipped = visible.x1 <= visible.x0 || visible.y1 <= visible.y0;
    if (clipped != !!frame->state.Test(FRAME_STATE_CLIPPED))
        IFrameSetState(frame, 0, 0, FRAME_STATE_CLIPPED);

    FrameBorders b;
    if (!GetBorders(frame, &b))
        return false;
    FrameBox client = {rect.x0 + b.left, rect.y0 + b.bottom, rect.x1 - b.right, rect.y1 - b.top};
    Normalize(&client);
    bool clientChanged = !IFrameRectSame(client, r.m_clientRect);
    bool clientSizeChanged = clientChanged && !SameSize(client, r.m_clientRect);
    if (clientChanged)
        r.m_clientRect = client;

    FrameBox clip;
    if (!parent)
        clip = {0, 0, screen.x, screen.y};
    else if (!(frame->style & FRAME_STYLE_CLIP) && !frame->state.Test(FRAME_STATE_OFFSET))
        clip = (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) ? FrameBox{0, 0, screen.x, screen.y}
                                                                          : parent->rect.m_clipRect;
    else
        clip = IFrameRectIntersect(client, parentClip);
    Normalize(&clip);
    bool clipChanged = !IFrameRectSame(clip, r.m_clipRect);
    if (clipChanged)
        r.m_clipRect = clip;

    // The drawn content follows: a new size rebuilds it, a move places it again.
    IFrameContentInvalidate(frame, sizeChanged ? FRAME_CONTENT_FRAME_RESIZED : FRAME_CONTENT_FRAME_MOVED, 0);
    if (clientSizeChanged)
        IFrameContentInvalidate(frame, FRAME_CONTENT_CLIENT_RESIZED, 0);
    else if (clientChanged || clipChanged)
        IFrameContentInvalidate(frame, FRAME_CONTENT_CLIENT_MOVED, 0);

    if (clientChanged || clipChanged)
        QueueChildren(frame);

    if (clientSizeChanged || frame->state.Test(FRAME_STATE_LAYOUT_DIRTY)) {
        IFrameSetState(frame, 0, FRAME_STATE_LAYOUT_DIRTY, 0);
        const FrameBox& c = r.m_clientRect;
        FrameLayoutMsg msg = {c.x1 - c.x0, c.y1 - c.y0, {rect.x0 - c.x0, rect.y0 - c.y0, rect.x1 - c.x0, rect.y1 - c.y0}};
        if (!Send(frame, FRAME_MSG_LAYOUT, (uintptr_t)&msg, 0))
            return false;
        parent = IFrameGetParent(frame->relation);
    }
    if (parent && (rectChanged || !frame->state.Test(FRAME_STATE_LAID_OUT))) {
        const FrameBox& pc = parent->rect.m_clientRect;
        const FrameBox& fr = r.m_frameRect;
        FrameRectChangedMsg msg = {
            {fr.x0 - pc.x0, fr.y0 - pc.y0}, {fr.x1 - fr.x0, fr.y1 - fr.y0}, {pc.x1 - pc.x0, pc.y1 - pc.y0}};
        if (!Send(frame, FRAME_MSG_RECT_CHANGED, (uintptr_t)&msg, 0))
            return false;
    }
    return true;
}

// Counts a layout of the frame in this pass; false once it had its share.
static bool TakeLayoutTurn(Frame* frame) {
    FrameRect& r = frame->rect;
    if (r.m_passSerial != s_passSerial) {
        r.m_passSerial = s_passSerial;
        r.m_passLayouts = 0;
    }
    if (r.m_passLayouts >= FRAME_LAYOUT_PASS_LIMIT) {
        if (!r.m_loopLogged) {
            r.m_loopLogged = true;
            LogWrite(LOG_TYPE_ERROR, "Frame: Frame %u keeps being queued for layout; it waits for the next pass.",
                     IFrameGetId(frame));
        }
        return false;
    }
    ++r.m_passLayouts;
    return true;
}

void FrameLayoutPass() {
    ++s_passSerial;
    while (FrameRect* head = s_dirtyList.Head()) {
        Frame* frame = head->m_frame;
        s_dirtyList.Unlink(head);
        // The parent's first layout queues its children again.
        const Frame* parent = IFrameGetParent(frame->relation);
        if (parent && !parent->state.Test(FRAME_STATE_LAID_OUT))
            continue;
        if (!TakeLayoutTurn(frame)) {
            s_deferredList.Link(head, LIST_LINK_BEFORE, nullptr);
            continue;
        }
        uint32_t id = IFrameGetId(frame);
        FrameBox rect;
        if (!ComputeRect(frame, &rect))
            continue;
        if (!ApplyRect(frame, rect))
            continue;
        if (frame->layout.m_items.Count()) {
            IFrameLayoutRegionApply(frame, IFrameGetClientSize(frame));
            if (!IFrameFind(id))
                continue;
        }
        IFrameSetState(frame, FRAME_STATE_LAID_OUT, 0, 0);
    }
    if (s_deferredList.Head())
        s_dirtyList.Splice(&s_deferredList, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

// The frame after this one in a walk of root's tree, parents before children; null at the end.
static Frame* NextInTree(Frame* frame, const Frame* root) {
    const TList<FrameRelation>& children = frame->relation.m_childList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child)) {
        if (child->m_frame)
            return child->m_frame;
    }
    while (frame != root) {
        FrameRelation* parent = frame->relation.GetParent();
        for (FrameRelation* next = parent->m_childList.Next(&frame->relation); next;
             next = parent->m_childList.Next(next)) {
            if (next->m_frame)
                return next->m_frame;
        }
        frame = parent->m_frame;
    }
    return nullptr;
}

void FrameLayoutReset() {
    Frame* root = IFrameGetRoot();
    for (Frame* frame = root; frame; frame = NextInTree(frame, root)) {
        IFrameSetState(frame, 0, FRAME_STATE_LAID_OUT, 0);
        FrameRect& r = frame->rect;
        r.m_clientRect = r.m_clipRect = r.m_frameRect = {0, 0, 0, 0};
        IFrameLayoutQueue(frame);
    }
}
