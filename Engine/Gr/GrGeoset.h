#pragma once
// Geosets: fixed vertex and index arrays that a driver copies into buffers of its own. A
// geoset holds its data by reference (geosets made from one another share it) and has a
// driver id of kind 4, by which the drivers read the arrays. So far one-group geosets.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrId.h"

#include <stdint.h>

typedef HandleRec* HGrGeoset;

constexpr uint32_t GR_GEOSET_ACCESS_KEY = HandleKey("grgm");

enum : uint32_t {
    GR_GEOSET_ADOPT_INDICES = 0x1,   // the index block is the geoset's to free
    GR_GEOSET_ADOPT_VERTICES = 0x2,  // the vertex block is the geoset's to free
};

class CIGrGeosetData : public CRefObject {
public:
    TArray<uint16_t> m_index;
    uint32_t m_indexCount;
    uint32_t m_drawnGroupCount;
    uint32_t m_drawnVertexCount;
    TArray<uint8_t> m_vertices;
    TArray<uint32_t> m_groupVertexCount;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_groupTransformIndex;
    uint32_t m_fvf;
    uint32_t m_vertexCount;
    uint32_t m_vertexSize;
    uint32_t m_transformCount;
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
// The same with one reference for the caller instead of a handle.
CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags);

// Driver services.
void IGrGeosetGetIndexData(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices,
                           uint32_t* drawnVertexCount);
void IGrGeosetGetVertexData(uint32_t geosetId, uint32_t* vertexCount, const void** vertices, uint32_t* fvf);
