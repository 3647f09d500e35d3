#include "Engine/Model/ModelCloth.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Services/MeshReduce/MeshReduce.h"

#include <math.h>
#include <string.h>

#include <unordered_set>
#include <vector>

constexpr uint32_t PACKED_HEAD_BYTES = 31;
constexpr uint32_t COLLIDER_BYTES = 36;
constexpr uint32_t SOFT_LOCK_BYTES = 3;
constexpr uint32_t UV_SETS_MAX = 8;
constexpr float WELD = 0.1f;
constexpr float REDUCE_WEIGHT = 100.0f;
constexpr float CONSTRAINT_MIN = 1e-3f;

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float TriangleArea(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 u = b - a, v = c - a;
    Vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 0.5f * sqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Edges as (smaller, larger) pairs, each once, in the order of first insertion.
class ClothEdgeSet {
public:
    bool Insert(uint16_t a, uint16_t b) {
        if (a > b)
            std::swap(a, b);
        if (!m_keys.insert((uint32_t)a << 16 | b).second)
            return false;
        edges.push_back({a, b});
        return true;
    }
    std::vector<std::pair<uint16_t, uint16_t>> edges;

private:
    std::unordered_set<uint32_t> m_keys;
};

// The packed record's head and where its data lie.
struct PackedCloth {
    uint32_t groupCount, transCount, materialIndex;
    uint8_t flags;
    float weight;
    uint8_t rigidness, bendConstraints, uvSetCount;
    uint16_t vertexCount;
    uint32_t indexCount;
    uint16_t lockCount;
    uint8_t colliderCount;
    uint16_t softLockRecordCount;
    uint32_t stride, groupNumberCount;
    const uint8_t *groupSizes, *bones, *groupNumbers, *vertices, *indices, *colliders, *softLocks;
};

bool ReadPacked(CModelFileCursor* in, PackedCloth* c) {
    const uint8_t* h = in->Take(PACKED_HEAD_BYTES);
    if (!h)
        return false;
    c->groupCount = ModelFileGet<uint32_t>(h, 0);
    c->transCount = ModelFileGet<uint32_t>(h, 4);
    c->materialIndex = ModelFileGet<uint32_t>(h, 8);
    c->flags = h[12];
    c->weight = ModelFileGet<float>(h, 13);
    c->rigidness = h[17];
    c->bendConstraints = h[18];
    c->uvSetCount = h[19];
    c->vertexCount = ModelFileGet<uint16_t>(h, 20);
    c->indexCount = ModelFileGet<uint32_t>(h, 22);
    c->lockCount = ModelFileGet<uint16_t>(h, 26);
    c->colliderCount = h[28];
    c->softLockRecordCount = ModelFileGet<uint16_t>(h, 29);
    if (c->uvSetCount > UV_SETS_MAX || c->lockCount > c->vertexCount)
        return false;
    c->stride = 12 + 8 * c->uvSetCount;
    c->groupNumberCount = c->flags & MODEL_CLOTH_FLAG_ALL_GROUPED ? c->vertexCount : c->lockCount;
    c->groupSizes = in->Take(4ull * c->groupCount);
    c->bones = in->Take(4ull * c->transCount);
    c->groupNumbers = in->Take(4ull * c->groupNumberCount);
    c->vertices = in->Take((uint64_t)c->stride * c->vertexCount);
    c->indices = in->Take(2ull * c->indexCount);
    c->colliders = in->Take((uint64_t)COLLIDER_BYTES * c->colliderCount);
    c->softLocks = in->Take((uint64_t)SOFT_LOCK_BYTES * c->softLockRecordCount);
    return c->groupSizes && c->bones && c->groupNumbers && c->vertices && c->indices && c->colliders && c->softLocks;
}

// The rules the expansion relies on, short of the constraint lengths (checked as they are
// built) and the use of every vertex (checked by the renumbering).
bool Valid(const PackedCloth& c) {
    if (c.indexCount % 3)
        return false;
    for (uint32_t i = 0; i < c.indexCount; ++i)
        if (ModelFileGet<uint16_t>(c.indices, 2 * i) >= c.vertexCount)
            return false;
    for (uint32_t i = 0; i < c.softLockRecordCount; ++i) {
        uint16_t v = ModelFileGet<uint16_t>(c.softLocks, SOFT_LOCK_BYTES * i);
        if (v < c.lockCount || v >= c.vertexCount)
            return false;
    }
    uint64_t sizes = 0;
    for (uint32_t g = 0; g < c.groupCount; ++g)
        sizes += ModelFileGet<uint32_t>(c.groupSizes, 4 * g);
    if (sizes != c.transCount)
        return false;
    for (uint32_t i = 0; i < c.groupNumberCount; ++i)
        if (ModelFileGet<uint32_t>(c.groupNumbers, 4 * i) >= c.groupCount)
            return false;
    return true;
}

Vec3 Position(const std::vector<uint8_t>& vertices, uint32_t stride, uint32_t v) {
    Vec3 p;
    memcpy(&p, vertices.data() + (size_t)v * stride, sizeof(p));
    return p;
}

// The working arrays of one record.
class CCloth {
public:
    explicit CCloth(const PackedCloth& c) : m_c(c) {}
    bool Expand(TArray<uint8_t>* out);

private:
    bool BuildReducedLevel(const MeshReduceAdjacency& adjacency, std::vector<uint32_t>* map);
    bool ReorderVertices(std::vector<uint32_t>* map);
    bool BuildConstraints(const std::vector<uint16_t>& list, uint32_t vertexCount,
                          std::vector<std::pair<uint16_t, uint16_t>>* pairs, std::vector<float>* lengths);
    bool ValidateReduced() const;

    const PackedCloth& m_c;
    uint8_t m_flags = 0;
    std::vector<uint8_t> m_vertices;
    std::vector<uint16_t> m_full, m_reduced;
    std::vector<uint32_t> m_groupNumbers;
    std::vector<float> m_softLocks;
    uint32_t m_reducedVertexCount = 0;
    std::vector<float> m_weights;     // 3 per dropped vertex
    std::vector<uint16_t> m_triples;  // 3 per dropped vertex
    std::vector<std::pair<uint16_t, uint16_t>> m_pairs[2];
    std::vector<float> m_lengths[2];
};

bool CCloth::ReorderVertices(std::vector<uint32_t>* map) {
    const uint32_t unnumbered = ~0u, stride = m_c.stride;
    map->assign(m_c.vertexCount, unnumbered);
    std::vector<uint8_t> vertices(m_vertices.begin(), m_vertices.begin() + (size_t)stride * m_c.lockCount);
    for (uint32_t v = 0; v < m_c.lockCount; ++v)
        (*map)[v] = v;
    for (auto* list : {&m_reduced, &m_full})
        for (uint16_t& index : *list) {
            if ((*map)[index] == unnumbered) {
                (*map)[index] = (uint32_t)(vertices.size() / stride);
                vertices.insert(vertices.end(), m_vertices.begin() + (size_t)index * stride,
                                m_vertices.begin() + (size_t)(index + 1) * stride);
            }
            index = (uint16_t)(*map)[index];
        }
    // A vertex that no triangle uses would be lost.
    if (vertices.size() != m_vertices.size())
        return false;
    m_vertices.swap(vertices);
    return true;
}

}  // namespace

