#pragma once
// Geometry providers: objects that write their vertices and indices straight into a
// driver's buffers when it draws them (dynasets, cloth, clouds, ...). The drivers know a
// provider by its driver id (kind 2) and reach it through the services below.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

class CIGrGeometry : public CGrIdObject {
public:
    // One group with one transform.
    CIGrGeometry();
    // groupTransformCounts (null: 1 each) must hold no 0; transformIndices (null: 0 each)
    // gives the first transform of each group.
    CIGrGeometry(uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t transformIndexCount,
                 const uint32_t* transformIndices);

    virtual uint32_t Reserved();
    virtual uint32_t GetVertexFormat() = 0;
    // Writes exactly the announced counts in the announced format. outFlag: the vertices
    // no longer carry the group indices of the provider's own format.
    virtual void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                                uint16_t* indices, const GrMatrix* transform, const GrMatrix* view,
                                uint32_t* outFlag, uint32_t materialFlags) = 0;
    virtual uint32_t GetIndexCount();
    virtual uint32_t GetVertexCount() = 0;

    GrBound m_bound;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_groupTransformIndex;
    uint32_t m_transformCount;
    uint32_t m_groupCount;
};

// Bounds beyond a million units on any axis are cleared rather than kept.
void IGrGeometrySetBounds(CIGrGeometry* geometry, const Vec3& min, const Vec3& max);
void IGrGeometryClearBounds(CIGrGeometry* geometry);
// Every group gets the provider's bounds (m_groupCount entries).
void IGrGeometryGetGroupBounds(const CIGrGeometry* geometry, GrBound* bounds);
void IGrGeometryGetGroupTransforms(const CIGrGeometry* geometry, const uint32_t** transformCounts,
                                   const uint32_t** transformIndices);

// Driver services.
uint32_t IGrGeometryGetFormat(uint32_t geometryId);
uint32_t IGrGeometryGetIndexCount(uint32_t geometryId);
uint32_t IGrGeometryGetVertexCount(uint32_t geometryId);
// Writes the provider's vertices and indices for drawing against the frustum (kind 3).
void IGrGeometryFill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                     uint16_t* indices, uint32_t geometryId, uint32_t frustumId, const GrMatrix* transform,
                     uint32_t* outFlag, uint32_t materialFlags);
