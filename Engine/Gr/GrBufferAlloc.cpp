#include "Engine/Gr/GrBufferAlloc.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrFvf.h"

#include <algorithm>
#include <new>

namespace {

void BlockDetachAll(GrBufferBlock* block) {
    while (GrBufferAlloc* alloc = block->allocations.Head()) {
        block->allocations.Unlink(alloc);
        alloc->block = nullptr;
    }
}

void BlockDestroy(GrBufferAllocator* allocator, GrBufferBlock* block) {
    allocator->backend->release(allocator->owner, block);
    BlockDetachAll(block);
    block->allLink.Unlink();
    block->kindLink.Unlink();
    delete block;
}

GrBufferBlock* BlockCreate(GrBufferAllocator* allocator, uint32_t size, bool vertex, bool dynamic) {
    GrBufferBlock* block = new GrBufferBlock{};
    block->vertex = vertex;
    block->dynamic = dynamic;
    block->size = size;
    if (!allocator->backend->create(allocator->owner, block)) {
        delete block;
        return nullptr;
    }
    allocator->allBlocks.Link(block);
    return block;
}

void RecordFree(GrBufferAllocator* allocator, GrBufferAlloc* alloc) {
    alloc->guardValue = BUFFER_GUARD_RELEASED;
    alloc->ringLink.Unlink();
    alloc->pendingLink.Unlink();
    alloc->allLink.Unlink();
    alloc->~GrBufferAlloc();
    PoolFree(&allocator->pool, alloc);
}

void AllocRelease(GrBufferAllocator* allocator, GrBufferAlloc* alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    if (GrBufferBlock* block = alloc->block) {
        if (alloc->length == block->size)
            BlockDestroy(allocator, block);
        else
            block->live -= alloc->length;
    }
    RecordFree(allocator, alloc);
}

}  // namespace

void GrBufferAllocatorInit(GrBufferAllocator* allocator, const GrBufferBackend* backend, void* owner,
                           const char* recordLabel) {
    PoolInit(&allocator->pool);
    allocator->backend = backend;
    allocator->owner = owner;
    allocator->recordLabel = recordLabel;
    allocator->frame = 1;
}

void GrBufferAllocatorFree(GrBufferAllocator* allocator) {
    while (GrBufferBlock* block = allocator->allBlocks.Head())
        BlockDestroy(allocator, block);
    while (GrBufferAlloc* alloc = allocator->allAllocations.Head()) {
        alloc->guardValue = BUFFER_GUARD_RELEASED;
        alloc->pendingLink.Unlink();
        alloc->allLink.Unlink();
        alloc->~GrBufferAlloc();
    }
    PoolFreeAll(&allocator->pool);
}

GrBufferAlloc* GrBufferAllocate(GrBufferAllocator* allocator, bool vertex, uint32_t stride, uint32_t count,
                                bool dynamic) {
    ASSERT(stride);
    GrBufferAlloc* alloc =
        new (PoolAlloc(&allocator->pool, sizeof(GrBufferAlloc), allocator->recordLabel)) GrBufferAlloc;
    alloc->block = nullptr;
    alloc->fvf = 0;
    alloc->guardValue = BUFFER_GUARD_VALUE;
    alloc->stride = stride;
    // Counts come from data: a size past 32 bits must not wrap into a small allocation.
    uint64_t wide = (uint64_t)count * stride;
    if (wide > UINT32_MAX) {
        alloc->~GrBufferAlloc();
        PoolFree(&allocator->pool, alloc);
        return nullptr;
    }
    uint32_t bytes = (uint32_t)wide;
    alloc->used = bytes;
    alloc->offset = 0;
    alloc->length = bytes;
    allocator->allAllocations.Link(alloc);
    if (dynamic)
        allocator->pending.Link(alloc);

    GrBufferBlock* block = nullptr;
    if (bytes < GR_BUFFER_DEDICATED_MIN) {
        TList<GrBufferBlock>& shared = allocator->blockLists[vertex][0];
        for (GrBufferBlock* b = shared.Head(); b; b = shared.Next(b)) {
            uint32_t pad = (stride - b->end % stride) % stride;
            if (b->dynamic == (uint32_t)dynamic && b->size - b->end >= bytes + pad) {
                block = b;
                alloc->offset = b->end + pad;
                alloc->length = bytes + pad;
                break;
            }
        }
        if (!block) {
            block = BlockCreate(allocator, GR_BUFFER_CLASS_SIZE, vertex, dynamic);
            if (block)
                shared.Link(block, LIST_LINK_AFTER);
        }
        if (block) {
            block->live += alloc->length;
            block->end += alloc->length;
        }
    } else {
        block = BlockCreate(allocator, bytes, vertex, dynamic);
        if (block) {
            block->dedicated = 1;
            allocator->blockLists[vertex][1].Link(block);
            block->live = bytes;
            block->end = bytes;
        }
    }
    if (!block) {
        RecordFree(allocator, alloc);
        return nullptr;
    }
    alloc->block = block;
    block->allocations.Link(alloc);
    return alloc;
}

