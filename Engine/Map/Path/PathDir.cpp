#include "Engine/Map/Path/PathDir.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Map/Path/PathLocate.h"
#include "Engine/Map/Path/PathLog.h"

#include <math.h>
#include <string.h>

namespace {

enum : uint32_t {
    EDGE_TOP = 0,
    EDGE_RIGHT = 1,
    EDGE_BOTTOM = 2,
    EDGE_LEFT = 3,
    EDGES = 4,
    EDGE_NONE = 4,
};

constexpr uint32_t OPPOSITE[EDGES] = {2, 3, 0, 1};
constexpr float FRACTION_SLACK = 0.001f;
constexpr float TIE = 0.01f;
constexpr float CORNER_NEAR = 0.01f;

struct Edge {
    Vec2 start, d;
};

struct Barrier {
    uint32_t reverse;  // 1: the motion runs against the clockwise direction
    Vec2 start, end, d;
    uint32_t edge;
    uint32_t plane;
    const PathTrapezoid* trapezoid;
};

struct Walker {
    PathState* path;
    Barrier barrier;
    float remaining;
    Vec2 direction;
    Edge edges[EDGES];
    uint32_t lastEdge;
    uint32_t plane;
    PathPosition start;
    Vec2 point;
    const PathTrapezoid* trapezoid;
    PathPosition* out;
    PathPosition* outEnd;
    PathPosition* outLimit;
};

enum class Cross { MOVED, WALL, FAILED };

void LogBound(const Walker& w, unsigned bound) {
    // Once per run: a bound that trips tends to trip for every agent on the spot.
    static bool s_logged = false;
    if (s_logged || EventIsPlayback())
        return;
    s_logged = true;
    LogWrite(LOG_TYPE_PERF, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)  value < %d", PathLogMissionId(),
             PathLogBits(w.start.position.x), PathLogBits(w.start.position.y), w.start.plane, PathLogBits(w.direction.x),
             PathLogBits(w.direction.y), bound);
}

void LogMismatch(const Walker& w) {
    if (EventIsPlayback())
        return;
    LogWrite(LOG_TYPE_PERF, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)", PathLogMissionId(),
             PathLogBits(w.start.position.x), PathLogBits(w.start.position.y), w.start.plane, PathLogBits(w.direction.x),
             PathLogBits(w.direction.y));
}

Vec2 TopLeft(const PathTrapezoid* t) {
    return {t->xTopLeft, t->yTop};
}
Vec2 TopRight(const PathTrapezoid* t) {
    return {t->xTopRight, t->yTop};
}
Vec2 BottomLeft(const PathTrapezoid* t) {
    return {t->xBottomLeft, t->yBottom};
}
Vec2 BottomRight(const PathTrapezoid* t) {
    return {t->xBottomRight, t->yBottom};
}

Vec2 Sub(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}

float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

bool Near(const Vec2& a, const Vec2& b) {
    return fabsf(a.x - b.x) <= CORNER_NEAR && fabsf(a.y - b.y) <= CORNER_NEAR;
}

void LoadEdges(Walker* w) {
    const PathTrapezoid* t = w->trapezoid;
    Vec2 corners[EDGES] = {TopLeft(t), TopRight(t), BottomRight(t), BottomLeft(t)};
    for (uint32_t e = 0; e < EDGES; ++e)
        w->edges[e] = {corners[e], Sub(corners[(e + 1) % EDGES], corners[e])};
}

void Write(Walker* w) {
    if (w->outEnd == w->outLimit)
        return;
    if (w->outEnd != w->out && w->outEnd[-1].position.x == w->point.x && w->outEnd[-1].position.y == w->point.y) {
        if (w->outEnd[-1].plane != w->plane)
            w->outEnd[-1] = {w->point, w->plane, w->trapezoid};
        return;
    }
    *w->outEnd++ = {w->point, w->plane, w->trapezoid};
}

bool PlaneEnabled(const Walker& w, uint32_t plane) {
    return plane < w.path->mapFlags.Count() && !(w.path->mapFlags[plane] & PATH_MAP_DISABLED);
}

