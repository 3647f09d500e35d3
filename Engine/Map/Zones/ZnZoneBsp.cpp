#include "Engine/Map/Zones/ZnZoneBsp.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"

// Every step below is evaluated in the order written: the ground cover placed from these
// tests feeds the path checksum.
static float Side(const ZoneBspNode& n, float px, float py) {
    return (px - n.x) * n.dy - (py - n.y) * n.dx;
}

static int32_t NewNode(ZoneSet* set, const Vec2& start, const Vec2& vec) {
    return (int32_t)set->nodes.Add(ZoneBspNode{start.x, start.y, vec.x, vec.y, -1, -1});
}

// The piece cut at the node's line at fraction t: front and back parts.
static void Split(const ZoneBspNode& n, const Vec2& start, const Vec2& vec, float t, ZoneBspItem* front,
                  ZoneBspItem* back) {
    Vec2 cut = {t * vec.x, t * vec.y};
    ZoneBspItem first = {-1, start, cut};
    ZoneBspItem second = {-1, {start.x + cut.x, start.y + cut.y}, {vec.x - cut.x, vec.y - cut.y}};
    if (Side(n, start.x, start.y) < 0) {
        *back = first;
        *front = second;
    } else {
        *front = first;
        *back = second;
    }
}

static bool Fraction(const ZoneBspNode& n, const Vec2& start, const Vec2& vec, float* t) {
    float u;
    return MathLineIntersect2(start, vec, Vec2{n.x, n.y}, Vec2{n.dx, n.dy}, t, &u);
}

// A piece goes to a child: a new node there when the child is missing, else a work item.
static void Place(ZoneSet* set, int32_t node, bool front, const ZoneBspItem& piece) {
    int32_t child = front ? set->nodes[node].front : set->nodes[node].back;
    if (child >= 0) {
        set->itemStack.Add(ZoneBspItem{child, piece.start, piece.vec});
        return;
    }
    int32_t made = NewNode(set, piece.start, piece.vec);
    (front ? set->nodes[node].front : set->nodes[node].back) = made;
}

static void Insert(ZoneSet* set, int32_t root, const Vec2& a, const Vec2& b) {
    set->itemStack.Clear();
    set->itemStack.Add(ZoneBspItem{root, a, {b.x - a.x, b.y - a.y}});
    while (set->itemStack.Count()) {
        ZoneBspItem item = set->itemStack.Pop();
        int32_t node = item.node;
        for (;;) {
            ZoneBspNode n = set->nodes[node];
            float t;
            if (Fraction(n, item.start, item.vec, &t) && t > 0.0001f && t < 0.9999f) {
                ZoneBspItem front, back;
                Split(n, item.start, item.vec, t, &front, &back);
                Place(set, node, true, front);
                Place(set, node, false, back);
                break;
            }
            float mx = item.start.x + item.vec.x / 2;
            float my = item.start.y + item.vec.y / 2;
            bool front = Side(n, mx, my) > 0;
            int32_t child = front ? n.front : n.back;
            if (child < 0) {
                int32_t made = NewNode(set, item.start, item.vec);
                (front ? set->nodes[node].front : set->nodes[node].back) = made;
                break;
            }
            node = child;
        }
    }
}

void ZoneBspBuild(ZoneSet* set, IZones::Zone* zone) {
    uint32_t v = zone->vertexCount;
    ASSERT(zone->vertexCount > 2);
    const Vec2* p = set->vertices.Ptr() + zone->firstVertex;
    RandomPm random;
    RandomPmInit(&random, 0);
    TArray<uint32_t> edges;
    edges.SetCount(v - 1);
    for (uint32_t k = 0; k + 1 < v; ++k)
        edges[k] = k;
    for (uint32_t i = 0; i + 1 < v; ++i) {
        uint32_t j = RandomPmNext(&random) % (v - 1);
        uint32_t swap = edges[i];
        edges[i] = edges[j];
        edges[j] = swap;
    }
    // Insertion may grow the node array: the vertices are copied first.
    TArray<Vec2> corners;
    corners.Add(p, v);
    const Vec2& r0 = corners[edges[0]];
    const Vec2& r1 = corners[edges[0] + 1];
    zone->bspRoot = NewNode(set, r0, Vec2{r1.x - r0.x, r1.y - r0.y});
    for (uint32_t i = 1; i + 1 < v; ++i)
        Insert(set, zone->bspRoot, corners[edges[i]], corners[edges[i] + 1]);
    Insert(set, zone->bspRoot, corners[v - 1], corners[0]);
}

