#pragma once
// The layout pass and measuring. Every placement change queues its frame in one dirty list;
// once per drawn tick the pass empties it: each queued frame gets its rect from its
// placement, form entry, measured size and parent, then its client and clip rects, and is
// told what changed; children follow when their parent's client or clip rect changed.
// Measuring asks a frame how big it wants to be: the frame itself, then its form, then
// its region layout (FrLayoutRegion.h). The layout part of every frame holds the layout
// items it owns.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrRect.h"

#include <stdint.h>

// An available size component of this value (or more) is unbounded.
constexpr float FRAME_MEASURE_UNBOUNDED = 100000.0f;

// wparam of FRAME_MSG_RECT_CHANGED.
struct FrameRectChangedMsg {
    Vec2 position;  // frame rect low corner less the parent's client low corner
    Vec2 size;
    Vec2 parentClientSize;
};

// wparam of FRAME_MSG_LAYOUT.
struct FrameLayoutMsg {
    float clientWidth;
    float clientHeight;
    FrameBox frameRect;  // relative to the client rect's low corner
};

// wparam of FRAME_MSG_MEASURE; the frame writes its desired inner size, 0 leaving a
// component to its form and region layout.
struct FrameMeasureMsg {
    float width;
    float height;
    Vec2* size;
};

// lparam of FRAME_MSG_GET_BORDERS (wparam 0): border widths, zeroed before.
struct FrameBorders {
    float left, bottom, right, top;
};

// Forces FRAME_MSG_LAYOUT at the next layout even when the client size stays.
void FrameInvalidateLayout(uint32_t frameId);
// The frame's desired size may have changed: its parent is told or re-laid out by its
// FRAME_STYLE_SIZE_PARENT and FRAME_STYLE_SIZE_ANCESTOR styles, and FRAME_NOTIFY_LAYOUT goes up.
void FrameUpdateLayout(uint32_t frameId);
// A component of 0 or less is unbounded.
Vec2 FrameMeasure(uint32_t frameId, const Vec2& available);
Vec2 FrameGetDesiredSize(uint32_t frameId);
FrameBorders FrameGetBorders(uint32_t frameId);
// Queues the whole tree with zeroed rects: every frame is laid out and told again.
void FrameLayoutReset();
// Run by the render tick on ticks that draw.
void FrameLayoutPass();

// A frame that is queued again and again is laid out at most this often in one pass; then
// it waits for the next pass.
constexpr unsigned FRAME_LAYOUT_PASS_LIMIT = 8;

// The framework's own side.

struct Frame;
struct FrameRegionRun;

// The base of every layout item; the frame deletes its items through it, last first.
class CFrameLayoutItem {
public:
    virtual ~CFrameLayoutItem() = default;
    // The last step of measuring: the item may widen the measured size.
    virtual void AdjustMeasure(const FrameRegionRun& run, Vec2* size) const;
    // Places the item in a run; false when the frame that owns the run is gone. An item
    // that only wants its deletion places nothing.
    virtual bool Place(FrameRegionRun* run) const;
};

constexpr unsigned FRAME_LAYOUT_GROWTH_STEP = 64;

struct FrameLayout {
    TArray<CFrameLayoutItem*> m_items{FRAME_LAYOUT_GROWTH_STEP};
};

void IFrameLayoutInit(Frame* frame);
// The frame takes the item over.
void IFrameLayoutAddItem(Frame* frame, CFrameLayoutItem* item);
// Deletes the items, last first.
void IFrameLayoutDestroy(Frame* frame);

// Moves the frame to the end of the dirty list.
void IFrameLayoutQueue(Frame* frame);
void IFrameLayoutUnqueue(Frame* frame);
bool IFrameLayoutIsQueued(const Frame* frame);
// The parent step of FrameUpdateLayout, for a frame made or destroyed with these styles.
void IFrameLayoutUpdateParent(Frame* frame, uint32_t style);
Vec2 IFrameMeasure(Frame* frame, const Vec2& available);
