// One packed geoset into its expanded form: normals from two words, texture coordinates from
// run-length integer parts and 16-bit fractions, group indices from group runs, and the
// reduced index lists of the two detail levels.

#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlBloatParts.h"
#include "Engine/Model/ModelFvf.h"
#include "Engine/Services/MeshReduce/MeshReduce.h"

#include <math.h>

#include <vector>

constexpr uint32_t GEOSET_NO_LOD1 = 0x02;
constexpr uint32_t GEOSET_NO_LOD2 = 0x04;
constexpr uint32_t GEOSET_TANGENTS = 0x08;
constexpr uint32_t GEOSET_BITANGENTS = 0x10;
constexpr uint32_t GEOSET_MARKER = 0x20;
constexpr uint32_t GEOSET_UV_SETS_MAX = 8;

constexpr float REDUCE_WELD = 0.1f;
constexpr float REDUCE_WEIGHT = 100.0f;
constexpr float REDUCE_ACCEPT = 0.9f;  // a reduced list must be below this share of the full one

#pragma pack(push, 1)
struct PackedGeosetHead {
    uint32_t geosetFlags, materialIndex, indexCount, vertexCount;
    uint32_t uvSetCount, groupCount, boneIndexCount, seamCount;
};
static_assert(sizeof(PackedGeosetHead) == 32);
#pragma pack(pop)

// Two words of a unit vector: x and y scaled into [-1, 1], z from the unit length with the
// sign in the top bit of the second word.
static void DecodeDirections(const uint8_t* packed, uint32_t count, float* out) {
    const float k1 = (float)(2.0 / 65535.0), k2 = (float)(2.0 / 32767.0);
    for (uint32_t i = 0; i < count; ++i, packed += 4, out += 3) {
        uint16_t a = ModelFileGet<uint16_t>(packed, 0), b = ModelFileGet<uint16_t>(packed, 2);
        float x = a * k1 - 1.0f, y = (b & 0x7FFF) * k2 - 1.0f;
        float z = sqrtf(1.0f - fminf(1.0f, x * x + y * y));
        out[0] = x;
        out[1] = y;
        out[2] = b & 0x8000 ? -z : z;
    }
}

// Walks one axis' integer runs along the coordinates; past the last run the integer part is 0.
class CUvRuns {
public:
    CUvRuns(const uint8_t* lengths, const uint8_t* values, uint32_t runs)
        : m_lengths(lengths), m_values(values), m_runs(runs) {
        Skip();
    }
    int Next() {
        if (m_run >= m_runs)
            return 0;
        int value = ModelFileGet<int16_t>(m_values, 2 * m_run);
        if (++m_used == ModelFileGet<uint16_t>(m_lengths, 2 * m_run)) {
            ++m_run;
            m_used = 0;
            Skip();
        }
        return value;
    }

private:
    void Skip() {
        while (m_run < m_runs && !ModelFileGet<uint16_t>(m_lengths, 2 * m_run))
            ++m_run;
    }
    const uint8_t* m_lengths;
    const uint8_t* m_values;
    uint32_t m_runs;
    uint32_t m_run = 0, m_used = 0;
};

// Keeps the reduced list when it is clearly shorter than the full one.
static bool Reduce(uint32_t grFvf, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                   const uint16_t* indices, const std::vector<uint16_t>& keep, const MeshReduceAdjacency& adjacency,
                   float threshold, TArray<uint16_t>* out) {
    out->Clear();
    if (!MeshReduceToError(grFvf, vertexCount, vertices, indexCount, indices, (unsigned)keep.size(), keep.data(),
                           adjacency, threshold, REDUCE_WEIGHT, REDUCE_WEIGHT, out))
        return false;
    return out->Count() < REDUCE_ACCEPT * (float)indexCount;
}

