#pragma once
// Walks the cells of a grid over a world rectangle that a segment or ray crosses, in
// order. Rows count from the top; where the path meets a cell corner the row changes first.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Services/Rect.h"

struct SegmentTraceEdge {
    Vec2 start;
    Vec2 dir;
};

struct SegmentTrace {
    RectF m_world;
    unsigned m_nx, m_ny;
    float m_cellWidth, m_cellHeight;
    bool m_clip;
    RectI m_clipCells;
    Vec2 m_pos;
    Vec2 m_dir;
    float m_remaining;
    int m_column, m_row;
    // The current cell's sides, each running on round the cell: top from its top-left
    // corner rightwards, bottom from bottom-right leftwards, left upwards, right downwards.
    SegmentTraceEdge m_top, m_bottom, m_left, m_right;
};

void SegmentTraceInit(SegmentTrace* trace, const RectF& world, unsigned nx, unsigned ny);
// The segment from start to target; false when it meets no cell.
bool SegmentTraceBeginTo(SegmentTrace* trace, const Vec2& start, const Vec2& target);
// The unbounded ray from start, kept to the cells of clip; false when it meets none of them.
bool SegmentTraceBegin(SegmentTrace* trace, const Vec2& start, const Vec2& direction, const RectF& clip);
// True when the trace entered a further cell.
bool SegmentTraceStep(SegmentTrace* trace);
RectF SegmentTraceGetCellRect(const SegmentTrace* trace);
