// The mesh reduction as first written, kept as the reference its faster steps are checked
// against: every adjacency and every reduced index list must come out the same.
#include "Engine/Services/MeshReduce/MeshReduceReference.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrFvf.h"

#include <math.h>
#include <string.h>

#include <unordered_map>
#include <vector>

namespace MeshReduceReference {

// The hash of packed vertex keys as first written: keys and values in two arrays.
template <class Key>
class TReferenceHash {
public:
    static constexpr Key EMPTY = (Key)~(Key)0;  // never a packed key of 16-bit indices

    explicit TReferenceHash(unsigned maxKeys = 0) { Reset(maxKeys); }

    void Reset(unsigned maxKeys) {
        m_bits = 4;
        while ((1u << m_bits) < maxKeys * 2u)
            ++m_bits;
        m_keys.assign(1u << m_bits, EMPTY);
        m_values.assign(1u << m_bits, -1);
    }
    int Find(Key key) const {
        for (unsigned slot = Home(key);; slot = (slot + 1) & Mask()) {
            if (m_keys[slot] == key)
                return m_values[slot];
            if (m_keys[slot] == EMPTY)
                return -1;
        }
    }
    // The value slot of key, added with -1 when absent.
    int* Insert(Key key, bool* created) {
        unsigned slot = Home(key);
        while (m_keys[slot] != key && m_keys[slot] != EMPTY)
            slot = (slot + 1) & Mask();
        *created = m_keys[slot] == EMPTY;
        m_keys[slot] = key;
        return &m_values[slot];
    }
    void Erase(Key key) {
        unsigned slot = Home(key);
        while (m_keys[slot] != key) {
            if (m_keys[slot] == EMPTY)
                return;
            slot = (slot + 1) & Mask();
        }
        // Later keys of the same run move back so that every key stays reachable from home.
        for (unsigned next = (slot + 1) & Mask(); m_keys[next] != EMPTY; next = (next + 1) & Mask()) {
            unsigned home = Home(m_keys[next]);
            if (((next - home) & Mask()) >= ((next - slot) & Mask())) {
                m_keys[slot] = m_keys[next];
                m_values[slot] = m_values[next];
                slot = next;
            }
        }
        m_keys[slot] = EMPTY;
        m_values[slot] = -1;
    }

private:
    unsigned Mask() const { return (1u << m_bits) - 1; }
    unsigned Home(Key key) const {
        uint64_t h = (uint64_t)key * 0x9E3779B97F4A7C15ull;
        return (unsigned)(h >> (64 - m_bits));
    }