void ClothBindTransitionVertices(const uint8_t* vertices, uint32_t stride, uint32_t first, uint32_t count,
                                 const std::vector<uint16_t>& reduced, std::vector<float>* weights,
                                 std::vector<uint16_t>* triples) {
    auto position = [&](uint32_t v) {
        Vec3 p;
        memcpy(&p, vertices + (size_t)v * stride, sizeof(p));
        return p;
    };
    for (uint32_t p = first; p < count; ++p) {
        Vec3 P = position(p);
        float best = INFINITY, w[3] = {0, 0, 0};
        uint16_t triangle[3] = {0, 0, 0};
        for (size_t t = 0; t + 2 < reduced.size(); t += 3) {
            Vec3 V0 = position(reduced[t]), V1 = position(reduced[t + 1]), V2 = position(reduced[t + 2]);
            float a12 = TriangleArea(P, V1, V2), a20 = TriangleArea(P, V2, V0), a01 = TriangleArea(P, V0, V1);
            float s = a01 + (a12 + a20);
            float w0 = a12 / s, w1 = a20 / s, w2 = a01 / s;
            Vec3 Q = {w1 * V1.x + w0 * V0.x + w2 * V2.x, w1 * V1.y + w0 * V0.y + w2 * V2.y,
                      w1 * V1.z + w0 * V0.z + w2 * V2.z};
            Vec3 d = Q - P;
            float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (d2 < best) {  // strictly: the first triangle keeps a tie, a NaN never wins
                best = d2;
                w[0] = w0;
                w[1] = w1;
                w[2] = w2;
                for (int k = 0; k < 3; ++k)
                    triangle[k] = reduced[t + k];
            }
        }
        weights->insert(weights->end(), w, w + 3);
        triples->insert(triples->end(), triangle, triangle + 3);
    }
}

