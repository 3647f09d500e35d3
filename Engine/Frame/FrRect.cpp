#include "Engine/Frame/FrRect.h"

#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"

#include <math.h>
#include <string.h>

// Plain comparisons: the C library's fminf and fmaxf are calls, and no NaN reaches here.
static inline float MinF(float a, float b) {
    return b < a ? b : a;
}

static inline float MaxF(float a, float b) {
    return a < b ? b : a;
}

static float s_screenWidth;
static float s_screenHeight;
static float s_unitsPerPixel = 1.0f;

void IFrameSetScreenSize(float width, float height) {
    ASSERT(width >= 0 && height >= 0);
    s_screenWidth = width;
    s_screenHeight = height;
}

void IFrameSetUnitsPerPixel(float unitsPerPixel) {
    ASSERT(unitsPerPixel > 0);
    s_unitsPerPixel = unitsPerPixel;
}

Vec2 IFrameGetScreenSize() {
    return {s_screenWidth, s_screenHeight};
}

float FrameGetUnitsPerPixel() {
    return s_unitsPerPixel;
}

FrameBox IFrameRectSnapComputed(const FrameBox& rect) {
    float u = s_unitsPerPixel;
    return {floorf(rect.x0 / u + 0.01f) * u, floorf(rect.y0 / u + 0.01f) * u, ceilf(rect.x1 / u - 0.01f) * u,
            ceilf(rect.y1 / u - 0.01f) * u};
}

// The layout pass snaps one parent's clip rect for each of its children in turn: the last
// answer is kept with the bits it came from.
static FrameBox s_snapIn, s_snapOut;
static float s_snapUnits;
static bool s_snapKept;

FrameBox IFrameRectSnap(const FrameBox& rect) {
    if (s_snapKept && !memcmp(&rect, &s_snapIn, sizeof(rect)) &&
        !memcmp(&s_unitsPerPixel, &s_snapUnits, sizeof(float)))
        return s_snapOut;
    s_snapIn = rect;
    s_snapUnits = s_unitsPerPixel;
    s_snapOut = IFrameRectSnapComputed(rect);
    s_snapKept = true;
    return s_snapOut;
}

static FrameBox Screen() {
    return {0, 0, s_screenWidth, s_screenHeight};
}

FrameBox IFrameGetParentClip(const Frame* frame) {
    const Frame* parent = IFrameGetParent(frame->relation);
    if (!parent || (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)))
        return Screen();
    return IFrameRectSnap(parent->rect.m_clipRect);
}

Vec2 IFrameGetClientSize(const Frame* frame) {
    return IFrameGetClientSize(frame->rect);
}

// The parent's client size, the screen for the root.
static Vec2 ParentClientSize(const Frame* frame) {
    const Frame* parent = IFrameGetParent(frame->relation);
    return parent ? IFrameGetClientSize(parent) : Vec2{s_screenWidth, s_screenHeight};
}

// One axis of the relative rect: the low and high edges from the low and high values.
static void AxisEdges(bool low, bool high, float v1, float v2, float extent, float* lowEdge, float* highEdge) {
    if (low && high) {
        *lowEdge = v1;
        *highEdge = MaxF(extent - v2, v1);
    } else if (low) {
        *lowEdge = v1;
        *highEdge = v2;
    } else if (high) {
        *lowEdge = extent - v1;
        *highEdge = extent - v2;
    } else {
        *lowEdge = extent / 2 - v1;
        *highEdge = extent / 2 + v2;
    }
}

static FrameBox RelativeRect(const FrameRect& rect, const Vec2& parentSize) {
    uint32_t flags = rect.m_placeFlags;
    float left, right, bottom, top;
    AxisEdges(flags & FRAME_PLACE_LEFT, flags & FRAME_PLACE_RIGHT, rect.m_place[0], rect.m_place[2], parentSize.x,
              &left, &right);
    AxisEdges(flags & FRAME_PLACE_BOTTOM, flags & FRAME_PLACE_TOP, rect.m_place[1], rect.m_place[3], parentSize.y,
              &bottom, &top);
    return {MinF(left, right), MinF(bottom, top), right, top};
}

