#include "Engine/Map/Path/PathBuild.h"

#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Path/PathImport.h"
#include "Engine/Map/Services/MsProgress.h"

#include <algorithm>
#include <deque>
#include <math.h>
#include <vector>

namespace {

constexpr double TOL = PATH_BUILD_TOLERANCE;
constexpr double INF = INFINITY;
constexpr uint32_t TABLE_HASH_SEED = 844963502;

enum : uint8_t { X_NODE = 0, Y_NODE = 1, SINK_NODE = 2 };
enum { SIDE_LEFT = 0, SIDE_RIGHT = 1 };

struct Node;

// A trapezoid of the build: its corners' x at the top and bottom lines, and the points that
// made those lines (the top point, the bottom point).
struct Trap {
    uint32_t id;
    uint32_t out;  // index in the written records
    Trap* above[2];
    Trap* below[2];
    uint16_t portalLeft, portalRight;
    const PathSegment* left;  // null: open to -infinity
    const PathSegment* right;
    double xTopLeft, xTopRight, topX, topY;
    double xBottomLeft, xBottomRight, botX, botY;
    Node* sink;
    Trap* prev;  // live list
    Trap* next;
    bool live;
    bool removed;  // cut out by the zero-height pass, freed at the pass's end
};

// A node of the query graph; a sink that is split or threaded becomes a test in place, so
// every parent sees the change.
struct Node {
    uint8_t type;
    bool reached;   // a sink whose trapezoid a seed reaches
    bool numbered;  // numbered for writing; the prune's mark while it runs
    uint32_t id;
    uint32_t out;
    uint32_t stamp;
    PathSegment seg;  // X_NODE: the whole segment
    double px, py;    // Y_NODE
    Node* c0;         // X: left, Y: above
    Node* c1;         // X: right, Y: below
    Trap* trap;       // SINK_NODE
};

struct VertexKey {
    double x, y;
    unsigned GetHash() const {
        double both[2] = {x, y};
        return HashTableBytes(TABLE_HASH_SEED, both, sizeof(both));
    }
    bool operator==(const VertexKey& o) const { return x == o.x && y == o.y; }
};
struct Vertex : VertexKey {
    uint32_t index;
    THashLink m_hashLink;
};

struct PortalRec {
    uint16_t targetMap, id;
    uint8_t sides;
    std::vector<Trap*> tags[2];
    uint32_t count[2] = {0, 0};
    uint32_t first[2] = {0, 0};
};

}  // namespace

struct PathPortalLink {
    THashKeyDword key;
    double topX, topY, botX, botY;
    THashLink m_hashLink;
    unsigned GetHash() const { return key.GetHash(); }
    bool operator==(const THashKeyDword& k) const { return key == k; }
    operator const THashKeyDword&() const { return key; }
};

struct PathPortalLinkTable {
    THash<PathPortalLink, THashKeyDword> table{&PathPortalLink::m_hashLink};
    std::vector<PathPortalLink*> links;
};

PathPortalLinkTable* PathPortalLinkTableCreate() {
    return new PathPortalLinkTable();
}

void PathPortalLinkTableFree(PathPortalLinkTable* t) {
    if (!t)
        return;
    for (PathPortalLink* link : t->links) {
        t->table.Unlink(link);
        delete link;
    }
    delete t;
}

namespace {

class Builder {
public:
    Builder(unsigned mapIndex, PathPortalLinkTable* links)
        : m_map(mapIndex), m_links(links), m_vertices(&Vertex::m_hashLink) {}
    ~Builder() {
        for (Vertex* v : m_vertexOrder) {
            m_vertices.Unlink(v);
            delete v;
        }
    }

    bool Build(const PathSegment* segs, unsigned count, const PathPortalDef* portals, unsigned portalCount,
               const PathSeedPoint* seeds, unsigned seedCount, MsProgress* progress);
    void Write(const PathSeedPoint* seeds, unsigned seedCount, PathPlaneRecords* r);
    bool Failed() const { return m_failed; }

private:
    bool Fail(const char* check) {
        if (!m_failed)
            LogWrite(LOG_TYPE_ERROR, "Path build: map %u: %s", m_map, check);
        m_failed = true;
        return false;
    }

    Trap* NewTrap() {
        m_traps.emplace_back();
        Trap* t = &m_traps.back();
        *t = {};
        t->id = ++m_trapCounter;
        t->portalLeft = t->portalRight = 0xFFFF;
        t->live = true;
        t->prev = m_tail;
        if (m_tail)
            m_tail->next = t;
        else
            m_head = t;
        m_tail = t;
        ++m_liveCount;
        return t;
    }
    void FreeTrap(Trap* t) {
        if (!t->live)
            return;
        t->live = false;
        (t->prev ? t->prev->next : m_head) = t->next;
        (t->next ? t->next->prev : m_tail) = t->prev;
        --m_liveCount;
    }
    Node* NewNode(uint8_t type) {
        m_nodes.emplace_back();
        Node* n = &m_nodes.back();
        *n = {};
        n->type = type;
        n->id = ++m_nodeCounter;
        return n;
    }
    Node* NewSink(Trap* t) {
        Node* n = NewNode(SINK_NODE);
        n->trap = t;
        t->sink = n;
        return n;
    }

