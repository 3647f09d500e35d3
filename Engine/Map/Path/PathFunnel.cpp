#include "Engine/Map/Path/PathFunnel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Map/Path/PathLog.h"

#include <math.h>
#include <string.h>

namespace {

constexpr unsigned STEP_BOUND = 3000;

struct Corner {
    PathPosition position;
    uint32_t crossingIndex;
};

struct Funnel {
    PathState* path;
    Corner left, right;
    Vec2 leftVector, rightVector;
    PathPosition apex;
    uint32_t plane;
    float lastX, lastY;
    uint32_t lastPlane;
    PathPosition* out;
    PathPosition* outEnd;
    PathPosition* outLimit;
};

Vec2 Sub(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}

bool IsZero(const Vec2& v) {
    return v.x == 0 && v.y == 0;
}

void WritePoint(Funnel* f, const Vec2& p, uint32_t plane, const PathTrapezoid* trapezoid) {
    if (p.x == f->lastX && p.y == f->lastY && plane == f->lastPlane)
        return;
    f->lastX = p.x, f->lastY = p.y, f->lastPlane = plane;
    if (f->outEnd == f->outLimit)
        return;
    // A point and a crossing at the same place give one entry, the later plane winning.
    if (f->outEnd != f->out && f->outEnd[-1].position.x == p.x && f->outEnd[-1].position.y == p.y) {
        f->outEnd[-1] = {p, plane, trapezoid};
        return;
    }
    *f->outEnd++ = {p, plane, trapezoid};
}

void WriteCrossingsAndPoint(Funnel* f, const PathPosition& p) {
    TArray<PathCrossing>& crossings = f->path->crossings;
    for (unsigned i = 0; i < crossings.Count() && f->outEnd != f->outLimit; ++i) {
        const PathCrossing& c = crossings[i];
        Vec2 at = c.start;
        if (!IsZero(c.direction)) {
            float t = 0, u;
            if (!MathLineIntersect2(c.start, c.direction, f->apex.position, Sub(p.position, f->apex.position), &t, &u))
                t = 0;
            if (t < -0.01f)
                at = c.start;
            else if (t > 1.01f)
                at = {c.start.x + c.direction.x, c.start.y + c.direction.y};
            else
                at = {c.start.x + t * c.direction.x, c.start.y + t * c.direction.y};
        }
        WritePoint(f, at, c.targetPlane, c.target);
    }
    crossings.SetCount(0);
    WritePoint(f, p.position, p.plane, PathTrapezoidOf(p));
}

// Bends the route at corner: the corner becomes the apex, the funnel starts afresh there,
// and the walk goes back to the node of the corner's trapezoid.
unsigned Restart(Funnel* f, Corner corner) {
    TArray<PathCrossing>& crossings = f->path->crossings;
    if (corner.crossingIndex < crossings.Count())
        crossings.SetCount(corner.crossingIndex);
    WriteCrossingsAndPoint(f, corner.position);
    f->apex = corner.position;
    f->plane = corner.position.plane;
    f->left = f->right = {corner.position, 0};
    f->leftVector = f->rightVector = {0, 0};
    return f->path->nodeByTrapezoid[PathTrapezoidOf(corner.position)->id]->chainIndex;
}

}  // namespace

float PathCross(const Vec2& a, const Vec2& b) {
    if (IsZero(a) || IsZero(b))
        return 0;
    float c = a.x * b.y - a.y * b.x;
    if (-0.01f < c && c < 0.01f)
        return 0;
    if (c <= -1 || c >= 1)
        return c;
    float la = sqrtf(a.x * a.x + a.y * a.y), lb = sqrtf(b.x * b.x + b.y * b.y);
    float n = (a.x / la) * (b.y / lb) - (a.y / la) * (b.x / lb);
    if (-0.01f <= n && n < 0.01f)
        return 0;
    return c;
}

bool PathPortalWindow(const PathTrapezoid* from, bool leftSide, const PathTrapezoid* to, Vec2* top, Vec2* bottom) {
    // own side edge against the other's opposite side edge
    Vec2 ownTop = leftSide ? Vec2{from->xTopLeft, from->yTop} : Vec2{from->xTopRight, from->yTop};
    Vec2 ownBottom = leftSide ? Vec2{from->xBottomLeft, from->yBottom} : Vec2{from->xBottomRight, from->yBottom};
    Vec2 toTop = leftSide ? Vec2{to->xTopRight, to->yTop} : Vec2{to->xTopLeft, to->yTop};
    Vec2 toBottom = leftSide ? Vec2{to->xBottomRight, to->yBottom} : Vec2{to->xBottomLeft, to->yBottom};
    *top = ownTop.y < toTop.y ? ownTop : toTop;
    *bottom = ownBottom.y > toBottom.y ? ownBottom : toBottom;
    return !(bottom->y > top->y);
}

