#include "Engine/Map/Path/PathSearch.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Path/PathDir.h"
#include "Engine/Map/Path/PathFunnel.h"
#include "Engine/Map/Path/PathLocate.h"

#include <math.h>
#include <new>

namespace {

constexpr float BAND_BONUS = 0.01f;
constexpr float BLEND_CURRENT = 0.9f;
constexpr float BLEND_GOAL = 0.1f;

struct Search {
    PathState* path;
    Vec2 goal;
    float limit;
};

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

float Length(const Vec2& a, const Vec2& b) {
    float d = MathDistanceSq2(a, b);
    MathFastSqrt(&d);
    return d;
}

// Distance from the goal to the nearer horizontal edge, less a bonus within the band.
float Estimate(const Vec2& g, const PathTrapezoid* n) {
    Vec2 top = {Clamp(g.x, n->xTopLeft, n->xTopRight), n->yTop};
    Vec2 bottom = {Clamp(g.x, n->xBottomLeft, n->xBottomRight), n->yBottom};
    float e = fminf(Length(g, top), Length(g, bottom));
    if (n->yBottom <= g.y && g.y <= n->yTop)
        e -= BAND_BONUS;
    return e;
}

void Offer(Search* s, PathNode* from, const Vec2& entry, uint32_t plane, const PathTrapezoid* n) {
    PathState* path = s->path;
    float cost = from->cost + Length(entry, from->position.position);
    if (!(s->limit > cost))
        return;
    float priority = -(cost + Estimate(s->goal, n));
    PathNode* node = path->nodeByTrapezoid[n->id];
    if (!node) {
        node = new (PoolAlloc(&path->nodePool, sizeof(PathNode), "IPath::PathNode")) PathNode();
        path->nodeByTrapezoid[n->id] = node;
        path->nodeList.Add(node);
    } else {
        // A later offer of equal priority wins.
        if (priority < node->link.m_priority)
            return;
        if (node->link.IsLinked())
            path->priQ.Remove(node->link.m_index);
    }
    node->closed = 0;
    node->cost = cost;
    node->link.m_priority = priority;
    node->position = {entry, plane, n};
    node->parent = from;
    path->priQ.Add(node);
}

bool IsClosed(const PathState* path, const PathTrapezoid* t) {
    const PathNode* node = path->nodeByTrapezoid[t->id];
    return node && node->closed;
}

void ExpandHorizontal(Search* s, PathNode* k, const PathTrapezoid* n, bool up) {
    if (!n || IsClosed(s->path, n))
        return;
    const PathTrapezoid* t = PathTrapezoidOf(k->position);
    float y = up ? n->yBottom : n->yTop;
    float lo = up ? fmaxf(t->xTopLeft, n->xBottomLeft) : fmaxf(t->xBottomLeft, n->xTopLeft);
    float hi = up ? fminf(t->xTopRight, n->xBottomRight) : fminf(t->xBottomRight, n->xTopRight);
    const Vec2& c = k->position.position;
    const Vec2& g = s->goal;
    float tt = c.y == g.y ? -1 : (y - c.y) / (g.y - c.y);
    float x = tt >= 0 ? Clamp(c.x + tt * (g.x - c.x), lo, hi)
                      : BLEND_CURRENT * Clamp(c.x, lo, hi) + BLEND_GOAL * Clamp(g.x, lo, hi);
    Offer(s, k, {x, y}, k->position.plane, n);
}

float Projection(const Vec2& p, const Vec2& a, const Vec2& d, float dd) {
    return Clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / dd, 0, 1);
}

void ExpandPortal(Search* s, PathNode* k, bool leftSide) {
    PathState* path = s->path;
    const PathTrapezoid* t = PathTrapezoidOf(k->position);
    uint16_t index = leftSide ? t->portalLeft : t->portalRight;
    if (index == PATH_PORTAL_NONE)
        return;
    const PathPortal& portal = path->staticData->map[k->position.plane].portals[index];
    // An unpaired portal leads nowhere: a wall.
    if ((portal.flags & PATH_PORTAL_CLOSED) || !portal.pair || (path->mapFlags[portal.targetMap] & PATH_MAP_DISABLED))
        return;
    const PathPortal* partner = portal.pair;
    const Vec2& c = k->position.position;
    const Vec2& g = s->goal;
    for (uint32_t i = 0; i < partner->trapezoidCount; ++i) {
        const PathTrapezoid* m = partner->trapezoids[i];
        if (IsClosed(path, m))
            continue;
        Vec2 a, b;
        if (!PathPortalWindow(t, leftSide, m, &a, &b))
            continue;
        Vec2 d = {b.x - a.x, b.y - a.y};
        float dd = d.x * d.x + d.y * d.y;
        Vec2 entry = a;
        float along, u;
        if (MathLineIntersect2(c, {g.x - c.x, g.y - c.y}, a, d, &along, &u) && u >= 0) {
            u = fminf(u, 1);
            entry = {a.x + u * d.x, a.y + u * d.y};
        } else if (dd > 0) {
            float f = BLEND_CURRENT * Projection(c, a, d, dd) + BLEND_GOAL * Projection(g, a, d, dd);
            entry = {a.x + f * d.x, a.y + f * d.y};
        }
        Offer(s, k, entry, partner->map, m);
    }
}