    // The vertex table: truncated to 0.01, kept in insertion order.
    static VertexKey Truncate(double x, double y) { return {trunc(x / 0.01) * 0.01, trunc(y / 0.01) * 0.01}; }
    void AddVertex(double x, double y) {
        VertexKey k = Truncate(x, y);
        if (m_vertices.Find(k))
            return;
        Vertex* v = new Vertex();
        v->x = k.x;
        v->y = k.y;
        v->index = (uint32_t)m_vertexOrder.size();
        m_vertexOrder.push_back(v);
        m_vertices.Add(v);
    }
    const Vertex* FindVertex(double x, double y) const { return m_vertices.Find(Truncate(x, y)); }

    double SideX(const PathSegment* s, bool isLeft, const Trap* t, bool top) {
        if (!s)
            return isLeft ? -INF : INF;
        double y = top ? t->topY : t->botY;
        if (fabs(s->y1 - s->y0) <= TOL)
            return top ? t->topX : t->botX;
        if (y == s->y0)
            return s->x0;
        if (y == s->y1)
            return s->x1;
        if (!s->dy) {
            Fail("segment.vector.y");
            return 0;
        }
        return s->x0 + (y - s->y0) / s->dy * s->dx;
    }
    void SetBounds(Trap* t) {
        t->xTopLeft = SideX(t->left, true, t, true);
        t->xTopRight = SideX(t->right, false, t, true);
        t->xBottomLeft = SideX(t->left, true, t, false);
        t->xBottomRight = SideX(t->right, false, t, false);
    }

    static double Side(const PathSegment& s, double x, double y) { return (y - s.y0) * s.dx - (x - s.x0) * s.dy; }
    static double XAt(const PathSegment& s, double y) {
        if (y == s.y0)
            return s.x0;
        if (y == s.y1)
            return s.x1;
        return s.x0 + (y - s.y0) / s.dy * s.dx;
    }

    Trap* Locate(double x, double y) const {
        const Node* n = m_root;
        for (unsigned guard = 0; n && guard < m_nodes.size() + 1; ++guard) {
            if (n->type == SINK_NODE)
                return n->trap;
            if (n->type == Y_NODE)
                n = (n->py < y || (n->py == y && n->px <= x)) ? n->c0 : n->c1;
            else
                n = Side(n->seg, x, y) <= 0 ? n->c0 : n->c1;
        }
        return nullptr;
    }

    static bool CrossesBottom(const PathSegment& s, const Trap* t) {
        if (!(fabs(s.y1 - s.y0) > TOL))
            return false;
        bool belowStart = fabs(s.y0 - t->botY) > TOL ? t->botY <= s.y0 : t->botX < s.x0;
        bool aboveEnd = fabs(s.y1 - t->botY) > TOL ? t->botY >= s.y1 : t->botX > s.x1;
        if (!belowStart || !aboveEnd)
            return false;
        double x = XAt(s, t->botY);
        return x >= t->xBottomLeft - TOL && x <= t->xBottomRight + TOL;
    }
    static bool CrossesTop(const PathSegment& s, const Trap* t) {
        if (!(fabs(s.y1 - s.y0) > TOL))
            return false;
        bool a = fabs(s.y1 - t->topY) > TOL ? s.y0 >= t->topY : t->topX > s.x1;
        bool b = fabs(s.y0 - t->topY) > TOL ? t->topY >= s.y1 : t->topX < s.x1;
        if (!a || !b)
            return false;
        double x = XAt(s, t->topY);
        return x >= t->xTopLeft - TOL && x <= t->xTopRight + TOL;
    }
    static bool StartIn(const PathSegment& s, const Trap* t) {
        if (!(s.y0 < t->topY))
            return false;
        if (!(fabs(s.y0 - t->botY) > TOL ? t->botY <= s.y0 : t->botX <= s.x0))
            return false;
        if (t->left && !(Side(*t->left, s.x0, s.y0) >= 0))
            return false;
        if (t->right && !(Side(*t->right, s.x0, s.y0) <= 0))
            return false;
        return true;
    }

    static void Replace(Trap** pair, const Trap* from, Trap* to) {
        if (pair[0] == from)
            pair[0] = to;
        else if (pair[1] == from)
            pair[1] = to;
    }

    // In place of a removed neighbour, without holes or the same neighbour twice.
    static void Relink(Trap** pair, const Trap* from, Trap* to) {
        Replace(pair, from, to);
        if (pair[1] == pair[0])
            pair[1] = nullptr;
        if (!pair[0]) {
            pair[0] = pair[1];
            pair[1] = nullptr;
        }
    }

