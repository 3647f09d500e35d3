#include "Engine/Map/Terrain/TerrainSegment.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Services/SegmentTrace.h"

#include <math.h>

namespace {

constexpr float CHUNK_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr uint32_t WAIT_BUDGET = 3;
constexpr unsigned MAX_CHUNK_STEPS = 1000;
constexpr float END_CLOSE_SQUARED = 10;
constexpr float COLLAPSE = 0.1f;
constexpr float PARALLEL_TOLERANCE = 0.0001f;

TArray<Vec3> s_line(256);

// Begins a trace of the segment's projection. A vertical segment stands in the cell under
// it, the grid's far edges included (the tracer counts them out for a point that does not move).
bool BeginTrace(SegmentTrace* trace, const RectF& world, unsigned nx, unsigned ny, const Vec2& a, const Vec2& b) {
    SegmentTraceInit(trace, world, nx, ny);
    if (a.x != b.x || a.y != b.y)
        return SegmentTraceBeginTo(trace, a, b);
    if (!(a.x >= world.x0 && a.x <= world.x1 && a.y >= world.y0 && a.y <= world.y1))
        return false;
    float cw = (world.x1 - world.x0) / (float)nx, ch = (world.y1 - world.y0) / (float)ny;
    int column = (int)floorf((a.x - world.x0) / cw), row = (int)floorf((world.y1 - a.y) / ch);
    trace->m_column = column < (int)nx - 1 ? column : (int)nx - 1;
    trace->m_row = row < (int)ny - 1 ? row : (int)ny - 1;
    trace->m_pos = a;
    trace->m_dir = {0, 0};
    trace->m_remaining = 0;
    return true;
}

// The next cell; a vertical segment has only the one.
bool StepTrace(SegmentTrace* trace) {
    return trace->m_remaining > 0 && SegmentTraceStep(trace);
}

float Height(Terrain* terrain, uint32_t x, uint32_t y) {
    return SampleGridAt(terrain->mapMgr.heights, x, y);
}

Vec3 VertexAt(Terrain* terrain, uint32_t x, uint32_t y) {
    return {terrain->bounds.x0 + TERRAIN_XY_DIST * (float)x, terrain->bounds.y1 - TERRAIN_XY_DIST * (float)y,
            Height(terrain, x, y)};
}

RectF ChunkSquare(Terrain* terrain, uint32_t cx, uint32_t cy) {
    float west = terrain->bounds.x0 + CHUNK_WORLD * (float)cx, north = terrain->bounds.y1 - CHUNK_WORLD * (float)cy;
    return {west, north - CHUNK_WORLD, west + CHUNK_WORLD, north};
}

bool ChunkSegmentHit(Terrain* terrain, uint32_t cx, uint32_t cy, const Vec3& start, const Vec3& end, float* t) {
    float box[6];
    TerrainGetChunkBounds(terrain, cx, cy, box);
    auto apart = [](float lo, float hi, float a, float b) {
        return (a < b ? b : a) < lo || (a < b ? a : b) > hi;
    };
    if (apart(box[0], box[2], start.x, end.x) || apart(box[1], box[3], start.y, end.y) ||
        apart(box[4], box[5], start.z, end.z))
        return false;
    SegmentTrace trace;
    if (!BeginTrace(&trace, RectF{box[0], box[1], box[2], box[3]}, TERRAIN_CHUNK_SIZE, TERRAIN_CHUNK_SIZE,
                    Vec2{start.x, start.y}, Vec2{end.x, end.y}))
        return false;
    Vec3 u = {end.x - start.x, end.y - start.y, end.z - start.z};
    do {
        uint32_t x = cx * TERRAIN_CHUNK_SIZE + (uint32_t)trace.m_column;
        uint32_t y = cy * TERRAIN_CHUNK_SIZE + (uint32_t)trace.m_row;
        Vec3 nw = VertexAt(terrain, x, y), ne = VertexAt(terrain, x + 1, y);
        Vec3 sw = VertexAt(terrain, x, y + 1), se = VertexAt(terrain, x + 1, y + 1);
        float west = nw.x, north = nw.y, east = ne.x, south = sw.y;
        const Vec3 tris[2][3] = {{nw, ne, sw}, {ne, se, sw}};
        for (unsigned k = 0; k < 2; ++k) {
            Plane plane;
            MathPlaneFromPoints(&plane, tris[k][0], tris[k][1], tris[k][2]);
            float hit;
            if (!SegmentPlaneHit(plane, start, end, 0, &hit))
                continue;
            float px = start.x + u.x * hit, py = start.y + u.y * hit;
            bool inPart = k == 0 ? px >= west && py <= north && px - east <= py - north
                                 : px <= east && py >= south && py - south <= px - west;
            if (inPart) {
                *t = hit;
                return true;
            }
        }
    } while (StepTrace(&trace));
    return false;
}

// 0: no hit; 1: a hit at *t; 2: the segment missed the chunk grid.
int TerrainSegmentHit(Terrain* terrain, const Vec3& start, const Vec3& end, float* t) {
    SegmentTrace trace;
    const TerrainRect& b = terrain->bounds;
    if (!(isfinite(start.x) && isfinite(start.y) && isfinite(start.z) && isfinite(end.x) && isfinite(end.y) &&
          isfinite(end.z)) ||
        !BeginTrace(&trace, RectF{b.x0, b.y0, b.x1, b.y1}, terrain->chunkDims[0], terrain->chunkDims[1],
                    Vec2{start.x, start.y}, Vec2{end.x, end.y}))
        return 2;
    bool floorHit = false;
    float floorT = 0;
    if (terrain->flags & TERRAIN_FLAG_FLOOR) {
        float ft;
        if (SegmentPlaneHit(Plane{0, 0, -1, 0}, start, end, 0, &ft)) {
            float px = start.x + (end.x - start.x) * ft, py = start.y + (end.y - start.y) * ft;
            if (px > b.x0 && px < b.x1 && py > b.y0 && py < b.y1) {
                floorHit = true;
                floorT = ft;
            }
        }
    }
    do {
        float ct;
        if (ChunkSegmentHit(terrain, (uint32_t)trace.m_column, (uint32_t)trace.m_row, start, end, &ct)) {
            *t = floorHit && floorT < ct ? floorT : ct;
            return 1;
        }
    } while (StepTrace(&trace));
    if (floorHit) {
        *t = floorT;
        return 1;
    }
    return 0;
}

// The line walk over one chunk's drawn triangles.
struct LineWalk {
    Terrain* terrain;
    TerrainChunk* chunk;
    RectF square;
    Vec2 point;
    Vec2 remaining;
    Vec2 unit;  // along the line
    unsigned box, node;
};

// The node triangle's corners in world units, heights from the grid.
void NodeCorners(const LineWalk& w, unsigned box, unsigned node, Vec3 v[3]) {
    const LodTables& t = LodTablesGet();
    uint16_t ids[3];
    LodNodeIds(box, node, ids);
    uint32_t sx = w.chunk->coord[0] * TERRAIN_CHUNK_SIZE, sy = w.chunk->coord[1] * TERRAIN_CHUNK_SIZE;
    for (unsigned k = 0; k < 3; ++k) {
        LodPoint p = t.vertexPos[ids[k]];
        v[k] = VertexAt(w.terrain, sx + (uint32_t)p.x, sy + (uint32_t)p.y);
    }
}

// Closed containment: points on a side belong to both triangles that share it.
bool TriangleContains(const Vec3 v[3], const Vec2& p) {
    for (unsigned i = 0; i < 3; ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % 3];
        float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        float scale = fabsf(b.x - a.x) + fabsf(b.y - a.y);
        if (side > 1e-3f * scale)
            return false;
    }
    return true;
}