FrameBox IFrameRectGetRelative(const Frame* frame) {
    const Frame* parent = IFrameGetParent(frame->relation);
    if (!parent)
        return Screen();
    return RelativeRect(frame->rect, IFrameGetClientSize(parent->rect));
}

static void Queue(Frame* frame) {
    IFrameLayoutQueue(frame);
}

void IFrameRectInit(Frame* frame) {
    FrameRect& rect = frame->rect;
    rect.m_frame = frame;
    rect.m_placeFlags = FRAME_PLACE_FORM;
    Queue(frame);
}

void IFrameRectApplyStyle(Frame* frame) {
    IFrameLayoutUpdateParent(frame, frame->style);
}

void IFrameRectDestroy(Frame* frame) {
    IFrameLayoutUnqueue(frame);
    IFrameLayoutUpdateParent(frame, frame->style);
}

// Setting a rect, per axis: the values that reproduce position p and size s in an extent.
static void AxisValues(bool low, bool high, float p, float s, float extent, float* v1, float* v2) {
    if (low && high) {
        *v1 = p;
        *v2 = extent - p - s;
    } else if (low) {
        *v1 = p;
        *v2 = p + s;
    } else if (high) {
        *v1 = extent - p;
        *v2 = extent - p - s;
    } else {
        *v1 = extent / 2 - p;
        *v2 = p + s - extent / 2;
    }
}

static void SetRectEx(Frame* frame, const Vec2& position, const Vec2& size, uint32_t placeFlags) {
    FrameRect& rect = frame->rect;
    Vec2 parentSize = ParentClientSize(frame);
    rect.m_placeFlags = placeFlags;
    AxisValues(placeFlags & FRAME_PLACE_LEFT, placeFlags & FRAME_PLACE_RIGHT, position.x, size.x, parentSize.x,
               &rect.m_place[0], &rect.m_place[2]);
    AxisValues(placeFlags & FRAME_PLACE_BOTTOM, placeFlags & FRAME_PLACE_TOP, position.y, size.y, parentSize.y,
               &rect.m_place[1], &rect.m_place[3]);
    Queue(frame);
}

void FrameSetRectEx(uint32_t frameId, const Vec2& position, const Vec2& size, uint32_t placeFlags) {
    SetRectEx(IFrameGet(frameId), position, size, placeFlags);
}