    // Horizontal split at P; the old trapezoid's sink becomes a Y node.
    void Split(Trap* t, double px, double py, Trap** upperOut, Trap** lowerOut) {
        Trap* u = NewTrap();
        Trap* l = NewTrap();
        u->left = l->left = t->left;
        u->right = l->right = t->right;
        u->topX = t->topX;
        u->topY = t->topY;
        u->botX = l->topX = px;
        u->botY = l->topY = py;
        l->botX = t->botX;
        l->botY = t->botY;
        u->above[0] = t->above[0];
        u->above[1] = t->above[1];
        u->below[0] = l;
        l->below[0] = t->below[0];
        l->below[1] = t->below[1];
        l->above[0] = u;
        for (Trap* a : t->above)
            if (a)
                Replace(a->below, t, u);
        for (Trap* b : t->below)
            if (b)
                Replace(b->above, t, l);
        SetBounds(u);
        SetBounds(l);
        // A side opened by the portal trim keeps its line between the old corners.
        if (isfinite(t->topY) && isfinite(t->botY) && t->topY > t->botY) {
            double f = (t->topY - py) / (t->topY - t->botY);
            if (!t->left && isfinite(t->xTopLeft) && isfinite(t->xBottomLeft)) {
                u->xTopLeft = t->xTopLeft;
                l->xBottomLeft = t->xBottomLeft;
                u->xBottomLeft = l->xTopLeft = t->xTopLeft + (t->xBottomLeft - t->xTopLeft) * f;
            }
            if (!t->right && isfinite(t->xTopRight) && isfinite(t->xBottomRight)) {
                u->xTopRight = t->xTopRight;
                l->xBottomRight = t->xBottomRight;
                u->xBottomRight = l->xTopRight = t->xTopRight + (t->xBottomRight - t->xTopRight) * f;
            }
        }
        Node* n = t->sink;
        n->type = Y_NODE;
        n->px = px;
        n->py = py;
        n->trap = nullptr;
        n->c0 = NewSink(u);
        n->c1 = NewSink(l);
        FreeTrap(t);
        *upperOut = u;
        *lowerOut = l;
    }

    bool InsertSubsegment(const PathSegment* sub, const PathSegment& whole);
    void LinkEnd(Trap* o, Trap* l, Trap* r, Trap* (Trap::*side)[2], Trap* (Trap::*back)[2], bool lw, bool rw,
                 const char* noBack, const char* notOrig);
    void LinkLowerEnd(Trap* o, Trap* l, Trap* r);
    void LinkUpperEnd(Trap* o, Trap* l, Trap* r);
    void RemoveDegenerate();
    void MarkReached(const PathSeedPoint* seeds, unsigned seedCount);
    void Prune();
    void TrimPortalSides();
    void Portals();

