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
    int32_t key;  // of the coordinate sum
};

// Positions within the tolerance have coordinate sums less than one cell apart, so their keys
// differ by at most one.
int32_t WeldKey(const Vec3& p, float cell) {
    float sum = (p.x + p.y + p.z) / cell;
    if (!(fabsf(sum) < 1.0e9f))
        return sum != sum ? 0 : (sum > 0 ? 1000000000 : -1000000000);
    return (int32_t)sum - 1;
}


// Takes vertex v into entry found, or into a new entry when found is -1; returns the entry.
int Join(std::vector<WeldEntry>* entries, std::vector<int>* vertexEntry, std::vector<int>* vertexNext, unsigned v,
         const Vec3& p, int32_t key, int found) {
    if (found < 0) {
        found = (int)entries->size();
        entries->push_back({p, -1, -1, 0, key});
    }
    WeldEntry& entry = (*entries)[found];
    (*vertexNext)[v] = entry.firstVertex;
    entry.firstVertex = (int)v;
    ++entry.count;
    (*vertexEntry)[v] = found;
    return found;
}

// Welding: every vertex joins the first entry within the tolerance, or starts one. The entries
// are searched under the keys of the coordinate sum, key - 1 to key + 1, newest first under
// each key.
void WeldBySums(unsigned vertexSize, unsigned vertexCount, const uint8_t* bytes, float tolerance,
                std::vector<WeldEntry>* entries, std::vector<int>* vertexEntry, std::vector<int>* vertexNext) {
    float toleranceSq = tolerance * tolerance;
    float cell = 10 * tolerance;
    std::unordered_map<int32_t, int> keyHeads;
    for (unsigned v = 0; v < vertexCount; ++v) {
        Vec3 p;
        memcpy(&p, bytes + (size_t)v * vertexSize, sizeof(p));
        int32_t key = WeldKey(p, cell);
        int found = -1;
        // Groups hold 16-bit indices and counts: the last index stays alone.
        bool welds = v < 0xFFFF;
        for (int32_t k = key - 1; k <= key + 1 && found < 0 && welds; ++k) {
            auto head = keyHeads.find(k);
            for (int e = head == keyHeads.end() ? -1 : head->second; e >= 0; e = (*entries)[e].next) {
                const Vec3& q = (*entries)[e].position;
                float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                if (dx * dx + dy * dy + dz * dz <= toleranceSq) {
                    found = e;
                    break;
                }
            }
        }
        bool created = found < 0;
        found = Join(entries, vertexEntry, vertexNext, v, p, key, found);
        if (created && welds) {
            auto head = keyHeads.emplace(key, -1).first;
            (*entries)[found].next = head->second;
            head->second = found;
        }
    }
}

// For every directed edge e = 3t + k of the triangles (corner k to corner k + 1), between
// nodes (the vertices, or the welded positions through nodeOf), the first triangle that holds
// the reverse edge, or -1. The edges are listed by their start node and by their end node,
// each list in edge order; one pass over each node's lists answers the edges that end there.
// True when a directed edge occurs twice.
bool OppositeEdges(unsigned nodeCount, const std::vector<int>* nodeOf, const uint16_t* index, unsigned indexCount,
                   int32_t* out) {
    std::vector<uint32_t> from(indexCount), to(indexCount);
    std::vector<uint32_t> outStart(nodeCount + 1, 0), inStart(nodeCount + 1, 0);
    for (unsigned e = 0; e < indexCount; ++e) {
        unsigned next = e % 3 == 2 ? e - 2 : e + 1;
        from[e] = nodeOf ? (uint32_t)(*nodeOf)[index[e]] : index[e];
        to[e] = nodeOf ? (uint32_t)(*nodeOf)[index[next]] : index[next];
        ++outStart[from[e] + 1];
        ++inStart[to[e] + 1];
    }
    for (unsigned n = 0; n < nodeCount; ++n) {
        outStart[n + 1] += outStart[n];
        inStart[n + 1] += inStart[n];
    }
    std::vector<uint32_t> outEdges(indexCount), inEdges(indexCount);
    {
        std::vector<uint32_t> outAt(outStart.begin(), outStart.end() - 1), inAt(inStart.begin(), inStart.end() - 1);
        for (unsigned e = 0; e < indexCount; ++e) {
            outEdges[outAt[from[e]]++] = e;
            inEdges[inAt[to[e]]++] = e;
        }
    }
    std::vector<uint32_t> stamp(nodeCount, UINT32_MAX);
    std::vector<int32_t> first(nodeCount);
    bool twice = false;
    for (unsigned n = 0; n < nodeCount; ++n) {
        for (uint32_t i = outStart[n]; i < outStart[n + 1]; ++i) {
            uint32_t e = outEdges[i], end = to[e];
            if (stamp[end] == n) {
                twice = true;
                continue;
            }
            stamp[end] = n;
            first[end] = (int32_t)(e / 3);
        }
        // Edge a to n: its reverse n to a.
        for (uint32_t i = inStart[n]; i < inStart[n + 1]; ++i) {
            uint32_t e = inEdges[i], start = from[e];
            out[e] = stamp[start] == n ? first[start] : -1;
        }
    }
    return twice;
}