// The partner portal of a side, when the walk may cross it: paired and into an enabled plane.
const PathPortal* CrossablePartner(const Walker& w, const PathTrapezoid* t, uint32_t plane, bool leftSide) {
    uint16_t index = leftSide ? t->portalLeft : t->portalRight;
    const TArray<PathMap>& maps = w.path->staticData->map;
    if (index == PATH_PORTAL_NONE || plane >= maps.Count())
        return nullptr;
    ASSERT_MSG(index < maps[plane].portalCount, "m_trapezoid->portalLeft < pathMap.portalCount");
    const PathPortal& portal = maps[plane].portals[index];
    if (!portal.pair || !PlaneEnabled(w, portal.targetMap))
        return nullptr;
    return portal.pair;
}

void SetBarrier(Walker* w, const Vec2& start, const Vec2& end, uint32_t edge) {
    Barrier& b = w->barrier;
    b.start = start;
    b.end = end;
    b.d = Sub(end, start);
    b.edge = edge;
    b.plane = w->plane;
    b.trapezoid = w->trapezoid;
    Vec2 n = MathNormalize2(b.d);
    b.reverse = Dot(n, w->direction) > 0 ? 0 : 1;
}

// The piece of the horizontal edge at the walker's point: a wall piece or a neighbour.
Cross CrossHorizontal(Walker* w, bool top) {
    const PathTrapezoid* t = w->trapezoid;
    PathTrapezoid* const* next = top ? t->above : t->below;
    float y = top ? t->yTop : t->yBottom;
    float edgeLeft = top ? t->xTopLeft : t->xBottomLeft;
    float edgeRight = top ? t->xTopRight : t->xBottomRight;
    uint32_t edge = top ? EDGE_TOP : EDGE_BOTTOM;
    // Wall pieces run clockwise: left to right on top, right to left at the bottom.
    auto wall = [&](float a, float b) {
        if (top)
            SetBarrier(w, {a, y}, {b, y}, edge);
        else
            SetBarrier(w, {b, y}, {a, y}, edge);
        return Cross::WALL;
    };
    auto overlap = [&](const PathTrapezoid* n, float* lo, float* hi) {
        float ny = top ? n->yBottom : n->yTop;
        if (fabsf(ny - y) > TIE)
            LogMismatch(*w);
        *lo = fmaxf(edgeLeft, top ? n->xBottomLeft : n->xTopLeft);
        *hi = fminf(edgeRight, top ? n->xBottomRight : n->xTopRight);
    };
    auto enter = [&](const PathTrapezoid* n) {
        w->trapezoid = n;
        w->lastEdge = edge;
        return Cross::MOVED;
    };
    float x = w->point.x;
    if (!next[0])
        return wall(edgeLeft, edgeRight);
    if (!next[1]) {
        float lo, hi;
        overlap(next[0], &lo, &hi);
        if (x < lo)
            return wall(edgeLeft, lo);
        if (x > hi)
            return wall(hi, edgeRight);
        return enter(next[0]);
    }
    float lo1, hi1, lo2, hi2;
    overlap(next[0], &lo1, &hi1);
    overlap(next[1], &lo2, &hi2);
    if (x < lo1)
        return wall(edgeLeft, lo1);
    if (x > hi2)
        return wall(hi2, edgeRight);
    if (x == hi1 && x == lo2)
        return enter(w->direction.x > 0 ? next[1] : next[0]);
    if (x <= hi1)
        return enter(next[0]);
    if (x >= lo2)
        return enter(next[1]);
    return wall(hi1, lo2);
}

Cross CrossSide(Walker* w, bool leftSide) {
    const PathTrapezoid* t = w->trapezoid;
    if (const PathPortal* partner = CrossablePartner(*w, t, w->plane, leftSide)) {
        for (uint32_t i = 0; i < partner->trapezoidCount; ++i) {
            const PathTrapezoid* m = partner->trapezoids[i];
            Vec2 a = leftSide ? TopRight(m) : TopLeft(m);
            Vec2 b = leftSide ? BottomRight(m) : BottomLeft(m);
            Vec2 d = Sub(b, a);
            float dd = Dot(d, d);
            float f = dd > 0 ? Dot(Sub(w->point, a), d) / dd : 0;
            if (f < -0.01f || f > 1.01f)
                continue;
            w->trapezoid = m;
            w->plane = partner->map;
            w->lastEdge = leftSide ? EDGE_LEFT : EDGE_RIGHT;
            Write(w);
            return Cross::MOVED;
        }
    }
    if (leftSide)
        SetBarrier(w, BottomLeft(t), TopLeft(t), EDGE_LEFT);
    else
        SetBarrier(w, TopRight(t), BottomRight(t), EDGE_RIGHT);
    return Cross::WALL;
}