    unsigned m_map;
    PathPortalLinkTable* m_links;
    bool m_failed = false;
    std::deque<Trap> m_traps;
    std::deque<Node> m_nodes;
    std::deque<PathSegment> m_subsegments;
    Trap* m_head = nullptr;
    Trap* m_tail = nullptr;
    unsigned m_liveCount = 0;
    uint32_t m_trapCounter = 0;
    uint32_t m_nodeCounter = 0;
    uint32_t m_stamp = 0;
    Node* m_root = nullptr;
    THash<Vertex, VertexKey> m_vertices;
    std::vector<Vertex*> m_vertexOrder;
    std::vector<PortalRec> m_portals;
    std::vector<Trap*> m_portalTrapezoids;
};

// The split's outer end: `side` is that end's neighbour list (below for the lower end), `back`
// the list by which those neighbours point at o; lw and rw say whether l and r keep a width
// there. One body for both ends, which mirror each other.
void Builder::LinkEnd(Trap* o, Trap* l, Trap* r, Trap* (Trap::*side)[2], Trap* (Trap::*back)[2], bool lw, bool rw,
                      const char* noBack, const char* notOrig) {
    Trap* s0 = (o->*side)[0];
    Trap* s1 = (o->*side)[1];
    (l->*side)[0] = (l->*side)[1] = (r->*side)[0] = (r->*side)[1] = nullptr;
    if (lw && rw) {
        (l->*side)[0] = s0;
        (r->*side)[0] = s1 ? s1 : s0;
    } else if (!lw && rw) {
        (r->*side)[0] = s0;
        (r->*side)[1] = s1;
    } else if (lw && !rw) {
        (l->*side)[0] = s0;
        (l->*side)[1] = s1;
    }
    if (s0 && s1) {
        for (Trap* n : l->*side)
            if (n)
                ((n->*back)[1] == o ? (n->*back)[1] : (n->*back)[0]) = l;
        for (Trap* n : r->*side)
            if (n)
                ((n->*back)[1] == o ? (n->*back)[1] : (n->*back)[0]) = r;
    } else if (s0) {
        Trap* (&b)[2] = s0->*back;
        if (!b[0]) {
            Fail(noBack);
            return;
        }
        if (b[0] == o && !b[1]) {
            if (!lw)
                b[0] = rw ? r : nullptr;
            else {
                b[0] = l;
                b[1] = rw ? r : nullptr;
            }
        } else if (b[0] == o) {
            if (lw)
                b[0] = l;
            else {
                b[0] = b[1];
                b[1] = nullptr;
            }
        } else if (b[1] == o) {
            b[1] = rw ? r : nullptr;
        } else {
            Fail(notOrig);
        }
    }
}

void Builder::LinkLowerEnd(Trap* o, Trap* l, Trap* r) {
    bool lw = !(fabs(l->xBottomRight - l->xBottomLeft) <= TOL);
    bool rw = !(fabs(r->xBottomRight - r->xBottomLeft) <= TOL);
    LinkEnd(o, l, r, &Trap::below, &Trap::above, lw, rw, "below->above[0]", "below->above[1] == orig");
}

void Builder::LinkUpperEnd(Trap* o, Trap* l, Trap* r) {
    bool lw = !(fabs(l->xTopRight - l->xTopLeft) <= TOL);
    bool rw = !(fabs(r->xTopRight - r->xTopLeft) <= TOL);
    LinkEnd(o, l, r, &Trap::above, &Trap::below, lw, rw, "above->below[0]", "above->below[1] == orig");
}

bool Builder::InsertSubsegment(const PathSegment* sub, const PathSegment& whole) {
    const PathSegment& s = *sub;
    const unsigned guardMax = m_liveCount + 2;
    // Upper end.
    Trap* t = Locate(s.x0 + 0.1 * (s.x1 - s.x0), s.y0 + 0.1 * (s.y1 - s.y0));
    if (!t)
        return Fail("curr->type == X_NODE");
    for (unsigned guard = 0; t->above[0] && guard < guardMax; ++guard) {
        Trap* c = nullptr;
        if (t->above[1]) {
            Trap* a0 = t->above[0];
            Trap* a1 = t->above[1];
            if (CrossesBottom(s, a0))
                c = a0;
            else if (CrossesBottom(s, a1))
                c = a1;
            else if (CrossesTop(s, a0))
                c = a0;
            else if (CrossesTop(s, a1))
                c = a1;
            else if (StartIn(s, a0))
                c = a0;
            else if (StartIn(s, a1))
                c = a1;
        } else if (CrossesTop(s, t->above[0]) || CrossesBottom(s, t->above[0]) || StartIn(s, t->above[0])) {
            c = t->above[0];
        }
        if (!c)
            break;
        bool below = s.y0 - c->botY > TOL || (fabs(c->botY - s.y0) <= TOL && s.x0 > c->botX);
        if (!below)
            break;
        t = c;
    }
    if (!(t->topX == s.x0 && t->topY == s.y0)) {
        Trap *u, *l;
        Split(t, s.x0, s.y0, &u, &l);
    }
    // Lower end.
    t = Locate(s.x1 - 0.1 * (s.x1 - s.x0), s.y1 - 0.1 * (s.y1 - s.y0));
    if (!t)
        return Fail("curr->type == X_NODE");
    for (unsigned guard = 0; t->below[0] && guard < guardMax; ++guard) {
        Trap* c = nullptr;
        if (t->below[1]) {
            Trap* b0 = t->below[0];
            Trap* b1 = t->below[1];
            if (CrossesTop(s, b0))
                c = b0;
            else if (CrossesTop(s, b1))
                c = b1;
            else if (CrossesBottom(s, b0))
                c = b0;
            else if (CrossesBottom(s, b1))
                c = b1;
            else if (StartIn(s, b0))
                c = b0;
            else if (StartIn(s, b1))
                c = b1;
        } else if (CrossesTop(s, t->below[0]) || CrossesBottom(s, t->below[0]) || StartIn(s, t->below[0])) {
            c = t->below[0];
        }
        if (!c)
            break;
        bool above = c->topY - s.y1 > TOL || (fabs(c->topY - s.y1) <= TOL && s.x1 < c->topX);
        if (!above)
            break;
        t = c;
    }
    if (!(t->botX == s.x1 && t->botY == s.y1)) {
        Trap *u, *l;
        Split(t, s.x1, s.y1, &u, &l);
        t = u;
    }
    // Thread upwards.
    std::vector<Trap*> chain;
    for (unsigned guard = 0;; ++guard) {
        if (guard > m_liveCount)
            return Fail("trapezoid->above[0]");
        chain.push_back(t);
        if (fabs(t->topY - s.y0) <= TOL && t->topX >= s.x0)
            break;
        if (!t->above[0])
            return Fail("trapezoid->above[0]");
        Trap* next = CrossesBottom(whole, t->above[0]) ? t->above[0] : t->above[1];
        if (!next)
            return Fail("trapezoid->above[1]");
        t = next;
    }
    const size_t n = chain.size();
    std::vector<Trap*> lp(n), rp(n);
    for (size_t i = 0; i < n; ++i) {
        Trap* o = chain[i];
        Trap* l = NewTrap();
        Trap* r = NewTrap();
        l->left = o->left;
        l->right = sub;
        r->left = sub;
        r->right = o->right;
        for (Trap* p : {l, r}) {
            p->topX = o->topX;
            p->topY = o->topY;
            p->botX = o->botX;
            p->botY = o->botY;
            SetBounds(p);
            NewSink(p);
        }
        lp[i] = l;
        rp[i] = r;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        Trap* o = chain[i];
        Trap* nx = chain[i + 1];
        if (nx == o->above[0]) {
            lp[i]->above[0] = lp[i + 1];
            rp[i]->above[0] = rp[i + 1];
            rp[i]->above[1] = o->above[1];
            if (o->above[1])
                Replace(o->above[1]->below, o, rp[i]);
        } else if (nx == o->above[1]) {
            lp[i]->above[0] = o->above[0];
            lp[i]->above[1] = lp[i + 1];
            if (o->above[0])
                Replace(o->above[0]->below, o, lp[i]);
            rp[i]->above[0] = rp[i + 1];
        } else {
            return Fail("orig->above[1] == next.orig");
        }
        if (o == nx->below[0]) {
            lp[i + 1]->below[0] = lp[i];
            rp[i + 1]->below[0] = rp[i];
            rp[i + 1]->below[1] = nx->below[1];
            if (nx->below[1])
                Replace(nx->below[1]->above, nx, rp[i + 1]);
        } else if (o == nx->below[1]) {
            lp[i + 1]->below[0] = nx->below[0];
            lp[i + 1]->below[1] = lp[i];
            if (nx->below[0])
                Replace(nx->below[0]->above, nx, lp[i + 1]);
            rp[i + 1]->below[0] = rp[i];
        } else {
            return Fail("orig->below[1] == prev.orig");
        }
    }
    LinkLowerEnd(chain[0], lp[0], rp[0]);
    LinkUpperEnd(chain[n - 1], lp[n - 1], rp[n - 1]);
    if (m_failed)
        return false;
    // The old sinks become segment tests.
    for (size_t i = 0; i < n; ++i) {
        Node* node = chain[i]->sink;
        node->type = X_NODE;
        node->seg = whole;
        node->trap = nullptr;
        node->c0 = lp[i]->sink;
        node->c1 = rp[i]->sink;
        FreeTrap(chain[i]);
    }
    // Pieces on one side with the same two sides become one.
    for (int side = 0; side < 2; ++side) {
        std::vector<Trap*>& pieces = side ? rp : lp;
        Trap* keep = pieces[0];
        for (size_t i = 1; i < n; ++i) {
            Trap* up = pieces[i];
            if (up->left != keep->left || up->right != keep->right) {
                keep = up;
                continue;
            }
            keep->above[0] = up->above[0];
            keep->above[1] = up->above[1];
            keep->xTopLeft = up->xTopLeft;
            keep->xTopRight = up->xTopRight;
            keep->topX = up->topX;
            keep->topY = up->topY;
            for (Trap* a : up->above)
                if (a)
                    Replace(a->below, up, keep);
            for (Trap* b : up->below)
                if (b && b != keep)
                    Replace(b->above, up, keep);
            Node* x = chain[i]->sink;
            (side ? x->c1 : x->c0) = keep->sink;
            up->sink->type = SINK_NODE;
            up->sink->trap = nullptr;
            FreeTrap(up);
        }
    }
    return true;
}

static bool IsFlat(const Trap* t) {
    return t->topY == t->botY && !t->above[1] && !t->below[1] && (!t->left || t->left->portal == 0xFFFF) &&
           (!t->right || t->right->portal == 0xFFFF);
}

void Builder::RemoveDegenerate() {
    for (bool removed = true; removed && !m_failed;) {
        removed = false;
        ++m_stamp;
        std::vector<Trap*> gone;
        std::vector<Node*> stack;
        if (m_root)
            stack.push_back(m_root);
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (n->stamp == m_stamp || n->type == SINK_NODE)
                continue;
            n->stamp = m_stamp;
            for (int c = 0; c < 2; ++c) {
                Node*& child = c ? n->c1 : n->c0;
                if (!child)
                    continue;
                if (child->type == SINK_NODE && child->trap && IsFlat(child->trap)) {
                    Trap* t = child->trap;
                    if (!t->removed) {
                        t->removed = true;
                        gone.push_back(t);
                        Trap* a = t->above[0];
                        Trap* b = t->below[0];
                        if (a)
                            Relink(a->below, t, b);
                        if (b)
                            Relink(b->above, t, a);
                    }
                    if (n->type == X_NODE) {
                        child = nullptr;
                    } else {
                        Trap* r = c == 0 ? t->below[0] : t->above[0];
                        for (unsigned guard = 0; r && IsFlat(r) && guard <= m_liveCount; ++guard)
                            r = c == 0 ? r->below[0] : r->above[0];
                        child = r && !IsFlat(r) && r->live ? r->sink : nullptr;
                    }
                    removed = true;
                    continue;
                }
                stack.push_back(child);
            }
        }
        for (Trap* t : gone) {
            t->sink->trap = nullptr;
            FreeTrap(t);
        }
    }
}

