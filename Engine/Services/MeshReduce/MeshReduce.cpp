#include "Engine/Services/MeshReduce/MeshReduce.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Services/MeshReduce/MeshReduceHash.h"

#include <math.h>
#include <string.h>

#include <vector>

namespace {

enum : uint8_t {
    EDGE_BORDER = 0x2,
    EDGE_SEAM = 0x4,
};

// A collapse that folds a triangle over or shrinks the texture area costs this much more.
constexpr float FOLD_PENALTY = 4;

// {a², ab, ac, ad, b², bc, bd, c², cd, d², w}: the weighted sum of plane products, and the
// summed weight.
struct Quadric {
    float m[11];
};

void QuadricAddPlane(Quadric* q, float a, float b, float c, float d, float scale, float weight) {
    float* m = q->m;
    m[0] += scale * a * a;
    m[1] += scale * a * b;
    m[2] += scale * a * c;
    m[3] += scale * a * d;
    m[4] += scale * b * b;
    m[5] += scale * b * c;
    m[6] += scale * b * d;
    m[7] += scale * c * c;
    m[8] += scale * c * d;
    m[9] += scale * d * d;
    m[10] += weight;
}

void QuadricAdd(Quadric* q, const Quadric& other) {
    for (unsigned i = 0; i < 11; ++i)
        q->m[i] += other.m[i];
}

// pᵀQp with p = (x, y, z, 1).
float QuadricEvaluate(const Quadric& q, const Vec3& p) {
    const float* m = q.m;
    return m[0] * p.x * p.x + 2 * m[1] * p.x * p.y + 2 * m[2] * p.x * p.z + 2 * m[3] * p.x + m[4] * p.y * p.y +
           2 * m[5] * p.y * p.z + 2 * m[6] * p.y + m[7] * p.z * p.z + 2 * m[8] * p.z + m[9];
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float FastLength(const Vec3& v) {
    float lengthSq = Dot(v, v);
    if (!(lengthSq > 0))
        return 0;
    MathFastSqrt(&lengthSq);
    return lengthSq;
}

struct Vertex {
    float moments[4];  // {w, w·u, w·v, w·(u² + v²)}
    Quadric quadric;
    float u, v;
    int groupStart;  // first member in the group list, -1 when alone at its position
    unsigned groupCount;
    int firstCorner;  // ring of the triangle corners on this vertex
    bool locked;
    bool removed;
};

struct Edge {
    uint16_t v0, v1;  // v0 < v1
    uint16_t collapseVertex;
    uint8_t flags;
    unsigned uses;  // live triangles with both end points
    float priority;
    int heapIndex;  // -1 when not queued
    int nextFree;
    unsigned visit;  // the merge that last re-costed it
};

// The ring links of a corner; its vertex is in m_cornerVertex.
// A queued edge with a copy of its priority, which the heap's comparisons read without
// reaching the edge.
struct HeapEntry {
    float priority;
    int edge;
};

struct Corner {
    int prev, next;
};

class CMeshReduce {
public:
    bool Build(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount, const uint16_t* indices,
               unsigned lockedCount, const uint16_t* lockedIndices, const MeshReduceAdjacency& adjacency,
               float borderWeight, float seamWeight);
    // collapseLimit: the collapses to make; maxError: the cost they must stay below.
    void Run(unsigned collapseLimit, float maxError);
    void Output(TArray<uint16_t>* out) const;

private:
    static uint32_t EdgeKey(unsigned a, unsigned b) { return a < b ? (a << 16) | b : (b << 16) | a; }
    int FindEdge(unsigned a, unsigned b) const { return m_edgeTable.Find(EdgeKey(a, b)); }
    int AddEdgeUse(unsigned a, unsigned b);
    void DropEdgeUse(unsigned a, unsigned b);
    void LinkCorner(int corner, unsigned vertex);
    void UnlinkCorner(int corner);
    void RemoveTriangle(unsigned t);
    bool Contains(unsigned t, unsigned vertex) const;
    void TrianglesAround(unsigned vertex, std::vector<unsigned>* out) const;
    void Members(unsigned vertex, std::vector<unsigned>* out) const;
    float TexArea(unsigned t, unsigned from, unsigned to) const;
    bool CollapseAllowed(unsigned from, unsigned to);
    bool OnKeptPosition(unsigned t, unsigned to, int group) const;
    float KeepCost(const Quadric& q, const float* moments, unsigned keep, unsigned remove) const;
    void UpdateCost(int edge);
    void Merge(unsigned from, unsigned to);

    void HeapPlace(const HeapEntry& entry, unsigned index) {
        m_heap[index] = entry;
        m_edges[entry.edge].heapIndex = (int)index;
    }
    void HeapUp(unsigned index);
    void HeapDown(unsigned index);
    void HeapPush(int edge);
    void HeapRemove(int edge);
    void SetPriority(int edge, float priority);

    bool m_hasTexture = false;
    std::vector<Vertex> m_vertices;
    // Positions and corner vertices apart from the records: the fold test reads little else,
    // and these stay in the caches.
    std::vector<Vec3> m_position;
    std::vector<uint16_t> m_cornerVertex;
    std::vector<uint16_t> m_groups;  // members, grouped
    std::vector<Corner> m_corners;   // three per triangle
    std::vector<uint8_t> m_alive;
    std::vector<Edge> m_edges;
    TMeshReduceHash<uint32_t> m_edgeTable;
    int m_freeEdge = -1;
    std::vector<HeapEntry> m_heap;
    std::vector<unsigned> m_around;
    unsigned m_visit = 0;
};

int CMeshReduce::AddEdgeUse(unsigned a, unsigned b) {
    bool created;
    int* slot = m_edgeTable.Insert(EdgeKey(a, b), &created);
    if (!created) {
        ++m_edges[*slot].uses;
        return *slot;
    }
    int edge = m_freeEdge;
    if (edge >= 0) {
        m_freeEdge = m_edges[edge].nextFree;
    } else {
        edge = (int)m_edges.size();
        m_edges.emplace_back();
    }
    Edge& e = m_edges[edge];
    e.v0 = (uint16_t)(a < b ? a : b);
    e.v1 = (uint16_t)(a < b ? b : a);
    e.collapseVertex = e.v1;
    e.flags = 0;
    e.uses = 1;
    e.priority = 0;
    e.heapIndex = -1;
    e.nextFree = -1;
    e.visit = 0;
    *slot = edge;
    return edge;
}

void CMeshReduce::DropEdgeUse(unsigned a, unsigned b) {
    // One walk of the table finds the edge and, when its last use goes, removes it.
    int slot = m_edgeTable.FindSlot(EdgeKey(a, b));
    ASSERT(slot >= 0);
    int edge = m_edgeTable.ValueAt(slot);
    if (--m_edges[edge].uses)
        return;
    if (m_edges[edge].heapIndex >= 0)
        HeapRemove(edge);
    m_edgeTable.EraseSlot((unsigned)slot);
    m_edges[edge].nextFree = m_freeEdge;
    m_freeEdge = edge;
}

void CMeshReduce::LinkCorner(int corner, unsigned vertex) {
    Corner& c = m_corners[corner];
    Vertex& v = m_vertices[vertex];
    m_cornerVertex[corner] = (uint16_t)vertex;
    c.prev = -1;
    c.next = v.firstCorner;
    if (v.firstCorner >= 0)
        m_corners[v.firstCorner].prev = corner;
    v.firstCorner = corner;
}

void CMeshReduce::UnlinkCorner(int corner) {
    Corner& c = m_corners[corner];
    if (c.prev >= 0)
        m_corners[c.prev].next = c.next;
    else
        m_vertices[m_cornerVertex[corner]].firstCorner = c.next;
    if (c.next >= 0)
        m_corners[c.next].prev = c.prev;
    c.prev = c.next = -1;
}

void CMeshReduce::RemoveTriangle(unsigned t) {
    const uint16_t* c = &m_cornerVertex[t * 3];
    for (unsigned k = 0; k < 3; ++k)
        DropEdgeUse(c[k], c[(k + 1) % 3]);
    for (unsigned k = 0; k < 3; ++k)
        UnlinkCorner((int)(t * 3 + k));
    m_alive[t] = 0;
}

bool CMeshReduce::Contains(unsigned t, unsigned vertex) const {
    const uint16_t* c = &m_cornerVertex[t * 3];
    return c[0] == vertex || c[1] == vertex || c[2] == vertex;
}

void CMeshReduce::TrianglesAround(unsigned vertex, std::vector<unsigned>* out) const {
    out->clear();
    for (int c = m_vertices[vertex].firstCorner; c >= 0; c = m_corners[c].next)
        out->push_back((unsigned)c / 3);
}

void CMeshReduce::Members(unsigned vertex, std::vector<unsigned>* out) const {
    out->clear();
    const Vertex& v = m_vertices[vertex];
    if (v.groupStart < 0) {
        out->push_back(vertex);
        return;
    }
    for (unsigned i = 0; i < v.groupCount; ++i) {
        unsigned member = m_groups[v.groupStart + i];
        if (!m_vertices[member].removed)
            out->push_back(member);
    }
}

// Texture area of triangle t with corner vertex from replaced by to.
float CMeshReduce::TexArea(unsigned t, unsigned from, unsigned to) const {
    if (!m_hasTexture)
        return 0;
    float uv[3][2];
    for (unsigned k = 0; k < 3; ++k) {
        unsigned v = m_cornerVertex[t * 3 + k];
        if (v == from)
            v = to;
        uv[k][0] = m_vertices[v].u;
        uv[k][1] = m_vertices[v].v;
    }
    float cross = (uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) - (uv[1][1] - uv[0][1]) * (uv[2][0] - uv[0][0]);
    return 0.5f * fabsf(cross);
}

// Whether triangle t has a corner at the kept vertex's position: it goes with the collapse.
// group: the kept vertex's.
bool CMeshReduce::OnKeptPosition(unsigned t, unsigned to, int group) const {
    for (unsigned k = 0; k < 3; ++k) {
        unsigned v = m_cornerVertex[t * 3 + k];
        if (v == to || (group >= 0 && m_vertices[v].groupStart == group))
            return true;
    }
    return false;
}

// Whether moving vertex from onto to keeps every remaining triangle facing its way and keeps
// most of the texture area. A member of a seam moves with its twin on the other side, so its
// triangles on the collapsing edge count as collapsing too.
bool CMeshReduce::CollapseAllowed(unsigned from, unsigned to) {
    float normalSum = 0, areaBefore = 0, areaAfter = 0;
    int group = m_vertices[to].groupStart;
    for (int c = m_vertices[from].firstCorner; c >= 0; c = m_corners[c].next) {
        unsigned t = (unsigned)c / 3;
        Vec3 p[3];
        for (unsigned k = 0; k < 3; ++k)
            p[k] = m_position[m_cornerVertex[t * 3 + k]];
        Vec3 before = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        normalSum += FastLength(before);
        if (m_hasTexture)
            areaBefore += TexArea(t, from, from);
        if (OnKeptPosition(t, to, group))
            continue;
        p[c % 3] = m_position[to];
        Vec3 after = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        // The turn first: the new normal's length matters only once the sum reaches 0.001.
        if (!(Dot(before, after) >= 0.001f) || (normalSum >= 0.001f && FastLength(after) < 0.001f))
            return false;
        if (m_hasTexture)
            areaAfter += TexArea(t, from, to);
    }
    return !(0.6f * areaBefore > areaAfter);
}

// The cost of keeping vertex keep and removing remove, for the summed quadric and moments.
float CMeshReduce::KeepCost(const Quadric& q, const float* moments, unsigned keep, unsigned remove) const {
    if (m_vertices[remove].locked)
        return INFINITY;
    const Vertex& k = m_vertices[keep];
    float weight = q.m[10];
    float geometric = weight > 0 ? sqrtf(weight * fabsf(QuadricEvaluate(q, m_position[keep]))) : 0;
    float texture = 0;
    float m0 = moments[0];
    if (m_hasTexture && m0 > 0) {
        // Rounding can leave the spread of texture coordinates slightly below zero.
        float d = m0 * (k.u * k.u + k.v * k.v) - 2 * (k.u * moments[1] + k.v * moments[2]) + moments[3];
        float r = d > 0 ? sqrtf(d / m0) : 0;
        texture = m0 * sqrtf(m0 * r * 1.4142135f / 6.2831855f);
    }
    float sum = texture + geometric;
    float total = m0 + weight;
    float cost = total > 0 ? sum / total : sum;
    // Positions of bad model data give NaN: such an edge is never collapsed.
    return cost == cost ? cost : INFINITY;
}

void CMeshReduce::UpdateCost(int edge) {
    Edge& e = m_edges[edge];
    unsigned r = e.v0, s = e.v1;
    Quadric q = m_vertices[r].quadric;
    QuadricAdd(&q, m_vertices[s].quadric);
    float moments[4];
    for (unsigned i = 0; i < 4; ++i)
        moments[i] = m_vertices[r].moments[i] + m_vertices[s].moments[i];
    float keepS = KeepCost(q, moments, s, r);
    float keepR = KeepCost(q, moments, r, s);
    float priority;
    unsigned removed, kept;
    if (keepR > keepS) {
        priority = keepS;
        removed = r;
        kept = s;
    } else {
        priority = keepR;
        removed = s;
        kept = r;
    }
    e.collapseVertex = (uint16_t)removed;
    if (priority < INFINITY) {
        bool allowed = CollapseAllowed(removed, kept);
        const Vertex& v = m_vertices[removed];
        if (allowed && v.groupStart >= 0 && v.groupStart != m_vertices[kept].groupStart) {
            for (unsigned i = 0; i < v.groupCount && allowed; ++i) {
                unsigned member = m_groups[v.groupStart + i];
                if (member != removed && !m_vertices[member].removed)
                    allowed = CollapseAllowed(member, kept);
            }
        }
        if (!allowed)
            priority *= FOLD_PENALTY;
    }
    SetPriority(edge, priority);
}

void CMeshReduce::Merge(unsigned from, unsigned to) {
    ASSERT(!m_vertices[from].locked);
    std::vector<unsigned>& around = m_around;
    TrianglesAround(from, &around);
    // A triangle holding both would fold to a line (two members of one position in it).
    for (unsigned t : around)
        if (m_alive[t] && Contains(t, to))
            RemoveTriangle(t);
    while (m_vertices[from].firstCorner >= 0) {
        int c = m_vertices[from].firstCorner;
        unsigned t = (unsigned)c / 3, k = (unsigned)c % 3;
        unsigned other1 = m_cornerVertex[t * 3 + (k + 1) % 3], other2 = m_cornerVertex[t * 3 + (k + 2) % 3];
        DropEdgeUse(from, other1);
        DropEdgeUse(from, other2);
        AddEdgeUse(to, other1);
        AddEdgeUse(to, other2);
        UnlinkCorner(c);
        LinkCorner(c, to);
    }
    Vertex& a = m_vertices[from];
    Vertex& b = m_vertices[to];
    QuadricAdd(&b.quadric, a.quadric);
    for (unsigned i = 0; i < 4; ++i)
        b.moments[i] += a.moments[i];
    a.removed = true;

    // Each edge around the kept vertex once.
    ++m_visit;
    TrianglesAround(to, &around);
    for (unsigned t : around) {
        for (unsigned k = 0; k < 3; ++k) {
            unsigned v = m_cornerVertex[t * 3 + k];
            if (v == to)
                continue;
            int edge = FindEdge(to, v);
            if (m_edges[edge].visit == m_visit)
                continue;
            m_edges[edge].visit = m_visit;
            UpdateCost(edge);
            if (m_edges[edge].heapIndex < 0)
                HeapPush(edge);
        }
    }
}

void CMeshReduce::HeapUp(unsigned index) {
    HeapEntry entry = m_heap[index];
    while (index) {
        unsigned parent = (index - 1) / 2;
        if (!(entry.priority < m_heap[parent].priority))
            break;
        HeapPlace(m_heap[parent], index);
        index = parent;
    }
    HeapPlace(entry, index);
}

void CMeshReduce::HeapDown(unsigned index) {
    HeapEntry entry = m_heap[index];
    unsigned count = (unsigned)m_heap.size();
    for (;;) {
        unsigned child = index * 2 + 1;
        if (child >= count)
            break;
        if (child + 1 < count && m_heap[child + 1].priority < m_heap[child].priority)
            ++child;
        if (!(m_heap[child].priority < entry.priority))
            break;
        HeapPlace(m_heap[child], index);
        index = child;
    }
    HeapPlace(entry, index);
}

void CMeshReduce::HeapPush(int edge) {
    ASSERT(m_edges[edge].heapIndex < 0);
    m_heap.push_back({m_edges[edge].priority, edge});
    HeapUp((unsigned)m_heap.size() - 1);
}

void CMeshReduce::HeapRemove(int edge) {
    unsigned index = (unsigned)m_edges[edge].heapIndex;
    m_edges[edge].heapIndex = -1;
    HeapEntry last = m_heap.back();
    m_heap.pop_back();
    if (index == m_heap.size())
        return;
    HeapPlace(last, index);
    HeapUp(index);
    HeapDown((unsigned)m_edges[last.edge].heapIndex);
}

void CMeshReduce::SetPriority(int edge, float priority) {
    Edge& e = m_edges[edge];
    if (e.priority == priority)
        return;
    float old = e.priority;
    e.priority = priority;
    if (e.heapIndex < 0)
        return;
    m_heap[e.heapIndex].priority = priority;
    if (priority < old)
        HeapUp((unsigned)e.heapIndex);
    else
        HeapDown((unsigned)e.heapIndex);
}

bool CMeshReduce::Build(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                        const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                        const MeshReduceAdjacency& adjacency, float borderWeight, float seamWeight) {
    unsigned vertexSize = GrFvfGetVertexSize(fvf);
    ASSERT(vertexSize >= sizeof(Vec3));
    ASSERT(indexCount % 3 == 0);
    ASSERT(vertexCount && vertices);
    ASSERT(indexCount && indices);
    ASSERT(adjacency.indexAdjacency.Count() == indexCount);
    ASSERT(adjacency.positionAdjacency.Count() == indexCount);
    for (unsigned i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Mesh reduction: index %u of %u is %u, beyond the %u vertices.", i, indexCount,
                     indices[i], vertexCount);
            return false;
        }
    }
    for (unsigned i = 0; i < lockedCount; ++i) {
        if (lockedIndices[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Mesh reduction: locked vertex %u is beyond the %u vertices.", lockedIndices[i],
                     vertexCount);
            return false;
        }
    }
    // Vertices no 16-bit index can name take no part.
    if (vertexCount > 0x10000)
        vertexCount = 0x10000;