namespace {

bool CCloth::BuildReducedLevel(const MeshReduceAdjacency& adjacency, std::vector<uint32_t>* map) {
    std::vector<uint16_t> keep(m_c.lockCount);
    for (uint32_t v = 0; v < m_c.lockCount; ++v)
        keep[v] = (uint16_t)v;
    uint32_t fvf = (((1u << m_c.uvSetCount) - 1) << 8) | GR_FVF_POSITION;
    TArray<uint16_t> reduced(256);
    if (!MeshReduceToCount(fvf, m_c.vertexCount, m_vertices.data(), m_c.indexCount, m_full.data(), m_c.lockCount,
                           keep.data(), adjacency, m_c.indexCount / 6, REDUCE_WEIGHT, REDUCE_WEIGHT, &reduced))
        return false;
    m_reduced.assign(reduced.Ptr(), reduced.Ptr() + reduced.Count());
    if (!ReorderVertices(map))
        return false;
    for (uint16_t v : m_reduced)
        m_reducedVertexCount = std::max<uint32_t>(m_reducedVertexCount, v + 1u);
    ClothBindTransitionVertices(m_vertices.data(), m_c.stride, m_reducedVertexCount, m_c.vertexCount, m_reduced, &m_weights,
                                &m_triples);
    return true;
}

bool CCloth::BuildConstraints(const std::vector<uint16_t>& list, uint32_t vertexCount,
                              std::vector<std::pair<uint16_t, uint16_t>>* pairs, std::vector<float>* lengths) {
    ClothEdgeSet edges;
    MeshReduceAdjacency adjacency;
    if (m_c.bendConstraints && !list.empty() && MeshReduceBuildAdjacency(m_c.stride, vertexCount, m_vertices.data(),
                                                        (unsigned)list.size(), list.data(), WELD,
                                                        &adjacency) == MESH_REDUCE_BAD_MESH)
        return false;
    for (size_t t = 0; t + 2 < list.size(); t += 3) {
        const uint16_t* v = &list[t];
        for (int k = 0; k < 3; ++k)
            edges.Insert(v[k], v[(k + 1) % 3]);
        if (!m_c.bendConstraints || adjacency.positionAdjacency.Count() != list.size())
            continue;
        for (int k = 0; k < 3; ++k) {
            uint16_t e0 = v[k], e1 = v[(k + 1) % 3];
            int32_t n = adjacency.positionAdjacency[(unsigned)(t + k)];
            if (n < 0 || 3 * (size_t)n + 2 >= list.size())
                continue;
            const uint16_t* w = &list[3 * (size_t)n];
            auto has = [&](const uint16_t* tri, uint16_t x) { return tri[0] == x || tri[1] == x || tri[2] == x; };
            if (!has(w, e0) || !has(w, e1))
                continue;
            int x = -1, y = -1;
            for (int i = 0; i < 3 && x < 0; ++i)
                if (v[i] != e0 && v[i] != e1)
                    x = v[i];
            for (int i = 0; i < 3 && y < 0; ++i)
                if (w[i] != e0 && w[i] != e1)
                    y = w[i];
            if (x >= 0 && y >= 0 && x != y)
                edges.Insert((uint16_t)x, (uint16_t)y);
        }
    }
    for (const auto& e : edges.edges) {
        if (e.first < m_c.lockCount && e.second < m_c.lockCount)
            continue;
        Vec3 d = Position(m_vertices, m_c.stride, e.first) - Position(m_vertices, m_c.stride, e.second);
        float dist = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(dist > CONSTRAINT_MIN && dist < (float)HUGE_VAL))
            return false;
        pairs->push_back(e);
        lengths->push_back(dist);
    }
    return pairs->size() <= 0xFFFF;
}

