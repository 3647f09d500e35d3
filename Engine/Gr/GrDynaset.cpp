#include "Engine/Gr/GrDynaset.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"

CIGrDynaset::CIGrDynaset(uint32_t vertexFvf) : m_vertexFvf(vertexFvf), m_vertexSize(GrFvfGetVertexSize(vertexFvf)) {}

uint32_t CIGrDynaset::GetVertexFormat() {
    return m_vertexFvf;
}

uint32_t CIGrDynaset::GetIndexCount() {
    return m_index.Count();
}

uint32_t CIGrDynaset::GetVertexCount() {
    return m_vertexCount;
}

void CIGrDynaset::OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                                 uint16_t* indices, const GrMatrix*, const GrMatrix*, uint32_t* outFlag, uint32_t) {
    ASSERT(vertexFvf == m_vertexFvf);
    ASSERT(indexCount == m_index.Count());
    ASSERT(vertexCount == m_vertexCount);
    MemCopy(vertices, m_vertices.Ptr(), (size_t)vertexCount * m_vertexSize);
    *outFlag = 0;
    if (indexCount)
        MemCopy(indices, m_index.Ptr(), (size_t)indexCount * 2);
}

HGrDynaset GrDynasetCreate(uint32_t vertexFvf) {
    ASSERT(PropIsInteractive());
    CIGrDynaset* dynaset = new CIGrDynaset(vertexFvf);
    dynaset->IncRef();
    HGrDynaset handle = HandleCreate(dynaset, "HGrDynaset", GR_DYNASET_ACCESS_KEY);
    dynaset->DecRef();
    return handle;
}

static CIGrDynaset* FromHandle(HGrDynaset handle) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(HandleGetObject(handle, GR_DYNASET_ACCESS_KEY));
    ASSERT(ptr);
    constexpr uint32_t type = DDI_ID_GEOMETRY;
    if (ptr->m_type != type)
        LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.", type, ptr->m_type);
    ASSERT(ptr->m_type == type);
    return static_cast<CIGrDynaset*>(ptr);
}

void* GrDynasetLockVertices(HGrDynaset handle, uint32_t vertexCount) {
    CIGrDynaset* dynaset = FromHandle(handle);
    if (dynaset->m_verticesLocked)
        AssertFail("!m_verticesLocked", ASSERT_FILE, __LINE__);
    dynaset->m_verticesLocked = 1;
    dynaset->m_vertexCount = vertexCount;
    dynaset->m_vertices.SetCount(vertexCount * dynaset->m_vertexSize);
    return dynaset->m_vertices.Ptr();
}

void GrDynasetUnlockVertices(HGrDynaset handle, const Vec3& boundsMin, const Vec3& boundsMax) {
    CIGrDynaset* dynaset = FromHandle(handle);
    if (!dynaset->m_verticesLocked)
        AssertFail("m_verticesLocked", ASSERT_FILE, __LINE__);
    dynaset->m_verticesLocked = 0;
    IGrGeometrySetBounds(dynaset, boundsMin, boundsMax);
}

uint16_t* GrDynasetLockIndices(HGrDynaset handle, uint32_t indexCount) {
    CIGrDynaset* dynaset = FromHandle(handle);
    if (dynaset->m_indicesLocked)
        AssertFail("!m_indicesLocked", ASSERT_FILE, __LINE__);
    dynaset->m_indicesLocked = 1;
    dynaset->m_index.SetCount(indexCount);
    return dynaset->m_index.Ptr();
}

void GrDynasetUnlockIndices(HGrDynaset handle) {
    CIGrDynaset* dynaset = FromHandle(handle);
    if (!dynaset->m_indicesLocked)
        AssertFail("m_indicesLocked", ASSERT_FILE, __LINE__);
    dynaset->m_indicesLocked = 0;
}

void GrDynasetSetIndices(HGrDynaset handle, const uint16_t* indices, uint32_t indexCount) {
    CIGrDynaset* dynaset = FromHandle(handle);
    if (!indexCount) {
        dynaset->m_index.Clear();
        return;
    }
    dynaset->m_index.Trim(0);
    dynaset->m_index.Add(indices, indexCount);
}
