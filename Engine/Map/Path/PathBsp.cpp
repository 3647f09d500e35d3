#include "Engine/Map/Path/PathBsp.h"

#include <algorithm>
#include <math.h>

struct PathBspNode {
    double x0, y0, x1, y1, dx, dy;
    bool portal;
    PathBspNode* front;
    PathBspNode* back;
};

struct PathBspRange {
    double low, high;
    PathBspRange* next;
};

static const char* const NODE_LABEL = "IPath::BspNode";
static const char* const RANGE_LABEL = "IPath::RangeEntry";

void PathSegmentBspCreate(PathSegmentBsp* bsp) {
    bsp->root = nullptr;
    PoolInit(&bsp->nodePool);
    PoolInit(&bsp->rangePool);
    bsp->ranges = nullptr;
}

void PathSegmentBspFree(PathSegmentBsp* bsp) {
    // Every node and range entry lives in the pools.
    PoolFreeAll(&bsp->nodePool);
    PoolFreeAll(&bsp->rangePool);
    bsp->root = nullptr;
    bsp->ranges = nullptr;
    bsp->slots.Clear();
    bsp->stack.Clear();
    bsp->work.Clear();
}

static void ClearRanges(PathSegmentBsp* bsp) {
    for (PathBspRange* r = bsp->ranges; r;) {
        PathBspRange* next = r->next;
        PoolFree(&bsp->rangePool, r);
        r = next;
    }
    bsp->ranges = nullptr;
}

// Disjoint ascending intervals; an overlapping insert widens the entry it meets and
// swallows the following ones it reaches.
static void AddRange(PathSegmentBsp* bsp, double low, double high) {
    PathBspRange** link = &bsp->ranges;
    while (*link && (*link)->high < low)
        link = &(*link)->next;
    PathBspRange* at = *link;
    if (!at || at->low > high) {
        PathBspRange* r = (PathBspRange*)PoolAlloc(&bsp->rangePool, sizeof(PathBspRange), RANGE_LABEL);
        r->low = low;
        r->high = high;
        r->next = at;
        *link = r;
        return;
    }
    at->low = std::min(at->low, low);
    at->high = std::max(at->high, high);
    while (at->next && at->next->low <= high) {
        PathBspRange* gone = at->next;
        at->high = std::max(at->high, gone->high);
        at->next = gone->next;
        PoolFree(&bsp->rangePool, gone);
    }
}

static PathBspNode* NewNode(PathSegmentBsp* bsp, const PathSegment& s) {
    PathBspNode* n = (PathBspNode*)PoolAlloc(&bsp->nodePool, sizeof(PathBspNode), NODE_LABEL);
    n->x0 = s.x0;
    n->y0 = s.y0;
    n->x1 = s.x1;
    n->y1 = s.y1;
    n->dx = s.dx;
    n->dy = s.dy;
    n->portal = s.portal != 0xFFFF;
    n->front = nullptr;
    n->back = nullptr;
    return n;
}

static void Visit(PathSegmentBsp* bsp, PathBspNode** child) {
    if (*child)
        bsp->stack.Add(*child);
    else
        bsp->slots.Add(child);
}

