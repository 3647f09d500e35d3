// Mesh reduction over arbitrary meshes as model files could hold them: the adjacency builder
// and both reducers run on any vertex and index buffers (indices out of range, NaN and
// infinite positions, repeated and co-located vertices, locked lists). Each call either fails
// cleanly, appending nothing, or gives whole triangles of distinct vertices of the mesh, no
// more than it was given. Nothing may stop or read or write out of bounds.
// Input: u8 flags (bit 0: texture coordinates, bit 1: positions from bytes on a coarse grid,
// bit 2: reduce to an error limit rather than a count), u8 vertex count, u8 triangle count,
// u8 locked count, u8 tolerance, u8 target or error, then the vertices (floats, or one byte
// per coordinate on the grid), the 16-bit indices and the 16-bit locked indices.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Services/MeshReduce/MeshReduce.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;

    uint8_t Byte() {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    uint16_t Word() { return (uint16_t)(Byte() | (Byte() << 8)); }
    float Float() {
        uint32_t bits = (uint32_t)Word() | ((uint32_t)Word() << 16);
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
};

void CheckOutput(const TArray<uint16_t>& out, unsigned vertexCount, unsigned indexCount) {
    Check(out.Count() % 3 == 0);
    Check(out.Count() <= indexCount);
    for (unsigned i = 0; i < out.Count(); i += 3) {
        Check(out[i] < vertexCount && out[i + 1] < vertexCount && out[i + 2] < vertexCount);
        Check(out[i] != out[i + 1] && out[i + 1] != out[i + 2] && out[i + 2] != out[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in = {data, size};
    uint8_t flags = in.Byte();
    unsigned vertexCount = in.Byte() + 1u;
    unsigned triangleCount = in.Byte() + 1u;
    unsigned lockedCount = in.Byte();
    float tolerance = (in.Byte() + 1) / 64.0f;
    uint8_t amount = in.Byte();

    bool texture = flags & 1;
    uint32_t fvf = GR_FVF_POSITION | (texture ? GR_FVF_TEXCOORD0 : 0);
    unsigned floats = texture ? 5 : 3;
    std::vector<float> vertices(vertexCount * floats);
    for (float& value : vertices)
        value = (flags & 2) ? (in.Byte() - 128) / 16.0f : in.Float();
    std::vector<uint16_t> indices(triangleCount * 3);
    for (uint16_t& index : indices)
        index = (flags & 2) ? (uint16_t)(in.Byte() % (vertexCount + 1)) : in.Word();
    std::vector<uint16_t> locked(lockedCount + 1);
    for (uint16_t& index : locked)
        index = (flags & 2) ? in.Byte() : in.Word();

    unsigned indexCount = (unsigned)indices.size();
    MeshReduceAdjacency adjacency;
    int result = MeshReduceBuildAdjacency(floats * sizeof(float), vertexCount, vertices.data(), indexCount,
                                          indices.data(), tolerance, &adjacency);
    bool goodIndices = true;
    for (uint16_t index : indices)
        goodIndices = goodIndices && index < vertexCount;
    Check(result == (goodIndices ? result : MESH_REDUCE_BAD_MESH));
    if (result == MESH_REDUCE_BAD_MESH) {
        Check(!goodIndices);
        // Nothing to reduce with; the reducers must still refuse the indices by themselves.
        MeshReduceAdjacency other;
        std::vector<uint16_t> clean(indexCount, 0);
        for (unsigned i = 0; i < indexCount; ++i)
            clean[i] = (uint16_t)(i % 3 < vertexCount ? i % 3 : 0);
        if (vertexCount >= 3)
            MeshReduceBuildAdjacency(floats * sizeof(float), vertexCount, vertices.data(), indexCount, clean.data(),
                                     tolerance, &other);
        else
            return 0;
        TArray<uint16_t> out;
        Check(!MeshReduceToCount(fvf, vertexCount, vertices.data(), indexCount, indices.data(), 0, nullptr, other,
                                 0, 100, 100, &out));
        Check(out.Count() == 0);
        return 0;
    }
    Check(result == 0 || result == 1);
    Check(adjacency.indexAdjacency.Count() == indexCount && adjacency.positionAdjacency.Count() == indexCount);
    for (unsigned i = 0; i < indexCount; ++i)
        Check(adjacency.indexAdjacency[i] >= -1 && adjacency.indexAdjacency[i] < (int32_t)triangleCount);

    bool goodLocked = true;
    for (uint16_t index : locked)
        goodLocked = goodLocked && index < vertexCount;
    TArray<uint16_t> out;
    bool done;
    if (flags & 4)
        done = MeshReduceToError(fvf, vertexCount, vertices.data(), indexCount, indices.data(),
                                 (unsigned)locked.size(), locked.data(), adjacency, amount / 16.0f, 100, 100, &out);
    else
        done = MeshReduceToCount(fvf, vertexCount, vertices.data(), indexCount, indices.data(),
                                 (unsigned)locked.size(), locked.data(), adjacency, amount, 100, 100, &out);
    Check(done == goodLocked);
    CheckOutput(out, vertexCount, indexCount);

    // The same adjacency serves a second reduction, without locked vertices.
    TArray<uint16_t> again;
    Check(MeshReduceToCount(fvf, vertexCount, vertices.data(), indexCount, indices.data(), 0, nullptr, adjacency,
                            triangleCount / 2, 100, 100, &again));
    CheckOutput(again, vertexCount, indexCount);
    return 0;
}
