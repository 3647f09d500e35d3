#pragma once
// How both drivers prepare the buffers of a geoset item: the geoset's cached vertex and
// index allocations are reused while their blocks live (the indices not when the item
// sorts its triangles); what is missing is made from the geoset's data, skinned on the CPU
// when the device holds too few bones, and the indices sorted back to front when the item
// asks; what is not skinned or sorted is cached, and the geoset is marked made once
// something of it is. Writing an allocation (a lock against a map) is each driver's own.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrBufferAlloc.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiServices.h"

#include <stdint.h>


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

// Performance counters of the vertices drawn, both drivers' numbers.
constexpr uint32_t GR_BUFFER_COUNTER_VERTICES = 14;
constexpr uint32_t GR_BUFFER_COUNTER_VERTICES_WORLD = 15;

// The first half of a geoset item's preparation: takes what the cache still holds and drops
// what lost its block. true when both allocations were reused (the vertices are counted):
// the item is prepared; otherwise GrBufferMakeGeoset makes the rest. The records are taken by
// value so that this part, which most items take alone, keeps them in registers.
[[gnu::always_inline]] inline bool GrBufferReuseGeoset(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item,
                                                       GrBufferAllocator* allocator, GrGeosetCacheRefs cache,
                                                       GrGeosetDraw out, bool* vertexWork, bool* indexWork);
// The second half: requestBits is what the item's shader reads of the vertices
// (GR_VERTEX_REQUEST_*), vertexWork and indexWork what the first half left to make; the sort
// arrays are the driver's scratch for sorted indices.
void GrBufferMakeGeoset(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, uint32_t requestBits,
                        const GrGeosetCacheRefs& cache, const GrGeosetWriter& writer, const GrGeosetDraw& out,
                        bool vertexWork, bool indexWork, TArray<uint16_t>* sortIndices, TArray<float>* sortDepths);

// Counts a prepared item's vertices (world-space ones apart).
void GrBufferCountVertices(const IGrDdiServices& services, const GrBufferAlloc* alloc, uint32_t worldSpace);

// Always inline: for a cached geoset, as most items are, the drivers' records are then read
// where they are made, at no more cost than the drivers' own code had.

inline void GrBufferCountVertices(const IGrDdiServices& services, const GrBufferAlloc* alloc, uint32_t worldSpace) {
    if (alloc)
        services.perfAddCounter(worldSpace ? GR_BUFFER_COUNTER_VERTICES_WORLD : GR_BUFFER_COUNTER_VERTICES,
                                alloc->used / alloc->stride);
}

[[gnu::always_inline]] inline bool GrBufferReuseGeoset(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item,
                                                       GrBufferAllocator* allocator, GrGeosetCacheRefs cache,
                                                       GrGeosetDraw out, bool* vertexWork, bool* indexWork) {
    const uint32_t sortBits = item->materialFlags & GR_SORT_MASK;
    *vertexWork = true;
    if (GrBufferAlloc* vbAlloc = *cache.vertex) {
        ASSERT(vbAlloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(vbAlloc->fvf != 0);
        if (vbAlloc->block) {
            *out.vertexAlloc = vbAlloc;
            *out.fvf = *cache.fvf;
            *out.worldSpace = *cache.worldSpace;
            *vertexWork = false;
        } else {
            *cache.vertex = nullptr;
            GrBufferDrop(allocator, vbAlloc);
        }
    }
    *indexWork = true;
    if (GrBufferAlloc* ibAlloc = *cache.index) {
        ASSERT(ibAlloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(ibAlloc->fvf == 0);
        if (ibAlloc->block && !sortBits) {
            *out.indexAlloc = ibAlloc;
            *out.drawnVertexCount = *cache.drawnVertexCount;
            *indexWork = false;
        } else {
            *cache.index = nullptr;
            GrBufferDrop(allocator, ibAlloc);
        }
    }
    if (*vertexWork || *indexWork)
        return false;
    GrBufferCountVertices(services, *out.vertexAlloc, *out.worldSpace);
    return true;
}