Cross CrossEdge(Walker* w, uint32_t edge) {
    ASSERT_MSG(edge != EDGE_NONE, "edge != EDGE_NONE");
    switch (edge) {
        case EDGE_TOP:
            return CrossHorizontal(w, true);
        case EDGE_BOTTOM:
            return CrossHorizontal(w, false);
        case EDGE_LEFT:
            return CrossSide(w, true);
        default:
            return CrossSide(w, false);
    }
}

// The edge through which the ray leaves the current trapezoid, and the distance to it.
bool FindExit(Walker* w, uint32_t* exitEdge, Vec2* exitPoint, float* distance) {
    const PathTrapezoid* t = w->trapezoid;
    uint32_t order[3] = {w->direction.y > 0 ? EDGE_TOP : EDGE_BOTTOM, EDGE_LEFT, EDGE_RIGHT};
    float rayT[EDGES], fraction[EDGES];
    bool tested[EDGES] = {};
    int best = -1;
    uint32_t ties = 0;
    for (uint32_t e : order) {
        if (w->lastEdge != EDGE_NONE && e == OPPOSITE[w->lastEdge])
            continue;
        float s, u;
        if (!MathLineIntersect2(w->point, w->direction, w->edges[e].start, w->edges[e].d, &s, &u))
            continue;
        tested[e] = true;
        rayT[e] = s;
        fraction[e] = u;
        if (u < -FRACTION_SLACK || u > 1 + FRACTION_SLACK)
            continue;
        if (best < 0 || s > rayT[best] + TIE) {
            best = (int)e;
            ties = 1u << e;
        } else if (fabsf(s - rayT[best]) <= TIE) {
            ties |= 1u << e;
        }
    }
    if (best < 0) {
        float least = INFINITY;
        for (uint32_t e = 0; e < EDGES; ++e) {
            if (!tested[e])
                continue;
            float outside = fraction[e] < 0 ? -fraction[e] : fraction[e] - 1;
            if (outside < least) {
                least = outside;
                best = (int)e;
            }
        }
        if (best < 0)
            return false;
        ties = 1u << best;
    }
    if (ties & (ties - 1)) {
        // A corner: the edge leading most along the motion away from the nearest corner.
        Vec2 at = {w->point.x + rayT[best] * w->direction.x, w->point.y + rayT[best] * w->direction.y};
        Vec2 corners[EDGES] = {TopLeft(t), TopRight(t), BottomRight(t), BottomLeft(t)};
        Vec2 corner = corners[0];
        for (const Vec2& c : corners)
            if (MathDistanceSq2(at, c) < MathDistanceSq2(at, corner))
                corner = c;
        bool flat = t->yTop == t->yBottom;
        float bestDot = -INFINITY;
        for (uint32_t e = 0; e < EDGES; ++e) {
            if (!(ties & (1u << e)) || (flat && (e == EDGE_LEFT || e == EDGE_RIGHT)))
                continue;
            Vec2 d = w->edges[e].d;
            if (!Near(w->edges[e].start, corner))
                d = {-d.x, -d.y};
            float dot = Dot(d, w->direction);
            if (dot > bestDot) {
                bestDot = dot;
                best = (int)e;
            }
        }
    }
    uint32_t e = (uint32_t)best;
    float s = rayT[e];
    Vec2 p = {w->point.x + s * w->direction.x, w->point.y + s * w->direction.y};
    bool limited = false;
    if (e == EDGE_TOP || e == EDGE_BOTTOM) {
        float lo = e == EDGE_TOP ? t->xTopLeft : t->xBottomLeft;
        float hi = e == EDGE_TOP ? t->xTopRight : t->xBottomRight;
        float y = e == EDGE_TOP ? t->yTop : t->yBottom;
        float x = p.x < lo ? lo : p.x > hi ? hi : p.x;
        limited = x != p.x;
        p = {x, y};
    } else {
        Vec2 top = e == EDGE_LEFT ? TopLeft(t) : TopRight(t);
        Vec2 bottom = e == EDGE_LEFT ? BottomLeft(t) : BottomRight(t);
        if (p.y > t->yTop)
            p = top, limited = true;
        else if (p.y < t->yBottom)
            p = bottom, limited = true;
    }
    *exitEdge = e;
    *exitPoint = p;
    *distance = limited ? sqrtf(MathDistanceSq2(w->point, p)) : (s < 0 ? 0 : s);
    return true;
}