// Cells per axis on either side of zero: three 21-bit cell numbers pack into one key.
constexpr double WELD_GRID_CELLS = 1 << 20;

// The same welding through a grid of cells two tolerances wide: the entries within the
// tolerance of a position lie in the cells that its box of a little more than the tolerance
// touches. Of those within the tolerance, the one the sums' search meets first wins: the
// lowest key, then the newest. False, doing nothing, when a position of a welding vertex
// lies outside the grid (not a number, infinite or far away).
bool WeldByGrid(unsigned vertexSize, unsigned vertexCount, const uint8_t* bytes, float tolerance,
                std::vector<WeldEntry>* entries, std::vector<int>* vertexEntry, std::vector<int>* vertexNext) {
    float toleranceSq = tolerance * tolerance;
    float cell = 10 * tolerance;
    double inverse = 1 / (2 * (double)tolerance);
    // Rounding of the float distance may admit a little more than the tolerance.
    double reach = (double)tolerance * 1.01;
    unsigned welding = vertexCount < 0xFFFF ? vertexCount : 0xFFFF;
    for (unsigned v = 0; v < welding; ++v) {
        float p[3];
        memcpy(p, bytes + (size_t)v * vertexSize, sizeof(p));
        for (float c : p)
            if (!(fabs(((double)fabsf(c) + reach) * inverse) < WELD_GRID_CELLS - 2))
                return false;
    }
    auto cellOf = [&](double c) { return (int64_t)floor(c * inverse) + (int64_t)WELD_GRID_CELLS; };
    auto pack = [](int64_t x, int64_t y, int64_t z) { return (uint64_t)x << 42 | (uint64_t)y << 21 | (uint64_t)z; };
    TMeshReduceHash<uint64_t> cellHeads(welding);
    std::vector<int> cellNext;  // per entry, the next entry in its cell
    cellNext.reserve(welding);
    for (unsigned v = 0; v < vertexCount; ++v) {
        Vec3 p;
        memcpy(&p, bytes + (size_t)v * vertexSize, sizeof(p));
        int32_t key = WeldKey(p, cell);
        // Groups hold 16-bit indices and counts: the last index stays alone.
        if (v >= 0xFFFF) {
            Join(entries, vertexEntry, vertexNext, v, p, key, -1);
            continue;
        }
        int found = -1;
        int32_t foundKey = 0;
        int64_t x0 = cellOf((double)p.x - reach), x1 = cellOf((double)p.x + reach);
        int64_t y0 = cellOf((double)p.y - reach), y1 = cellOf((double)p.y + reach);
        int64_t z0 = cellOf((double)p.z - reach), z1 = cellOf((double)p.z + reach);
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t y = y0; y <= y1; ++y) {
                for (int64_t z = z0; z <= z1; ++z) {
                    for (int e = cellHeads.Find(pack(x, y, z)); e >= 0; e = cellNext[e]) {
                        const WeldEntry& entry = (*entries)[e];
                        if (entry.key < key - 1 || entry.key > key + 1)
                            continue;
                        if (found >= 0 && (entry.key > foundKey || (entry.key == foundKey && e < found)))
                            continue;
                        const Vec3& q = entry.position;
                        float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                        if (dx * dx + dy * dy + dz * dz <= toleranceSq) {
                            found = e;
                            foundKey = entry.key;
                        }
                    }
                }
            }
        }
        bool created = found < 0;
        found = Join(entries, vertexEntry, vertexNext, v, p, key, found);
        if (created) {
            bool fresh;
            int* head = cellHeads.Insert(pack(cellOf(p.x), cellOf(p.y), cellOf(p.z)), &fresh);
            cellNext.resize((size_t)found + 1, -1);
            cellNext[found] = fresh ? -1 : *head;
            *head = found;
        }
    }
    return true;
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

    std::vector<WeldEntry> entries;
    std::vector<int> vertexEntry(vertexCount), vertexNext(vertexCount, -1);
    if (!WeldByGrid(vertexSize, vertexCount, (const uint8_t*)vertex, tolerance, &entries, &vertexEntry, &vertexNext))
        WeldBySums(vertexSize, vertexCount, (const uint8_t*)vertex, tolerance, &entries, &vertexEntry, &vertexNext);

    // Directed edges, first triangle of each; a second one between welded positions marks the
    // mesh non-manifold.
    result->indexAdjacency.SetCount(indexCount);
    result->positionAdjacency.SetCount(indexCount);
    int nonManifold = OppositeEdges((unsigned)entries.size(), &vertexEntry, index, indexCount,
                                    result->positionAdjacency.Ptr())
                          ? 1
                          : 0;
    OppositeEdges(vertexCount, nullptr, index, indexCount, result->indexAdjacency.Ptr());

    for (const WeldEntry& entry : entries) {
        if (entry.count < 2)
            continue;
        result->groups.Add((uint16_t)entry.count);
        for (int v = entry.firstVertex; v >= 0; v = vertexNext[v])
            result->groups.Add((uint16_t)v);
    }
    return nonManifold;
}