    m_hasTexture = (fvf & GR_FVF_TEXCOORD0) != 0;
    unsigned uvOffset = m_hasTexture ? GrFvfGetVertexSize(fvf & 0xFF) : 0;
    m_vertices.assign(vertexCount, Vertex{});
    m_position.assign(vertexCount, Vec3{});
    const uint8_t* bytes = (const uint8_t*)vertices;
    for (unsigned i = 0; i < vertexCount; ++i) {
        Vertex& v = m_vertices[i];
        memcpy(&m_position[i], bytes + (size_t)i * vertexSize, sizeof(Vec3));
        if (m_hasTexture) {
            float uv[2];
            memcpy(uv, bytes + (size_t)i * vertexSize + uvOffset, sizeof(uv));
            v.u = uv[0];
            v.v = uv[1];
        }
        v.groupStart = -1;
        v.firstCorner = -1;
    }

    // Groups, as the adjacency lists them; each vertex in one group at most.
    const TArray<uint16_t>& groups = adjacency.groups;
    m_groups.assign(groups.Ptr(), groups.Ptr() + groups.Count());
    for (unsigned at = 0; at < groups.Count();) {
        unsigned count = groups[at];
        if (!count || at + 1 + count > groups.Count()) {
            LogWrite(LOG_TYPE_ERROR, "Mesh reduction: the position groups do not fit the mesh.");
            return false;
        }
        for (unsigned i = 0; i < count; ++i) {
            unsigned member = groups[at + 1 + i];
            if (member >= vertexCount || m_vertices[member].groupStart >= 0) {
                LogWrite(LOG_TYPE_ERROR, "Mesh reduction: the position groups do not fit the mesh.");
                return false;
            }
            m_vertices[member].groupStart = (int)(at + 1);
            m_vertices[member].groupCount = count;
        }
        at += 1 + count;
    }

