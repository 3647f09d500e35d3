#include "Engine/Services/MeshReduce/MeshReduce.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Services/MeshReduce/MeshReduceHash.h"

#include <math.h>
#include <string.h>

#include <unordered_map>
#include <vector>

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

int MeshReduceBuildAdjacency(unsigned vertexSize, unsigned vertexCount, const void* vertex, unsigned indexCount,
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
    TMeshReduceHash<uint64_t> positionEdges(indexCount), indexEdges(indexCount);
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