void FrameSetRect(uint32_t frameId, const Vec2& position, const Vec2& size) {
    FrameSetRectEx(frameId, position, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

static Vec2 PlacedSize(const Frame* frame) {
    FrameBox rel = RelativeRect(frame->rect, ParentClientSize(frame));
    return {rel.x1 - rel.x0, rel.y1 - rel.y0};
}

void FrameSetOrigin(uint32_t frameId, const Vec2& position) {
    Frame* frame = IFrameGet(frameId);
    Vec2 size = PlacedSize(frame);
    FrameRect& rect = frame->rect;
    rect.m_placeFlags = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;
    rect.m_place[0] = position.x;
    rect.m_place[1] = position.y;
    rect.m_place[2] = position.x + size.x;
    rect.m_place[3] = position.y + size.y;
    Queue(frame);
}

void FrameSetOriginTopLeft(uint32_t frameId, const Vec2& position) {
    Frame* frame = IFrameGet(frameId);
    Vec2 size = PlacedSize(frame);
    FrameRect& rect = frame->rect;
    rect.m_placeFlags = FRAME_PLACE_LEFT | FRAME_PLACE_TOP | (rect.m_placeFlags & FRAME_PLACE_TOGGLE);
    rect.m_place[0] = position.x;
    rect.m_place[2] = position.x + size.x;
    rect.m_place[3] = position.y;
    rect.m_place[1] = position.y + size.y;
    Queue(frame);
}

// One axis of a size change that keeps the anchoring.
static void AxisSize(bool low, bool high, float size, float* v1, float* v2) {
    if (size < 0)
        size = 1;
    if (low && high)
        return;
    if (low) {
        *v2 = *v1 + size;
    } else if (high) {
        *v1 = *v2 + size;
    } else {
        float c = (*v2 - *v1) / 2;
        *v1 = size / 2 - c;
        *v2 = size / 2 + c;
    }
}

static void SetWidth(Frame* frame, float width) {
    FrameRect& rect = frame->rect;
    AxisSize(rect.m_placeFlags & FRAME_PLACE_LEFT, rect.m_placeFlags & FRAME_PLACE_RIGHT, width, &rect.m_place[0],
             &rect.m_place[2]);
}

static void SetHeight(Frame* frame, float height) {
    FrameRect& rect = frame->rect;
    AxisSize(rect.m_placeFlags & FRAME_PLACE_BOTTOM, rect.m_placeFlags & FRAME_PLACE_TOP, height, &rect.m_place[1],
             &rect.m_place[3]);
}

void FrameSetSize(uint32_t frameId, const Vec2& size) {
    Frame* frame = IFrameGet(frameId);
    SetWidth(frame, size.x);
    SetHeight(frame, size.y);
    Queue(frame);
}

void FrameSetWidth(uint32_t frameId, float width) {
    Frame* frame = IFrameGet(frameId);
    SetWidth(frame, width);
    Queue(frame);
}

void FrameSetHeight(uint32_t frameId, float height) {
    Frame* frame = IFrameGet(frameId);
    SetHeight(frame, height);
    Queue(frame);
}

void FrameSetPlacement(uint32_t frameId, const FramePlacement& placement) {
    Frame* frame = IFrameGet(frameId);
    FrameRect& rect = frame->rect;
    rect.m_placeFlags = placement.flags;
    rect.m_place[0] = placement.x1;
    rect.m_place[1] = placement.y1;
    rect.m_place[2] = placement.x2;
    rect.m_place[3] = placement.y2;
    Queue(frame);
}

void FrameGetPlacement(uint32_t frameId, FramePlacement* position) {
    const Frame* frame = IFrameGet(frameId);
    ASSERT(position);
    const FrameRect& rect = frame->rect;
    *position = {rect.m_placeFlags, rect.m_place[0], rect.m_place[1], rect.m_place[2], rect.m_place[3]};
}

static void SetBound(Frame* frame, int16_t* bound, int32_t width, int32_t height) {
    int16_t w = (int16_t)(uint16_t)width;
    int16_t h = (int16_t)(uint16_t)height;
    if (bound[0] == w && bound[1] == h)
        return;
    bound[0] = w;
    bound[1] = h;
    Queue(frame);
}

void FrameSetMinSize(uint32_t frameId, int32_t width, int32_t height) {
    Frame* frame = IFrameGet(frameId);
    SetBound(frame, frame->rect.m_minSize, width, height);
}

void FrameSetMaxSize(uint32_t frameId, int32_t width, int32_t height) {
    Frame* frame = IFrameGet(frameId);
    SetBound(frame, frame->rect.m_maxSize, width, height);
}

Vec2 IFrameGetMinSize(const Frame* frame) {
    Vec2 size = {(float)frame->rect.m_minSize[0], (float)frame->rect.m_minSize[1]};
    if (!size.x || !size.y) {
        Vec2 hint = IFrameFormGetMinSizeHint(frame);
        if (!size.x)
            size.x = hint.x;
        if (!size.y)
            size.y = hint.y;
    }
    return size;
}

Vec2 FrameGetMinSize(uint32_t frameId) {
    return IFrameGetMinSize(IFrameGet(frameId));
}

Vec2 FrameGetMaxSize(uint32_t frameId) {
    const Frame* frame = IFrameGet(frameId);
    return {(float)frame->rect.m_maxSize[0], (float)frame->rect.m_maxSize[1]};
}

static int32_t RoundToUnit(float value) {
    // Clamped so that a wild scroll position cannot overflow the conversion.
    float rounded = roundf(value);
    if (rounded != rounded)
        return 0;
    if (rounded > 2147483520.0f)
        return INT32_MAX;
    if (rounded < -2147483520.0f)
        return INT32_MIN;
    return (int32_t)rounded;
}

void FrameSetOffset(uint32_t frameId, const Vec2& offset) {
    Frame* frame = IFrameGet(frameId);
    FrameRect& rect = frame->rect;
    int32_t x = RoundToUnit(offset.x);
    int32_t y = RoundToUnit(offset.y);
    bool first = !frame->state.Test(FRAME_STATE_OFFSET);
    if (!first && rect.m_offset[0] == x && rect.m_offset[1] == y)
        return;
    rect.m_offset[0] = x;
    rect.m_offset[1] = y;
    if (first) {
        IFrameSetState(frame, FRAME_STATE_OFFSET, 0, 0);
        Queue(frame);
    }
    const TList<FrameRelation>& children = frame->relation.m_childList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child)) {
        if (child->m_frame)
            Queue(child->m_frame);
    }
}