void GrBufferDrop(GrBufferAllocator* allocator, GrBufferAlloc* alloc) {
    allocator->pending.Link(alloc);
}

void GrBufferMarkUsed(GrBufferAllocator* allocator, GrBufferBlock* block) {
    block->lastUsedFrame = allocator->frame;
    block->allLink.Unlink();
    allocator->allBlocks.Link(block);
}

void GrBufferGetRange(const GrBufferAlloc* alloc, uint32_t* first, uint32_t* count) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT((alloc->offset % alloc->stride) == 0);
    ASSERT((alloc->used % alloc->stride) == 0);
    *first = alloc->offset / alloc->stride;
    *count = alloc->used / alloc->stride;
}

void GrBufferFrameStep(GrBufferAllocator* allocator) {
    while (GrBufferAlloc* alloc = allocator->pending.Head())
        AllocRelease(allocator, alloc);
    for (GrBufferBlock* block = allocator->allBlocks.Head(); block;) {
        GrBufferBlock* next = allocator->allBlocks.Next(block);
        if (allocator->frame - block->lastUsedFrame > GR_BUFFER_IDLE_FRAMES) {
            BlockDestroy(allocator, block);
        } else if (block->dynamic) {
            block->end = 0;
            block->live = 0;
        } else if (!block->dedicated && block->end > block->size / 4 * 3 && block->live < block->size / 4) {
            // Fragmented: the holders rebuild what they still need on their next draw.
            BlockDetachAll(block);
            block->end = 0;
            block->live = 0;
            allocator->backend->discard(allocator->owner, block);
        }
        block = next;
    }
    if (++allocator->frame == 0)
        allocator->frame = 1;
}

GrBufferStats GrBufferGetStats(const GrBufferAllocator* allocator) {
    GrBufferStats stats = {};
    for (GrBufferBlock* b = allocator->allBlocks.Head(); b; b = allocator->allBlocks.Next(b))
        ++stats.blocks;
    for (GrBufferAlloc* a = allocator->allAllocations.Head(); a; a = allocator->allAllocations.Next(a))
        ++stats.allocations;
    for (GrBufferAlloc* a = allocator->pending.Head(); a; a = allocator->pending.Next(a))
        ++stats.pending;
    stats.frame = allocator->frame;
    return stats;
}

uint32_t GrBufferGeosetDestFvf(uint32_t source, uint32_t requestBits) {
    uint32_t dest = source;
    if ((requestBits & GR_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE) && !(source & GR_FVF_DIFFUSE))
        dest |= GR_FVF_NORMAL;
    if (requestBits & GR_VERTEX_REQUEST_NORMAL)
        dest |= GR_FVF_NORMAL;
    constexpr uint32_t FRAME_PARTS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    if ((requestBits & GR_VERTEX_REQUEST_TANGENT_FRAME) &&
        (!(source & GR_FVF_TANGENT_FRAME) || (source & FRAME_PARTS) == FRAME_PARTS))
        dest = (dest & ~FRAME_PARTS) | GR_FVF_TANGENT_FRAME;
    return dest;
}

