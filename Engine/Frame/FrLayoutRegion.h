#pragma once
// Region layout: a frame lays out some of its children without a procedure of its own
// through layout nodes. Each node names a child by child code and puts it in one of nine
// regions of the client area (corners, edge middles, centre) or next to an earlier node,
// optionally stretched along it. The layout pass runs the nodes after the frame's own
// layout; measuring uses them when the frame gives no size of its own.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrRect.h"

#include <stdint.h>

enum : uint32_t {
    FRAME_LAYOUT_ABOVE = 0x1,          // y = anchor top + gap
    FRAME_LAYOUT_RIGHT_OF = 0x2,       // x = anchor right + gap
    FRAME_LAYOUT_LEFT_OF = 0x4,        // x = anchor left - width - gap
    FRAME_LAYOUT_BELOW = 0x8,          // y = anchor bottom - height - gap
    FRAME_LAYOUT_PAST_REGION = 0x10,   // the anchor's far side first moves to its column's or row's edge
    FRAME_LAYOUT_GAP = 0x20,           // gap = the line height of text style 0
    FRAME_LAYOUT_BOTTOM = 0x40,        // first node: bottom row; others: bottom edge on the anchor's
    FRAME_LAYOUT_CENTER_ON = 0x80,     // centred on the anchor on each axis it does not stack along
    FRAME_LAYOUT_LEFT = 0x100,         // first node: left column; others: left edge on the anchor's
    FRAME_LAYOUT_RIGHT = 0x200,        // first node: right column; others: right edge on the anchor's
    FRAME_LAYOUT_TOP = 0x400,          // first node: top row; others: top edge on the anchor's
    FRAME_LAYOUT_FIRST = 0x800,        // placed against the whole client area
    FRAME_LAYOUT_FILL_WIDTH = 0x10000,
    FRAME_LAYOUT_FILL_HEIGHT = 0x20000,
    FRAME_LAYOUT_NO_MEASURE_HEIGHT = 0x40000,
    FRAME_LAYOUT_NO_MEASURE_WIDTH = 0x80000,
    FRAME_LAYOUT_MATCH_ANCHOR = 0x100000,  // across the stacking direction, the anchor's size
    FRAME_LAYOUT_MAX_ANCHOR = 0x200000,    // across it, at most the anchor's size available
    FRAME_LAYOUT_MIN_ANCHOR = 0x400000,    // across it, at least the anchor's size
    FRAME_LAYOUT_COLLAPSE_HIDDEN = 0x4000000,
};

// Anchor key of the node processed just before.
constexpr uint32_t FRAME_LAYOUT_ANCHOR_PREVIOUS = 0xFFFFFFFF;

// The frame's first node gets FRAME_LAYOUT_FIRST.
void FrameLayoutAddNode(uint32_t frameId, uint32_t childCode, uint32_t flags, uint32_t anchorKey);
void FrameLayoutApply(uint32_t frameId, const Vec2& clientSize);
// (0, 0) for a frame without nodes.
Vec2 FrameLayoutMeasure(uint32_t frameId, const Vec2& innerSize);

// The framework's own side.

struct Frame;
class CFrameLayoutItem;

// Regions: bottom centre 0, bottom left 1, bottom right 2, centre 3, middle left 4, middle
// right 5, top centre 6, top left 7, top right 8.
constexpr unsigned FRAME_LAYOUT_REGIONS = 9;

struct FrameRegionNode {
    uint32_t childCode;
    FrameBox rect;
    uint32_t regionFlags;  // the row and column bits it was placed by
    const CFrameLayoutItem* item;
};

// One apply or measure run over a frame's nodes.
struct FrameRegionRun {
    Frame* frame;
    uint32_t frameId;
    bool measuring;
    Vec2 size;  // the client (or inner) size
    float lineGap;
    FrameBox regions[FRAME_LAYOUT_REGIONS];
    TArray<FrameRegionNode> nodes;
};

unsigned IFrameLayoutRegionOf(uint32_t regionFlags);
void IFrameLayoutRegionApply(Frame* frame, const Vec2& clientSize);
Vec2 IFrameLayoutRegionMeasure(Frame* frame, const Vec2& innerSize);
