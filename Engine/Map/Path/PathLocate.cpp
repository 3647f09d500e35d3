#include "Engine/Map/Path/PathLocate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"

#include <math.h>

namespace {

constexpr unsigned WALK_BOUND = 49999;
constexpr float BUFFER_SQ = PATH_BUFFER_DISTANCE * PATH_BUFFER_DISTANCE;
constexpr float EDGE_INSET = 0.01f;

float Side(const Vec2& p, float ax, float ay, float bx, float by) {
    return (p.y - ay) * (bx - ax) - (by - ay) * (p.x - ax);
}

// The point of segment a-b nearest to p; a zero-length segment gives its end.
Vec2 Nearest(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 d = {b.x - a.x, b.y - a.y};
    float len = d.x * d.x + d.y * d.y;
    if (len == 0)
        return b;
    float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return {a.x + t * d.x, a.y + t * d.y};
}

float DistSq(const Vec2& a, const Vec2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

void Push(PathState* path, const PathDagNode* node) {
    path->dagStack.Add(node);
}

}  // namespace

bool PathTrapezoidContains(const Vec2& p, const PathTrapezoid* t) {
    if (!(t->yBottom < p.y && p.y < t->yTop))
        return false;
    if (Side(p, t->xTopLeft, t->yTop, t->xBottomLeft, t->yBottom) < 0)
        return false;
    if (Side(p, t->xTopRight, t->yTop, t->xBottomRight, t->yBottom) > 0)
        return false;
    return true;
}

float PathTrapezoidDistance(const Vec2& p, const PathTrapezoid* t) {
    if (PathTrapezoidContains(p, t))
        return 0;
    Vec2 tl = {t->xTopLeft, t->yTop}, tr = {t->xTopRight, t->yTop};
    Vec2 bl = {t->xBottomLeft, t->yBottom}, br = {t->xBottomRight, t->yBottom};
    float best = DistSq(p, Nearest(p, tl, tr));
    best = fminf(best, DistSq(p, Nearest(p, tr, br)));
    best = fminf(best, DistSq(p, Nearest(p, br, bl)));
    best = fminf(best, DistSq(p, Nearest(p, bl, tl)));
    return best;
}

const PathTrapezoid* FindTrapezoid(PathState* path, const PathPosition& position) {
    const PathStaticData* data = path->staticData;
    if (position.plane >= data->map.Count())
        return nullptr;
    const Vec2& p = position.position;
    path->dagStack.SetCount(0);
    Push(path, data->map[position.plane].root);
    for (unsigned walked = 0; path->dagStack.Count(); ++walked) {
        if (walked == WALK_BOUND) {
            LogWrite(LOG_TYPE_PERF, "Path: FindTrapezoid loop count exceeded");
            path->dagStack.SetCount(0);
            return nullptr;
        }
        const PathDagNode* node = path->dagStack.Pop();
        if (!node)
            continue;
        if (node->type == PATH_SINK_NODE) {
            path->dagStack.SetCount(0);
            return ((const PathSinkNode*)node)->trapezoid;
        }
        if (node->type == PATH_Y_NODE) {
            const PathYNode* y = (const PathYNode*)node;
            float d = p.y - y->y;
            if (d == 0)
                d = p.x - y->x;
            if (d > 0) {
                Push(path, y->childAbove);
            } else if (d < 0) {
                Push(path, y->childBelow);
            } else {
                // The point itself: the node above is tried first.
                Push(path, y->childBelow);
                Push(path, y->childAbove);
            }
        } else {
            ASSERT_MSG(node->type == PATH_X_NODE, "curr->type == X_NODE");
            const PathXNode* x = (const PathXNode*)node;
            float s = (p.y - x->y) * x->dx - (p.x - x->x) * x->dy;
            if (s > 0) {
                Push(path, x->child1);
            } else if (s < 0) {
                Push(path, x->child0);
            } else {
                Push(path, x->child0);
                Push(path, x->child1);
            }
        }
    }
    return nullptr;
}

const PathTrapezoid* FindBufferTrapezoid(PathState* path, const PathPosition& position) {
    const PathStaticData* data = path->staticData;
    if (position.plane >= data->map.Count())
        return nullptr;
    ASSERT_MSG(!path->nodeCache.m_count, "nodeCache.IsEmpty()");
    const Vec2& p = position.position;
    path->dagStack.SetCount(0);
    Push(path, data->map[position.plane].root);
    float best = INFINITY;
    const PathTrapezoid* result = nullptr;
    for (unsigned walked = 0; path->dagStack.Count(); ++walked) {
        if (walked == WALK_BOUND) {
            LogWrite(LOG_TYPE_PERF, "Path: FindBufferTrapezoid loop count exceeded");
            result = nullptr;
            break;
        }
        const PathDagNode* node = path->dagStack.Pop();
        if (!node || IdCacheContains(&path->nodeCache, node->id))
            continue;
        IdCacheAddArray(&path->nodeCache, 1, &node->id);
        if (node->type == PATH_Y_NODE) {
            const PathYNode* y = (const PathYNode*)node;
            float d = p.y - y->y;
            if (d > PATH_BUFFER_DISTANCE) {
                Push(path, y->childAbove);
            } else {
                Push(path, y->childBelow);
                if (d >= -PATH_BUFFER_DISTANCE)
                    Push(path, y->childAbove);
            }
        } else if (node->type == PATH_X_NODE) {
            const PathXNode* x = (const PathXNode*)node;
            float length = x->dx * x->dx + x->dy * x->dy;
            float f = (p.y - x->y) * x->dx - (p.x - x->x) * x->dy;
            if (length > 0) {
                MathFastRecipSqrt(&length);
                f *= length;
            }
            if (f > PATH_BUFFER_DISTANCE) {
                Push(path, x->child1);
            } else {
                Push(path, x->child0);
                if (f >= -PATH_BUFFER_DISTANCE)
                    Push(path, x->child1);
            }
        } else {
            ASSERT_MSG(node->type == PATH_SINK_NODE, "curr->type == SINK_NODE");
            const PathTrapezoid* t = ((const PathSinkNode*)node)->trapezoid;
            float q = PathTrapezoidDistance(p, t);
            if (q == 0) {
                result = t;
                break;
            }
            if (q < best && q < BUFFER_SQ) {
                best = q;
                result = t;
            }
        }
    }
    path->dagStack.SetCount(0);
    IdCacheClear(&path->nodeCache);
    return result;
}

const PathTrapezoid* PathLocatePosition(PathState* path, const PathPosition& position, PathPosition* out) {
    out->position = position.position;
    out->plane = position.plane;
    out->trapezoid = nullptr;
    if (const PathTrapezoid* t = FindTrapezoid(path, position)) {
        out->trapezoid = t;
        return t;
    }
    const PathTrapezoid* t = FindBufferTrapezoid(path, position);
    if (!t)
        return nullptr;
    const Vec2& p = position.position;
    Vec2 tl = {t->xTopLeft, t->yTop}, tr = {t->xTopRight, t->yTop};
    Vec2 bl = {t->xBottomLeft, t->yBottom}, br = {t->xBottomRight, t->yBottom};
    Vec2 candidates[4];
    candidates[0] = tr.x > tl.x ? Nearest(p, tl, tr) : tl;
    candidates[1] = br.x > bl.x ? Nearest(p, bl, br) : bl;
    // The sides are taken from ends moved inward, so that the point lands inside.
    if (tr.x - tl.x >= 2 * EDGE_INSET)
        tl.x += EDGE_INSET, tr.x -= EDGE_INSET;
    if (br.x - bl.x >= 2 * EDGE_INSET)
        bl.x += EDGE_INSET, br.x -= EDGE_INSET;
    candidates[2] = Nearest(p, tr, br);
    candidates[3] = Nearest(p, tl, bl);
    float best = INFINITY;
    for (const Vec2& c : candidates) {
        float d = DistSq(p, c);
        if (d < best) {
            best = d;
            out->position = c;
        }
    }
    out->trapezoid = t;
    return t;
}
