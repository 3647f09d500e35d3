#pragma once
// Geosets: fixed vertex and index arrays that a driver copies into buffers of its own. A
// geoset holds its data by reference (geosets made from one another share it) and has a
// driver id of kind 4, by which the drivers read the arrays. Skinned and multi-part geosets
// divide their vertices into groups, each tied to a run of the model's transforms.
//
// Geoset data comes from model files: the creating and replacing calls refuse, with a logged
// error and a null result, group indices beyond the group count, more than 256 groups,
// indices beyond the vertex count and zero transform counts. Format mistakes stay stops.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

typedef HandleRec* HGrGeoset;

constexpr uint32_t GR_GEOSET_ACCESS_KEY = HandleKey("grgm");

// Group indices are one byte's worth.
constexpr uint32_t GR_GEOSET_MAX_GROUPS = 256;

enum : uint32_t {
    GR_GEOSET_ADOPT_INDICES = 0x1,   // the index block is the geoset's to free
    GR_GEOSET_ADOPT_VERTICES = 0x2,  // the vertex block is the geoset's to free
};

class CIGrGeosetData : public CRefObject {
public:
    TArray<uint16_t> m_index;
    uint32_t m_indexCount = 0;
    uint32_t m_drawnGroupCount = 0;
    uint32_t m_drawnVertexCount = 0;
    TArray<uint8_t> m_vertices;
    TArray<uint32_t> m_groupVertexCount;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_groupTransformIndex;
    uint32_t m_fvf = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_vertexSize = 0;
    uint32_t m_transformCount = 0;
};

class CIGrGeoset : public CGrIdObject {
public:
    // Takes a reference to the data and a driver id.
    explicit CIGrGeoset(CIGrGeosetData* data);
    ~CIGrGeoset() override;

    CIGrGeosetData* m_data;
};

// One group; the vertex format must have a position.
HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags);
// groupTransformCounts (groupCount entries, null: 1 each); transformIndices (transformIndexCount
// entries, null: 0 each) gives the first transform of each group.
HGrGeoset GrGeosetCreateGrouped(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                                const uint16_t* indices, uint32_t groupCount, const uint32_t* groupTransformCounts,
                                uint32_t transformIndexCount, const uint32_t* transformIndices, uint32_t flags);
// The same with one reference for the caller instead of a handle.
CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags);
CIGrGeoset* IGrGeosetCreateGrouped(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                                   const uint16_t* indices, uint32_t groupCount, const uint32_t* groupTransformCounts,
                                   uint32_t transformIndexCount, const uint32_t* transformIndices, uint32_t flags);

// A new geoset (new id) with a copy of the source's data and the given indices.
HGrGeoset GrGeosetCopyWithIndices(HGrGeoset source, const uint16_t* indices, uint32_t indexCount, uint32_t flags);
// New data with the given indices and drawn vertex count; the drivers rebuild their buffers.
// Returns 0, leaving the geoset as it was, for indices beyond the vertices or a drawn count
// above the vertex count.
int GrGeosetReplaceIndices(HGrGeoset geoset, const uint16_t* indices, uint32_t indexCount, uint32_t flags,
                           uint32_t drawnVertexCount);

uint32_t IGrGeosetGetGroupCount(const CIGrGeoset* geoset);  // drawn groups
uint32_t IGrGeosetGetIndexCount(const CIGrGeoset* geoset);
uint32_t IGrGeosetGetVertexCount(const CIGrGeoset* geoset);  // drawn vertices
uint32_t IGrGeosetGetTransformCount(const CIGrGeoset* geoset);
void IGrGeosetGetGroupTransforms(const CIGrGeoset* geoset, const uint32_t** transformCounts,
                                 const uint32_t** transformIndices);
// One bound per drawn group, over the positions of its vertex range.
void IGrGeosetGetGroupBounds(const CIGrGeoset* geoset, GrBound* bounds);

// Converts every vertex into destFvf at *baseVertex (through the group matrices when given),
// transforms texture set 0 by textureMatrix when destFvf has one, appends the indices rebased,
// then advances *baseVertex and *indexPos.
void IGrGeosetAppendTo(const CIGrGeoset* geoset, void* destVertices, uint32_t* baseVertex, uint32_t destFvf,
                       uint16_t* destIndices, uint32_t* indexPos, const GrMatrix* groupMatrices,
                       const GrMatrix& textureMatrix);
// Fills texture set texCoord of every destination vertex, unless the geoset's own format has
// it: with value, or without one the means of the geoset's vertex x and y.
void IGrGeosetFillTexCoord(const CIGrGeoset* geoset, void* vertices, uint32_t destFvf, uint32_t stride,
                           const float* value, uint32_t texCoord);
void IGrGeosetZeroTexCoord(const CIGrGeoset* geoset, void* vertices, uint32_t destFvf, uint32_t stride,
                           uint32_t texCoord);

// Driver services.
void IGrGeosetGetIndexData(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices,
                           uint32_t* drawnVertexCount);
void IGrGeosetGetVertexData(uint32_t geosetId, uint32_t* vertexCount, const void** vertices, uint32_t* fvf);
