#include "Engine/Gr/GrGeoset.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"

CIGrGeoset::CIGrGeoset(CIGrGeosetData* data) : m_data(data) {
    ASSERT(data);
    data->IncRef();
    IGrIdObjectAssignId(this, DDI_ID_GEOSET);
}

CIGrGeoset::~CIGrGeoset() {
    m_data->DecRef();
}

CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags) {
    ASSERT(fvf & GR_FVF_POSITION);
    ASSERT(!vertexCount || vertices);
    ASSERT(!indexCount || indices);
    CIGrGeosetData* data = new CIGrGeosetData;
    data->m_vertexSize = GrFvfGetVertexSize(fvf);
    data->m_fvf = fvf;
    data->m_vertexCount = vertexCount;
    data->m_indexCount = indexCount;
    data->m_drawnGroupCount = 1;
    data->m_drawnVertexCount = vertexCount;
    data->m_transformCount = 1;
    data->m_index.Add(indices, indexCount);
    data->m_vertices.Add((const uint8_t*)vertices, vertexCount * data->m_vertexSize);
    data->m_groupVertexCount.Add(vertexCount);
    data->m_groupTransformCount.Add(1);
    data->m_groupTransformIndex.Add(0);
    // Adopted blocks are the geoset's from here on; a copy stands in for them.
    if (flags & GR_GEOSET_ADOPT_INDICES)
        MemFree((void*)indices);
    if (flags & GR_GEOSET_ADOPT_VERTICES)
        MemFree((void*)vertices);
    CIGrGeoset* geoset = new CIGrGeoset(data);
    geoset->IncRef();
    return geoset;
}

HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t fvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags) {
    CIGrGeoset* geoset = IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, flags);
    ASSERT(PropIsInteractive());
    HGrGeoset handle = HandleCreate(geoset, "HGrGeoset", GR_GEOSET_ACCESS_KEY);
    geoset->DecRef();
    return handle;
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
