#include "Engine/Frame/FrLayoutRegion.h"

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"

#include <math.h>

// Plain comparisons: the C library's fminf and fmaxf are calls, and no NaN reaches here.
static inline float MinF(float a, float b) {
    return b < a ? b : a;
}

static inline float MaxF(float a, float b) {
    return a < b ? b : a;
}

namespace {

class CFrameRegionNode : public CFrameLayoutItem {
public:
    CFrameRegionNode(uint32_t childCode, uint32_t flags, uint32_t anchorKey)
        : m_childCode(childCode), m_flags(flags), m_anchorKey(anchorKey) {}

    void AdjustMeasure(const FrameRegionRun& run, Vec2* size) const override;
    bool Place(FrameRegionRun* run) const override;

private:
    const FrameRegionNode* FindAnchor(const FrameRegionRun& run, unsigned before) const;

    uint32_t m_childCode;
    uint32_t m_flags;
    uint32_t m_anchorKey;
};

}  // namespace

constexpr uint32_t ROW_FLAGS = FRAME_LAYOUT_BOTTOM | FRAME_LAYOUT_TOP;
constexpr uint32_t COLUMN_FLAGS = FRAME_LAYOUT_LEFT | FRAME_LAYOUT_RIGHT;
constexpr uint32_t STACK_H = FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_LEFT_OF;
constexpr uint32_t STACK_V = FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_BELOW;

// Rows: 0 bottom, 1 middle, 2 top; columns: 0 centre, 1 left, 2 right.
static unsigned RowOf(uint32_t flags) {
    return (flags & FRAME_LAYOUT_BOTTOM) ? 0 : (flags & FRAME_LAYOUT_TOP) ? 2 : 1;
}

static unsigned ColumnOf(uint32_t flags) {
    return (flags & FRAME_LAYOUT_LEFT) ? 1 : (flags & FRAME_LAYOUT_RIGHT) ? 2 : 0;
}

unsigned IFrameLayoutRegionOf(uint32_t regionFlags) {
    return RowOf(regionFlags) * 3 + ColumnOf(regionFlags);
}

static FrameBox Union(const FrameBox& a, const FrameBox& b) {
    return {MinF(a.x0, b.x0), MinF(a.y0, b.y0), MaxF(a.x1, b.x1), MaxF(a.y1, b.y1)};
}

// Runs nest (measuring a child runs the child's nodes), so each depth has its own state,
// kept between runs so that a steady interface allocates nothing.
namespace {

struct RunPool {
    ~RunPool() {
        for (unsigned i = 0; i < runs.Count(); ++i)
            delete runs[i];
    }
    TArray<FrameRegionRun*> runs;
};

}  // namespace

static RunPool s_runPool;
static unsigned s_runDepth;

static FrameRegionRun* BeginRun(Frame* frame, const Vec2& size, bool measuring) {
    TArray<FrameRegionRun*>& runs = s_runPool.runs;
    if (s_runDepth == runs.Count())
        runs.Add(new FrameRegionRun);
    FrameRegionRun* run = runs[s_runDepth++];
    run->frame = frame;
    run->frameId = IFrameGetId(frame);
    run->measuring = measuring;
    run->size = size;
    run->lineGap = FrameGetTextStyleHeight(0);
    const float xs[3] = {size.x / 2, 0, size.x};
    const float ys[3] = {0, size.y / 2, size.y};
    for (unsigned r = 0; r < FRAME_LAYOUT_REGIONS; ++r)
        run->regions[r] = {xs[r % 3], ys[r / 3], xs[r % 3], ys[r / 3]};
    run->nodes.Trim(0);
    return run;
}

static void EndRun() {
    ASSERT(s_runDepth);
    --s_runDepth;
}

// Runs every node in order; false when the frame went away during the run.
static bool RunNodes(FrameRegionRun* run) {
    const TArray<CFrameLayoutItem*>& items = run->frame->layout.m_items;
    for (unsigned i = 0; i < items.Count(); ++i) {
        if (!items[i]->Place(run))
            return false;
    }
    return true;
}

const FrameRegionNode* CFrameRegionNode::FindAnchor(const FrameRegionRun& run, unsigned before) const {
    if (m_anchorKey == FRAME_LAYOUT_ANCHOR_PREVIOUS)
        return before ? &run.nodes[before - 1] : nullptr;
    for (unsigned i = before; i--;) {
        if (run.nodes[i].childCode == m_anchorKey)
            return &run.nodes[i];
    }
    return nullptr;
}

