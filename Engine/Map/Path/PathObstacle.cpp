#include "Engine/Map/Path/PathObstacle.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Services/SegmentTrace.h"

#include <math.h>

namespace {

uint32_t GridSide(float extent) {
    float cells = ceilf(extent / PATH_OBSTACLE_CELL);
    return cells > 0 ? (uint32_t)cells : 0;
}

}  // namespace

void PathObstacleGridBuild(PathObstacleGrid* grid, const RectF& mapRect, unsigned count, const PathObstacle* obstacles) {
    ASSERT(!count || obstacles);
    grid->width = GridSide(mapRect.x1 - mapRect.x0);
    grid->height = GridSide(mapRect.y1 - mapRect.y0);
    grid->cells.SetCount(0);
    grid->cells.SetCountZero(grid->width * grid->height);
    grid->entries.SetCount(0);
    // (cell, obstacle) pairs in obstacle order, flattened by cell afterwards.
    struct Placed {
        uint32_t cell, obstacle;
    };
    TArray<Placed> placed(1024);
    uint32_t total = 0;
    unsigned dropped = 0;
    for (unsigned i = 0; i < count; ++i) {
        const PathObstacle& o = obstacles[i];
        ASSERT(o.radius >= 0);
        if (!o.radius)
            continue;
        float left = fmaxf(o.x - o.radius - 100, mapRect.x0);
        float right = fminf(o.x + o.radius + 100, mapRect.x1);
        float bottom = fmaxf(o.y - o.radius - 100, mapRect.y0);
        float top = fminf(o.y + o.radius + 100, mapRect.y1);
        // A box that misses the map, or has no area on it, adds nothing.
        if (!(left < right && bottom < top))
            continue;
        uint32_t col0 = (uint32_t)floorf((left - mapRect.x0) / PATH_OBSTACLE_CELL);
        uint32_t col1 = (uint32_t)ceilf((right - mapRect.x0) / PATH_OBSTACLE_CELL);
        uint32_t row0 = (uint32_t)floorf((mapRect.y1 - top) / PATH_OBSTACLE_CELL);
        uint32_t row1 = (uint32_t)ceilf((mapRect.y1 - bottom) / PATH_OBSTACLE_CELL);
        for (uint32_t row = row0; row < row1 && row < grid->height; ++row)
            for (uint32_t col = col0; col < col1 && col < grid->width; ++col) {
                PathObstacleCell& cell = grid->cells[row * grid->width + col];
                // The stored form counts a cell's entries in a byte and all of them in a u16.
                if (cell.count >= PATH_OBSTACLE_CELL_MAX || total >= PATH_OBSTACLE_GRID_MAX) {
                    ++dropped;
                    continue;
                }
                ++cell.count;
                placed.Add({row * grid->width + col, i});
                ++total;
            }
    }
    if (dropped)
        LogWrite(LOG_TYPE_ERROR, "Path: %u obstacle entries past the grid's limits dropped.", dropped);
    uint32_t first = 0;
    for (uint32_t c = 0; c < grid->cells.Count(); ++c) {
        grid->cells[c].first = first;
        first += grid->cells[c].count;
    }
    grid->entries.SetCount(total);
    TArray<uint32_t> filled;
    filled.SetCountZero(grid->cells.Count());
    for (uint32_t i = 0; i < placed.Count(); ++i) {
        const Placed& p = placed[i];
        grid->entries[grid->cells[p.cell].first + filled[p.cell]++] = obstacles[p.obstacle];
    }
}

void PathObstacleGridWrite(const PathObstacleGrid* grid, TArray<uint8_t>* buffer) {
    ASSERT(grid->width <= PATH_OBSTACLE_GRID_MAX && grid->height <= PATH_OBSTACLE_GRID_MAX);
    ASSERT(grid->entries.Count() <= PATH_OBSTACLE_GRID_MAX);
    MsPutU16(buffer, (uint16_t)grid->width);
    MsPutU16(buffer, (uint16_t)grid->height);
    MsPutU16(buffer, (uint16_t)grid->entries.Count());
    for (uint32_t c = 0; c < grid->cells.Count(); ++c) {
        const PathObstacleCell& cell = grid->cells[c];
        ASSERT(cell.count <= PATH_OBSTACLE_CELL_MAX);
        MsPutU8(buffer, (uint8_t)cell.count);
        MsPutU16(buffer, (uint16_t)cell.first);
    }
    for (uint32_t i = 0; i < grid->entries.Count(); ++i) {
        const PathObstacle& e = grid->entries[i];
        MsPutF32(buffer, e.x);
        MsPutF32(buffer, e.y);
        MsPutF32(buffer, e.radius);
    }
}

