#include "Engine/Map/Path/PathFlood.h"

#include "Base/Rtl/Fifo.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Engine/Services/SegmentTrace.h"

#include <math.h>
#include <vector>

namespace {

struct Triangle {
    float angle;
    uint32_t flags;
};

struct Limits {
    float steep, blocked, step;
};

Limits LimitsOf(unsigned terrainClass) {
    if (terrainClass <= 1)
        return {0.5235988f, 0.6108653f, 0.2617994f};
    return {0.69813174f, 0.7853982f, 0.17453294f};
}

// Grid steps of the six edge directions.
const int DIR_COL[6] = {+1, -1, 0, 0, +1, -1};
const int DIR_ROW[6] = {0, 0, -1, +1, -1, +1};

const int CANDIDATES[6][5] = {
    {5, 3, 0, 4, 2}, {4, 2, 1, 5, 3}, {0, 4, 2, 1, 5}, {1, 5, 3, 0, 4}, {3, 0, 4, 2, 1}, {2, 1, 5, 3, 0},
};

struct EdgeKey {
    int c0, r0, c1, r1;
    uint32_t Key() const { return (uint32_t)(c0 + c1) ^ ((uint32_t)(r0 + r1) << 8); }
    unsigned GetHash() const { return HashComputeDword(Key()); }
    bool operator==(const EdgeKey& o) const { return c0 == o.c0 && r0 == o.r0 && c1 == o.c1 && r1 == o.r1; }
};

struct TraceEdge : EdgeKey {
    int dir;
    long tri;
    THashLink m_hashLink;
};

struct LoopPoint {
    float x, y;
    uint32_t flags;
};

class Flood {
public:
    explicit Flood(const PathFloodInput& in) : m_in(in), m_edges(&TraceEdge::m_hashLink) {
        m_cols = (long)in.dims[0] + 2;
        m_rows = (long)in.dims[1] + 2;
        m_w = 2 * m_cols;
        m_tris.assign((size_t)(m_cols * m_rows * 2), Triangle{0, 0});
        m_minX = in.origin.x - PATH_FLOOD_CELL;
        m_maxY = in.origin.y + PATH_FLOOD_CELL;
    }
    ~Flood() { ClearEdges(); }

    bool Run(TArray<PathSegment>* segments);

private:
    Triangle& Tri(long col, long row, int k) { return m_tris[(size_t)((row * m_cols + col) * 2 + k)]; }
    float Height(long i, long j) const { return m_in.heights[(size_t)j * m_in.dims[0] + (size_t)i]; }

    void Classify();
    void MarkNear(long col, long row);
    void MarkCell(long col, long row);
    void FloodFrom(long tri);
    void BuildEdges();
    bool Trace(std::vector<std::vector<LoopPoint>>* loops);
    bool Simplify(const std::vector<LoopPoint>& loop, std::vector<LoopPoint>* out);
    bool ChordMeetsPortal(const LoopPoint& a, const LoopPoint& b);
    void ClearEdges() {
        while (TraceEdge* e = m_edges.Head()) {
            m_edges.Unlink(e);
            delete e;
        }
    }
    bool Flooded(long tri) const {
        return tri >= 0 && tri < (long)m_tris.size() && (m_tris[(size_t)tri].flags & PATH_FLOOD_FLOODED);
    }
    Vec2 World(int col, int row) const {
        return {m_minX + (float)col * PATH_FLOOD_CELL, m_maxY - (float)row * PATH_FLOOD_CELL};
    }