void Builder::MarkReached(const PathSeedPoint* seeds, unsigned seedCount) {
    std::vector<Trap*> stack;
    for (unsigned i = 0; i < seedCount; ++i) {
        Trap* t = Locate(seeds[i].x, seeds[i].y);
        if (t)
            stack.push_back(t);
        while (!stack.empty()) {
            Trap* c = stack.back();
            stack.pop_back();
            if (c->sink->reached)
                continue;
            c->sink->reached = true;
            for (Trap* n : {c->above[0], c->above[1], c->below[0], c->below[1]})
                if (n && n->live && !n->sink->reached)
                    stack.push_back(n);
        }
    }
}

void Builder::Prune() {
    if (!m_root)
        return;
    // Post-order over the graph, each node once: marked = not reached.
    ++m_stamp;
    const uint32_t doneStamp = ++m_stamp;
    const uint32_t openStamp = doneStamp - 1;
    std::vector<Node*> marked;
    std::vector<Node*> stack{m_root};
    auto isMarked = [&](const Node* n) { return n->numbered; };  // the mark while pruning
    while (!stack.empty()) {
        Node* n = stack.back();
        if (n->stamp == doneStamp) {
            stack.pop_back();
            continue;
        }
        if (n->type == SINK_NODE) {
            n->stamp = doneStamp;
            n->numbered = !n->reached;
            stack.pop_back();
            continue;
        }
        if (n->stamp != openStamp) {
            n->stamp = openStamp;
            for (Node* c : {n->c0, n->c1})
                if (c && c->stamp != doneStamp && c->stamp != openStamp)
                    stack.push_back(c);
            continue;
        }
        stack.pop_back();
        n->stamp = doneStamp;
        bool m0 = n->c0 && isMarked(n->c0);
        bool m1 = n->c1 && isMarked(n->c1);
        if (n->type == Y_NODE)
            n->numbered = m0 && m1;
        else
            n->numbered = (!n->c0 || m0) && (!n->c1 || m1);
        if (m0)
            n->c0 = nullptr;
        if (m1)
            n->c1 = nullptr;
    }
    // Unreached trapezoids go with their sinks.
    for (Trap* t = m_head; t;) {
        Trap* next = t->next;
        if (!t->sink->reached) {
            t->sink->numbered = true;
            FreeTrap(t);
        }
        t = next;
    }
    if (m_root->numbered)
        m_root = nullptr;
    // The marks served only here.
    for (Node& n : m_nodes)
        n.numbered = false;
}

