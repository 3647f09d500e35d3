#include "Engine/Gr/GrGeoset.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrFvfConvert.h"

#include <string.h>

CIGrGeoset::CIGrGeoset(CIGrGeosetData* data) : m_data(data) {
    ASSERT(data);
    data->IncRef();
    IGrIdObjectAssignId(this, DDI_ID_GEOSET);
}

CIGrGeoset::~CIGrGeoset() {
    m_data->DecRef();
}

// The geoset's group index sits right behind the position.
static uint32_t VertexGroup(const uint8_t* vertex) {
    return MemLoad32(vertex + 12);
}

static bool IndicesFit(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount) {
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Geoset index %u is %u, beyond its %u vertices.", i, indices[i], vertexCount);
            return false;
        }
    return true;
}

// An adopted block must hold at least its count; the copy stands in for it from here on.
static void CheckAdopted(const void* block, size_t bytes) {
    if (block && MemSize(block) < bytes)
        AssertFail("m_alloc >= m_count", "Array", __LINE__);
}

static void CopyIndices(CIGrGeosetData* data, const uint16_t* indices, uint32_t indexCount) {
    data->m_index.Trim(0);
    data->m_index.Add(indices, indexCount);
    data->m_indexCount = indexCount;
}

// Fills data from untrusted arrays; false after a logged refusal.
static bool BuildData(CIGrGeosetData* data, uint32_t vertexCount, uint32_t fvf, const void* vertices,
                      uint32_t indexCount, const uint16_t* indices, uint32_t groupCount,
                      const uint32_t* groupTransformCounts, uint32_t transformIndexCount,
                      const uint32_t* transformIndices) {
    if (groupCount > GR_GEOSET_MAX_GROUPS) {
        LogWrite(LOG_TYPE_ERROR, "Geoset has %u groups; at most %u are possible.", groupCount, GR_GEOSET_MAX_GROUPS);
        return false;
    }
    if (!IndicesFit(indices, indexCount, vertexCount))
        return false;
    data->m_fvf = fvf;
    data->m_vertexSize = GrFvfGetVertexSize(fvf);
    data->m_vertexCount = vertexCount;
    CopyIndices(data, indices, indexCount);
    data->m_vertices.Add((const uint8_t*)vertices, vertexCount * data->m_vertexSize);

    groupCount = groupCount ? groupCount : 1;
    data->m_groupVertexCount.SetCountZero(groupCount);
    // Grouped data without vertices has empty groups.
    if (fvf & GR_FVF_GROUP) {
        const uint8_t* vertex = data->m_vertices.Ptr();
        for (uint32_t v = 0; v < vertexCount; ++v, vertex += data->m_vertexSize) {
            uint32_t group = VertexGroup(vertex);
            if (group >= groupCount) {
                LogWrite(LOG_TYPE_ERROR, "Geoset vertex %u is in group %u of %u.", v, group, groupCount);
                return false;
            }
            ++data->m_groupVertexCount[group];
        }
    } else {
        ASSERT(groupCount == 1);
        data->m_groupVertexCount[0] = vertexCount;
    }

    data->m_groupTransformCount.SetCount(groupCount);
    for (uint32_t group = 0; group < groupCount; ++group) {
        uint32_t count = groupTransformCounts ? groupTransformCounts[group] : 1;
        if (!count) {
            LogWrite(LOG_TYPE_ERROR, "Geoset group %u uses no transforms.", group);
            return false;
        }
        data->m_groupTransformCount[group] = count;
    }

    uint32_t slots = transformIndexCount > groupCount ? transformIndexCount : groupCount;
    data->m_groupTransformIndex.SetCountZero(slots);
    if (transformIndices && transformIndexCount)
        MemCopy(data->m_groupTransformIndex.Ptr(), transformIndices, (size_t)transformIndexCount * 4);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < slots; ++i)
        largest = data->m_groupTransformIndex[i] > largest ? data->m_groupTransformIndex[i] : largest;
    if (largest == UINT32_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Geoset transform index %u is out of range.", largest);
        return false;
    }
    data->m_transformCount = largest + 1;
    data->m_drawnGroupCount = groupCount;
    data->m_drawnVertexCount = vertexCount;
    return true;
}