bool CCloth::ValidateReduced() const {
    if (m_reduced.empty() || m_reduced.size() % 3 || !m_c.lockCount)
        return false;
    std::vector<bool> present(m_reducedVertexCount, false);
    for (uint16_t v : m_reduced)
        present[v] = true;
    for (uint32_t v = 0; v < m_c.lockCount; ++v)
        if (v >= m_reducedVertexCount || !present[v])
            return false;
    // ClothEdgeTable: each vertex's edges, each edge once, and the floods from the locked
    // vertices on an explicit stack.
    ClothEdgeSet edges;
    std::vector<std::vector<uint32_t>> table(m_reducedVertexCount);
    for (size_t t = 0; t < m_reduced.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            uint16_t a = m_reduced[t + k], b = m_reduced[t + (k + 1) % 3];
            if (edges.Insert(a, b)) {
                uint32_t e = (uint32_t)edges.edges.size() - 1;
                table[a].push_back(e);
                if (b != a)
                    table[b].push_back(e);
            }
        }
    std::vector<bool> reached(edges.edges.size(), false), visited(m_reducedVertexCount, false);
    std::vector<uint32_t> stack;
    for (uint32_t v = 0; v < m_c.lockCount; ++v) {
        stack.push_back(v);
        while (!stack.empty()) {
            uint32_t u = stack.back();
            stack.pop_back();
            if (visited[u])
                continue;
            visited[u] = true;
            for (uint32_t e : table[u])
                if (!reached[e]) {
                    reached[e] = true;
                    const auto& edge = edges.edges[e];
                    stack.push_back(edge.first == u ? edge.second : edge.first);
                }
        }
    }
    for (size_t e = 0; e < edges.edges.size(); ++e)
        if (!reached[e]) {
            LogWrite(LOG_TYPE_ERROR, "Cloth edge (%u, %u) is not connected to a locked vertex.",
                     (unsigned)edges.edges[e].first, (unsigned)edges.edges[e].second);
            return false;
        }
    return true;
}

template <class T>
void Put(TArray<uint8_t>* out, const T& value) {
    out->Add((const uint8_t*)&value, sizeof(T));
}
template <class T>
void PutAll(TArray<uint8_t>* out, const std::vector<T>& values) {
    out->Add((const uint8_t*)values.data(), (unsigned)(values.size() * sizeof(T)));
}