    unsigned triangleCount = indexCount / 3;
    m_corners.assign(indexCount, Corner{});
    m_cornerVertex.assign(indexCount, 0);
    m_alive.assign(triangleCount, 0);
    m_edges.reserve(indexCount);
    // Merges replace edges one for one, so the table never holds more than the first edges.
    m_edgeTable.Reset(indexCount);
    m_heap.reserve(indexCount);
    std::vector<Vec3> normals(triangleCount);
    // The edge of each live corner: nothing leaves the table while it is built.
    std::vector<int> cornerEdge(indexCount, -1);
    std::vector<float> areas(triangleCount);
    for (unsigned t = 0; t < triangleCount; ++t) {
        const uint16_t* tri = indices + t * 3;
        // A triangle naming a vertex twice draws nothing and would give an edge to itself.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0])
            continue;
        m_alive[t] = 1;
        for (unsigned k = 0; k < 3; ++k) {
            int edge = AddEdgeUse(tri[k], tri[(k + 1) % 3]);
            cornerEdge[t * 3 + k] = edge;
            int32_t byPosition = adjacency.positionAdjacency[t * 3 + k];
            if (byPosition == -1)
                m_edges[edge].flags |= EDGE_BORDER;
            if (adjacency.indexAdjacency[t * 3 + k] != byPosition)
                m_edges[edge].flags |= EDGE_SEAM;
            LinkCorner((int)(t * 3 + k), tri[k]);
        }
        const Vec3& a = m_position[tri[0]];
        Vec3 n = Cross(Sub(m_position[tri[1]], a), Sub(m_position[tri[2]], a));
        float length = sqrtf(Dot(n, n));
        float area = 0.5f * length;
        if (length > 0)
            n = {n.x / length, n.y / length, n.z / length};
        else
            n = {0, 0, 0};
        normals[t] = n;
        areas[t] = area;
        Quadric plane = {};
        QuadricAddPlane(&plane, n.x, n.y, n.z, -Dot(n, a), area, area);
        for (unsigned k = 0; k < 3; ++k)
            QuadricAdd(&m_vertices[tri[k]].quadric, plane);
    }

