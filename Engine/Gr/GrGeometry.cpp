#include "Engine/Gr/GrGeometry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrFrustum.h"

#include <string.h>

CIGrGeometry::CIGrGeometry() : m_transformCount(1), m_groupCount(1) {
    memset(&m_bound, 0, sizeof(m_bound));
    m_groupTransformCount.Add(1);
    m_groupTransformIndex.Add(0);
    IGrIdObjectAssignId(this, DDI_ID_GEOMETRY);
}

CIGrGeometry::CIGrGeometry(uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t transformIndexCount,
                           const uint32_t* transformIndices)
    : m_transformCount(0), m_groupCount(groupCount ? groupCount : 1) {
    memset(&m_bound, 0, sizeof(m_bound));
    m_groupTransformCount.SetCount(m_groupCount);
    for (uint32_t group = 0; group < m_groupCount; ++group) {
        m_groupTransformCount[group] = groupTransformCounts ? groupTransformCounts[group] : 1;
        if (!m_groupTransformCount[group])
            AssertFail("m_groupTransformCount[group]", ASSERT_FILE, __LINE__);
    }
    uint32_t indexCount = transformIndexCount > m_groupCount ? transformIndexCount : m_groupCount;
    m_groupTransformIndex.SetCountZero(indexCount);
    if (transformIndices)
        memcpy(m_groupTransformIndex.Ptr(), transformIndices, (size_t)transformIndexCount * sizeof(uint32_t));
    for (uint32_t i = 0; i < indexCount; ++i)
        if (m_groupTransformIndex[i] + 1 > m_transformCount)
            m_transformCount = m_groupTransformIndex[i] + 1;
    IGrIdObjectAssignId(this, DDI_ID_GEOMETRY);
}

uint32_t CIGrGeometry::Reserved() {
    return 0;
}

uint32_t CIGrGeometry::GetIndexCount() {
    return 0;
}

void IGrGeometrySetBounds(CIGrGeometry* geometry, const Vec3& min, const Vec3& max) {
    constexpr float LIMIT = 1000000.0f;
    if (min.x < -LIMIT || min.y < -LIMIT || min.z < -LIMIT || max.x > LIMIT || max.y > LIMIT || max.z > LIMIT)
        GrBoundClear(&geometry->m_bound);
    else
        GrBoundFromBox(&geometry->m_bound, min, max);
}

void IGrGeometryClearBounds(CIGrGeometry* geometry) {
    GrBoundClear(&geometry->m_bound);
}

void IGrGeometryGetGroupBounds(const CIGrGeometry* geometry, GrBound* bounds) {
    for (uint32_t group = 0; group < geometry->m_groupCount; ++group)
        bounds[group] = geometry->m_bound;
}

void IGrGeometryGetGroupTransforms(const CIGrGeometry* geometry, const uint32_t** transformCounts,
                                   const uint32_t** transformIndices) {
    *transformCounts = geometry->m_groupTransformCount.Ptr();
    *transformIndices = geometry->m_groupTransformIndex.Ptr();
}

static CIGrGeometry* Get(uint32_t geometryId) {
    return static_cast<CIGrGeometry*>(IGrIdGetObject(DDI_ID_GEOMETRY, geometryId));
}

uint32_t IGrGeometryGetFormat(uint32_t geometryId) {
    return Get(geometryId)->GetVertexFormat();
}

uint32_t IGrGeometryGetIndexCount(uint32_t geometryId) {
    return Get(geometryId)->GetIndexCount();
}

uint32_t IGrGeometryGetVertexCount(uint32_t geometryId) {
    return Get(geometryId)->GetVertexCount();
}

void IGrGeometryFill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                     uint16_t* indices, uint32_t geometryId, uint32_t frustumId, const GrMatrix* transform,
                     uint32_t* outFlag, uint32_t materialFlags) {
    CIGrGeometry* geometry = Get(geometryId);
    CGrFrustum* frustum = static_cast<CGrFrustum*>(IGrIdGetObject(DDI_ID_FRUSTUM, frustumId));
    geometry->OutputVertices(vertexCount, vertices, vertexFvf, indexCount, indices, transform,
                             IGrFrustumGetViewMatrix(frustum), outFlag, materialFlags);
}
