#pragma once
// Vertex conversion between formats: elements the destination lacks are dropped, those the
// source lacks are zero-filled, a tangent frame is packed when asked for, and with a transform
// positions and directions move through the matrix of each vertex's group. The commonest
// (destination, source, transform) triples have fast paths with fixed layouts; the rest take
// the general loop, which tests every element bit of every vertex.

#include "Base/Rtl/Hash.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

// dest is advanced by destIndex vertices; source points at its first vertex. matrices (entry g
// for group g) is read only when the transform is on, which it also is, implicitly, when the
// source's group element would be dropped. Group indices and array lengths are the caller's.
void ConvertFvf(void* dest, uint32_t destIndex, uint32_t destFvf, const void* source, uint32_t sourceFvf,
                uint32_t count, const GrMatrix* matrices, uint32_t transform);
// The drivers' form: no index, no transform asked for.
void ConvertFvfNoTransform(void* dest, uint32_t destFvf, const void* source, uint32_t sourceFvf, uint32_t count,
                           const GrMatrix* matrices);

// One float per vertex: plane · (position, 1), with planes[group word] when fvf has a group,
// else planes[0]. The drivers sort triangles by these depths.
void IGrFvfPlaneDistances(float* outDistances, const void* vertices, uint32_t fvf, uint32_t count,
                          const GrVec4* planes);

// In place, by the two-dimensional reading of matrix that its flags allow.
void GrFvfTransformTexCoords(void* vertices, uint32_t startIndex, uint32_t fvf, uint32_t texCoord, uint32_t count,
                             const GrMatrix& matrix);

// The general loop on its own, with the effective transform already decided; the fast paths
// must give its bytes.
void IGrFvfConvertGeneral(void* dest, uint32_t destFvf, const void* source, uint32_t sourceFvf, uint32_t count,
                          const GrMatrix* matrices, uint32_t transform);

struct CFvfFastPathKey {
    uint32_t destFvf;
    uint32_t sourceFvf;
    uint32_t transform;

    // Spreads the triples; lookups compare the fields too.
    unsigned GetHash() const { return (destFvf >> 4) ^ (sourceFvf << 1) ^ transform ^ destFvf; }
    bool operator==(const CFvfFastPathKey& other) const {
        return destFvf == other.destFvf && sourceFvf == other.sourceFvf && transform == other.transform;
    }
};

// A converter for one triple; it enters the registry when constructed and leaves it when
// destroyed. One without a transform may not drop the source's group.
class CFvfFastPath : public CFvfFastPathKey {
public:
    CFvfFastPath(uint32_t destFvf, uint32_t sourceFvf, uint32_t transform);
    CFvfFastPath(const CFvfFastPath&) = delete;
    CFvfFastPath& operator=(const CFvfFastPath&) = delete;
    virtual ~CFvfFastPath();

    // destTerm is dest + count destination vertices; the loop must end there.
    virtual void Convert(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                         const GrMatrix* matrices) const = 0;

    THashLink m_hashLink;
};

// The registered fast paths, filled on first use from any thread.
const CFvfFastPath* IGrFvfFindFastPath(uint32_t destFvf, uint32_t sourceFvf, uint32_t transform);
const CFvfFastPath* IGrFvfGetFirstFastPath();
const CFvfFastPath* IGrFvfGetNextFastPath(const CFvfFastPath* path);