    unsigned m_bits = 4;
    std::vector<Key> m_keys;
    std::vector<int> m_values;
};


namespace {

struct WeldEntry {
    Vec3 position;
    int next;        // next entry under the same key
    int firstVertex; // newest vertex first
    unsigned count;
};

// Positions within the tolerance have coordinate sums less than one cell apart, so their keys
// differ by at most one.
int32_t WeldKey(const Vec3& p, float cell) {
    float sum = (p.x + p.y + p.z) / cell;
    if (!(fabsf(sum) < 1.0e9f))
        return sum != sum ? 0 : (sum > 0 ? 1000000000 : -1000000000);
    return (int32_t)sum - 1;
}

uint64_t EdgeKey(uint32_t from, uint32_t to) {
    return ((uint64_t)from << 32) | to;
}

}  // namespace

int MeshReduceReferenceBuildAdjacency(unsigned vertexSize, unsigned vertexCount, const void* vertex, unsigned indexCount,
                             const uint16_t* index, float tolerance, MeshReduceAdjacency* result) {
    ASSERT(vertexSize >= sizeof(Vec3));
    ASSERT(indexCount % 3 == 0);
    ASSERT(vertexCount && vertex);
    ASSERT(indexCount && index);
    ASSERT(result);
    ASSERT(tolerance > 0);

    result->indexAdjacency.SetCount(0);
    result->positionAdjacency.SetCount(0);
    result->groups.SetCount(0);
    for (unsigned i = 0; i < indexCount; ++i) {
        if (index[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Mesh reduction: index %u of %u is %u, beyond the %u vertices.", i, indexCount,
                     index[i], vertexCount);
            return MESH_REDUCE_BAD_MESH;
        }
    }

    // Welding: every vertex joins the first entry within the tolerance, or starts one.
    float toleranceSq = tolerance * tolerance;
    float cell = 10 * tolerance;
    std::vector<WeldEntry> entries;
    std::unordered_map<int32_t, int> keyHeads;
    std::vector<int> vertexEntry(vertexCount), vertexNext(vertexCount, -1);
    const uint8_t* bytes = (const uint8_t*)vertex;
    for (unsigned v = 0; v < vertexCount; ++v) {
        Vec3 p;
        memcpy(&p, bytes + (size_t)v * vertexSize, sizeof(p));
        int32_t key = WeldKey(p, cell);
        int found = -1;
        // Groups hold 16-bit indices and counts: the last index stays alone.
        bool welds = v < 0xFFFF;
        for (int32_t k = key - 1; k <= key + 1 && found < 0 && welds; ++k) {
            auto head = keyHeads.find(k);
            for (int e = head == keyHeads.end() ? -1 : head->second; e >= 0; e = entries[e].next) {
                const Vec3& q = entries[e].position;
                float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                if (dx * dx + dy * dy + dz * dz <= toleranceSq) {
                    found = e;
                    break;
                }
            }
        }
        if (found < 0) {
            found = (int)entries.size();
            entries.push_back({p, -1, -1, 0});
            if (welds) {
                auto head = keyHeads.emplace(key, -1).first;
                entries.back().next = head->second;
                head->second = found;
            }
        }
        WeldEntry& entry = entries[found];
        vertexNext[v] = entry.firstVertex;
        entry.firstVertex = (int)v;
        ++entry.count;
        vertexEntry[v] = found;
    }

    // Directed edges, first triangle of each; a second one marks the mesh non-manifold.
    int nonManifold = 0;
    unsigned triangleCount = indexCount / 3;
    TReferenceHash<uint64_t> positionEdges(indexCount), indexEdges(indexCount);
    for (unsigned t = 0; t < triangleCount; ++t) {
        for (unsigned k = 0; k < 3; ++k) {
            uint32_t a = index[t * 3 + k], b = index[t * 3 + (k + 1) % 3];
            bool created;
            int* slot = positionEdges.Insert(EdgeKey(vertexEntry[a], vertexEntry[b]), &created);
            if (created)
                *slot = (int)t;
            else
                nonManifold = 1;
            slot = indexEdges.Insert(EdgeKey(a, b), &created);
            if (created)
                *slot = (int)t;
        }
    }
    result->indexAdjacency.SetCount(indexCount);
    result->positionAdjacency.SetCount(indexCount);
    for (unsigned t = 0; t < triangleCount; ++t) {
        for (unsigned k = 0; k < 3; ++k) {
            uint32_t a = index[t * 3 + k], b = index[t * 3 + (k + 1) % 3];
            result->positionAdjacency[t * 3 + k] = positionEdges.Find(EdgeKey(vertexEntry[b], vertexEntry[a]));
            result->indexAdjacency[t * 3 + k] = indexEdges.Find(EdgeKey(b, a));
        }
    }

    for (const WeldEntry& entry : entries) {
        if (entry.count < 2)
            continue;
        result->groups.Add((uint16_t)entry.count);
        for (int v = entry.firstVertex; v >= 0; v = vertexNext[v])
            result->groups.Add((uint16_t)v);
    }
    return nonManifold;
}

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
    Vec3 position;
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

struct Corner {
    uint16_t vertex;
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
    bool OnKeptPosition(unsigned t, unsigned to) const;
    float KeepCost(const Quadric& q, const float* moments, unsigned keep, unsigned remove) const;
    void UpdateCost(int edge);
    void Merge(unsigned from, unsigned to);