    const PathFloodInput& m_in;
    long m_cols, m_rows, m_w;
    float m_minX, m_maxY;
    std::vector<Triangle> m_tris;
    THash<TraceEdge, EdgeKey> m_edges;
};

void Flood::Classify() {
    const Limits lim = LimitsOf(m_in.terrainClass);
    const long nx = (long)m_in.dims[0], ny = (long)m_in.dims[1];
    for (long row = 1; row < ny; ++row) {
        for (long col = 1; col < nx; ++col) {
            float tl = Height(col - 1, row - 1), tr = Height(col, row - 1);
            float bl = Height(col - 1, row), br = Height(col, row);
            const Vec3 corners[2][3] = {
                {{0, 0, tl}, {96, 0, tr}, {0, -96, bl}},
                {{96, 0, tr}, {96, -96, br}, {0, -96, bl}},
            };
            for (int k = 0; k < 2; ++k) {
                const Vec3& a = corners[k][0];
                const Vec3& b = corners[k][1];
                const Vec3& c = corners[k][2];
                Vec3 u = {a.x - b.x, a.y - b.y, a.z - b.z};
                Vec3 v = {c.x - b.x, c.y - b.y, c.z - b.z};
                Vec3 n = {v.z * u.x - v.x * u.z, v.y * u.z - u.y * v.z, u.y * v.x - v.y * u.x};
                float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
                if (len2 > 0) {
                    float r = len2;
                    MathFastRecipSqrt(&r);
                    n.z *= r;
                }
                Triangle& t = Tri(col, row, k);
                t.angle = acosf(-n.z);
                if (m_in.walkableAboveZero && a.z >= 0)
                    t.flags = 0;
                else if ((a.z > 40 && b.z > 40 && c.z > 40) || t.angle > lim.blocked)
                    t.flags = PATH_FLOOD_BLOCKED;
                else if (t.angle > lim.steep)
                    t.flags = PATH_FLOOD_STEEP;
                else
                    t.flags = 0;
            }
        }
    }
    // The last spanned column and row repeat their neighbours.
    if (nx >= 2)
        for (long row = 1; row < ny; ++row)
            for (int k = 0; k < 2; ++k)
                Tri(nx, row, k) = Tri(nx - 1, row, k);
    if (ny >= 2)
        for (long col = 1; col <= nx; ++col)
            for (int k = 0; k < 2; ++k)
                Tri(col, ny, k) = Tri(col, ny - 1, k);
}

void Flood::MarkNear(long col, long row) {
    for (long r = row - 2; r <= row + 2; ++r)
        for (long c = col - 2; c <= col + 2; ++c)
            if (r >= 0 && r < m_rows && c >= 0 && c < m_cols)
                for (int k = 0; k < 2; ++k)
                    Tri(c, r, k).flags |= PATH_FLOOD_NEAR;
}

void Flood::MarkCell(long col, long row) {
    MarkNear(col, row);
    for (int k = 0; k < 2; ++k)
        Tri(col, row, k).flags = PATH_FLOOD_PORTAL | PATH_FLOOD_NEAR;
}

void Flood::FloodFrom(long start) {
    const Limits lim = LimitsOf(m_in.terrainClass);
    if (m_tris[(size_t)start].flags & PATH_FLOOD_BLOCKED)
        return;
    TFifo<Triangle> queue;
    queue.Push(&m_tris[(size_t)start]);
    while (!queue.Empty()) {
        Triangle* t = queue.Pop();
        if (t->flags & PATH_FLOOD_FLOODED)
            continue;
        t->flags |= PATH_FLOOD_FLOODED;
        long i = t - m_tris.data();
        long across = (i & 1) ? i + m_w - 1 : i - m_w + 1;
        for (long j : {i - 1, i + 1, across}) {
            if (j < 0 || j >= (long)m_tris.size())
                continue;
            Triangle* n = &m_tris[(size_t)j];
            if (n->flags & (PATH_FLOOD_BLOCKED | PATH_FLOOD_FLOODED))
                continue;
            if ((n->flags & PATH_FLOOD_STEEP) && !(fabsf(n->angle - t->angle) < lim.step))
                continue;
            queue.Push(n);
        }
    }
}

void Flood::BuildEdges() {
    ClearEdges();
    for (long row = 1; row < m_rows - 1; ++row) {
        for (long col = 1; col < m_cols - 1; ++col) {
            long first = (row * m_cols + col) * 2;
            int c = (int)col, r = (int)row;
            struct Side {
                long tri, other;
                int dir, c0, r0, c1, r1;
            };
            const Side sides[6] = {
                {first, first - m_w + 1, 0, c, r, c + 1, r},
                {first, first + 1, 5, c + 1, r, c, r + 1},
                {first, first - 1, 2, c, r + 1, c, r},
                {first + 1, first + 2, 3, c + 1, r, c + 1, r + 1},
                {first + 1, first + m_w, 1, c + 1, r + 1, c, r + 1},
                {first + 1, first, 4, c, r + 1, c + 1, r},
            };
            for (const Side& s : sides) {
                if (!Flooded(s.tri) || Flooded(s.other))
                    continue;
                TraceEdge* e = new TraceEdge();
                e->c0 = s.c0;
                e->r0 = s.r0;
                e->c1 = s.c1;
                e->r1 = s.r1;
                e->dir = s.dir;
                e->tri = s.tri;
                m_edges.Add(e);
            }
        }
    }
}

bool Flood::Trace(std::vector<std::vector<LoopPoint>>* loops) {
    const long w = m_w;
    const long OFFSETS[6][6] = {
        {0, 1, 2, 3 - w, 2 - w, 1 - w},  {0, -1, -2, w - 3, w - 2, w - 1}, {0, 1 - w, -w, -w - 1, -2, -1},
        {0, w - 1, w, w + 1, 2, 1},      {0, 1, 2 - w, 1 - w, -w, -1},     {0, -1, w - 2, w - 1, w, 1},
    };
    while (TraceEdge* first = m_edges.Head()) {
        m_edges.Unlink(first);
        const EdgeKey firstKey = *first;
        int dir = first->dir;
        long tri = first->tri;
        delete first;
        std::vector<LoopPoint> loop;
        auto add = [&](int col, int row) {
            Vec2 p = World(col, row);
            loop.push_back({p.x, p.y, m_tris[(size_t)tri].flags});
        };
        add(firstKey.c0, firstKey.r0);
        int col = firstKey.c1, row = firstKey.r1;
        for (size_t guard = 0;; ++guard) {
            if (guard > m_tris.size() * 3) {
                LogWrite(LOG_TYPE_ERROR, "Path flood: a boundary loop does not close");
                return false;
            }
            add(col, row);
            int next = -1;
            for (int i = 0; i < 5; ++i) {
                if (!Flooded(tri + OFFSETS[dir][i + 1])) {
                    next = i;
                    break;
                }
            }
            if (next < 0) {
                LogWrite(LOG_TYPE_ERROR, "Path flood: No adjacent edge");
                return false;
            }
            int nd = CANDIDATES[dir][next];
            tri += OFFSETS[dir][next];
            EdgeKey key = {col, row, col + DIR_COL[nd], row + DIR_ROW[nd]};
            dir = nd;
            if (key == firstKey)
                break;
            TraceEdge* e = m_edges.Find(key);
            if (!e || tri < 0 || tri >= (long)m_tris.size()) {
                LogWrite(LOG_TYPE_ERROR, "Path flood: tableEdge");
                return false;
            }
            m_edges.Unlink(e);
            delete e;
            col = key.c1;
            row = key.r1;
        }
        loops->push_back(std::move(loop));
    }
    return true;
}

bool Flood::ChordMeetsPortal(const LoopPoint& a, const LoopPoint& b) {
    SegmentTrace trace;
    RectF world = {m_minX, m_maxY - (float)m_rows * PATH_FLOOD_CELL, m_minX + (float)m_cols * PATH_FLOOD_CELL, m_maxY};
    SegmentTraceInit(&trace, world, (unsigned)m_cols, (unsigned)m_rows);
    if (!SegmentTraceBeginTo(&trace, {a.x, a.y}, {b.x, b.y}))
        return false;
    do {
        long c = trace.m_column, r = trace.m_row;
        if (c < 0 || c >= m_cols || r < 0 || r >= m_rows)
            continue;
        if ((Tri(c, r, 0).flags | Tri(c, r, 1).flags) & PATH_FLOOD_PORTAL)
            return true;
    } while (SegmentTraceStep(&trace));
    return false;
}

bool Flood::Simplify(const std::vector<LoopPoint>& p, std::vector<LoopPoint>* out) {
    const size_t n = p.size();
    if (n < 3)
        return false;
    std::vector<LoopPoint> o;
    o.push_back(p[0]);
    size_t anchor = 0;
    while (anchor + 1 < n) {
        size_t chosen = anchor + 1;
        unsigned rejected = 0;
        for (size_t end = anchor + 2; end < n && rejected < 7; ++end) {
            const LoopPoint& a = p[anchor];
            Vec2 v = {p[end].x - a.x, p[end].y - a.y};
            float vv = v.x * v.x + v.y * v.y;
            float recip = vv;
            if (vv > 0)
                MathFastRecip(&recip);
            float sum = 0;
            bool ok = true, near = false;
            for (size_t j = anchor + 1; j < end && ok; ++j) {
                Vec2 g = {p[j].x - a.x, p[j].y - a.y};
                if (!(g.y * v.x - g.x * v.y >= 0)) {
                    ok = false;
                    break;
                }
                float t = vv > 0 ? (g.x * v.x + g.y * v.y) * recip : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                Vec2 d = {g.x - t * v.x, g.y - t * v.y};
                // Each point within squared distance 18496 (136 units) of the chord, and the
                // running sum of these squared distances at most 300.
                float d2 = d.x * d.x + d.y * d.y;
                sum += d2;
                if (!(d2 <= 18496) || !(sum <= 300))
                    ok = false;
                if (p[j].flags & PATH_FLOOD_NEAR)
                    near = true;
            }
            if (ok && near && ChordMeetsPortal(p[anchor], p[end]))
                ok = false;
            if (ok) {
                chosen = end;
                rejected = 0;
            } else {
                ++rejected;
            }
        }
        const LoopPoint& q = p[chosen];
        size_t m = o.size();
        if (q.x == o[m - 1].x && q.y == o[m - 1].y) {
            // the same point again
        } else if (m >= 2 && (o[m - 1].x - o[m - 2].x) * (q.y - o[m - 2].y) -
                                     (o[m - 1].y - o[m - 2].y) * (q.x - o[m - 2].x) ==
                                 0) {
            o[m - 1] = q;
        } else {
            o.push_back(q);
        }
        anchor = chosen;
    }
    // Corners.
    if (o.size() > 3) {
        for (size_t i = 1; i + 1 < o.size(); ++i) {
            LoopPoint& pt = o[i];
            const LoopPoint& a = o[i - 1];
            const LoopPoint& b = i + 2 == o.size() ? o[0] : o[i + 1];
            Vec2 ap = {a.x - pt.x, a.y - pt.y};
            Vec2 bp = {b.x - pt.x, b.y - pt.y};
            float dot = ap.x * bp.x + ap.y * bp.y;
            if (!(dot > 0))
                continue;
            float la = ap.x * ap.x + ap.y * ap.y, lb = bp.x * bp.x + bp.y * bp.y;
            float cos2 = dot * dot / (la * lb);
            if (!(cos2 > 0.75f || (cos2 > 0.49999997f && (la <= 18496 || lb <= 18496))))
                continue;
            const Vec2& longer = la >= lb ? ap : bp;
            float ll = la >= lb ? la : lb;
            float f = dot / ll;
            pt.x = roundf(pt.x + longer.x * f);
            pt.y = roundf(pt.y + longer.y * f);
        }
    }
    out->clear();
    for (const LoopPoint& q : o)
        if (out->empty() || q.x != out->back().x || q.y != out->back().y)
            out->push_back(q);
    return out->size() >= 4;
}

bool Flood::Run(TArray<PathSegment>* segments) {
    Classify();
    const long nx = (long)m_in.dims[0], ny = (long)m_in.dims[1];
    RectF world = {m_minX, m_maxY - (float)m_rows * PATH_FLOOD_CELL, m_minX + (float)m_cols * PATH_FLOOD_CELL, m_maxY};
    for (unsigned i = 0; i + 1 < m_in.portalPointCount; i += 2) {
        const Vec2& a = m_in.portalPoints[i];
        const Vec2& b = m_in.portalPoints[i + 1];
        SegmentTrace trace;
        SegmentTraceInit(&trace, world, (unsigned)m_cols, (unsigned)m_rows);
        if (!SegmentTraceBeginTo(&trace, a, b))
            continue;
        do {
            long c = trace.m_column, r = trace.m_row;
            if (c >= 0 && c < m_cols && r >= 0 && r < m_rows)
                MarkCell(c, r);
        } while (SegmentTraceStep(&trace));
    }
    std::vector<long> startTris;
    for (unsigned i = 0; i < m_in.startCount; ++i) {
        float x = m_in.startPoints[i].x, y = m_in.startPoints[i].y;
        // Clamped into the grid, which NaN data does not survive.
        if (!(x >= world.x0))
            x = world.x0;
        if (!(x <= world.x1))
            x = world.x1;
        if (!(y >= world.y0))
            y = world.y0;
        if (!(y <= world.y1))
            y = world.y1;
        float fc = (x - m_minX) / PATH_FLOOD_CELL, fr = (m_maxY - y) / PATH_FLOOD_CELL;
        long col = (long)floorf(fc), row = (long)floorf(fr);
        col = col < 0 ? 0 : col >= m_cols ? m_cols - 1 : col;
        row = row < 0 ? 0 : row >= m_rows ? m_rows - 1 : row;
        MarkCell(col, row);
        float fx = fc - (float)col, fy = fr - (float)row;
        startTris.push_back((row * m_cols + col) * 2 + (fx + fy > 1 ? 1 : 0));
    }
    for (long row = 0; row < m_rows; ++row)
        for (long col = 0; col < m_cols; ++col)
            if (row == 0 || col == 0 || row == m_rows - 1 || col == m_cols - 1)
                for (int k = 0; k < 2; ++k)
                    Tri(col, row, k) = {1.5707964f, PATH_FLOOD_BLOCKED};
    (void)nx;
    (void)ny;
    bool ok = true;
    for (long start : startTris) {
        FloodFrom(start);
        BuildEdges();
        std::vector<std::vector<LoopPoint>> loops;
        if (!Trace(&loops)) {
            ok = false;
            break;
        }
        std::vector<LoopPoint> kept;
        for (const std::vector<LoopPoint>& loop : loops) {
            if (!Simplify(loop, &kept))
                continue;
            for (size_t i = 0; i + 1 < kept.size(); ++i) {
                const LoopPoint& a = kept[i];
                const LoopPoint& b = kept[i + 1];
                if (a.x == b.x && a.y == b.y) {
                    LogWrite(LOG_TYPE_ERROR, "Path flood: segment->vector.x || segment->vector.y");
                    ok = false;
                    break;
                }
                segments->Add(PathSegmentMake(a.x, a.y, b.x, b.y, 0, 0xFFFF));
            }
            if (!ok)
                break;
        }
        if (!ok)
            break;
    }
    ClearEdges();
    if (ok)
        PathShuffleSegments(segments);
    return ok;
}

}  // namespace