bool PathObstacleGridRead(PathObstacleGrid* grid, MsReader* reader) {
    uint16_t width, height, count;
    if (!reader->U16(&width) || !reader->U16(&height) || !reader->U16(&count))
        return false;
    uint32_t cells = (uint32_t)width * height;
    if (!reader->Has((size_t)cells * 3 + (size_t)count * 12))
        return false;
    grid->width = width;
    grid->height = height;
    grid->cells.SetCount(cells);
    for (uint32_t c = 0; c < cells; ++c) {
        uint8_t n;
        uint16_t first;
        reader->U8(&n), reader->U16(&first);
        // A cell's slice must lie within the entries.
        if ((uint32_t)first + n > count)
            return false;
        grid->cells[c] = {n, first};
    }
    grid->entries.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        PathObstacle& e = grid->entries[i];
        reader->F32(&e.x), reader->F32(&e.y), reader->F32(&e.radius);
    }
    return true;
}

bool PathObstaclesCover(const PathObstacleGrid* grid, const RectF& mapRect, const Vec2& p) {
    if (!(mapRect.x0 < p.x && p.x < mapRect.x1 && mapRect.y0 < p.y && p.y < mapRect.y1))
        return false;
    float col = floorf((p.x - mapRect.x0) / PATH_OBSTACLE_CELL);
    float row = floorf((mapRect.y1 - p.y) / PATH_OBSTACLE_CELL);
    if (!(col < (float)grid->width && row < (float)grid->height))
        return false;
    const PathObstacleCell& cell = grid->cells[(uint32_t)row * grid->width + (uint32_t)col];
    for (uint32_t i = 0; i < cell.count; ++i) {
        const PathObstacle& e = grid->entries[cell.first + i];
        float dx = p.x - e.x, dy = p.y - e.y;
        if (e.radius * e.radius > dx * dx + dy * dy)
            return true;
    }
    return false;
}

float PathQueryObstacle(PathState* path, const PathPosition& start, const Vec2& d, float radius,
                        const RectF& searchRect, Vec2* obstacleCenter, float* obstacleRadius) {
    ASSERT(obstacleCenter);
    ASSERT(obstacleRadius);
    const float none = INFINITY;
    *obstacleCenter = {none, none};
    *obstacleRadius = 0;
    const PathObstacleGrid& grid = path->staticData->obstacles;
    if ((d.x == 0 && d.y == 0) || !grid.width || !grid.height)
        return none;
    SegmentTrace trace;
    SegmentTraceInit(&trace, path->mapRect, grid.width, grid.height);
    if (!SegmentTraceBegin(&trace, start.position, d, searchRect))
        return none;
    const Vec2& p = start.position;
    float dd = d.x * d.x + d.y * d.y;
    do {
        const PathObstacleCell& cell = grid.cells[(uint32_t)trace.m_row * grid.width + (uint32_t)trace.m_column];
        float best = none;
        for (uint32_t i = 0; i < cell.count; ++i) {
            const PathObstacle& e = grid.entries[cell.first + i];
            Vec2 v = {p.x - e.x, p.y - e.y};
            float s = v.x * d.x + v.y * d.y;
            if (s >= 0)
                continue;
            float reach = e.radius + radius;
            float vv = v.x * v.x + v.y * v.y;
            if (vv < reach * reach) {
                *obstacleCenter = {e.x, e.y};
                *obstacleRadius = e.radius;
                return 0;
            }
            float disc = s * s - dd * (vv - reach * reach);
            if (disc <= 0)
                continue;
            float t = (-s - sqrtf(disc)) / dd;
            if (t < 0 || !(t < best))
                continue;
            best = t;
            *obstacleCenter = {e.x, e.y};
            *obstacleRadius = e.radius;
        }
        if (best != none)
            return best;
    } while (SegmentTraceStep(&trace));
    return none;
}