// The leaf box and leaf node of the current map under the walk's point.
bool Locate(LineWalk* w) {
    const LodTables& t = LodTablesGet();
    const TrnChunkBox& map = *w->chunk->currentBox;
    float px = (w->point.x - w->square.x0) / TERRAIN_XY_DIST, py = (w->square.y1 - w->point.y) / TERRAIN_XY_DIST;
    px = px < 0 ? 0 : px > 32 ? 32 : px;
    py = py < 0 ? 0 : py > 32 ? 32 : py;
    unsigned box = 0;
    while (box < LOD_BOX_SPLITTABLE && BoxIsSplit(map, box)) {
        unsigned next = LOD_BOX_COUNT;
        for (unsigned k = 1; k <= 4 && next == LOD_BOX_COUNT; ++k) {
            unsigned c = 4 * box + k;
            float ox = (float)t.boxOrigin[c].x, oy = (float)t.boxOrigin[c].y, s = (float)t.boxSize[c];
            if (px >= ox && px <= ox + s && py >= oy && py <= oy + s)
                next = c;
        }
        if (next == LOD_BOX_COUNT)
            return false;
        box = next;
    }
    const uint8_t* triMap = map.triMap;
    unsigned lastLevel = 2 * (31 - __builtin_clz(t.boxSize[box]));
    Vec2 p = w->point;
    for (unsigned n = 0; n < 2; ++n) {
        unsigned node = n;
        for (;;) {
            if (!TriExists(triMap, box, node))
                break;
            Vec3 v[3];
            NodeCorners(*w, box, node, v);
            if (!TriangleContains(v, p))
                break;
            if (!(LodNodeLevel(node) < lastLevel && TriIsSplit(triMap, box, node))) {
                w->box = box;
                w->node = node;
                return true;
            }
            NodeCorners(*w, box, 2 * node + 2, v);
            node = TriangleContains(v, p) ? 2 * node + 2 : 2 * node + 3;
        }
    }
    return false;
}