PathSegment PathSegmentMake(double ax, double ay, double bx, double by, uint16_t map, uint16_t portal) {
    bool bFirst = by > ay || (by == ay && bx > ax);
    PathSegment s;
    s.x0 = bFirst ? bx : ax;
    s.y0 = bFirst ? by : ay;
    s.x1 = bFirst ? ax : bx;
    s.y1 = bFirst ? ay : by;
    s.dx = s.x1 - s.x0;
    s.dy = s.y1 - s.y0;
    s.map = map;
    s.portal = portal;
    return s;
}

void PathShuffleSegments(TArray<PathSegment>* segments) {
    unsigned count = segments->Count();
    if (!count)
        return;
    RandomPm pm;
    RandomPmInit(&pm, 0);
    for (unsigned i = count; i-- > 0;) {
        unsigned j = RandomPmNext(&pm) % count;
        PathSegment t = (*segments)[i];
        (*segments)[i] = (*segments)[j];
        (*segments)[j] = t;
    }
}

bool PathFloodTerrain(const PathFloodInput& input, TArray<PathSegment>* segments) {
    if (!input.dims[0] || !input.dims[1] || !input.heights)
        return true;  // no terrain: no ground walls
    if (!input.startCount)
        return true;
    Flood flood(input);
    return flood.Run(segments);
}