    if (m_hasTexture) {
        for (Vertex& v : m_vertices) {
            float w = v.quadric.m[10];
            v.moments[0] = w;
            v.moments[1] = w * v.u;
            v.moments[2] = w * v.v;
            v.moments[3] = w * (v.u * v.u + v.v * v.v);
        }
    }

    // Borders and seams hold their place through planes standing on them.
    for (unsigned t = 0; t < triangleCount; ++t) {
        if (!m_alive[t])
            continue;
        const uint16_t* tri = indices + t * 3;
        for (unsigned k = 0; k < 3; ++k) {
            unsigned p = tri[k], q = tri[(k + 1) % 3];
            uint8_t flags = m_edges[cornerEdge[t * 3 + k]].flags;
            if (!(flags & (EDGE_BORDER | EDGE_SEAM)))
                continue;
            const Vec3& start = m_position[p];
            Vec3 n = Cross(normals[t], Sub(m_position[q], start));
            float length = sqrtf(Dot(n, n));
            if (!(length > 0))
                continue;
            n = {n.x / length, n.y / length, n.z / length};
            float scale = ((flags & EDGE_BORDER) ? borderWeight : 0) + ((flags & EDGE_SEAM) ? seamWeight : 0);
            Quadric plane = {};
            QuadricAddPlane(&plane, n.x, n.y, n.z, -Dot(n, start), areas[t] * scale, areas[t]);
            QuadricAdd(&m_vertices[p].quadric, plane);
            QuadricAdd(&m_vertices[q].quadric, plane);
        }
    }