bool CFrameRegionNode::Place(FrameRegionRun* run) const {
    uint32_t childId = FrameGetChild(run->frameId, m_childCode);
    Frame* child = childId ? IFrameGet(childId) : nullptr;
    bool popupChild = child && (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY));
    if (run->measuring && popupChild)
        return true;

    const float W = run->size.x;
    const float H = run->size.y;
    const uint32_t f = m_flags;
    const bool first = f & FRAME_LAYOUT_FIRST;
    const float g = (f & FRAME_LAYOUT_GAP) ? run->lineGap : 0;
    const FrameRegionNode* anchor = FindAnchor(*run, run->nodes.Count());
    FrameBox A = anchor ? anchor->rect : FrameBox{0, 0, 0, 0};
    uint32_t anchorFlags = anchor ? anchor->regionFlags : 0;
    if (anchor && (f & FRAME_LAYOUT_PAST_REGION)) {
        unsigned row = RowOf(anchorFlags), column = ColumnOf(anchorFlags);
        for (unsigned i = 0; i < 3; ++i) {
            const FrameBox& inColumn = run->regions[i * 3 + column];
            const FrameBox& inRow = run->regions[row * 3 + i];
            if (f & FRAME_LAYOUT_RIGHT_OF)
                A.x1 = MaxF(A.x1, inColumn.x1);
            if (f & FRAME_LAYOUT_LEFT_OF)
                A.x0 = MinF(A.x0, inColumn.x0);
            if (f & FRAME_LAYOUT_ABOVE)
                A.y1 = MaxF(A.y1, inRow.y1);
            if (f & FRAME_LAYOUT_BELOW)
                A.y0 = MinF(A.y0, inRow.y0);
        }
    }
    const float anchorW = A.x1 - A.x0;
    const float anchorH = A.y1 - A.y0;

    float w = 0, h = 0;
    bool hidden = child && child->state.Test(FRAME_STATE_HIDDEN);
    if (child && !(hidden && (f & FRAME_LAYOUT_COLLAPSE_HIDDEN))) {
        float aw, ah;
        if (popupChild) {
            aw = ah = 1;
        } else if (first) {
            aw = W;
            ah = H;
        } else {
            float cx = (A.x0 + A.x1) / 2, cy = (A.y0 + A.y1) / 2;
            aw = (f & FRAME_LAYOUT_RIGHT_OF)    ? W - A.x1 - g
                 : (f & FRAME_LAYOUT_LEFT_OF)   ? A.x0 - g
                 : (f & FRAME_LAYOUT_LEFT)      ? W - A.x0
                 : (f & FRAME_LAYOUT_CENTER_ON) ? 2 * MinF(cx, W - cx)
                 : (f & FRAME_LAYOUT_RIGHT)     ? A.x1
                                                : W;
            ah = (f & FRAME_LAYOUT_ABOVE)       ? H - A.y1 - g
                 : (f & FRAME_LAYOUT_BELOW)     ? A.y0 - g
                 : (f & FRAME_LAYOUT_BOTTOM)    ? H - A.y0
                 : (f & FRAME_LAYOUT_CENTER_ON) ? 2 * MinF(cy, H - cy)
                 : (f & FRAME_LAYOUT_TOP)       ? A.y1
                                                : H;
        }
        aw = MinF(aw, W);
        ah = MinF(ah, H);
        if (f & FRAME_LAYOUT_MAX_ANCHOR) {
            if (f & STACK_H)
                ah = MinF(ah, anchorH);
            if (f & STACK_V)
                aw = MinF(aw, anchorW);
        }
        if (f & FRAME_LAYOUT_MIN_ANCHOR) {
            if (f & STACK_H)
                ah = MaxF(ah, anchorH);
            if (f & STACK_V)
                aw = MaxF(aw, anchorW);
        }
        if (!run->measuring) {
            if (f & FRAME_LAYOUT_FILL_WIDTH)
                w = aw;
            if (f & FRAME_LAYOUT_FILL_HEIGHT)
                h = ah;
        }
        if (f & FRAME_LAYOUT_MATCH_ANCHOR) {
            if (f & STACK_H)
                h = anchorH;
            if (f & STACK_V)
                w = anchorW;
        }
        if (!w || !h) {
            Vec2 measured = IFrameMeasure(child, {w ? w : aw, h ? h : ah});
            if (!IFrameFind(run->frameId))
                return false;
            child = IFrameFind(childId);
            if (!w)
                w = measured.x;
            if (!h)
                h = measured.y;
            // Later changes of the child's desired size lay this frame out again.
            if (child)
                child->style |= FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
        }
        if (f & FRAME_LAYOUT_MIN_ANCHOR) {
            if (f & STACK_H)
                h = MaxF(h, anchorH);
            if (f & STACK_V)
                w = MaxF(w, anchorW);
        }
        if (run->measuring) {
            if (f & FRAME_LAYOUT_NO_MEASURE_HEIGHT)
                h = 0;
            if (f & FRAME_LAYOUT_NO_MEASURE_WIDTH)
                w = 0;
        }
        w = MaxF(w, 0);
        h = MaxF(h, 0);
    }

    uint32_t R = first ? (f & (ROW_FLAGS | COLUMN_FLAGS)) : anchorFlags;
    float x, y;
    if (first) {
        x = (f & FRAME_LAYOUT_LEFT) ? 0 : (f & FRAME_LAYOUT_RIGHT) ? W - w : (W - w) / 2;
        y = (f & FRAME_LAYOUT_BOTTOM) ? 0 : (f & FRAME_LAYOUT_TOP) ? H - h : (H - h) / 2;
    } else {
        x = (f & FRAME_LAYOUT_RIGHT_OF)    ? A.x1 + g
            : (f & FRAME_LAYOUT_LEFT_OF)   ? A.x0 - w - g
            : (f & FRAME_LAYOUT_LEFT)      ? A.x0
            : (f & FRAME_LAYOUT_CENTER_ON) ? (A.x0 + A.x1) / 2 - w / 2
            : (f & FRAME_LAYOUT_RIGHT)     ? A.x1 - w
            : (R & FRAME_LAYOUT_LEFT)      ? 0
            : (R & FRAME_LAYOUT_RIGHT)     ? W - w
                                           : (W - w) / 2;
        y = (f & FRAME_LAYOUT_ABOVE)       ? A.y1 + g
            : (f & FRAME_LAYOUT_BELOW)     ? A.y0 - h - g
            : (f & FRAME_LAYOUT_BOTTOM)    ? A.y0
            : (f & FRAME_LAYOUT_CENTER_ON) ? (A.y0 + A.y1) / 2 - h / 2
            : (f & FRAME_LAYOUT_TOP)       ? A.y1 - h
            : (R & FRAME_LAYOUT_BOTTOM)    ? 0
            : (R & FRAME_LAYOUT_TOP)       ? H - h
                                           : (H - h) / 2;
    }
    if (child && !popupChild) {
        x = MaxF(0, MinF(x, W - w));
        y = MaxF(0, MinF(y, H - h));
    }

    FrameBox rect = {x, y, x + w, y + h};
    FrameBox& region = run->regions[IFrameLayoutRegionOf(R)];
    region = Union(region, rect);
    run->nodes.Add({m_childCode, rect, R, this});

    if (!run->measuring && child) {
        FrameSetOrigin(childId, {x, y});
        FrameSetSize(childId, {w, h});
    }
    return true;
}