// Where the line p + t r meets side a + s e: t and s in 0..1. A parallel side meets it where
// the two overlap on one line.
bool CrossSide(const Vec2& p, const Vec2& r, const Vec3& a, const Vec3& b, float* t, float* s) {
    Vec2 e = {b.x - a.x, b.y - a.y};
    float denom = r.x * e.y - r.y * e.x;
    Vec2 ap = {a.x - p.x, a.y - p.y};
    if (denom != 0) {
        *t = (ap.x * e.y - ap.y * e.x) / denom;
        *s = (ap.x * r.y - ap.y * r.x) / denom;
        return *t >= 0 && *t <= 1 && *s >= 0 && *s <= 1;
    }
    float rr = r.x * r.x + r.y * r.y;
    if (!(rr > 0))
        return false;
    // Off the line by more than the tolerance: no meeting.
    float off = ap.x * r.y - ap.y * r.x;
    if (fabsf(off) > PARALLEL_TOLERANCE * sqrtf(rr))
        return false;
    float ta = (ap.x * r.x + ap.y * r.y) / rr, tb = ((b.x - p.x) * r.x + (b.y - p.y) * r.y) / rr;
    float lo = ta < tb ? ta : tb, hi = ta < tb ? tb : ta;
    if (hi < 0 || lo > 1)
        return false;
    *t = lo > 0 ? lo : 0;
    *s = tb != ta ? (*t - ta) / (tb - ta) : 0;
    return true;
}

// One triangle: false when the walk of this chunk is over.
bool LineStep(LineWalk* w) {
    Vec3 v[3];
    NodeCorners(*w, w->box, w->node, v);
    float entryT = INFINITY, exitT = -INFINITY, entryS = 0;
    unsigned entry = 3;
    for (unsigned i = 0; i < 3; ++i) {
        float t, s;
        if (!CrossSide(w->point, w->remaining, v[i], v[(i + 1) % 3], &t, &s))
            continue;
        if (t < entryT) {
            entryT = t;
            entryS = s;
            entry = i;
        }
        exitT = t > exitT ? t : exitT;
    }
    if (entry == 3) {
        // The line ends in this triangle: its end on the triangle's plane.
        Vec2 end = {w->point.x + w->remaining.x, w->point.y + w->remaining.y};
        Plane plane;
        MathPlaneFromPoints(&plane, v[0], v[1], v[2]);
        float z = plane.c != 0 ? -(plane.a * end.x + plane.b * end.y + plane.d) / plane.c : v[0].z;
        s_line.Add(Vec3{end.x, end.y, z});
        return false;
    }
    const Vec3& a = v[entry];
    const Vec3& b = v[(entry + 1) % 3];
    s_line.Add(Vec3{w->point.x + w->remaining.x * entryT, w->point.y + w->remaining.y * entryT,
                    a.z + (b.z - a.z) * entryS});
    w->point = {w->point.x + w->remaining.x * exitT, w->point.y + w->remaining.y * exitT};
    w->remaining = {w->remaining.x * (1 - exitT), w->remaining.y * (1 - exitT)};
    // One unit on, into the next triangle.
    float length = w->remaining.x * w->remaining.x + w->remaining.y * w->remaining.y;
    if (length < END_CLOSE_SQUARED)
        return false;
    Vec2 unit = w->unit;
    w->point = {w->point.x + unit.x, w->point.y + unit.y};
    w->remaining = {w->remaining.x - unit.x, w->remaining.y - unit.y};
    const RectF& q = w->square;
    if (w->point.x < q.x0 || w->point.x > q.x1 || w->point.y < q.y0 || w->point.y > q.y1)
        return false;
    if (w->remaining.x * w->remaining.x + w->remaining.y * w->remaining.y < END_CLOSE_SQUARED)
        return false;
    return Locate(w);
}