void Builder::TrimPortalSides() {
    if (m_map == 0)
        return;
    // A worklist: the pieces of a split are visited again for their other side.
    std::vector<Trap*> work;
    for (Trap* t = m_head; t; t = t->next)
        work.push_back(t);
    for (size_t i = 0; i < work.size() && !m_failed; ++i) {
        Trap* t = work[i];
        if (!t->live)
            continue;
        for (int side = 0; side < 2; ++side) {
            const PathSegment* seg = side ? t->right : t->left;
            if (!seg || seg->portal == 0xFFFF || seg->portal >= m_portals.size())
                continue;
            const PortalRec& p = m_portals[seg->portal];
            uint32_t key = (uint32_t)p.targetMap << 16 | p.id;
            const PathPortalLink* link = HashFindDword(&m_links->table, key);
            if (!link)
                continue;
            auto drop = [side](Trap* x) { (side ? x->right : x->left) = nullptr; };
            if (t->topY <= link->botY || t->botY >= link->topY) {
                drop(t);
                continue;
            }
            if (t->topY > link->topY) {
                if (t->below[1]) {
                    Fail("!topTrapezoid->below[1]");
                    return;
                }
                AddVertex(link->topX, link->topY);
                Trap *u, *l;
                Split(t, link->topX, link->topY, &u, &l);
                drop(u);
                work.push_back(u);
                work.push_back(l);
                break;
            }
            if (t->botY < link->botY) {
                if (t->below[1]) {
                    Fail("!trapezoid->below[1]");
                    return;
                }
                AddVertex(link->botX, link->botY);
                Trap *u, *l;
                Split(t, link->botX, link->botY, &u, &l);
                drop(l);
                work.push_back(u);
                work.push_back(l);
                break;
            }
        }
    }
}

void Builder::Portals() {
    for (Trap* t = m_head; t; t = t->next) {
        // A portal index past the plane's definitions (data whose planes interleave) is a wall.
        t->portalLeft = t->left && t->left->portal < m_portals.size() ? t->left->portal : 0xFFFF;
        t->portalRight = t->right && t->right->portal < m_portals.size() ? t->right->portal : 0xFFFF;
        if (t->portalLeft < m_portals.size())
            m_portals[t->portalLeft].tags[SIDE_RIGHT].push_back(t);
        if (t->portalRight < m_portals.size())
            m_portals[t->portalRight].tags[SIDE_LEFT].push_back(t);
    }
    for (size_t i = 0; i < m_portals.size() && !m_failed;) {
        PortalRec& p = m_portals[i];
        bool left = !p.tags[SIDE_LEFT].empty();
        bool right = !p.tags[SIDE_RIGHT].empty();
        if (left && right) {
            if (p.targetMap != m_map) {
                const Trap* f = p.tags[SIDE_LEFT][0];
                LogWrite(LOG_TYPE_ERROR, "Failure: Dual-sided portal singleton at (%f, %f)", f->xTopLeft, f->topY);
                m_failed = true;
                break;
            }
            if (m_portals.size() >= 0xFFFF) {
                Fail("portal index < 0xFFFF");
                break;
            }
            PortalRec copy;
            copy.targetMap = p.targetMap;
            copy.id = p.id;
            copy.sides = p.sides;
            copy.tags[SIDE_RIGHT] = std::move(p.tags[SIDE_RIGHT]);
            p.tags[SIDE_RIGHT].clear();
            if (p.sides == 1)
                copy.sides = 4;
            else if (p.sides == 2)
                p.sides = 4;
            uint16_t index = (uint16_t)m_portals.size();
            for (Trap* t : copy.tags[SIDE_RIGHT])
                t->portalLeft = index;
            m_portals.push_back(std::move(copy));
            continue;  // the same record again, one side left
        }
        for (int side = 0; side < 2; ++side) {
            std::vector<Trap*>& tags = m_portals[i].tags[side];
            if (tags.empty())
                continue;
            size_t first = m_portalTrapezoids.size();
            std::vector<Trap*> run = tags;
            std::sort(run.begin(), run.end(), [](const Trap* a, const Trap* b) {
                if (a->topY != b->topY)
                    return a->topY > b->topY;
                return a->topX > b->topX;
            });
            size_t count = 1;
            while (count < run.size() && fabs(run[count]->topY - run[count - 1]->botY) <= TOL)
                ++count;
            m_portalTrapezoids.insert(m_portalTrapezoids.end(), run.begin(), run.begin() + count);
            PortalRec& q = m_portals[i];
            q.count[side] = (uint32_t)count;
            q.first[side] = (uint32_t)first;
            if (q.targetMap != m_map) {
                const Trap* top = run[0];
                const Trap* bot = run[count - 1];
                PathPortalLink* link = new PathPortalLink();
                link->key = THashKeyDword((uint32_t)q.id | (uint32_t)m_map << 16);
                link->topX = side == SIDE_RIGHT ? top->xTopLeft : top->xTopRight;
                link->topY = top->topY;
                link->botX = side == SIDE_RIGHT ? bot->xBottomLeft : bot->xBottomRight;
                link->botY = bot->botY;
                m_links->links.push_back(link);
                m_links->table.Add(link);
            }
        }
        ++i;
    }
}