static bool NonEmpty(const FrameBox& b) {
    return b.x0 < b.x1 && b.y0 < b.y1;
}

// A centre-column region's width counts twice its largest distance from the centre line,
// as does a middle-row region's height.
static float RegionWidth(const FrameRegionRun& run, unsigned r) {
    const FrameBox& b = run.regions[r];
    if (r % 3 != 0)
        return b.x1 - b.x0;
    float c = run.size.x / 2;
    return 2 * MaxF(fabsf(b.x0 - c), fabsf(b.x1 - c));
}

static float RegionHeight(const FrameRegionRun& run, unsigned r) {
    const FrameBox& b = run.regions[r];
    if (r / 3 != 1)
        return b.y1 - b.y0;
    float c = run.size.y / 2;
    return 2 * MaxF(fabsf(b.y0 - c), fabsf(b.y1 - c));
}

// A line of regions (side, middle, side): their sizes with a gap between the non-empty ones.
static float LineExtent(const FrameRegionRun& run, unsigned side1, unsigned middle, unsigned side2, bool widths) {
    float (*sizeOf)(const FrameRegionRun&, unsigned) = widths ? RegionWidth : RegionHeight;
    int n = NonEmpty(run.regions[side1]) + NonEmpty(run.regions[side2]);
    float extent;
    if (!NonEmpty(run.regions[middle])) {
        // A line of flat regions only (nodes of no height or width) has no gap to count,
        // and must not come out below nothing.
        if (n == 0)
            return sizeOf(run, side1) + sizeOf(run, side2) + sizeOf(run, middle);
        extent = sizeOf(run, side1) + sizeOf(run, side2);
    } else {
        n += 1;
        extent = 2 * MaxF(sizeOf(run, side1), sizeOf(run, side2)) + sizeOf(run, middle);
    }
    return (float)(n - 1) * run.lineGap + extent;
}