const PathPortal* PathPortalPartner(const PathState* path, uint32_t plane, uint16_t portal) {
    const TArray<PathMap>& maps = path->staticData->map;
    if (portal == PATH_PORTAL_NONE || plane >= maps.Count())
        return nullptr;
    const PathMap& map = maps[plane];
    ASSERT_MSG(portal < map.portalCount, "index < pathMap.portalCount");
    return map.portals[portal].pair;
}

void PathFunnel(PathState* path, const PathPosition& start, const PathPosition& goal, unsigned maxCount,
                unsigned* pathCount, PathPosition* pathArray) {
    Funnel f;
    f.path = path;
    f.apex = start;
    f.left = f.right = {start, 0};
    f.leftVector = f.rightVector = {0, 0};
    f.plane = start.plane;
    f.lastX = f.lastY = INFINITY;
    f.lastPlane = 0xFFFFFFFF;
    f.out = f.outEnd = pathArray;
    f.outLimit = pathArray + maxCount;
    path->crossings.SetCount(0);

    const TArray<PathNode*>& chain = path->chain;
    unsigned at = 0;
    for (unsigned steps = 0;; ++steps) {
        if (steps == STEP_BOUND) {
            // Ends the route as written so far.
            if (!EventIsPlayback())
                LogWrite(LOG_TYPE_PERF, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)", PathLogMissionId(),
                         PathLogBits(start.position.x), PathLogBits(start.position.y), start.plane, PathLogBits(goal.position.x),
                         PathLogBits(goal.position.y), goal.plane);
            break;
        }
        if (at + 1 >= chain.Count()) {
            Vec2 v = Sub(goal.position, f.apex.position);
            if (PathCross(v, f.leftVector) < 0) {
                at = Restart(&f, f.left);
                continue;
            }
            if (PathCross(v, f.rightVector) > 0) {
                at = Restart(&f, f.right);
                continue;
            }
            WriteCrossingsAndPoint(&f, goal);
            break;
        }
        const PathTrapezoid* c = PathTrapezoidOf(chain[at]->position);
        const PathTrapezoid* d = PathTrapezoidOf(chain[at + 1]->position);
        Vec2 l, r;
        if (d == c->above[0] || d == c->above[1]) {
            l = {fmaxf(c->xTopLeft, d->xBottomLeft), c->yTop};
            r = {fminf(c->xTopRight, d->xBottomRight), c->yTop};
        } else if (d == c->below[0] || d == c->below[1]) {
            l = {fminf(c->xBottomRight, d->xTopRight), c->yBottom};
            r = {fmaxf(c->xBottomLeft, d->xTopLeft), c->yBottom};
        } else {
            bool found = false;
            for (int side = 0; side < 2 && !found; ++side) {
                bool leftSide = side == 1;  // the right portal is tried first
                const PathPortal* partner =
                    PathPortalPartner(path, f.plane, leftSide ? c->portalLeft : c->portalRight);
                if (!partner)
                    continue;
                for (uint32_t i = 0; i < partner->trapezoidCount && !found; ++i) {
                    if (partner->trapezoids[i] != d)
                        continue;
                    Vec2 top, bottom;
                    PathPortalWindow(c, leftSide, d, &top, &bottom);
                    l = leftSide ? bottom : top;
                    r = leftSide ? top : bottom;
                    f.plane = partner->map;
                    path->crossings.Add({top, Sub(bottom, top), f.plane, d});
                    found = true;
                }
            }
            if (!found) {
                if (!EventIsPlayback())
                    LogWrite(LOG_TYPE_PERF, "Next pathing trapezoid not found");
                break;
            }
        }
        Vec2 vL = Sub(l, f.apex.position), vR = Sub(r, f.apex.position);
        uint32_t crossingCount = path->crossings.Count();
        bool leftMoves = PathCross(vL, f.leftVector) >= 0;
        bool rightMoves = PathCross(vR, f.rightVector) <= 0;
        Corner newLeft = leftMoves ? Corner{{l, f.plane, d}, crossingCount} : f.left;
        Corner newRight = rightMoves ? Corner{{r, f.plane, d}, crossingCount} : f.right;
        Vec2 newLeftVector = leftMoves ? vL : f.leftVector;
        Vec2 newRightVector = rightMoves ? vR : f.rightVector;
        if (IsZero(f.leftVector) || PathCross(newLeftVector, newRightVector) <= 0) {
            f.left = newLeft, f.right = newRight;
            f.leftVector = newLeftVector, f.rightVector = newRightVector;
            ++at;
            continue;
        }
        // The sides crossed: the route bends at the corner the moving side passed.
        if (leftMoves && !rightMoves) {
            at = Restart(&f, f.right);
        } else if (rightMoves && !leftMoves) {
            at = Restart(&f, f.left);
        } else {
            float dl = MathDistanceSq2(f.apex.position, l), dr = MathDistanceSq2(f.apex.position, r);
            Restart(&f, dr > dl ? f.left : f.right);
        }
    }
    *pathCount = (unsigned)(f.outEnd - f.out);
}
