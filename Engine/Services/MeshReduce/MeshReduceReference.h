#pragma once
// The mesh reduction as first written (test only): the reference of the equality tests.

#include "Engine/Services/MeshReduce/MeshReduce.h"

namespace MeshReduceReference {

int MeshReduceReferenceBuildAdjacency(unsigned vertexSize, unsigned vertexCount, const void* vertices,
                                      unsigned indexCount, const uint16_t* indices, float tolerance,
                                      MeshReduceAdjacency* result);
bool MeshReduceReferenceToError(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                                const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                                const MeshReduceAdjacency& adjacency, float maxError, float borderWeight,
                                float seamWeight, TArray<uint16_t>* outIndices);
bool MeshReduceReferenceToCount(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                                const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                                const MeshReduceAdjacency& adjacency, unsigned targetTriangles, float borderWeight,
                                float seamWeight, TArray<uint16_t>* outIndices);

}  // namespace MeshReduceReference