bool InsideEnlargedMap(const Walker& w) {
    const RectF& r = w.path->mapRect;
    return w.point.x >= r.x0 - PATH_DIR_END_MARGIN && w.point.x <= r.x1 + PATH_DIR_END_MARGIN &&
           w.point.y >= r.y0 - PATH_DIR_END_MARGIN && w.point.y <= r.y1 + PATH_DIR_END_MARGIN;
}

enum class Walk { ENDED, WALL, FAILED };

Walk WalkRay(Walker* w) {
    for (unsigned changes = 0;;) {
        uint32_t edge;
        Vec2 exit;
        float distance;
        if (!FindExit(w, &edge, &exit, &distance))
            return Walk::FAILED;
        if (distance > w->remaining) {
            w->point = {w->point.x + w->remaining * w->direction.x, w->point.y + w->remaining * w->direction.y};
            w->remaining = 0;
        } else {
            w->point = exit;
            w->remaining -= distance;
        }
        if (w->remaining <= 0) {
            w->remaining = 0;
            if (InsideEnlargedMap(*w))
                Write(w);
            return Walk::ENDED;
        }
        Cross crossed = CrossEdge(w, edge);
        if (crossed == Cross::WALL) {
            Write(w);
            return Walk::WALL;
        }
        if (!w->trapezoid)
            return Walk::FAILED;
        if (++changes > PATH_DIR_BOUND) {
            LogBound(*w, PATH_DIR_BOUND);
            return Walk::FAILED;
        }
        LoadEdges(w);
    }
}

