#pragma once
// Frame rectangles: how each frame wants to be placed in its parent (its placement), the
// rectangles the layout pass computed for it, its size bounds and its children's offset.
// Setters only record the wish and queue the frame; the rectangles change at the next
// layout pass (FrLayout.h). Frame units are floats, x to the right and y upwards from the
// screen's bottom-left corner; one pixel measures FrameGetUnitsPerPixel units.

#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"

#include <math.h>
#include <stdint.h>

// {x0, y0, x1, y1} with x0 <= x1 and y0 <= y1.
struct FrameBox {
    float x0, y0, x1, y1;
};

// Two rects or sizes are the same when no coordinate moved by 0.1 unit or more.
constexpr float FRAME_RECT_TOLERANCE = 0.1f;

enum : uint32_t {
    FRAME_PLACE_FORM = 0x01,    // the position comes from the frame's form control entry
    FRAME_PLACE_LEFT = 0x02,    // x follows the parent's left edge
    FRAME_PLACE_BOTTOM = 0x04,  // y follows the parent's bottom edge
    FRAME_PLACE_RIGHT = 0x08,   // x follows the parent's right edge
    FRAME_PLACE_TOP = 0x10,     // y follows the parent's top edge
    FRAME_PLACE_TOGGLE = 0x20,  // the user's flag, kept with the placement; layout ignores it
};

// Per axis (x shown, W the parent's client width): LEFT and RIGHT: margins x1 and x2 from
// both edges; LEFT: both edges from the left edge; RIGHT: both edges' distances from the
// right edge; neither: extents left and right of the centre.
struct FramePlacement {
    uint32_t flags;
    float x1, y1, x2, y2;
};

// Margins flags: how FrameSetMargins places a frame in a free area and takes it out.
struct FrameMargins {
    enum : uint32_t {
        BOTTOM = 0x01,
        CENTER = 0x02,  // centred on every axis without another placement bit
        LEFT = 0x04,
        RIGHT = 0x08,
        TOP = 0x10,
        FILL_H = 0x20,
        FILL_V = 0x40,
        CONSUME_H = 0x80,   // the placed width leaves the margins at its edge
        CONSUME_V = 0x100,  // the placed height likewise
        EDGE_FLAGS = BOTTOM | LEFT | RIGHT | TOP,
        HORIZONTAL_MASK = CENTER | LEFT | RIGHT | FILL_H,
        VERTICAL_MASK = BOTTOM | CENTER | TOP | FILL_V,
    };
};

struct FrameMarginsParams {
    enum : uint32_t {
        INPUT_WIDTH = 0x01,       // width is `width`
        INPUT_WIDTH_MIN = 0x02,   // min(width, desired width)
        INPUT_WIDTH_MAX = 0x04,   // max(width, desired width)
        INPUT_HEIGHT = 0x08,
        INPUT_HEIGHT_MIN = 0x10,
        INPUT_HEIGHT_MAX = 0x20,
        INPUT_ILLEGAL_BIT_FIRST = 0x40,
    };
    uint32_t inputMask;
    float width;
    float height;
    Vec2 outPos;   // low corner in the parent's client coordinates
    Vec2 outSize;
};

// Payloads of the hit-test messages: the point relative to the frame rect's (or client
// rect's) low corner, that rect's size, and the result the frame may change.
struct FrameHitTestMsg {
    Vec2 point;
    Vec2 size;
    uint32_t* result;
};

enum : uint32_t {
    FRAME_HIT_NONE = 0,
    FRAME_HIT_CLIENT = 1,  // 2 and up: non-client elements
};

void FrameSetRect(uint32_t frameId, const Vec2& position, const Vec2& size);
// The flags become exactly placeFlags; the values reproduce position and size in the
// parent's current client rect and follow the parent's edges as the flags say.
void FrameSetRectEx(uint32_t frameId, const Vec2& position, const Vec2& size, uint32_t placeFlags);
// Keep the current size; LEFT | BOTTOM at position.
void FrameSetOrigin(uint32_t frameId, const Vec2& position);
// Keep the current size; LEFT | TOP with position measured right and down from the
// parent's top-left corner; FRAME_PLACE_TOGGLE stays.
void FrameSetOriginTopLeft(uint32_t frameId, const Vec2& position);
// Keeps the anchoring; an axis anchored on both edges does not change; negative sizes give 1.
void FrameSetSize(uint32_t frameId, const Vec2& size);
void FrameSetWidth(uint32_t frameId, float width);
void FrameSetHeight(uint32_t frameId, float height);
void FrameSetPlacement(uint32_t frameId, const FramePlacement& placement);
void FrameGetPlacement(uint32_t frameId, FramePlacement* position);

// The low 16 bits of each value are kept; 0 means no bound.
void FrameSetMinSize(uint32_t frameId, int32_t width, int32_t height);
void FrameSetMaxSize(uint32_t frameId, int32_t width, int32_t height);
// 0 components fall back to the form's size hint.
Vec2 FrameGetMinSize(uint32_t frameId);
Vec2 FrameGetMaxSize(uint32_t frameId);
// A whole-unit shift of every child (scrolling); the first one makes the frame clip.
void FrameSetOffset(uint32_t frameId, const Vec2& offset);
Vec2 FrameGetOffset(uint32_t frameId);