    // Vertices at one position collapse together, so they share their sums and their lock.
    for (unsigned i = 0; i < lockedCount; ++i)
        m_vertices[lockedIndices[i]].locked = true;
    for (const uint16_t* g = m_groups.data(); g < m_groups.data() + m_groups.size(); g += 1 + g[0]) {
        Quadric q = {};
        float moments[4] = {};
        bool locked = false;
        for (unsigned i = 1; i <= g[0]; ++i) {
            const Vertex& v = m_vertices[g[i]];
            QuadricAdd(&q, v.quadric);
            for (unsigned j = 0; j < 4; ++j)
                moments[j] += v.moments[j];
            locked = locked || v.locked;
        }
        for (unsigned i = 1; i <= g[0]; ++i) {
            Vertex& v = m_vertices[g[i]];
            v.quadric = q;
            memcpy(v.moments, moments, sizeof(moments));
            v.locked = locked;
        }
    }

    for (int edge = 0; edge < (int)m_edges.size(); ++edge) {
        UpdateCost(edge);
        HeapPush(edge);
    }
    return true;
}

void CMeshReduce::Run(unsigned collapseLimit, float maxError) {
    std::vector<unsigned> removedGroup, keptGroup;
    struct Pair {
        unsigned removed, kept;
    };
    std::vector<Pair> pairs;
    std::vector<unsigned> around;
    unsigned collapses = 0;
    while (!m_heap.empty() && collapses < collapseLimit) {
        int edge = m_heap[0].edge;
        float priority = m_heap[0].priority;
        if (!(priority < maxError) || priority == INFINITY)
            break;
        HeapRemove(edge);

        unsigned removed = m_edges[edge].collapseVertex;
        unsigned kept = removed == m_edges[edge].v0 ? m_edges[edge].v1 : m_edges[edge].v0;
        // The edges between the two positions collapse as one; the dearest sets the price.
        if (m_vertices[removed].groupStart >= 0 && m_vertices[removed].groupStart == m_vertices[kept].groupStart) {
            removedGroup.assign(1, removed);
            keptGroup.assign(1, kept);
        } else {
            Members(removed, &removedGroup);
            Members(kept, &keptGroup);
        }
        pairs.clear();
        float dearest = priority;
        for (unsigned x : removedGroup) {
            for (unsigned y : keptGroup) {
                int other = FindEdge(x, y);
                if (other < 0)
                    continue;
                pairs.push_back({x, y});
                m_edges[other].collapseVertex = (uint16_t)x;
                if (other != edge && m_edges[other].priority > dearest)
                    dearest = m_edges[other].priority;
            }
        }
        if (dearest > priority) {
            m_edges[edge].priority = dearest;
            HeapPush(edge);
            continue;
        }

        for (const Pair& pair : pairs) {
            TrianglesAround(pair.removed, &around);
            for (unsigned t : around)
                if (m_alive[t] && Contains(t, pair.kept))
                    RemoveTriangle(t);
        }
        for (const Pair& pair : pairs)
            if (!m_vertices[pair.removed].removed)
                Merge(pair.removed, pair.kept);
        // The rest of the removed position goes to the kept member nearest in texture space.
        for (unsigned x : removedGroup) {
            if (m_vertices[x].removed)
                continue;
            unsigned target = kept;
            if (m_hasTexture) {
                const Vertex& v = m_vertices[x];
                auto distance = [&](unsigned y) {
                    float du = m_vertices[y].u - v.u, dv = m_vertices[y].v - v.v;
                    return du * du + dv * dv;
                };
                float best = distance(kept);
                for (unsigned y : keptGroup) {
                    if (!m_vertices[y].removed && distance(y) < best) {
                        best = distance(y);
                        target = y;
                    }
                }
            }
            Merge(x, target);
        }
        ++collapses;
    }
}