// The next barrier around the corner at the end of the current one. Sides are numbered
// like the edges; examinations that find no barrier move on to the next side or trapezoid.
bool NextBarrier(Walker* w, Barrier* next) {
    const Barrier& b = w->barrier;
    const Vec2 c = w->point;
    const uint32_t reverse = b.reverse;
    const PathTrapezoid* t = b.trapezoid;
    uint32_t plane = b.plane;
    const TArray<PathMap>& maps = w->path->staticData->map;
    // Toward the end of the barrier when not reversed.
    uint32_t side;
    auto topOpen = [](const PathTrapezoid* q) { return q->xTopRight == q->xTopLeft && !q->above[0]; };
    auto bottomOpen = [](const PathTrapezoid* q) { return q->xBottomRight == q->xBottomLeft && !q->below[0]; };
    switch (b.edge) {
        case EDGE_TOP:
            side = reverse ? EDGE_LEFT : EDGE_RIGHT;
            break;
        case EDGE_BOTTOM:
            side = reverse ? EDGE_RIGHT : EDGE_LEFT;
            break;
        case EDGE_RIGHT:
            side = reverse ? (topOpen(t) ? EDGE_LEFT : EDGE_TOP) : (bottomOpen(t) ? EDGE_LEFT : EDGE_BOTTOM);
            break;
        default:
            side = reverse ? (bottomOpen(t) ? EDGE_RIGHT : EDGE_BOTTOM) : (topOpen(t) ? EDGE_RIGHT : EDGE_TOP);
            break;
    }
    auto found = [&](const Vec2& start, const Vec2& end, uint32_t edge) {
        next->reverse = reverse;
        next->start = start;
        next->end = end;
        next->d = Sub(end, start);
        next->edge = edge;
        next->plane = plane;
        next->trapezoid = t;
        return true;
    };
    auto turn = [&]() { side = reverse ? (side + 1) % EDGES : (side + 3) % EDGES; };
    for (unsigned tries = 0; tries < PATH_DIR_CORNER_TRIES; ++tries) {
        if (side == EDGE_TOP || side == EDGE_BOTTOM) {
            bool top = side == EDGE_TOP;
            PathTrapezoid* const* n = top ? t->above : t->below;
            float y = top ? t->yTop : t->yBottom;
            float edgeLeft = top ? t->xTopLeft : t->xBottomLeft;
            float edgeRight = top ? t->xTopRight : t->xBottomRight;
            // Pieces run clockwise: left to right on top, right to left at the bottom.
            auto piece = [&](float a, float b2) {
                return top ? found({a, y}, {b2, y}, side) : found({b2, y}, {a, y}, side);
            };
            auto lo = [&](const PathTrapezoid* q) { return fmaxf(edgeLeft, top ? q->xBottomLeft : q->xTopLeft); };
            auto hi = [&](const PathTrapezoid* q) { return fminf(edgeRight, top ? q->xBottomRight : q->xTopRight); };
            // Moving toward smaller x along this edge: reverse on top, forward at the bottom.
            bool leftward = top ? reverse == 1 : reverse == 0;
            if (!n[0])
                return piece(edgeLeft, edgeRight);
            const PathTrapezoid* first = n[0];
            const PathTrapezoid* last = n[1] ? n[1] : n[0];
            float l1 = lo(first), r2 = hi(last);
            if (c.x < l1 || (c.x == l1 && leftward && edgeLeft < l1))
                return piece(edgeLeft, l1);
            if (c.x > r2 || (c.x == r2 && !leftward && r2 < edgeRight))
                return piece(r2, edgeRight);
            const PathTrapezoid* into = first;
            if (n[1]) {
                float r1 = hi(first), l2 = lo(last);
                if (c.x < r1 || (c.x == r1 && leftward))
                    into = first;
                else if (c.x < l2 || (c.x == l2 && leftward))
                    return piece(r1, l2);
                else
                    into = last;
            }
            t = into;
            turn();
            continue;
        }
        bool leftSide = side == EDGE_LEFT;
        Vec2 top = leftSide ? TopLeft(t) : TopRight(t);
        Vec2 bottom = leftSide ? BottomLeft(t) : BottomRight(t);
        if (!Near(c, top) && !Near(c, bottom)) {
            turn();
            continue;
        }
        ASSERT_MSG(plane < maps.Count(), "barrier->map < m_path.staticData->map.Count()");
        const PathPortal* partner = CrossablePartner(*w, t, plane, leftSide);
        const PathTrapezoid* taken = nullptr;
        if (partner) {
            bool atOnce = leftSide ? reverse == 1 : reverse == 0;
            for (uint32_t i = 0; i < partner->trapezoidCount; ++i) {
                const PathTrapezoid* m = partner->trapezoids[i];
                // Only a partner whose edge reaches the corner carries the wall on.
                if (!(m->yBottom <= c.y) || m->yTop < c.y - CORNER_NEAR)
                    continue;
                taken = m;
                if (atOnce || m->yBottom < c.y)
                    break;
            }
        }
        if (taken) {
            t = taken;
            plane = partner->map;
            // Past the end of the window the partner's own edge is the wall: the piece from the
            // corner on, in the slide's sense (left edges run up, right edges down).
            bool ownLeft = !leftSide;
            Vec2 mTop = ownLeft ? TopLeft(t) : TopRight(t);
            Vec2 mBottom = ownLeft ? BottomLeft(t) : BottomRight(t);
            bool towardTop = ownLeft ? reverse == 0 : reverse == 1;
            Vec2 far = towardTop ? mTop : mBottom;
            if (fabsf(far.y - c.y) > CORNER_NEAR) {
                uint32_t edge = ownLeft ? EDGE_LEFT : EDGE_RIGHT;
                // Clockwise: left edges from bottom to top, right edges from top to bottom.
                if (ownLeft)
                    return towardTop ? found(c, mTop, edge) : found(mBottom, c, edge);
                return towardTop ? found(mTop, c, edge) : found(c, mBottom, edge);
            }
            continue;
        }
        return leftSide ? found(bottom, top, EDGE_LEFT) : found(top, bottom, EDGE_RIGHT);
    }
    LogBound(*w, 20);
    return false;
}

enum class Slide { WALK, DONE, FAILED };