FrameBox FrameGetFrameRect(uint32_t frameId);
FrameBox FrameGetClientRect(uint32_t frameId);
FrameBox FrameGetClipRect(uint32_t frameId);
// frameId 0: the root. Every out may be null. position: frame rect low corner less the
// parent's client low corner; parentClientSize is the screen for the root.
void FrameGetScreenInfo(uint32_t frameId, Vec2* position, Vec2* frameSize, Vec2* parentClientSize,
                        uint32_t* placeFlags);
Vec2 FrameGetRootSize();

// Docking into a free area: places the frame in margins and moves the margins' edges past
// it as the flags say. params may be null.
void FrameSetMargins(uint32_t frameId, uint32_t marginsFlags, FrameBox* margins, FrameMarginsParams* params);
// The same without placing; occupied grows by the placed size (summed along a consumed axis).
void FrameMarginsAddOccupied(uint32_t frameId, uint32_t marginsFlags, FrameBox* margins, Vec2* occupiedDims,
                             FrameMarginsParams* params);
// Moves the edges named by the edge bits inwards; never inverts the margins.
void FrameMarginsApplyEdge(float distance, uint32_t marginsFlags, FrameBox* margins);
void FrameMarginsRemoveEdge(float distance, uint32_t marginsFlags, FrameBox* margins, Vec2* occupiedDims);

// Between the client rects' low corners; 0 is the root.
Vec2 FrameMapPoint(uint32_t srcFrameId, const Vec2& point, uint32_t dstFrameId);
Vec2 FrameNormalizedToPoint(uint32_t frameId, const Vec2& normalized);
Vec2 FramePointToNormalized(uint32_t frameId, const Vec2& point);
Vec2 FramePointToScreenFraction(const Vec2& point);

float FrameGetUnitsPerPixel();
Vec2 FrameRoundPointToPixel(const Vec2& point);
float FrameRoundUpToPixel(float length);

// 0 miss, 1 client area, or the non-client element the frame answers; point in screen units.
uint32_t FrameHitTest(uint32_t frameId, const Vec2& point);
// Within a squared radius of the frame rect; squaredDistance (may be null) gets the distance.
uint32_t FrameHitTestNear(uint32_t frameId, const Vec2& point, float squaredRadius, float* squaredDistance);

// The framework's own side.

struct Frame;

struct FrameRect {
    TLink m_dirtyLink;
    Frame* m_frame = nullptr;
    uint32_t m_placeFlags = 0;
    float m_place[4] = {};  // x1, y1, x2, y2
    FrameBox m_clientRect = {};
    FrameBox m_clipRect = {};
    FrameBox m_frameRect = {};
    int16_t m_maxSize[2] = {};
    int16_t m_minSize[2] = {};
    // Whole units, kept in 32 bits so that tall scrolled pages do not wrap.
    int32_t m_offset[2] = {};
    // Layouts of the frame in the current pass, which bound a frame that keeps being queued.
    uint32_t m_passSerial = 0;
    uint16_t m_passLayouts = 0;
    bool m_loopLogged = false;
};

// The screen in frame units and the units per pixel, as the frame system sets them.
void IFrameSetScreenSize(float width, float height);
void IFrameSetUnitsPerPixel(float unitsPerPixel);
Vec2 IFrameGetScreenSize();

inline bool IFrameRectIsValid(const FrameBox& rect) {
    return rect.x0 <= rect.x1 && rect.y0 <= rect.y1;
}
inline bool IFrameRectSame(const FrameBox& a, const FrameBox& b) {
    auto same = [](float u, float v) { return fabsf(u - v) < FRAME_RECT_TOLERANCE; };
    return same(a.x0, b.x0) && same(a.y0, b.y0) && same(a.x1, b.x1) && same(a.y1, b.y1);
}
// Plain comparisons: the C library's fminf and fmaxf are calls, and no NaN reaches here.
inline FrameBox IFrameRectIntersect(const FrameBox& a, const FrameBox& b) {
    auto min = [](float u, float v) { return v < u ? v : u; };
    auto max = [](float u, float v) { return u < v ? v : u; };
    return {max(a.x0, b.x0), max(a.y0, b.y0), min(a.x1, b.x1), min(a.y1, b.y1)};
}
// Outwards to whole pixels, with a tolerance of 0.01 pixel.
FrameBox IFrameRectSnap(const FrameBox& rect);
// The same computed afresh every time: the reference the kept answer is tested against.
FrameBox IFrameRectSnapComputed(const FrameBox& rect);
// The area the frame is visible in: its parent's clip rect snapped to pixels, or the
// screen for a popup, an overlay or the root.
FrameBox IFrameGetParentClip(const Frame* frame);
// The relative rect of the placement against the parent's client size.
FrameBox IFrameRectGetRelative(const Frame* frame);
Vec2 IFrameGetClientSize(const Frame* frame);
inline Vec2 IFrameGetClientSize(const FrameRect& rect) {
    return {rect.m_clientRect.x1 - rect.m_clientRect.x0, rect.m_clientRect.y1 - rect.m_clientRect.y0};
}
// FrameGetMinSize on the frame itself.
Vec2 IFrameGetMinSize(const Frame* frame);

// A new frame is placed by its form and queued.
void IFrameRectInit(Frame* frame);
// The parent is re-laid out or told, by FRAME_STYLE_SIZE_PARENT and FRAME_STYLE_SIZE_ANCESTOR.
void IFrameRectApplyStyle(Frame* frame);
void IFrameRectDestroy(Frame* frame);