    void HeapPlace(int edge, unsigned index) {
        m_heap[index] = edge;
        m_edges[edge].heapIndex = (int)index;
    }
    void HeapUp(unsigned index);
    void HeapDown(unsigned index);
    void HeapPush(int edge);
    void HeapRemove(int edge);
    void SetPriority(int edge, float priority);

    bool m_hasTexture = false;
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_groups;  // members, grouped
    std::vector<Corner> m_corners;   // three per triangle
    std::vector<uint8_t> m_alive;
    std::vector<Edge> m_edges;
    TReferenceHash<uint32_t> m_edgeTable;
    int m_freeEdge = -1;
    std::vector<int> m_heap;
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
    int edge = FindEdge(a, b);
    ASSERT(edge >= 0);
    if (--m_edges[edge].uses)
        return;
    if (m_edges[edge].heapIndex >= 0)
        HeapRemove(edge);
    m_edgeTable.Erase(EdgeKey(a, b));
    m_edges[edge].nextFree = m_freeEdge;
    m_freeEdge = edge;
}

void CMeshReduce::LinkCorner(int corner, unsigned vertex) {
    Corner& c = m_corners[corner];
    Vertex& v = m_vertices[vertex];
    c.vertex = (uint16_t)vertex;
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
        m_vertices[c.vertex].firstCorner = c.next;
    if (c.next >= 0)
        m_corners[c.next].prev = c.prev;
    c.prev = c.next = -1;
}

void CMeshReduce::RemoveTriangle(unsigned t) {
    const Corner* c = &m_corners[t * 3];
    for (unsigned k = 0; k < 3; ++k)
        DropEdgeUse(c[k].vertex, c[(k + 1) % 3].vertex);
    for (unsigned k = 0; k < 3; ++k)
        UnlinkCorner((int)(t * 3 + k));
    m_alive[t] = 0;
}

bool CMeshReduce::Contains(unsigned t, unsigned vertex) const {
    const Corner* c = &m_corners[t * 3];
    return c[0].vertex == vertex || c[1].vertex == vertex || c[2].vertex == vertex;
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
        unsigned v = m_corners[t * 3 + k].vertex;
        if (v == from)
            v = to;
        uv[k][0] = m_vertices[v].u;
        uv[k][1] = m_vertices[v].v;
    }
    float cross = (uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) - (uv[1][1] - uv[0][1]) * (uv[2][0] - uv[0][0]);
    return 0.5f * fabsf(cross);
}