bool BloatGeoset(CModelFileCursor* cursor, bool grouped, float lod1Reduction, float lod2Reduction,
                 TArray<uint8_t>* out) {
    PackedGeosetHead h;
    if (!cursor->Read(&h) || !h.indexCount || !h.vertexCount || h.uvSetCount > GEOSET_UV_SETS_MAX)
        return false;
    const uint8_t* indices = cursor->Take(2ull * h.indexCount);
    const uint8_t* positions = cursor->Take(12ull * h.vertexCount);
    const uint8_t* normals = cursor->Take(4ull * h.vertexCount);
    const uint8_t* tangents = h.geosetFlags & GEOSET_TANGENTS ? cursor->Take(4ull * h.vertexCount) : nullptr;
    const uint8_t* bitangents = h.geosetFlags & GEOSET_BITANGENTS ? cursor->Take(4ull * h.vertexCount) : nullptr;
    if (!indices || !positions || !normals || (!tangents && (h.geosetFlags & GEOSET_TANGENTS)) ||
        (!bitangents && (h.geosetFlags & GEOSET_BITANGENTS)))
        return false;
    uint16_t runs[2];
    if (!cursor->Read(&runs))
        return false;
    const uint8_t* uLengths = cursor->Take(2ull * runs[0]);
    const uint8_t* vLengths = cursor->Take(2ull * runs[1]);
    const uint8_t* uValues = cursor->Take(2ull * runs[0]);
    const uint8_t* vValues = cursor->Take(2ull * runs[1]);
    const uint8_t* fractions = cursor->Take(4ull * h.uvSetCount * h.vertexCount);
    const uint8_t* groupVertices = cursor->Take(2ull * h.groupCount);
    const uint8_t* groupBones = cursor->Take(h.groupCount);
    const uint8_t* boneIndices = cursor->Take(h.boneIndexCount);
    const uint8_t* seams = cursor->Take(12ull * h.seamCount);
    if (!uLengths || !vLengths || !uValues || !vValues || !fractions || !groupVertices || !groupBones ||
        !boneIndices || !seams)
        return false;

    uint32_t modelFvf = 0, vertexSize = 0;
    ModelFvfFromGeoset(true, tangents, bitangents, grouped, h.uvSetCount, h.groupCount, &modelFvf, &vertexSize);
    uint32_t grFvf = ModelFvfToGrFvf(modelFvf);

    // The decoded streams, then the interleaved vertices (zeroed, so that vertices past the
    // group runs carry group 0).
    std::vector<float> streams[3];
    const uint8_t* packedStreams[3] = {normals, tangents, bitangents};
    for (int k = 0; k < 3; ++k)
        if (packedStreams[k]) {
            streams[k].resize(3ull * h.vertexCount);
            DecodeDirections(packedStreams[k], h.vertexCount, streams[k].data());
        }
    std::vector<float> uvs(2ull * h.uvSetCount * h.vertexCount);
    CUvRuns u(uLengths, uValues, runs[0]), v(vLengths, vValues, runs[1]);
    const double k3 = 65537.0 / 4294967296.0;
    for (size_t i = 0; i < uvs.size() / 2; ++i) {
        uvs[2 * i] = (float)(u.Next() + ModelFileGet<uint16_t>(fractions, 4 * i) * k3);
        uvs[2 * i + 1] = (float)(v.Next() + ModelFileGet<uint16_t>(fractions, 4 * i + 2) * k3);
    }
    std::vector<float> positionFloats(3ull * h.vertexCount);
    memcpy(positionFloats.data(), positions, 12ull * h.vertexCount);
    std::vector<uint32_t> groupCounts(h.groupCount);
    for (uint32_t g = 0; g < h.groupCount; ++g)
        groupCounts[g] = ModelFileGet<uint16_t>(groupVertices, 2 * g);
    ModelFvfStreams s = {};
    s.positions = positionFloats.data();
    s.normals = streams[0].data();
    s.tangents = streams[1].data();
    s.bitangents = streams[2].data();
    for (uint32_t set = 0; set < h.uvSetCount; ++set)
        s.texCoords[set] = uvs.data() + 2ull * set * h.vertexCount;
    s.groupCount = h.groupCount;
    s.groupVertexCounts = groupCounts.data();
    std::vector<uint8_t> vertices((size_t)vertexSize * h.vertexCount, 0);
    ModelFvfAssemble(vertices.data(), grFvf, vertexSize, h.vertexCount, s);

    // The detail levels. A vertex count beyond 16-bit indices cannot be reduced.
    std::vector<uint16_t> full(h.indexCount);
    memcpy(full.data(), indices, 2ull * h.indexCount);
    float thresholds[2] = {h.geosetFlags & GEOSET_NO_LOD1 ? 0.0f : lod1Reduction,
                           h.geosetFlags & GEOSET_NO_LOD2 ? 0.0f : lod2Reduction};
    TArray<uint16_t> lists[2];
    uint32_t counts[2] = {h.indexCount, h.indexCount};
    // Only whole triangles over 16-bit vertex numbers reduce; other lists stay as they are.
    if ((thresholds[0] != 0 || thresholds[1] != 0) && h.indexCount % 3 == 0 && h.vertexCount <= 0x10000) {
        MeshReduceAdjacency adjacency;
        if (MeshReduceBuildAdjacency(vertexSize, h.vertexCount, vertices.data(), h.indexCount, full.data(),
                                     REDUCE_WELD, &adjacency) != MESH_REDUCE_BAD_MESH) {
            std::vector<uint16_t> keep(h.seamCount);
            for (uint32_t i = 0; i < h.seamCount; ++i)
                keep[i] = (uint16_t)ModelFileGet<uint32_t>(seams, 12 * i);
            for (int level = 0; level < 2; ++level)
                if (thresholds[level] != 0 && Reduce(grFvf, h.vertexCount, vertices.data(), h.indexCount,
                                                     full.data(), keep, adjacency, thresholds[level], &lists[level]))
                    counts[level] = lists[level].Count();
            if (counts[1] == h.indexCount)
                counts[1] = counts[0];
        }
    }

    ModelFileGeoset e = {};
    e.materialIndex = (uint16_t)h.materialIndex;
    e.marker = h.geosetFlags & GEOSET_MARKER ? 1 : 0;
    e.indexCount = h.indexCount;
    e.lod1IndexCount = counts[0];
    e.lod2IndexCount = counts[1];
    e.vertexCount = h.vertexCount;
    e.vertexFormat = modelFvf;
    e.groupCount = h.groupCount;
    e.boneIndexCount = h.boneIndexCount;
    e.seamCount = h.seamCount;
    BloatPut(out, e);
    BloatPutBytes(out, indices, 2ull * h.indexCount);
    if (counts[0] != h.indexCount)
        BloatPutBytes(out, lists[0].Ptr(), 2ull * counts[0]);
    if (counts[1] != counts[0])
        BloatPutBytes(out, lists[1].Ptr(), 2ull * counts[1]);
    BloatPutBytes(out, vertices.data(), vertices.size());
    for (uint32_t g = 0; g < h.groupCount; ++g)
        BloatPut(out, (uint32_t)groupBones[g]);
    for (uint32_t i = 0; i < h.boneIndexCount; ++i)
        BloatPut(out, (uint32_t)boneIndices[i]);
    BloatPutBytes(out, seams, 12ull * h.seamCount);
    return true;
}