Slide SlideAlong(Walker* w) {
    for (unsigned barriers = 0;; ++barriers) {
        if (barriers == PATH_DIR_BOUND) {
            LogBound(*w, PATH_DIR_BOUND);
            return Slide::FAILED;
        }
        Barrier& b = w->barrier;
        Vec2 target = b.reverse ? b.start : b.end;
        float step;
        if (b.edge == EDGE_TOP || b.edge == EDGE_BOTTOM) {
            step = fabsf(target.x - w->point.x);
            if (step > w->remaining) {
                w->point.x += target.x > w->point.x ? w->remaining : -w->remaining;
                step = w->remaining;
            } else {
                w->point = target;
            }
        } else {
            step = sqrtf(MathDistanceSq2(w->point, target));
            if (step > w->remaining) {
                // Exactly: the distance along the wall is spent at its full length.
                Vec2 d = Sub(target, w->point);
                w->point = {w->point.x + w->remaining * d.x / step, w->point.y + w->remaining * d.y / step};
                step = w->remaining;
            } else {
                w->point = target;
            }
        }
        w->remaining -= step;
        if (w->remaining <= 0) {
            w->remaining = 0;
            Write(w);
            return Slide::DONE;
        }
        Barrier next;
        for (unsigned zero = 0;; ++zero) {
            if (!NextBarrier(w, &next))
                return Slide::FAILED;
            if (Dot(next.d, next.d) >= 0.0001f)
                break;
            if (!next.trapezoid) {
                Write(w);
                w->remaining = 0;
                return Slide::DONE;
            }
            if (zero == PATH_DIR_BOUND) {
                LogBound(*w, PATH_DIR_BOUND);
                return Slide::FAILED;
            }
            next.reverse = b.reverse;
            b = next;
        }
        Vec2 n = MathNormalize2(next.d);
        float s = w->direction.y * n.x - w->direction.x * n.y;
        if (s < 0 || next.plane != b.plane) {
            // The motion leaves the wall here, or the wall goes on on another plane.
            if (s >= 0) {
                float d = Dot(w->direction, n);
                if (next.reverse)
                    d = -d;
                if (d < 0) {
                    Write(w);
                    w->remaining = 0;
                    return Slide::DONE;
                }
            }
            w->plane = next.plane;
            w->trapezoid = next.trapezoid;
            w->lastEdge = OPPOSITE[next.edge];
            Write(w);
            return Slide::WALK;
        }
        float d = Dot(w->direction, n);
        if (next.reverse)
            d = -d;
        if (d < 0) {
            Write(w);
            w->remaining = 0;
            return Slide::DONE;
        }
        if (next.d.x * b.d.y != next.d.y * b.d.x)
            Write(w);
        b = next;
        w->plane = b.plane;
        w->trapezoid = b.trapezoid;
    }
}

}  // namespace

bool PathQueryDirection(PathState* path, const PathPosition& start, const Vec2& direction, float distance,
                        unsigned mode, unsigned maxCount, unsigned* pathCount, PathPosition* pathArray) {
    ASSERT(pathCount);
    ASSERT(pathArray);
    *pathCount = 0;
    Walker w = {};
    w.path = path;
    w.start = start;
    w.direction = direction;
    if (fabsf(direction.y) < 0.001f)
        w.direction = {direction.x < 0 ? -0.999999f : 0.999999f, 0.001f};
    else if (fabsf(direction.x) < 0.001f)
        w.direction = {0.001f, direction.y < 0 ? -0.999999f : 0.999999f};
    PathPosition located;
    if (!PathLocatePosition(path, start, &located))
        return true;
    w.point = located.position;
    w.plane = located.plane;
    w.trapezoid = PathTrapezoidOf(located);
    w.remaining = distance;
    w.lastEdge = EDGE_NONE;
    w.out = w.outEnd = pathArray;
    w.outLimit = pathArray + maxCount;
    LoadEdges(&w);
    Walk walked = WalkRay(&w);
    if (walked == Walk::FAILED)
        return false;
    if (mode != PATH_DIR_STRAIGHT) {
        const PathTrapezoid* passStart = nullptr;
        for (unsigned passes = 0; walked == Walk::WALL && w.remaining > 0 && w.trapezoid != passStart; ++passes) {
            if (passes == PATH_DIR_BOUND) {
                LogBound(w, PATH_DIR_BOUND);
                return false;
            }
            passStart = w.trapezoid;
            Slide slid = SlideAlong(&w);
            if (slid == Slide::FAILED)
                return false;
            if (slid == Slide::DONE)
                break;
            LoadEdges(&w);
            walked = WalkRay(&w);
            if (walked == Walk::FAILED)
                return false;
        }
    }
    *pathCount = (unsigned)(w.outEnd - w.out);
    return true;
}