Vec2 FrameGetOffset(uint32_t frameId) {
    const Frame* frame = IFrameGet(frameId);
    return {(float)frame->rect.m_offset[0], (float)frame->rect.m_offset[1]};
}

FrameBox FrameGetFrameRect(uint32_t frameId) {
    return IFrameGet(frameId)->rect.m_frameRect;
}

FrameBox FrameGetClientRect(uint32_t frameId) {
    return IFrameGet(frameId)->rect.m_clientRect;
}

FrameBox FrameGetClipRect(uint32_t frameId) {
    return IFrameGet(frameId)->rect.m_clipRect;
}

void FrameGetScreenInfo(uint32_t frameId, Vec2* position, Vec2* frameSize, Vec2* parentClientSize,
                        uint32_t* placeFlags) {
    const Frame* frame = IFrameGetOrRoot(frameId);
    const Frame* parent = IFrameGetParent(frame->relation);
    const FrameBox& rect = frame->rect.m_frameRect;
    if (position) {
        *position = {0, 0};
        if (parent)
            *position = {rect.x0 - parent->rect.m_clientRect.x0, rect.y0 - parent->rect.m_clientRect.y0};
    }
    if (frameSize)
        *frameSize = {rect.x1 - rect.x0, rect.y1 - rect.y0};
    if (parentClientSize)
        *parentClientSize = ParentClientSize(frame);
    if (placeFlags)
        *placeFlags = frame->rect.m_placeFlags;
}

Vec2 FrameGetRootSize() {
    return {s_screenWidth, s_screenHeight};
}

void FrameMarginsApplyEdge(float distance, uint32_t marginsFlags, FrameBox* margins) {
    FRAME_CHECK(margins, "margins");
    FRAME_CHECK(marginsFlags & FrameMargins::EDGE_FLAGS, "marginsFlags & EDGE_FLAGS");
    if (marginsFlags & FrameMargins::BOTTOM)
        margins->y0 = MinF(margins->y0 + distance, margins->y1);
    if (marginsFlags & FrameMargins::LEFT)
        margins->x0 = MinF(margins->x0 + distance, margins->x1);
    if (marginsFlags & FrameMargins::RIGHT)
        margins->x1 = MaxF(margins->x1 - distance, margins->x0);
    if (marginsFlags & FrameMargins::TOP)
        margins->y1 = MaxF(margins->y1 - distance, margins->y0);
}

void FrameMarginsRemoveEdge(float distance, uint32_t marginsFlags, FrameBox* margins, Vec2* occupiedDims) {
    FRAME_CHECK(margins, "margins");
    FRAME_CHECK(occupiedDims, "occupiedDims");
    FrameBox before = *margins;
    FrameMarginsApplyEdge(distance, marginsFlags, margins);
    occupiedDims->x += (before.x1 - before.x0) - (margins->x1 - margins->x0);
    occupiedDims->y += (before.y1 - before.y0) - (margins->y1 - margins->y0);
}

