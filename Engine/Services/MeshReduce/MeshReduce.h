#pragma once
// Mesh reduction: a coarser index buffer for an indexed triangle mesh, its vertex buffer
// unchanged. Each step collapses an edge onto one of its end points, cheapest first by a
// quadric error with constraint planes on borders and texture seams and a texture term;
// vertices at one position (seams) collapse together, and locked vertices stay.
// MeshReduceBuildAdjacency runs once per mesh; the reducers then use its adjacency.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Filled by MeshReduceBuildAdjacency; the caller owns it and may reuse it for several
// reductions of the same mesh.
struct MeshReduceAdjacency {
    // Per triangle edge k (corner k to k + 1): the triangle with the same edge reversed, through
    // the same vertex indices, or -1.
    TArray<int32_t> indexAdjacency{64};
    // The same through welded positions.
    TArray<int32_t> positionAdjacency{64};
    // Per welded position of two or more vertices: the count n, then the n vertex indices,
    // the highest first.
    TArray<uint16_t> groups{128};
};

// Returned by MeshReduceBuildAdjacency when an index is not below the vertex count (model
// data): the adjacency is left empty.
constexpr int MESH_REDUCE_BAD_MESH = -1;

// Welds positions within tolerance (> 0) and finds the triangles' neighbours. Returns 1 when a
// directed edge between welded positions occurs in two triangles (not a clean 2-manifold
// there), 0 otherwise, MESH_REDUCE_BAD_MESH for an index out of range (logged).
int MeshReduceBuildAdjacency(unsigned vertexSize, unsigned vertexCount, const void* vertices, unsigned indexCount,
                             const uint16_t* indices, float tolerance, MeshReduceAdjacency* result);

// Both reducers take the vertex format word (each vertex begins with its position; with
// GR_FVF_TEXCOORD0 its first texture pair is used), the mesh, the vertices that must stay and
// the mesh's adjacency, and append the surviving triangles in input order to outIndices.
// They return false, appending nothing, when an index is out of range (logged): the caller
// keeps the full mesh.

// Collapses while the cheapest collapse costs less than maxError.
bool MeshReduceToError(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                       const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                       const MeshReduceAdjacency& adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* outIndices);
// Performs (triangles - targetTriangles) / 2 collapses (each removes about two triangles);
// a target at or above the triangle count collapses nothing.
bool MeshReduceToCount(uint32_t fvf, unsigned vertexCount, const void* vertices, unsigned indexCount,
                       const uint16_t* indices, unsigned lockedCount, const uint16_t* lockedIndices,
                       const MeshReduceAdjacency& adjacency, unsigned targetTriangles, float borderWeight,
                       float seamWeight, TArray<uint16_t>* outIndices);