void CMeshReduce::Output(TArray<uint16_t>* out) const {
    for (unsigned t = 0; t < m_alive.size(); ++t) {
        if (!m_alive[t])
            continue;
        for (unsigned k = 0; k < 3; ++k)
            out->Add(m_cornerVertex[t * 3 + k]);
    }
}

}  // namespace

bool MeshReduceToError(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                       const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                       const MeshReduceAdjacency& adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* outIndices) {
    CMeshReduce reduce;
    if (!reduce.Build(fvf, vertexCount, vertices, indexCount, indices, lockedCount, lockedIndices, adjacency,
                      borderWeight, seamWeight))
        return false;
    reduce.Run(UINT32_MAX, maxError);
    reduce.Output(outIndices);
    return true;
}

bool MeshReduceToCount(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                       const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                       const MeshReduceAdjacency& adjacency, unsigned targetTriangles, float borderWeight,
                       float seamWeight, TArray<uint16_t>* outIndices) {
    CMeshReduce reduce;
    if (!reduce.Build(fvf, vertexCount, vertices, indexCount, indices, lockedCount, lockedIndices, adjacency,
                      borderWeight, seamWeight))
        return false;
    unsigned triangles = indexCount / 3;
    // A target at or above the triangle count asks for nothing to go.
    unsigned collapses = targetTriangles < triangles ? (triangles - targetTriangles) / 2 : 0;
    reduce.Run(collapses, INFINITY);
    reduce.Output(outIndices);
    return true;
}