bool CCloth::Expand(TArray<uint8_t>* out) {
    const PackedCloth& c = m_c;
    if (!Valid(c))
        return false;
    m_flags = c.flags;
    if (c.lockCount == c.vertexCount)
        m_flags |= MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    m_vertices.assign(c.vertices, c.vertices + (size_t)c.stride * c.vertexCount);
    m_full.resize(c.indexCount);
    if (c.indexCount)
        memcpy(m_full.data(), c.indices, 2ull * c.indexCount);
    m_groupNumbers.resize(c.groupNumberCount);
    if (c.groupNumberCount)
        memcpy(m_groupNumbers.data(), c.groupNumbers, 4ull * c.groupNumberCount);
    std::vector<uint32_t> map;
    bool twoLevel = !(m_flags & MODEL_CLOTH_FLAG_SINGLE_LEVEL);
    if (twoLevel) {
        if (!c.indexCount)
            return false;  // free vertices that no triangle holds
        MeshReduceAdjacency adjacency;
        if (MeshReduceBuildAdjacency(c.stride, c.vertexCount, m_vertices.data(), c.indexCount, m_full.data(), WELD,
                                     &adjacency) == MESH_REDUCE_BAD_MESH ||
            !BuildReducedLevel(adjacency, &map))
            return false;
        for (uint32_t i = 0; i < c.groupNumberCount; ++i)
            m_groupNumbers[map[i]] = ModelFileGet<uint32_t>(c.groupNumbers, 4 * i);
    }
    if (c.softLockRecordCount) {
        m_softLocks.assign(c.vertexCount - c.lockCount, 0.0f);
        for (uint32_t i = 0; i < c.softLockRecordCount; ++i) {
            uint16_t v = ModelFileGet<uint16_t>(c.softLocks, SOFT_LOCK_BYTES * i);
            m_softLocks[(twoLevel ? map[v] : v) - c.lockCount] = (float)(c.softLocks[SOFT_LOCK_BYTES * i + 2] / 255.0);
        }
    }
    if (!BuildConstraints(m_full, c.vertexCount, &m_pairs[0], &m_lengths[0]))
        return false;
    if (twoLevel) {
        if (!BuildConstraints(m_reduced, m_reducedVertexCount, &m_pairs[1], &m_lengths[1]))
            return false;
        if (!ValidateReduced()) {
            m_reduced.clear();
            m_pairs[1].clear();
            m_lengths[1].clear();
            m_weights.clear();
            m_triples.clear();
            m_flags |= MODEL_CLOTH_FLAG_SINGLE_LEVEL;
        }
    }
    bool single = m_flags & MODEL_CLOTH_FLAG_SINGLE_LEVEL;

    ModelFileClothHead h = {};
    h.groupCount = c.groupCount;
    h.transCount = c.transCount;
    h.materialIndex = c.materialIndex;
    h.clothFlags = m_flags;
    h.weight = c.weight;
    h.rigidness = c.rigidness;
    h.bendConstraints = c.bendConstraints;
    h.uvSetCount = c.uvSetCount;
    h.vertexCount = c.vertexCount;
    h.indexCount = c.indexCount;
    h.lockCount = c.lockCount;
    h.colliderCount = c.colliderCount;
    h.softLockCount = (uint16_t)m_softLocks.size();
    h.constraintCount = (uint16_t)m_pairs[0].size();
    h.reducedConstraintCount = (uint16_t)m_pairs[1].size();
    h.reducedVertexCount = single ? 0 : (uint16_t)m_reducedVertexCount;
    h.reducedIndexCount = single ? 0 : (uint32_t)m_reduced.size();
    Put(out, h);
    out->Add(c.groupSizes, 4 * c.groupCount);
    out->Add(c.bones, 4 * c.transCount);
    PutAll(out, m_groupNumbers);
    PutAll(out, m_vertices);
    PutAll(out, m_full);
    out->Add(c.colliders, COLLIDER_BYTES * c.colliderCount);
    PutAll(out, m_softLocks);
    for (int level = 0; level < 2; ++level) {
        PutAll(out, m_pairs[level]);
        PutAll(out, m_lengths[level]);
    }
    PutAll(out, m_reduced);
    PutAll(out, m_weights);
    PutAll(out, m_triples);
    return true;
}

}  // namespace

bool ModelClothExpand(const uint8_t* records, uint32_t bytes, uint32_t count, TArray<uint8_t>* out) {
    CModelFileCursor in(records, bytes);
    for (uint32_t i = 0; i < count; ++i) {
        PackedCloth packed;
        if (!ReadPacked(&in, &packed))
            return false;
        CCloth cloth(packed);
        if (!cloth.Expand(out))
            return false;
    }
    return in.AtEnd();
}