bool TerrainLineWalk(Terrain* terrain, const Vec2& from, const Vec2& to) {
    s_line.Trim(0);
    if (!(isfinite(from.x) && isfinite(from.y) && isfinite(to.x) && isfinite(to.y)))
        return false;
    SegmentTrace trace;
    const TerrainRect& b = terrain->bounds;
    if (!BeginTrace(&trace, RectF{b.x0, b.y0, b.x1, b.y1}, terrain->chunkDims[0], terrain->chunkDims[1], from, to))
        return false;
    // The unit step from the whole line, whose squared length may be beyond single precision.
    float span = hypotf(to.x - from.x, to.y - from.y);
    Vec2 unit = span > 0 ? Vec2{(to.x - from.x) / span, (to.y - from.y) / span} : Vec2{0, 0};
    float z = 0;
    TerrainQueryDrawnAltitude(terrain, Circle{from.x, from.y, 0}, &z);
    s_line.Add(Vec3{from.x, from.y, z});
    do {
        const uint32_t coord[2] = {(uint32_t)trace.m_column, (uint32_t)trace.m_row};
        if (!ChunkLookup(&terrain->chunkMgr, coord))
            continue;
        TerrainWaitChunk(&terrain->update, terrain, coord, WAIT_BUDGET);
        TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
        // A chunk still without a triangulation is passed over like one without a record.
        if (!chunk || !ChunkIsBuilt(chunk) || chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED) || !chunk->currentBox)
            continue;
        LineWalk w = {terrain, chunk, ChunkSquare(terrain, coord[0], coord[1]), trace.m_pos,
                      Vec2{to.x - trace.m_pos.x, to.y - trace.m_pos.y}, unit, 0, 0};
        if (!Locate(&w))
            continue;
        unsigned loop = 0;
        while (LineStep(&w))
            ASSERT_MSG(++loop < MAX_CHUNK_STEPS, "loop < 1000");
    } while (StepTrace(&trace));
    return true;
}

}  // namespace

bool SegmentPlaneHit(const Plane& plane, const Vec3& start, const Vec3& end, float t0, float* t) {
    Vec3 u = {end.x - start.x, end.y - start.y, end.z - start.z};
    if (plane.a * u.x + plane.b * u.y + plane.c * u.z > 0)
        return false;
    float s0 = plane.a * start.x + plane.b * start.y + plane.c * start.z + plane.d;
    float s1 = plane.a * end.x + plane.b * end.y + plane.c * end.z + plane.d;
    if ((s0 > 0 && s1 > 0) || (s0 < 0 && s1 < 0))
        return false;
    float hit = s0 == s1 ? 0 : s0 / (s0 - s1);
    if (!(hit > t0))
        return false;
    *t = hit;
    return true;
}

bool TerrainQueryIntersect(Terrain* terrain, const Vec3& start, const Vec3& direction, float* distance) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT(distance);
    float d = *distance < TERRAIN_INTERSECT_MAX ? *distance : TERRAIN_INTERSECT_MAX;
    Vec3 end = {start.x + direction.x * d, start.y + direction.y * d, start.z + direction.z * d};
    float t;
    if (TerrainSegmentHit(terrain, start, end, &t) != 1)
        return false;
    *distance = t * d;
    return true;
}

bool TerrainIntersectSegment(Terrain* terrain, const Vec3& from, const Vec3& to, float* t) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT(t);
    float hit;
    int result = TerrainSegmentHit(terrain, from, to, &hit);
    if (result == 1)
        *t = hit;
    else if (result == 0)
        *t = 0;
    return result == 1;
}

bool TerrainQueryLine(Terrain* terrain, const Vec2& from, const Vec2& to, TArray<Vec3>* points) {
    ASSERT_MSG(terrain, "terrainPtr");
    ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
    ASSERT_MSG(points, "lineVertices");
    points->Trim(0);
    bool walked = TerrainLineWalk(terrain, from, to);
    if (walked) {
        unsigned n = s_line.Count();
        for (unsigned i = 0; i < n; ++i) {
            const Vec3& p = s_line[i];
            if (n > 2 && i + 1 < n) {
                const Vec3& q = s_line[i + 1];
                if (fabsf(p.x - q.x) < COLLAPSE && fabsf(p.y - q.y) < COLLAPSE && fabsf(p.z - q.z) < COLLAPSE)
                    continue;
            }
            points->Add(p);
        }
    }
    if (points->Count() < 2) {
        points->Trim(0);
        points->Add(Vec3{from.x, from.y, 0});
        points->Add(Vec3{to.x, to.y, 0});
    }
    return walked;
}

void TerrainSegmentReleaseScratch() {
    s_line.Clear();
}