uint32_t GrBufferMaxGroup(const void* vertices, uint32_t fvf, uint32_t count) {
    const uint8_t* bytes = (const uint8_t*)vertices;
    size_t vertexSize = GrFvfGetVertexSize(fvf);
    uint32_t groupOffset = GrFvfGetElementOffset(fvf, GR_FVF_GROUP);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, MemLoad32(bytes + i * vertexSize + groupOffset));
    return largest;
}

namespace {

struct SortTriangle {
    float key;
    uint16_t i[3];
};
// Shared by every context and both drivers; keeps its storage between calls.
TArray<SortTriangle> s_sortTriangles;

}  // namespace

void GrBufferSortTriangles(uint16_t* indices, uint32_t indexCount, const float* depths, uint32_t depthCount,
                           uint32_t sortBit) {
    if (sortBit != GR_SORT_NEAREST && sortBit != GR_SORT_SUM && sortBit != GR_SORT_FARTHEST)
        AssertFail("func", ASSERT_FILE, __LINE__);
    if (indexCount < 6)
        return;
    uint32_t triangles = indexCount / 3;
    s_sortTriangles.SetCount(triangles);
    SortTriangle* list = s_sortTriangles.Ptr();
    for (uint32_t t = 0; t < triangles; ++t) {
        float d[3];
        for (unsigned k = 0; k < 3; ++k) {
            uint16_t index = indices[t * 3 + k];
            list[t].i[k] = index;
            // An index past the vertices has no depth; it cannot move the triangle.
            d[k] = index < depthCount ? depths[index] : 0.0f;
        }
        if (sortBit == GR_SORT_NEAREST)
            list[t].key = std::min(d[0], std::min(d[1], d[2]));
        else if (sortBit == GR_SORT_SUM)
            list[t].key = (float)(d[0] + d[1] + d[2]);
        else
            list[t].key = std::max(d[0], std::max(d[1], d[2]));
        // A NaN key would break the order the sort relies on.
        if (list[t].key != list[t].key)
            list[t].key = 0.0f;
    }
    std::sort(list, list + triangles, [](const SortTriangle& a, const SortTriangle& b) {
        if (a.key != b.key)
            return a.key > b.key;
        if (a.i[0] != b.i[0])
            return a.i[0] < b.i[0];
        if (a.i[1] != b.i[1])
            return a.i[1] < b.i[1];
        return a.i[2] < b.i[2];
    });
    for (uint32_t t = 0; t < triangles; ++t)
        for (unsigned k = 0; k < 3; ++k)
            indices[t * 3 + k] = list[t].i[k];
}

bool GrBufferSkinTransforms(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, uint32_t geosetId,
                            const void* vertices, uint32_t fvf, uint32_t count, const GrMatrix** transforms) {
    uint32_t matrixCount = 0;
    const float* matrices3x4 = nullptr;
    services.modelGetSubmodelMatrices(item->modelId, item->submodel, &matrixCount, &matrices3x4);
    uint32_t maxSkinned = GrBufferMaxGroup(vertices, fvf, count);
    if (count && maxSkinned >= matrixCount) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Geoset %u uses group %u of a submodel with %u matrices", geosetId,
                            maxSkinned, matrixCount);
        return false;
    }
    services.modelGetSubmodelTransform(item->modelId, item->submodel, transforms);
    return true;
}

void GrBufferSortIndices(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, const uint16_t* indices,
                         uint32_t indexCount, const void* vertices, uint32_t depthCount, uint32_t fvf,
                         uint32_t sortBits, TArray<uint16_t>* sorted, TArray<float>* depths) {
    sorted->SetCount(indexCount);
    MemCopy(sorted->Ptr(), indices, (size_t)indexCount * sizeof(uint16_t));
    if (indexCount < 6)
        return;
    const float* planes = nullptr;
    services.frustumGetDepthPlanes(item->frustumId, item->modelId, item->submodel, &planes);
    depths->SetCount(depthCount);
    services.fvfPlaneDistances(depths->Ptr(), vertices, fvf, depthCount, (const GrVec4*)planes);
    GrBufferSortTriangles(sorted->Ptr(), indexCount, depths->Ptr(), depthCount, sortBits);
}