CIGrGeoset* IGrGeosetCreateGrouped(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                                   const uint16_t* indices, uint32_t groupCount, const uint32_t* groupTransformCounts,
                                   uint32_t transformIndexCount, const uint32_t* transformIndices, uint32_t flags) {
    uint32_t vertexFvf = fvf;
    ASSERT((groupCount <= 1) || (vertexFvf & GR_FVF_GROUP));
    ASSERT(vertexFvf & GR_FVF_POSITION);
    ASSERT(!vertexCount || vertices);
    ASSERT(!indexCount || indices);
    if (flags & GR_GEOSET_ADOPT_INDICES)
        CheckAdopted(indices, (size_t)indexCount * 2);
    if (flags & GR_GEOSET_ADOPT_VERTICES)
        CheckAdopted(vertices, (size_t)vertexCount * GrFvfGetVertexSize(fvf));

    CIGrGeosetData* data = new CIGrGeosetData;
    data->IncRef();
    bool built = BuildData(data, vertexCount, fvf, vertices, indexCount, indices, groupCount, groupTransformCounts,
                           transformIndexCount, transformIndices);
    // Handed-over blocks are the geoset's even when it is refused.
    if (flags & GR_GEOSET_ADOPT_INDICES)
        MemFree((void*)indices);
    if (flags & GR_GEOSET_ADOPT_VERTICES)
        MemFree((void*)vertices);
    CIGrGeoset* geoset = nullptr;
    if (built) {
        geoset = new CIGrGeoset(data);
        geoset->IncRef();
    }
    data->DecRef();
    return geoset;
}

CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags) {
    return IGrGeosetCreateGrouped(vertexCount, fvf, vertices, indexCount, indices, 1, nullptr, 0, nullptr, flags);
}

static HGrGeoset MakeHandle(CIGrGeoset* geoset) {
    if (!geoset)
        return nullptr;
    ASSERT(PropIsInteractive());
    HGrGeoset handle = HandleCreate(geoset, "HGrGeoset", GR_GEOSET_ACCESS_KEY);
    geoset->DecRef();
    return handle;
}

HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags) {
    return MakeHandle(IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, flags));
}

HGrGeoset GrGeosetCreateGrouped(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                                const uint16_t* indices, uint32_t groupCount, const uint32_t* groupTransformCounts,
                                uint32_t transformIndexCount, const uint32_t* transformIndices, uint32_t flags) {
    return MakeHandle(IGrGeosetCreateGrouped(vertexCount, fvf, vertices, indexCount, indices, groupCount,
                                             groupTransformCounts, transformIndexCount, transformIndices, flags));
}