bool Builder::Build(const PathSegment* segs, unsigned count, const PathPortalDef* portals, unsigned portalCount,
                    const PathSeedPoint* seeds, unsigned seedCount, MsProgress* progress) {
    Trap* t0 = NewTrap();
    t0->topX = t0->topY = INF;
    t0->botX = t0->botY = -INF;
    t0->xTopLeft = t0->xBottomLeft = -INF;
    t0->xTopRight = t0->xBottomRight = INF;
    m_root = NewSink(t0);
    PathSegmentBsp bsp;
    PathSegmentBspCreate(&bsp);
    TArray<PathBspCut> cuts{16};
    if (progress)
        progress->Push(0.8f);
    for (unsigned i = 0; i < count && !m_failed; ++i) {
        const PathSegment& in = segs[i];
        PathSegment whole;
        PathSegmentBspInsert(&bsp, in, &whole, &cuts);
        std::vector<std::pair<double, double>> points;
        for (unsigned c = 0; c < cuts.Count(); ++c) {
            double t = cuts[c].t;
            double x = t == 0 ? in.x0 : t == 1 ? in.x1 : in.x0 + t * in.dx;
            double y = t == 0 ? in.y0 : t == 1 ? in.y1 : in.y0 + t * in.dy;
            points.push_back({x, y});
            if (cuts[c].vertex)
                AddVertex(x, y);
        }
        for (size_t p = 0; p + 1 < points.size() && !m_failed; ++p) {
            PathSegment sub = in;
            sub.x0 = points[p].first;
            sub.y0 = points[p].second;
            sub.x1 = points[p + 1].first;
            sub.y1 = points[p + 1].second;
            sub.dx = sub.x1 - sub.x0;
            sub.dy = sub.y1 - sub.y0;
            if (!sub.dx && !sub.dy)
                continue;  // cuts that met on one point
            m_subsegments.push_back(sub);
            InsertSubsegment(&m_subsegments.back(), whole);
        }
        if (progress)
            progress->Set((float)(i + 1) / (float)count);
    }
    if (progress)
        progress->Pop();
    PathSegmentBspFree(&bsp);
    if (m_failed)
        return false;
    if (progress)
        progress->Push(0.1f);
    // Reached before the zero-height trapezoids go: a seed on such a line still finds its
    // area, where the graph without them would have no trapezoid for it.
    MarkReached(seeds, seedCount);
    RemoveDegenerate();
    Prune();
    if (progress)
        progress->Pop();
    if (!m_root)
        return Fail("no trapezoid reached from a seed point");
    if (progress)
        progress->Push(0.1f);
    for (unsigned i = 0; i < portalCount; ++i) {
        PortalRec p;
        p.targetMap = (uint16_t)portals[i].targetMap;
        p.id = (uint16_t)portals[i].id;
        p.sides = portals[i].sides;
        p.count[0] = p.count[1] = p.first[0] = p.first[1] = 0;
        m_portals.push_back(std::move(p));
    }
    TrimPortalSides();
    if (!m_failed)
        Portals();
    if (progress)
        progress->Pop();
    return !m_failed;
}