// Whether triangle t has a corner at the kept vertex's position: it goes with the collapse.
bool CMeshReduce::OnKeptPosition(unsigned t, unsigned to) const {
    int group = m_vertices[to].groupStart;
    for (unsigned k = 0; k < 3; ++k) {
        unsigned v = m_corners[t * 3 + k].vertex;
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
    for (int c = m_vertices[from].firstCorner; c >= 0; c = m_corners[c].next) {
        unsigned t = (unsigned)c / 3;
        Vec3 p[3];
        for (unsigned k = 0; k < 3; ++k)
            p[k] = m_vertices[m_corners[t * 3 + k].vertex].position;
        Vec3 before = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        normalSum += FastLength(before);
        areaBefore += TexArea(t, from, from);
        if (OnKeptPosition(t, to))
            continue;
        p[c % 3] = m_vertices[to].position;
        Vec3 after = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        if ((FastLength(after) < 0.001f && normalSum >= 0.001f) || !(Dot(before, after) >= 0.001f))
            return false;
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
    float geometric = weight > 0 ? sqrtf(weight * fabsf(QuadricEvaluate(q, k.position))) : 0;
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
        unsigned other1 = m_corners[t * 3 + (k + 1) % 3].vertex, other2 = m_corners[t * 3 + (k + 2) % 3].vertex;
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
            unsigned v = m_corners[t * 3 + k].vertex;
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
    int edge = m_heap[index];
    float priority = m_edges[edge].priority;
    while (index) {
        unsigned parent = (index - 1) / 2;
        if (!(priority < m_edges[m_heap[parent]].priority))
            break;
        HeapPlace(m_heap[parent], index);
        index = parent;
    }
    HeapPlace(edge, index);
}

void CMeshReduce::HeapDown(unsigned index) {
    int edge = m_heap[index];
    float priority = m_edges[edge].priority;
    unsigned count = (unsigned)m_heap.size();
    for (;;) {
        unsigned child = index * 2 + 1;
        if (child >= count)
            break;
        if (child + 1 < count && m_edges[m_heap[child + 1]].priority < m_edges[m_heap[child]].priority)
            ++child;
        if (!(m_edges[m_heap[child]].priority < priority))
            break;
        HeapPlace(m_heap[child], index);
        index = child;
    }
    HeapPlace(edge, index);
}

void CMeshReduce::HeapPush(int edge) {
    ASSERT(m_edges[edge].heapIndex < 0);
    m_heap.push_back(edge);
    HeapUp((unsigned)m_heap.size() - 1);
}

void CMeshReduce::HeapRemove(int edge) {
    unsigned index = (unsigned)m_edges[edge].heapIndex;
    m_edges[edge].heapIndex = -1;
    int last = m_heap.back();
    m_heap.pop_back();
    if (index == m_heap.size())
        return;
    HeapPlace(last, index);
    HeapUp(index);
    HeapDown((unsigned)m_edges[last].heapIndex);
}

void CMeshReduce::SetPriority(int edge, float priority) {
    Edge& e = m_edges[edge];
    if (e.priority == priority)
        return;
    float old = e.priority;
    e.priority = priority;
    if (e.heapIndex < 0)
        return;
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
    const uint8_t* bytes = (const uint8_t*)vertices;
    for (unsigned i = 0; i < vertexCount; ++i) {
        Vertex& v = m_vertices[i];
        memcpy(&v.position, bytes + (size_t)i * vertexSize, sizeof(Vec3));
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
    m_alive.assign(triangleCount, 0);
    m_edges.reserve(indexCount);
    // Merges replace edges one for one, so the table never holds more than the first edges.
    m_edgeTable.Reset(indexCount);
    m_heap.reserve(indexCount);
    std::vector<Vec3> normals(triangleCount);
    std::vector<float> areas(triangleCount);
    for (unsigned t = 0; t < triangleCount; ++t) {
        const uint16_t* tri = indices + t * 3;
        // A triangle naming a vertex twice draws nothing and would give an edge to itself.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0])
            continue;
        m_alive[t] = 1;
        for (unsigned k = 0; k < 3; ++k) {
            int edge = AddEdgeUse(tri[k], tri[(k + 1) % 3]);
            int32_t byPosition = adjacency.positionAdjacency[t * 3 + k];
            if (byPosition == -1)
                m_edges[edge].flags |= EDGE_BORDER;
            if (adjacency.indexAdjacency[t * 3 + k] != byPosition)
                m_edges[edge].flags |= EDGE_SEAM;
            LinkCorner((int)(t * 3 + k), tri[k]);
        }
        const Vec3& a = m_vertices[tri[0]].position;
        Vec3 n = Cross(Sub(m_vertices[tri[1]].position, a), Sub(m_vertices[tri[2]].position, a));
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
            uint8_t flags = m_edges[FindEdge(p, q)].flags;
            if (!(flags & (EDGE_BORDER | EDGE_SEAM)))
                continue;
            const Vec3& start = m_vertices[p].position;
            Vec3 n = Cross(normals[t], Sub(m_vertices[q].position, start));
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
        int edge = m_heap[0];
        float priority = m_edges[edge].priority;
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
            out->Add(m_corners[t * 3 + k].vertex);
    }
}

}  // namespace

bool MeshReduceReferenceToError(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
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

bool MeshReduceReferenceToCount(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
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

}  // namespace MeshReduceReference