// Empties the queue, the node index and the pool for the next search.
void CleanUp(PathState* path) {
    // Unlinked one by one: the queue keeps its heap for the next search.
    while (path->priQ.Count())
        path->priQ.Remove(path->priQ.Count() - 1);
    for (unsigned i = 0; i < path->nodeList.Count(); ++i) {
        PathNode* node = path->nodeList[i];
        path->nodeByTrapezoid[PathTrapezoidOf(node->position)->id] = nullptr;
        PoolFree(&path->nodePool, node);
    }
    path->nodeList.SetCount(0);
    path->chain.SetCount(0);
}

// The route from the start's node to node, into path->chain.
void MakeChain(PathState* path, PathNode* node) {
    path->chain.SetCount(0);
    for (PathNode* n = node; n; n = n->parent)
        path->chain.Add(n);
    PathNode** chain = path->chain.Ptr();
    for (unsigned i = 0, j = path->chain.Count() - 1; i < j; ++i, --j) {
        PathNode* swap = chain[i];
        chain[i] = chain[j];
        chain[j] = swap;
    }
    for (unsigned i = 0; i < path->chain.Count(); ++i)
        chain[i]->chainIndex = i;
}

}  // namespace

void PathSearch(PathState* path, const PathPosition& start, const PathPosition& goal, float limit, unsigned maxCount,
                unsigned* pathCount, PathPosition* pathArray) {
    ASSERT(pathArray);
    ASSERT(pathCount);
    ASSERT(maxCount);
    *pathCount = 0;
    const PathTrapezoid* startTrapezoid = FindBufferTrapezoid(path, start);
    if (!startTrapezoid)
        return;
    PathPosition located;
    const PathTrapezoid* goalTrapezoid = PathLocatePosition(path, goal, &located);
    if (startTrapezoid == goalTrapezoid) {
        pathArray[0] = located;
        *pathCount = 1;
        return;
    }
    Search s = {path, located.position, limit};
    PathPosition from = {start.position, start.plane, startTrapezoid};
    PathNode* first = new (PoolAlloc(&path->nodePool, sizeof(PathNode), "IPath::PathNode")) PathNode();
    *first = PathNode();
    first->position = from;
    path->nodeByTrapezoid[startTrapezoid->id] = first;
    path->nodeList.Add(first);
    path->priQ.Add(first);

    PathNode* nearest = nullptr;
    float nearestDistance = INFINITY;
    bool done = false;
    while (PathNode* k = path->priQ.Top()) {
        path->priQ.Remove(0);
        k->closed = 1;
        const PathTrapezoid* t = PathTrapezoidOf(k->position);
        if (t == goalTrapezoid) {
            MakeChain(path, k);
            PathFunnel(path, from, located, maxCount, pathCount, pathArray);
            done = true;
            break;
        }
        // The rows between the goal and the trapezoid bound the distance from below: most
        // trapezoids are no nearer than the nearest so far, and that settles it.
        float gy = located.position.y;
        float rows = gy > t->yTop ? gy - t->yTop : gy < t->yBottom ? t->yBottom - gy : 0;
        if (rows * rows < nearestDistance) {
            float distance = PathTrapezoidDistance(located.position, t);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = k;
            }
        }
        ExpandHorizontal(&s, k, t->above[0], true);
        ExpandHorizontal(&s, k, t->above[1], true);
        ExpandHorizontal(&s, k, t->below[0], false);
        ExpandHorizontal(&s, k, t->below[1], false);
        ExpandPortal(&s, k, true);
        ExpandPortal(&s, k, false);
    }
    if (!done) {
        if (nearest && PathTrapezoidContains(located.position, PathTrapezoidOf(nearest->position))) {
            // The goal lies over or under this trapezoid on another plane.
            MakeChain(path, nearest);
            PathPosition under = {located.position, nearest->position.plane, nearest->position.trapezoid};
            PathFunnel(path, from, under, maxCount, pathCount, pathArray);
        } else {
            CleanUp(path);
            Vec2 d = {located.position.x - start.position.x, located.position.y - start.position.y};
            float length = sqrtf(d.x * d.x + d.y * d.y);
            if (length > 0)
                d = {d.x / length, d.y / length};
            if (!PathQueryDirection(path, start, d, limit, PATH_DIR_STRAIGHT, maxCount, pathCount, pathArray))
                *pathCount = 0;
            return;
        }
    }
    CleanUp(path);
}