void Builder::Write(const PathSeedPoint* seeds, unsigned seedCount, PathPlaneRecords* r) {
    for (unsigned i = 0; i < seedCount; ++i)
        r->seedPoints.Add({(float)seeds[i].x, (float)seeds[i].y});
    for (const Vertex* v : m_vertexOrder)
        r->vertices.Add({(float)v->x, (float)v->y});
    uint32_t index = 0;
    for (Trap* t = m_head; t; t = t->next)
        t->out = index++;
    bool infinite = false;
    for (Trap* t = m_head; t; t = t->next) {
        PathTrapezoidRecord rec;
        for (int k = 0; k < 2; ++k) {
            rec.above[k] = t->above[k] && t->above[k]->live ? t->above[k]->out : PATH_INDEX_NONE;
            rec.below[k] = t->below[k] && t->below[k]->live ? t->below[k]->out : PATH_INDEX_NONE;
        }
        rec.portalLeft = t->portalLeft;
        rec.portalRight = t->portalRight;
        if (!isfinite(t->xTopLeft) || !isfinite(t->xBottomLeft) || !isfinite(t->xTopRight) ||
            !isfinite(t->xBottomRight) || !isfinite(t->topY) || !isfinite(t->botY))
            infinite = true;
        rec.yTop = (float)std::max(t->topY, t->botY);
        rec.yBottom = (float)t->botY;
        rec.xTopLeft = (float)t->xTopLeft;
        rec.xTopRight = (float)std::max(t->xTopRight, t->xTopLeft);
        rec.xBottomLeft = (float)t->xBottomLeft;
        rec.xBottomRight = (float)std::max(t->xBottomRight, t->xBottomLeft);
        r->trapezoids.Add(rec);
    }
    if (infinite) {
        LogWrite(LOG_TYPE_ERROR, "Failure: Infinite trapezoid bounds");
        m_failed = true;
    }
    r->rootType = m_root ? m_root->type : (uint8_t)SINK_NODE;
    // Depth-first numbering, the second child first.
    std::vector<Node*> order[3];
    std::vector<Node*> stack;
    if (m_root)
        stack.push_back(m_root);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->numbered)
            continue;
        n->numbered = true;
        n->out = (uint32_t)order[n->type].size();
        order[n->type].push_back(n);
        if (n->type != SINK_NODE) {
            if (n->c0)
                stack.push_back(n->c0);
            if (n->c1)
                stack.push_back(n->c1);
        }
    }
    static const uint32_t FIRST[3] = {PATH_FIRST_X_NODE_INDEX, PATH_FIRST_Y_NODE_INDEX, PATH_FIRST_SINK_NODE_INDEX};
    auto ref = [](const Node* n) { return n ? FIRST[n->type] + n->out : PATH_INDEX_NONE; };
    for (const Node* n : order[X_NODE]) {
        const Vertex* a = FindVertex(n->seg.x0, n->seg.y0);
        const Vertex* b = FindVertex(n->seg.x1, n->seg.y1);
        if (!a || !b) {
            Fail(!a ? "start" : "end");
            r->xNodes.Add({0, 0, ref(n->c0), ref(n->c1)});
            continue;
        }
        r->xNodes.Add({a->index, b->index, ref(n->c0), ref(n->c1)});
    }
    for (const Node* n : order[Y_NODE]) {
        const Vertex* v = FindVertex(n->px, n->py);
        if (!v)
            Fail("vertex");
        r->yNodes.Add({v ? v->index : 0, ref(n->c0), ref(n->c1)});
    }
    for (const Node* n : order[SINK_NODE]) {
        if (!n->trap || !n->trap->live) {
            Fail("node->type == SINK_NODE");
            r->sinkNodes.Add(0);
            continue;
        }
        r->sinkNodes.Add(n->trap->out);
    }
    for (const Trap* t : m_portalTrapezoids)
        r->portalTrapezoids.Add(t->out);
    for (const PortalRec& p : m_portals) {
        PathPortalRecord rec = {0, 0, p.targetMap, p.id, p.sides};
        if (p.count[SIDE_LEFT] && p.count[SIDE_RIGHT])
            Fail("!curr->trapezoidList[SIDE_LEFT].count || !curr->trapezoidList[SIDE_RIGHT].count");
        int side = p.count[SIDE_LEFT] ? SIDE_LEFT : SIDE_RIGHT;
        if (p.count[side]) {
            if (p.count[side] >= PATH_MAX_PORTAL_TRAPEZOIDS || p.first[side] > 0xFFFF)
                Fail("def->trapezoidCount < 1024");
            rec.trapezoidCount = (uint16_t)p.count[side];
            rec.first = (uint16_t)p.first[side];
        }
        r->portals.Add(rec);
    }
}

}  // namespace

bool PathBuildMapRecords(unsigned mapIndex, const PathSegment* segments, unsigned segmentCount,
                         const PathPortalDef* portals, unsigned portalCount, const PathSeedPoint* seeds,
                         unsigned seedCount, MsProgress* progress, PathPortalLinkTable* links,
                         PathPlaneRecords* records) {
    Builder b(mapIndex, links);
    if (!b.Build(segments, segmentCount, portals, portalCount, seeds, seedCount, progress))
        return false;
    b.Write(seeds, seedCount, records);
    return !b.Failed();
}

bool PathBuildMap(unsigned stage, unsigned mapIndex, const PathSegment* segments, unsigned segmentCount,
                  const PathPortalDef* portals, unsigned portalCount, const PathSeedPoint* seeds, unsigned seedCount,
                  MsProgress* progress, PathPortalLinkTable* links, TArray<uint8_t>* out) {
    (void)stage;  // the plane records exist only in the Bloated stage
    PathPlaneRecords records;
    bool built = PathBuildMapRecords(mapIndex, segments, segmentCount, portals, portalCount, seeds, seedCount,
                                     progress, links, &records);
    if (built)
        PathChunkWritePlane(records, out);
    return built;
}