void PathSegmentBspInsert(PathSegmentBsp* bsp, const PathSegment& seg, PathSegment* out, TArray<PathBspCut>* cuts) {
    *out = seg;
    cuts->Clear();
    if (!bsp->root) {
        bsp->root = NewNode(bsp, seg);
        cuts->Add({0, 1});
        cuts->Add({1, 1});
        return;
    }
    ClearRanges(bsp);
    bsp->slots.Clear();
    bsp->stack.Clear();
    TArray<PathBspCut>& work = bsp->work;
    work.Clear();
    work.Add({0, 1});
    work.Add({1, 1});
    const double sx = seg.x0, sy = seg.y0, dx = seg.dx, dy = seg.dy;
    const double ex0 = seg.x1, ey0 = seg.y1;
    bsp->stack.Add(bsp->root);
    while (bsp->stack.Count()) {
        PathBspNode* n = bsp->stack.Pop();
        for (;;) {
            const double qx = n->x0, qy = n->y0, ex = n->dx, ey = n->dy;
            double den = dx * ey - ex * dy;
            if (den != 0) {
                double t = (ex * (sy - qy) - ey * (sx - qx)) / den;
                double u = ((sy - qy) * dx - dy * (sx - qx)) / den;
                if (t > 0 && t < 1) {
                    if (u == 0 || u == 1)
                        work.Add({t, 0});
                    else if (u > 0 && u < 1)
                        work.Add({t, 1});
                    Visit(bsp, &n->front);
                    Visit(bsp, &n->back);
                    break;
                }
                if (t == 0 && (u == 0 || u == 1))
                    work[0].vertex = 0;
                if (t == 1 && (u == 0 || u == 1))
                    work[1].vertex = 0;
            } else if (ex * (sy - qy) - ey * (sx - qx) == 0) {
                // On the node's line: its ends as fractions along the segment.
                if ((sx == n->x0 && sy == n->y0) || (sx == n->x1 && sy == n->y1))
                    work[0].vertex = 0;
                if ((ex0 == n->x0 && ey0 == n->y0) || (ex0 == n->x1 && ey0 == n->y1))
                    work[1].vertex = 0;
                double f0, f1;
                if (fabs(dx) > fabs(dy)) {
                    f0 = (n->x0 - sx) / dx;
                    f1 = (n->x1 - sx) / dx;
                } else {
                    f0 = (n->y0 - sy) / dy;
                    f1 = (n->y1 - sy) / dy;
                }
                double low = std::min(f0, f1), high = std::max(f0, f1);
                if (low > 0 && low < 1)
                    work.Add({low, 0});
                if (high > 0 && high < 1)
                    work.Add({high, 0});
                if (high > 0 && low < 1)
                    AddRange(bsp, low, high);
            }
            double a = (sx - qx) * ey - ex * (sy - qy);
            double b = (ex0 - qx) * ey - ex * (ey0 - qy);
            PathBspNode** next;
            if (a < 0 && b < 0)
                next = &n->front;
            else if (a > 0 && b > 0)
                next = &n->back;
            else {
                Visit(bsp, &n->front);
                Visit(bsp, &n->back);
                break;
            }
            if (!*next) {
                bsp->slots.Add(next);
                break;
            }
            n = *next;
        }
    }
    const PathBspRange* first = bsp->ranges;
    while (first && !(first->high > 0))
        first = first->next;
    if (first && first->low <= 0 && first->high >= 1)
        return;
    std::stable_sort(work.Ptr(), work.Term(), [](const PathBspCut& a, const PathBspCut& b) { return a.t < b.t; });
    for (unsigned i = 0; i < work.Count(); ++i) {
        const PathBspCut& c = work[i];
        bool covered = false;
        for (const PathBspRange* r = bsp->ranges; r && !covered; r = r->next)
            covered = c.t > r->low && c.t < r->high;
        if (covered)
            continue;
        if (cuts->Count() && cuts->Top().t == c.t) {
            cuts->Top().vertex &= c.vertex;
            continue;
        }
        cuts->Add(c);
    }
    if (!cuts->Count())
        return;
    double tf = (*cuts)[0].t, tl = cuts->Top().t;
    // The segment's own ends where the cuts are its ends, so that they meet the vertex table.
    out->x0 = tf == 0 ? sx : sx + tf * dx;
    out->y0 = tf == 0 ? sy : sy + tf * dy;
    out->x1 = tl == 1 ? ex0 : sx + tl * dx;
    out->y1 = tl == 1 ? ey0 : sy + tl * dy;
    out->dx = out->x1 - out->x0;
    out->dy = out->y1 - out->y0;
    for (unsigned i = 0; i < bsp->slots.Count(); ++i)
        *bsp->slots[i] = NewNode(bsp, *out);
}

unsigned PathSegmentBspNodeCount(const PathSegmentBsp* bsp) {
    unsigned count = 0;
    TArray<const PathBspNode*> stack{64};
    if (bsp->root)
        stack.Add(bsp->root);
    while (stack.Count()) {
        const PathBspNode* n = stack.Pop();
        ++count;
        if (n->front)
            stack.Add(n->front);
        if (n->back)
            stack.Add(n->back);
    }
    return count;
}