bool ZoneBspPointInside(const ZoneSet* set, const IZones::Zone* zone, const Vec2& p) {
    int32_t node = zone->bspRoot;
    if (node < 0)
        return false;
    for (;;) {
        const ZoneBspNode& n = set->nodes[node];
        if (Side(n, p.x, p.y) > 0) {
            if (n.front < 0)
                return true;
            node = n.front;
        } else {
            if (n.back < 0)
                return false;
            node = n.back;
        }
    }
}

bool ZoneBspPointInsideMargin(ZoneSet* set, const IZones::Zone* zone, const Vec2& p, float margin) {
    float marginSq = margin * margin;
    set->nodeStack.Clear();
    set->nodeStack.Add(zone->bspRoot);
    while (set->nodeStack.Count()) {
        int32_t node = set->nodeStack.Pop();
        while (node >= 0) {
            const ZoneBspNode& n = set->nodes[node];
            float qx = p.x - n.x;
            float qy = p.y - n.y;
            float recip = n.dx * n.dx + n.dy * n.dy;
            MathFastRecip(&recip);
            float t = (qx * n.dx + qy * n.dy) * recip;
            float wx = qx - n.dx * t;
            float wy = qy - n.dy * t;
            if (wx * wx + wy * wy < marginSq) {
                if (n.front < 0 || n.back < 0)
                    return false;
                set->nodeStack.Add(n.front);
                set->nodeStack.Add(n.back);
                break;
            }
            if (Side(n, p.x, p.y) > 0) {
                node = n.front;  // a missing child ends this path inside
            } else {
                if (n.back < 0)
                    return false;
                node = n.back;
            }
        }
    }
    return true;
}

void ZoneBspClassifySegment(ZoneSet* set, const IZones::Zone* zone, const Vec2& start, const Vec2& vec, bool* touches,
                            bool* wholly) {
    *touches = false;
    *wholly = true;
    if (zone->bspRoot < 0) {
        *wholly = false;
        return;
    }
    set->itemStack.Clear();
    set->itemStack.Add(ZoneBspItem{zone->bspRoot, start, vec});
    while (set->itemStack.Count()) {
        ZoneBspItem item = set->itemStack.Pop();
        int32_t node = item.node;
        for (;;) {
            const ZoneBspNode n = set->nodes[node];
            float s0 = Side(n, item.start.x, item.start.y);
            float s1 = Side(n, item.start.x + item.vec.x, item.start.y + item.vec.y);
            float t;
            if (((s0 < 0 && 0 < s1) || (s1 < 0 && 0 < s0)) && Fraction(n, item.start, item.vec, &t)) {
                ZoneBspItem front, back;
                Split(n, item.start, item.vec, t, &front, &back);
                if (n.front < 0)
                    *touches = true;
                else
                    set->itemStack.Add(ZoneBspItem{n.front, front.start, front.vec});
                if (n.back < 0)
                    *wholly = false;
                else
                    set->itemStack.Add(ZoneBspItem{n.back, back.start, back.vec});
                break;
            }
            if (s0 <= 0) {
                if (n.back < 0) {
                    *wholly = false;
                    break;
                }
                node = n.back;
            } else {
                if (n.front < 0) {
                    *touches = true;
                    break;
                }
                node = n.front;
            }
        }
    }
}
