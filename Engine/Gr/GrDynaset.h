#pragma once
// Dynasets: geometry providers whose vertex and index arrays the caller locks, writes and
// unlocks, as often as every frame; the drivers copy the last written arrays each time they
// draw. The arrays keep their capacity between locks.

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeometry.h"

#include <stdint.h>

typedef HandleRec* HGrDynaset;

// Dynasets share the geosets' access key.
constexpr uint32_t GR_DYNASET_ACCESS_KEY = HandleKey("grgm");

class CIGrDynaset : public CIGrGeometry {
public:
    explicit CIGrDynaset(uint32_t vertexFvf);

    uint32_t GetVertexFormat() override;
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                        uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                        uint32_t materialFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;

    uint32_t m_indicesLocked = 0;
    uint32_t m_verticesLocked = 0;
    TArray<uint16_t> m_index{128};
    TArray<uint8_t> m_vertices{256};
    uint32_t m_vertexCount = 0;
    uint32_t m_vertexFvf;
    uint32_t m_vertexSize;
};

HGrDynaset GrDynasetCreate(uint32_t vertexFvf);
// vertexCount vertices of the dynaset's format to write until the unlock.
void* GrDynasetLockVertices(HGrDynaset dynaset, uint32_t vertexCount);
// The box of what was written.
void GrDynasetUnlockVertices(HGrDynaset dynaset, const Vec3& boundsMin, const Vec3& boundsMax);
uint16_t* GrDynasetLockIndices(HGrDynaset dynaset, uint32_t indexCount);
void GrDynasetUnlockIndices(HGrDynaset dynaset);
// A zero count frees the index array.
void GrDynasetSetIndices(HGrDynaset dynaset, const uint16_t* indices, uint32_t indexCount);