void CFrameRegionNode::AdjustMeasure(const FrameRegionRun& run, Vec2* size) const {
    if (!(m_flags & FRAME_LAYOUT_FIRST) || !(m_flags & (STACK_H | STACK_V)))
        return;
    unsigned own = run.nodes.Count();
    for (unsigned i = 0; i < run.nodes.Count(); ++i) {
        if (run.nodes[i].item == this)
            own = i;
    }
    if (own == run.nodes.Count())
        return;
    const FrameRegionNode* anchor = FindAnchor(run, own);
    if (!anchor)
        return;
    const float g = run.lineGap;
    unsigned anchorRegion = IFrameLayoutRegionOf(anchor->regionFlags);
    unsigned ownRegion = IFrameLayoutRegionOf(run.nodes[own].regionFlags);
    if (m_flags & STACK_H) {
        float a = RegionWidth(run, anchorRegion), o = RegionWidth(run, ownRegion);
        float need = anchorRegion % 3 == 0 ? 2 * (g + o) + a : ownRegion % 3 == 0 ? 2 * (a + g) + o : a + g + o;
        size->x = MaxF(size->x, need);
    }
    if (m_flags & STACK_V) {
        float a = RegionHeight(run, anchorRegion), o = RegionHeight(run, ownRegion);
        float need = anchorRegion / 3 == 1 ? 2 * (g + o) + a : ownRegion / 3 == 1 ? 2 * (a + g) + o : a + g + o;
        size->y = MaxF(size->y, need);
    }
}

void IFrameLayoutRegionApply(Frame* frame, const Vec2& clientSize) {
    if (!frame->layout.m_items.Count())
        return;
    FrameRegionRun* run = BeginRun(frame, clientSize, false);
    RunNodes(run);
    EndRun();
}

Vec2 IFrameLayoutRegionMeasure(Frame* frame, const Vec2& innerSize) {
    if (!frame->layout.m_items.Count())
        return {0, 0};
    FrameRegionRun* run = BeginRun(frame, innerSize, true);
    Vec2 size = {0, 0};
    if (RunNodes(run)) {
        static const unsigned ROWS[3][3] = {{1, 0, 2}, {4, 3, 5}, {7, 6, 8}};
        static const unsigned COLUMNS[3][3] = {{1, 4, 7}, {0, 3, 6}, {2, 5, 8}};
        for (unsigned i = 0; i < 3; ++i) {
            size.x = MaxF(size.x, LineExtent(*run, ROWS[i][0], ROWS[i][1], ROWS[i][2], true));
            size.y = MaxF(size.y, LineExtent(*run, COLUMNS[i][0], COLUMNS[i][1], COLUMNS[i][2], false));
        }
        const TArray<CFrameLayoutItem*>& items = frame->layout.m_items;
        for (unsigned i = 0; i < items.Count(); ++i)
            items[i]->AdjustMeasure(*run, &size);
    }
    EndRun();
    return size;
}

void FrameLayoutAddNode(uint32_t frameId, uint32_t childCode, uint32_t flags, uint32_t anchorKey) {
    Frame* frame = IFrameGet(frameId);
    if (!frame->layout.m_items.Count())
        flags |= FRAME_LAYOUT_FIRST;
    IFrameLayoutAddItem(frame, new CFrameRegionNode(childCode, flags, anchorKey));
    FrameUpdateLayout(frameId);
    if (IFrameFind(frameId))
        IFrameLayoutQueue(frame);
}

void FrameLayoutApply(uint32_t frameId, const Vec2& clientSize) {
    IFrameLayoutRegionApply(IFrameGet(frameId), clientSize);
}

Vec2 FrameLayoutMeasure(uint32_t frameId, const Vec2& innerSize) {
    return IFrameLayoutRegionMeasure(IFrameGet(frameId), innerSize);
}
