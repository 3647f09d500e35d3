// Grouped geosets from the bytes of a model file: any input either makes a geoset whose
// group counts add up to its vertices and whose indices all name vertices, or is refused;
// the accessors, merging, index replacement and every kind of intersection query then run
// on what was made. Nothing may stop or read or write out of bounds.
// Input: u16 vertex count, u8 format choice, u16 group count, u8 table flags (bit 0: transform
// counts, bit 1: transform indices), u8 transform index count, u16 index count, u16 drawn
// vertex count, then the vertices, the indices, the transform counts and the transform indices.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrGeosetIntersect.h"
#include "Engine/Gr/GrMatrix.h"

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

const uint32_t FORMATS[] = {
    GR_FVF_POSITION,
    GR_FVF_POSITION | GR_FVF_GROUP,
    GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0,
    GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORD0,
    GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(2),
};

struct Reader {
    const uint8_t* data;
    size_t size;
    bool Take(void* out, size_t bytes) {
        if (bytes > size)
            return false;
        if (bytes)
            memcpy(out, data, bytes);
        data += bytes;
        size -= bytes;
        return true;
    }
};

PropContext* TheContext() {
    static PropContext* s_context = [] {
        PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(context);
        return context;
    }();
    return s_context;
}

void Query(HGrGeoset handle, const CIGrGeoset* geoset) {
    GrMatrix identity;
    GrMatrixSetIdentity(&identity);
    const Vec3 starts[] = {{0, 0, -10}, {0.5f, 0.5f, 10}, {1, -2, 0.25f}};
    const Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0.8f, 0}};
    for (int i = 0; i < 3; ++i)
        for (float r : {0.0f, 0.5f}) {
            float distance = 100;
            int lowered = IGrGeosetIntersect(geoset, identity, starts[i], directions[i], r, &distance);
            Check(lowered ? distance < 100 : distance == 100);
            distance = 100;
            lowered = GrGeosetIntersectThick(handle, starts[i], directions[i], r, &distance);
            Check(lowered ? distance < 100 : distance == 100);
            TArray<Vec3> points;
            GrGeosetCollectTriangles(handle, starts[i], directions[i], r, &points);
            Check(points.Count() % 3 == 0);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TheContext();
    Reader in = {data, size};
    uint16_t vertexCount, groupCount, indexCount, drawnCount;
    uint8_t format, tables, transformIndexCount;
    if (!in.Take(&vertexCount, 2) || !in.Take(&format, 1) || !in.Take(&groupCount, 2) || !in.Take(&tables, 1) ||
        !in.Take(&transformIndexCount, 1) || !in.Take(&indexCount, 2) || !in.Take(&drawnCount, 2))
        return 0;
    vertexCount %= 512;
    indexCount %= 1536;
    uint32_t fvf = FORMATS[format % (sizeof(FORMATS) / sizeof(FORMATS[0]))];
    // More than one group without group indices is the caller's mistake, not the data's.
    if (!(fvf & GR_FVF_GROUP))
        groupCount = groupCount > 1 ? 1 : groupCount;
    uint32_t vertexSize = GrFvfGetVertexSize(fvf);
    std::vector<uint8_t> vertices((size_t)vertexCount * vertexSize);
    std::vector<uint16_t> indices(indexCount);
    std::vector<uint32_t> transformCounts((tables & 1) ? groupCount : 0);
    std::vector<uint32_t> transformIndices((tables & 2) ? transformIndexCount : 0);
    if (!in.Take(vertices.data(), vertices.size()) || !in.Take(indices.data(), indices.size() * 2) ||
        !in.Take(transformCounts.data(), transformCounts.size() * 4) ||
        !in.Take(transformIndices.data(), transformIndices.size() * 4))
        return 0;

    CIGrGeoset* geoset = IGrGeosetCreateGrouped(
        vertexCount, fvf, vertices.data(), indexCount, indices.data(), groupCount,
        (tables & 1) ? transformCounts.data() : nullptr, (tables & 2) ? transformIndexCount : 0,
        (tables & 2) ? transformIndices.data() : nullptr, 0);
    if (!geoset)
        return 0;
    const CIGrGeosetData& made = *geoset->m_data;
    uint32_t total = 0;
    for (uint32_t g = 0; g < made.m_groupVertexCount.Count(); ++g)
        total += made.m_groupVertexCount[g];
    Check(total == vertexCount);
    Check(made.m_groupVertexCount.Count() <= GR_GEOSET_MAX_GROUPS);
    for (uint32_t i = 0; i < made.m_indexCount; ++i)
        Check(made.m_index[i] < vertexCount);
    const uint32_t *counts, *firsts;
    IGrGeosetGetGroupTransforms(geoset, &counts, &firsts);
    for (uint32_t g = 0; g < made.m_groupTransformCount.Count(); ++g)
        Check(counts[g] != 0 && firsts[g] < IGrGeosetGetTransformCount(geoset));

    std::vector<GrBound> bounds(IGrGeosetGetGroupCount(geoset));
    IGrGeosetGetGroupBounds(geoset, bounds.data());

    std::vector<GrMatrix> matrices(GR_GEOSET_MAX_GROUPS);
    for (GrMatrix& m : matrices)
        GrMatrixSetIdentity(&m);
    constexpr uint32_t DEST = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(2);
    std::vector<uint8_t> merged((size_t)vertexCount * GrFvfGetVertexSize(DEST) + 1);
    std::vector<uint16_t> mergedIndices(indexCount + 1);
    uint32_t base = 0, indexPos = 0;
    IGrGeosetAppendTo(geoset, merged.data(), &base, DEST, mergedIndices.data(), &indexPos, matrices.data(),
                      matrices[0]);
    Check(base == vertexCount && indexPos == indexCount);
    IGrGeosetFillTexCoord(geoset, merged.data(), DEST, GrFvfGetVertexSize(DEST), nullptr, 1);

    geoset->IncRef();
    HGrGeoset handle = HandleCreate(geoset, "HGrGeoset", GR_GEOSET_ACCESS_KEY);
    Query(handle, geoset);
    // The indices reversed, with the input's drawn count: refused or recounted, never past the groups.
    std::vector<uint16_t> reversed(indices.rbegin(), indices.rend());
    if (GrGeosetReplaceIndices(handle, reversed.data(), indexCount, 0, drawnCount)) {
        Check(IGrGeosetGetGroupCount(geoset) <= geoset->m_data->m_groupVertexCount.Count());
        Check(IGrGeosetGetVertexCount(geoset) == drawnCount);
        Query(handle, geoset);
    } else {
        Check(drawnCount > vertexCount);
    }
    HandleClose(handle);
    geoset->DecRef();
    return 0;
}