// What the margins operations share: the placed position and size; with place,
// the frame is set there.
static void MarginsPlace(Frame* frame, uint32_t f, FrameBox* m, FrameMarginsParams* params, bool place,
                         Vec2* outPos, Vec2* outSize) {
    FRAME_CHECK(m, "margins");
    FRAME_CHECK(IFrameRectIsValid(*m), "MathRectIsValid(*margins)");
    uint32_t mask = params ? params->inputMask : 0;
    if (params)
        FRAME_CHECK(mask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST,
                    "params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST");
    float mw = m->x1 - m->x0;
    float mh = m->y1 - m->y0;
    bool needWidth = !(f & FrameMargins::FILL_H) && !(mask & FrameMarginsParams::INPUT_WIDTH);
    bool needHeight = !(f & FrameMargins::FILL_V) && !(mask & FrameMarginsParams::INPUT_HEIGHT);
    Vec2 desired = {0, 0};
    if (needWidth || needHeight) {
        Vec2 available = {(mask & FrameMarginsParams::INPUT_WIDTH) ? params->width : mw,
                          (mask & FrameMarginsParams::INPUT_HEIGHT) ? params->height : mh};
        uint32_t id = IFrameGetId(frame);
        desired = IFrameMeasure(frame, available);
        if (!IFrameFind(id))
            frame = nullptr;
    }
    float width = (f & FrameMargins::FILL_H)                     ? mw
                  : (mask & FrameMarginsParams::INPUT_WIDTH)     ? params->width
                  : (mask & FrameMarginsParams::INPUT_WIDTH_MIN) ? MinF(params->width, desired.x)
                  : (mask & FrameMarginsParams::INPUT_WIDTH_MAX) ? MaxF(params->width, desired.x)
                                                                 : desired.x;
    float height = (f & FrameMargins::FILL_V)                      ? mh
                   : (mask & FrameMarginsParams::INPUT_HEIGHT)     ? params->height
                   : (mask & FrameMarginsParams::INPUT_HEIGHT_MIN) ? MinF(params->height, desired.y)
                   : (mask & FrameMarginsParams::INPUT_HEIGHT_MAX) ? MaxF(params->height, desired.y)
                                                                   : desired.y;
    float x;
    if (f & (FrameMargins::LEFT | FrameMargins::FILL_H))
        x = m->x0;
    else if (f & FrameMargins::RIGHT)
        x = m->x1 - width;
    else if (f & FrameMargins::CENTER)
        x = m->x0 + (mw - width) / 2;
    else
        AssertFail("No horizontal placement flags were specified.", ASSERT_FILE, __LINE__);
    float y;
    if (f & (FrameMargins::BOTTOM | FrameMargins::FILL_V))
        y = m->y0;
    else if (f & FrameMargins::TOP)
        y = m->y1 - height;
    else if (f & FrameMargins::CENTER)
        y = m->y0 + (mh - height) / 2;
    else
        AssertFail("No vertical placement flags were specified.", ASSERT_FILE, __LINE__);

    if (place && frame)
        SetRectEx(frame, {x, y}, {width, height}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);

    if (f & FrameMargins::CONSUME_H) {
        if (f & FrameMargins::FILL_H)
            m->x0 = m->x1 = (m->x0 + m->x1) / 2;
        else if (f & (FrameMargins::LEFT | FrameMargins::RIGHT))
            FrameMarginsApplyEdge(width, f & (FrameMargins::LEFT | FrameMargins::RIGHT), m);
    }
    if (f & FrameMargins::CONSUME_V) {
        if (f & FrameMargins::FILL_V)
            m->y0 = m->y1 = (m->y0 + m->y1) / 2;
        else if (f & (FrameMargins::BOTTOM | FrameMargins::TOP))
            FrameMarginsApplyEdge(height, f & (FrameMargins::BOTTOM | FrameMargins::TOP), m);
    }
    *outPos = {x, y};
    *outSize = {width, height};
    if (params) {
        params->outPos = *outPos;
        params->outSize = *outSize;
    }
}

void FrameSetMargins(uint32_t frameId, uint32_t marginsFlags, FrameBox* margins, FrameMarginsParams* params) {
    Frame* frame = IFrameGet(frameId);
    Vec2 pos, size;
    MarginsPlace(frame, marginsFlags, margins, params, true, &pos, &size);
}

void FrameMarginsAddOccupied(uint32_t frameId, uint32_t marginsFlags, FrameBox* margins, Vec2* occupiedDims,
                             FrameMarginsParams* params) {
    Frame* frame = IFrameGet(frameId);
    FRAME_CHECK(occupiedDims, "occupiedDims");
    Vec2 pos, size;
    MarginsPlace(frame, marginsFlags, margins, params, false, &pos, &size);
    occupiedDims->x =
        (marginsFlags & FrameMargins::CONSUME_H) ? occupiedDims->x + size.x : MaxF(occupiedDims->x, size.x);
    occupiedDims->y =
        (marginsFlags & FrameMargins::CONSUME_V) ? occupiedDims->y + size.y : MaxF(occupiedDims->y, size.y);
}

static Vec2 ClientLowCorner(const Frame* frame) {
    return {frame->rect.m_clientRect.x0, frame->rect.m_clientRect.y0};
}