static CIGrGeoset* FromHandle(HGrGeoset handle) {
    CIGrGeoset* ptr = static_cast<CIGrGeoset*>(HandleGetObject(handle, GR_GEOSET_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

static void CopyData(CIGrGeosetData* dst, const CIGrGeosetData& src) {
    ASSERT(dst != &src);
    ASSERT(dst->GetRefCount() == 0);
    CopyIndices(dst, src.m_index.Ptr(), src.m_indexCount);
    dst->m_vertices.Add(src.m_vertices.Ptr(), src.m_vertices.Count());
    dst->m_groupVertexCount.Add(src.m_groupVertexCount.Ptr(), src.m_groupVertexCount.Count());
    dst->m_groupTransformCount.Add(src.m_groupTransformCount.Ptr(), src.m_groupTransformCount.Count());
    dst->m_groupTransformIndex.Add(src.m_groupTransformIndex.Ptr(), src.m_groupTransformIndex.Count());
    dst->m_drawnGroupCount = src.m_drawnGroupCount;
    dst->m_drawnVertexCount = src.m_drawnVertexCount;
    dst->m_fvf = src.m_fvf;
    dst->m_vertexCount = src.m_vertexCount;
    dst->m_vertexSize = src.m_vertexSize;
    dst->m_transformCount = src.m_transformCount;
}

// A copy of src with new indices, or null after a logged refusal. Adopted indices are freed.
static CIGrGeosetData* DataWithIndices(const CIGrGeosetData& src, const uint16_t* indices, uint32_t indexCount,
                                       uint32_t flags) {
    ASSERT(!indexCount || indices);
    if (flags & GR_GEOSET_ADOPT_INDICES)
        CheckAdopted(indices, (size_t)indexCount * 2);
    CIGrGeosetData* data = nullptr;
    if (IndicesFit(indices, indexCount, src.m_vertexCount)) {
        data = new CIGrGeosetData;
        CopyData(data, src);
        CopyIndices(data, indices, indexCount);
    }
    if (flags & GR_GEOSET_ADOPT_INDICES)
        MemFree((void*)indices);
    return data;
}

HGrGeoset GrGeosetCopyWithIndices(HGrGeoset source, const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
    CIGrGeoset* sourcePtr = static_cast<CIGrGeoset*>(HandleGetObject(source, GR_GEOSET_ACCESS_KEY));
    ASSERT(sourcePtr);
    CIGrGeosetData* data = DataWithIndices(*sourcePtr->m_data, indices, indexCount, flags);
    if (!data)
        return nullptr;
    CIGrGeoset* geoset = new CIGrGeoset(data);
    geoset->IncRef();
    return MakeHandle(geoset);
}

int GrGeosetReplaceIndices(HGrGeoset handle, const uint16_t* indices, uint32_t indexCount, uint32_t flags,
                           uint32_t drawnVertexCount) {
    CIGrGeoset* geoset = FromHandle(handle);
    if (drawnVertexCount > geoset->m_data->m_vertexCount) {
        LogWrite(LOG_TYPE_ERROR, "Geoset draws %u of its %u vertices.", drawnVertexCount, geoset->m_data->m_vertexCount);
        if (flags & GR_GEOSET_ADOPT_INDICES)
            MemFree((void*)indices);
        return 0;
    }
    CIGrGeosetData* data = DataWithIndices(*geoset->m_data, indices, indexCount, flags);
    if (!data)
        return 0;
    data->m_drawnVertexCount = drawnVertexCount;
    uint32_t groups = 0;
    uint32_t before = 0;
    while (groups < data->m_groupVertexCount.Count() && before <= drawnVertexCount)
        before += data->m_groupVertexCount[groups++];
    data->m_drawnGroupCount = groups;
    data->IncRef();
    geoset->m_data->DecRef();
    geoset->m_data = data;
    GrIdFree(DDI_ID_GEOSET, geoset->m_id);
    return 1;
}

uint32_t IGrGeosetGetGroupCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_drawnGroupCount;
}

uint32_t IGrGeosetGetIndexCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_indexCount;
}

uint32_t IGrGeosetGetVertexCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_drawnVertexCount;
}

uint32_t IGrGeosetGetTransformCount(const CIGrGeoset* geoset) {
    return geoset->m_data->m_transformCount;
}

void IGrGeosetGetGroupTransforms(const CIGrGeoset* geoset, const uint32_t** transformCounts,
                                 const uint32_t** transformIndices) {
    *transformCounts = geoset->m_data->m_groupTransformCount.Ptr();
    *transformIndices = geoset->m_data->m_groupTransformIndex.Ptr();
}

void IGrGeosetGetGroupBounds(const CIGrGeoset* geoset, GrBound* bounds) {
    const CIGrGeosetData& data = *geoset->m_data;
    const uint8_t* vertex = data.m_vertices.Ptr();
    for (uint32_t group = 0; group < data.m_drawnGroupCount; ++group) {
        uint32_t count = data.m_groupVertexCount[group];
        GrBoundFromPoints(&bounds[group], count, (const Vec3*)vertex, data.m_vertexSize);
        vertex += (size_t)count * data.m_vertexSize;
    }
}

