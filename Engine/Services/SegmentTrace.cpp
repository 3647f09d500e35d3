#include "Engine/Services/SegmentTrace.h"

#include "Base/Rtl/Math.h"

#include <limits>
#include <math.h>

// Top, bottom, left and right sides of a rectangle, in the order SegmentTrace keeps them.
static void MakeEdges(SegmentTraceEdge* edges, float x0, float y0, float x1, float y1) {
    edges[0] = {{x0, y1}, {x1 - x0, 0}};
    edges[1] = {{x1, y0}, {x0 - x1, 0}};
    edges[2] = {{x0, y0}, {0, y1 - y0}};
    edges[3] = {{x1, y1}, {0, y0 - y1}};
}

static void SetCellEdges(SegmentTrace* trace, float x0, float y0, float x1, float y1) {
    SegmentTraceEdge edges[4];
    MakeEdges(edges, x0, y0, x1, y1);
    trace->m_top = edges[0];
    trace->m_bottom = edges[1];
    trace->m_left = edges[2];
    trace->m_right = edges[3];
}

static void ShiftEdges(SegmentTrace* trace, float dx, float dy) {
    SegmentTraceEdge* edges[] = {&trace->m_top, &trace->m_bottom, &trace->m_left, &trace->m_right};
    for (SegmentTraceEdge* edge : edges) {
        edge->start.x += dx;
        edge->start.y += dy;
    }
}

// The ray position t of a crossing of edge within the edge and the remaining length.
static bool CrossEdge(const SegmentTrace* trace, const SegmentTraceEdge& edge, float* t) {
    float along;
    if (!MathLineIntersect2(trace->m_pos, trace->m_dir, edge.start, edge.dir, t, &along))
        return false;
    return along >= 0 && along <= 1 && *t >= 0 && *t <= trace->m_remaining;
}

static void Advance(SegmentTrace* trace, float t) {
    trace->m_pos.x += trace->m_dir.x * t;
    trace->m_pos.y += trace->m_dir.y * t;
    trace->m_remaining -= t;
}

static bool CellIsValid(const SegmentTrace* trace) {
    if (trace->m_clip) {
        const RectI& clip = trace->m_clipCells;
        return trace->m_column >= clip.x0 && trace->m_column < clip.x1 && trace->m_row >= clip.y0 &&
               trace->m_row < clip.y1;
    }
    return trace->m_column >= 0 && trace->m_column < (int)trace->m_nx && trace->m_row >= 0 &&
           trace->m_row < (int)trace->m_ny;
}

static bool LocateFirstCell(SegmentTrace* trace) {
    const RectF& world = trace->m_world;
    Vec2& pos = trace->m_pos;
    // Closed on every side, as the cell formulas below are (a point on the far side takes the
    // last cell): a segment running along the grid's north side starts in its first cell
    // rather than being moved on to where it leaves the grid.
    bool inside = world.x0 <= pos.x && pos.x <= world.x1 && world.y0 <= pos.y && pos.y <= world.y1;
    if (!inside) {
        if (trace->m_dir.x == 0 && trace->m_dir.y == 0)
            return false;
        SegmentTraceEdge edges[4];
        MakeEdges(edges, world.x0, world.y0, world.x1, world.y1);
        bool hit = false;
        float best = 0;
        for (const SegmentTraceEdge& edge : edges) {
            float t;
            if (CrossEdge(trace, edge, &t) && (!hit || t < best)) {
                best = t;
                hit = true;
            }
        }
        if (!hit)
            return false;
        Advance(trace, best);
    }

    // The entry point may lie a rounding step outside.
    pos.x = pos.x < world.x0 ? world.x0 : pos.x > world.x1 ? world.x1 : pos.x;
    pos.y = pos.y < world.y0 ? world.y0 : pos.y > world.y1 ? world.y1 : pos.y;
    unsigned column = MathFloorUnsigned((pos.x - world.x0) / trace->m_cellWidth);
    unsigned row = MathFloorUnsigned((world.y1 - pos.y) / trace->m_cellHeight);
    trace->m_column = (int)(column < trace->m_nx - 1 ? column : trace->m_nx - 1);
    trace->m_row = (int)(row < trace->m_ny - 1 ? row : trace->m_ny - 1);
    if (trace->m_clip && !CellIsValid(trace))
        return false;

    float x0 = world.x0 + (float)trace->m_column * trace->m_cellWidth;
    float y1 = world.y1 - (float)trace->m_row * trace->m_cellHeight;
    SetCellEdges(trace, x0, y1 - trace->m_cellHeight, x0 + trace->m_cellWidth, y1);
    return true;
}