Vec2 FrameMapPoint(uint32_t srcFrameId, const Vec2& point, uint32_t dstFrameId) {
    FRAME_CHECK(srcFrameId != dstFrameId, "srcFrameId != dstFrameId");
    Vec2 src = ClientLowCorner(IFrameGetOrRoot(srcFrameId));
    Vec2 dst = ClientLowCorner(IFrameGetOrRoot(dstFrameId));
    return {point.x + src.x - dst.x, point.y + src.y - dst.y};
}

Vec2 FrameNormalizedToPoint(uint32_t frameId, const Vec2& normalized) {
    Vec2 size = IFrameGetClientSize(IFrameGet(frameId));
    return {(normalized.x + 1) / 2 * size.x, (normalized.y + 1) / 2 * size.y};
}

Vec2 FramePointToNormalized(uint32_t frameId, const Vec2& point) {
    Vec2 size = IFrameGetClientSize(IFrameGet(frameId));
    return {2 * point.x / size.x - 1, 2 * point.y / size.y - 1};
}

Vec2 FramePointToScreenFraction(const Vec2& point) {
    return {point.x / s_screenWidth, point.y / s_screenHeight};
}

Vec2 FrameRoundPointToPixel(const Vec2& point) {
    float u = s_unitsPerPixel;
    return {roundf(point.x / u) * u, roundf(point.y / u) * u};
}

float FrameRoundUpToPixel(float length) {
    float u = s_unitsPerPixel;
    return ceilf(length / u - 0.01f) * u;
}

// Low edges inside, high edges outside.
static bool Inside(const FrameBox& rect, const Vec2& p) {
    return p.x >= rect.x0 && p.x < rect.x1 && p.y >= rect.y0 && p.y < rect.y1;
}

static Vec2 Nearest(const FrameBox& rect, const Vec2& p) {
    return {MinF(MaxF(p.x, rect.x0), rect.x1), MinF(MaxF(p.y, rect.y0), rect.y1)};
}

static float SquaredDistance(const Vec2& a, const Vec2& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The frame's own answers to a point found on it: chrome first, then the client area.
static uint32_t AskHitTest(Frame* frame, const Vec2& p, uint32_t result) {
    uint32_t id = IFrameGetId(frame);
    const FrameBox& rect = frame->rect.m_frameRect;
    FrameHitTestMsg hit = {{p.x - rect.x0, p.y - rect.y0}, {rect.x1 - rect.x0, rect.y1 - rect.y0}, &result};
    IFrameSendMessage(frame, FRAME_MSG_HIT_TEST, (uintptr_t)&hit, 0);
    if (result != FRAME_HIT_CLIENT || !IFrameFind(id))
        return result;
    const FrameBox& client = frame->rect.m_clientRect;
    FrameHitTestMsg hitClient = {{p.x - client.x0, p.y - client.y0}, IFrameGetClientSize(frame), &result};
    IFrameSendMessage(frame, FRAME_MSG_HIT_TEST_CLIENT, (uintptr_t)&hitClient, 0);
    return result;
}

uint32_t FrameHitTest(uint32_t frameId, const Vec2& point) {
    Frame* frame = IFrameGet(frameId);
    if (!Inside(IFrameGetParentClip(frame), point))
        return FRAME_HIT_NONE;
    uint32_t result = Inside(frame->rect.m_frameRect, point) ? FRAME_HIT_CLIENT : FRAME_HIT_NONE;
    return AskHitTest(frame, point, result);
}

uint32_t FrameHitTestNear(uint32_t frameId, const Vec2& point, float squaredRadius, float* squaredDistance) {
    Frame* frame = IFrameGet(frameId);
    Vec2 c = Nearest(IFrameGetParentClip(frame), point);
    if (SquaredDistance(c, point) > squaredRadius)
        return FRAME_HIT_NONE;
    Vec2 q = Nearest(frame->rect.m_frameRect, point);
    float d = SquaredDistance(q, point);
    if (squaredDistance)
        *squaredDistance = d;
    uint32_t result = d <= squaredRadius ? FRAME_HIT_CLIENT : FRAME_HIT_NONE;
    return AskHitTest(frame, q, result);
}
