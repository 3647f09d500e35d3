#pragma once
// How both drivers prepare the buffers of a geoset item: the geoset's cached vertex and
// index allocations are reused while their blocks live (the indices not when the item
// sorts its triangles); what is missing is made from the geoset's data, skinned on the CPU
// when the device holds too few bones, and the indices sorted back to front when the item
// asks; what is not skinned or sorted is cached, and the geoset is marked made once
// something of it is. Writing an allocation (a lock against a map) is each driver's own.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct DdiCmdBatchSubmodel;
struct GrBufferAlloc;
struct GrBufferAllocator;
struct GrMatrix;
struct IGrDdiServices;

// A geoset's cached buffers; the fields may lie in different records of the driver's.
struct GrGeosetCacheRefs {
    GrBufferAlloc** vertex;
    uint32_t* fvf;  // of the cached vertices
    uint32_t* worldSpace;
    GrBufferAlloc** index;
    uint32_t* drawnVertexCount;
};

// How a driver makes a geoset's buffers.
struct GrGeosetWriter {
    void* driver;
    GrBufferAllocator* allocator;
    uint32_t devIndex;
    uint32_t maxSkinGroups;  // a group word at or past it is skinned on the CPU
    bool cpuSkinning;        // every grouped geoset is skinned on the CPU
    // The sort reads the depths of the drawn vertices only, not of all.
    bool sortDrawnVertices;
    // The count vertices converted to fvf in a new allocation (a one-frame one when
    // skinned); nullptr when it cannot be had, after dropping what it made.
    GrBufferAlloc* (*writeVertices)(void* driver, uint32_t fvf, const void* vertices, uint32_t sourceFvf,
                                    uint32_t count, const GrMatrix* transforms, bool skinned);
    // The count indices in a new allocation (a one-frame one when sorted); nullptr likewise.
    GrBufferAlloc* (*writeIndices)(void* driver, const uint16_t* indices, uint32_t count, bool sorted);
};

// What a geoset item draws from: worldSpace when its vertices were skinned into world
// space; nothing (null allocations) when its buffers cannot be had.
struct GrGeosetDraw {
    uint32_t* worldSpace;
    uint32_t* fvf;
    GrBufferAlloc** vertexAlloc;
    GrBufferAlloc** indexAlloc;
    uint32_t* drawnVertexCount;
};

// requestBits: what the item's shader reads of the vertices (GR_VERTEX_REQUEST_*); the
// sort arrays are the driver's scratch for sorted indices.
void GrBufferPrepareGeoset(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, uint32_t requestBits,
                           const GrGeosetCacheRefs& cache, const GrGeosetWriter& writer, const GrGeosetDraw& out,
                           TArray<uint16_t>* sortIndices, TArray<float>* sortDepths);

// Counts a prepared item's vertices (world-space ones apart).
void GrBufferCountVertices(const IGrDdiServices& services, const GrBufferAlloc* alloc, uint32_t worldSpace);