void SegmentTraceInit(SegmentTrace* trace, const RectF& world, unsigned nx, unsigned ny) {
    *trace = {};
    trace->m_world = world;
    trace->m_nx = nx;
    trace->m_ny = ny;
    trace->m_cellWidth = (world.x1 - world.x0) / (float)nx;
    trace->m_cellHeight = (world.y1 - world.y0) / (float)ny;
    trace->m_clip = false;
}

bool SegmentTraceBeginTo(SegmentTrace* trace, const Vec2& start, const Vec2& target) {
    Vec2 dir = {target.x - start.x, target.y - start.y};
    float length = sqrtf(dir.x * dir.x + dir.y * dir.y);
    if (length == 0) {
        dir = {0, 0};
    } else {
        dir.x /= length;
        dir.y /= length;
    }
    trace->m_clip = false;
    trace->m_dir = dir;
    trace->m_remaining = length;
    trace->m_pos = start;
    return LocateFirstCell(trace);
}

bool SegmentTraceBegin(SegmentTrace* trace, const Vec2& start, const Vec2& direction, const RectF& clip) {
    trace->m_clip = true;
    trace->m_remaining = std::numeric_limits<float>::infinity();
    trace->m_dir = direction;
    trace->m_pos = start;

    const RectF& world = trace->m_world;
    RectF r = {clip.x0 > world.x0 ? clip.x0 : world.x0, clip.y0 > world.y0 ? clip.y0 : world.y0,
               clip.x1 < world.x1 ? clip.x1 : world.x1, clip.y1 < world.y1 ? clip.y1 : world.y1};
    RectI& cells = trace->m_clipCells;
    cells = {0, 0, 0, 0};
    if (r.x0 < r.x1 && r.y0 < r.y1) {
        cells.x0 = (int)MathFloorUnsigned((r.x0 - world.x0) / trace->m_cellWidth);
        cells.y0 = (int)MathFloorUnsigned((world.y1 - r.y1) / trace->m_cellHeight);
        cells.x1 = (int)MathCeilUnsigned((r.x1 - world.x0) / trace->m_cellWidth);
        cells.y1 = (int)MathCeilUnsigned((world.y1 - r.y0) / trace->m_cellHeight);
        // Rounding must not let the range reach past the grid.
        if (cells.x1 > (int)trace->m_nx)
            cells.x1 = (int)trace->m_nx;
        if (cells.y1 > (int)trace->m_ny)
            cells.y1 = (int)trace->m_ny;
    }
    return LocateFirstCell(trace);
}

bool SegmentTraceStep(SegmentTrace* trace) {
    float t;
    if (trace->m_dir.y > 0 && CrossEdge(trace, trace->m_top, &t)) {
        Advance(trace, t);
        --trace->m_row;
        ShiftEdges(trace, 0, trace->m_cellHeight);
    } else if (trace->m_dir.y < 0 && CrossEdge(trace, trace->m_bottom, &t)) {
        Advance(trace, t);
        ++trace->m_row;
        ShiftEdges(trace, 0, -trace->m_cellHeight);
    } else if (trace->m_dir.x > 0 && CrossEdge(trace, trace->m_right, &t)) {
        Advance(trace, t);
        ++trace->m_column;
        ShiftEdges(trace, trace->m_cellWidth, 0);
    } else if (trace->m_dir.x < 0 && CrossEdge(trace, trace->m_left, &t)) {
        Advance(trace, t);
        --trace->m_column;
        ShiftEdges(trace, -trace->m_cellWidth, 0);
    } else {
        return false;
    }
    return CellIsValid(trace);
}

RectF SegmentTraceGetCellRect(const SegmentTrace* trace) {
    return {trace->m_left.start.x, trace->m_left.start.y, trace->m_right.start.x, trace->m_right.start.y};
}