void IGrGeosetAppendTo(const CIGrGeoset* geoset, void* destVertices, uint32_t* baseVertex, uint32_t destFvf,
                       uint16_t* destIndices, uint32_t* indexPos, const GrMatrix* groupMatrices,
                       const GrMatrix& textureMatrix) {
    const CIGrGeosetData& data = *geoset->m_data;
    uint32_t base = *baseVertex;
    ConvertFvf(destVertices, base, destFvf, data.m_vertices.Ptr(), data.m_fvf, data.m_vertexCount, groupMatrices,
               groupMatrices ? 1 : 0);
    if (destFvf & GR_FVF_TEXCOORD0)
        GrFvfTransformTexCoords(destVertices, base, destFvf, 0, data.m_vertexCount, textureMatrix);
    uint16_t* out = destIndices + *indexPos;
    for (uint32_t i = 0; i < data.m_indexCount; ++i)
        out[i] = (uint16_t)(data.m_index[i] + base);
    *baseVertex = base + data.m_vertexCount;
    *indexPos += data.m_indexCount;
}

void IGrGeosetFillTexCoord(const CIGrGeoset* geoset, void* vertices, uint32_t destFvf, uint32_t stride,
                           const float* value, uint32_t texCoord) {
    const CIGrGeosetData& data = *geoset->m_data;
    uint32_t set = GR_FVF_TEXCOORD0 << texCoord;
    if (data.m_fvf & set)
        return;
    uint32_t texCount = (destFvf & GR_FVF_TEXCOORD_MASK) ? GR_FVF_TEXCOORD_COUNT(destFvf) : 0;
    ASSERT(texCoord < texCount);
    float uv[2] = {0, 0};
    if (value) {
        uv[0] = value[0];
        uv[1] = value[1];
    } else if (data.m_vertexCount) {
        float sumX = 0, sumY = 0;
        const uint8_t* vertex = data.m_vertices.Ptr();
        for (uint32_t v = 0; v < data.m_vertexCount; ++v, vertex += data.m_vertexSize) {
            sumX += ((const float*)vertex)[0];
            sumY += ((const float*)vertex)[1];
        }
        uv[0] = sumX / (float)data.m_vertexCount;
        uv[1] = sumY / (float)data.m_vertexCount;
    }
    uint8_t* out = (uint8_t*)vertices + GrFvfGetElementOffset(destFvf, set);
    for (uint32_t v = 0; v < data.m_vertexCount; ++v, out += stride)
        MemCopy(out, uv, sizeof(uv));
}

void IGrGeosetZeroTexCoord(const CIGrGeoset* geoset, void* vertices, uint32_t destFvf, uint32_t stride,
                           uint32_t texCoord) {
    const float zero[2] = {0, 0};
    IGrGeosetFillTexCoord(geoset, vertices, destFvf, stride, zero, texCoord);
}

static CIGrGeoset* Get(uint32_t geosetId) {
    return static_cast<CIGrGeoset*>(IGrIdGetObject(DDI_ID_GEOSET, geosetId));
}

void IGrGeosetGetIndexData(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices,
                           uint32_t* drawnVertexCount) {
    CIGrGeosetData* data = Get(geosetId)->m_data;
    *indexCount = data->m_indexCount;
    *indices = data->m_index.Ptr();
    *drawnVertexCount = data->m_drawnVertexCount;
}

void IGrGeosetGetVertexData(uint32_t geosetId, uint32_t* vertexCount, const void** vertices, uint32_t* fvf) {
    CIGrGeosetData* data = Get(geosetId)->m_data;
    *vertexCount = data->m_vertexCount;
    *vertices = data->m_vertices.Ptr();
    *fvf = data->m_fvf;
}
