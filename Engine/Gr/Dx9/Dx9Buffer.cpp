#include "Engine/Gr/Dx9/Dx9Buffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"

#include <algorithm>
#include <new>

struct DxBufferBlock;

namespace IDx9 {
struct DxBufferAlloc {
    TLink ringLink;
    DxBufferBlock* block;  // null once detached
    uint32_t fvf;
    uint32_t guardValue;
    uint32_t offset;
    uint32_t length;  // alignment padding included
    uint32_t stride;
    uint32_t used;
    TLink pendingLink;
    TLink allLink;
};
}  // namespace IDx9

using IDx9::DxBufferAlloc;

struct DxBufferBlock {
    IDirect3DIndexBuffer9* indexBuffer;
    IDirect3DVertexBuffer9* vertexBuffer;
    uint32_t used;
    uint32_t live;
    uint32_t transient;
    uint32_t dedicated;
    TLink allLink;
    TLink kindLink;
    uint32_t lastUsedFrame;
    uint32_t lastLockFrame;
    uint32_t size;
    TList<DxBufferAlloc> allocations{&DxBufferAlloc::ringLink};
};

// Block lists by kind: [vertex][dedicated].
struct DxBufferAllocator {
    TList<DxBufferAlloc> allAllocations{&DxBufferAlloc::allLink};
    TList<DxBufferBlock> allBlocks{&DxBufferBlock::allLink};
    TList<DxBufferBlock> blockLists[2][2] = {
        {TList<DxBufferBlock>(&DxBufferBlock::kindLink), TList<DxBufferBlock>(&DxBufferBlock::kindLink)},
        {TList<DxBufferBlock>(&DxBufferBlock::kindLink), TList<DxBufferBlock>(&DxBufferBlock::kindLink)}};
    TList<DxBufferAlloc> pending{&DxBufferAlloc::pendingLink};
    uint32_t frame = 1;
    Pool pool;
};

struct Dx9IndexCacheEntry {
    DxBufferAlloc* index;
    uint32_t drawnVertexCount;
};
struct Dx9VertexCacheEntry {
    DxBufferAlloc* vertex;
    uint32_t fvf;
    uint32_t worldSpace;
};
struct Dx9GeosetCaches {
    TArray<Dx9IndexCacheEntry> index{32};
    TArray<Dx9VertexCacheEntry> vertex{21};
};

// Shared by every context: the copy of a sorted submodel's indices and its vertex depths.
static TArray<uint16_t> s_sortIndices;
static TArray<float> s_sortDepths;
struct SortTriangle {
    float key;
    uint16_t i[3];
};
static TArray<SortTriangle> s_sortTriangles;

namespace {

DxBufferAllocator* AllocatorGet(Dx9Context* context) {
    if (!context->bufferAllocator) {
        context->bufferAllocator = new DxBufferAllocator;
        PoolInit(&context->bufferAllocator->pool);
    }
    return context->bufferAllocator;
}

IUnknown* BlockBuffer(const DxBufferBlock* block) {
    if (block->indexBuffer)
        return block->indexBuffer;
    return block->vertexBuffer;
}

void BlockDetachAll(DxBufferBlock* block) {
    while (DxBufferAlloc* alloc = block->allocations.Head()) {
        block->allocations.Unlink(alloc);
        alloc->block = nullptr;
    }
}

void BlockDestroy(DxBufferBlock* block) {
    BlockBuffer(block)->Release();
    BlockDetachAll(block);
    block->allLink.Unlink();
    block->kindLink.Unlink();
    delete block;
}

DxBufferBlock* BlockCreate(Dx9Context* context, uint32_t size, bool vertex, bool transient) {
    uint32_t usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    if (context->softwareVertexProcessing)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    HRESULT result = E_FAIL;
    for (unsigned attempt = 0; attempt < 3; ++attempt) {
        uint32_t pool = attempt == 2 ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
        if (attempt == 1)
            context->device->EvictManagedResources();
        if (vertex)
            result = context->device->CreateVertexBuffer(size, usage, 0, pool, &vertexBuffer);
        else
            result = context->device->CreateIndexBuffer(size, usage, D3DFMT_INDEX16, pool, &indexBuffer);
        if (!FAILED(result))
            break;
        if (result == D3DERR_DRIVERINTERNALERROR) {
            context->needsRestore = 1;
            return nullptr;
        }
    }
    if (FAILED(result)) {
        if (result == E_OUTOFMEMORY)
            MemOutOfMemory(ASSERT_FILE, __LINE__);
        return nullptr;
    }
    DxBufferBlock* block = new DxBufferBlock;
    block->indexBuffer = indexBuffer;
    block->vertexBuffer = vertexBuffer;
    block->used = 0;
    block->live = 0;
    block->transient = transient;
    block->dedicated = 0;
    block->lastUsedFrame = 0;
    block->lastLockFrame = 0;
    block->size = size;
    context->bufferAllocator->allBlocks.Link(block);
    return block;
}

void AllocRelease(DxBufferAllocator* allocator, DxBufferAlloc* alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    if (DxBufferBlock* block = alloc->block) {
        if (alloc->length == block->size)
            BlockDestroy(block);
        else
            block->live -= alloc->length;
    }
    alloc->guardValue = BUFFER_GUARD_RELEASED;
    alloc->ringLink.Unlink();
    alloc->pendingLink.Unlink();
    alloc->allLink.Unlink();
    alloc->~DxBufferAlloc();
    PoolFree(&allocator->pool, alloc);
}

void AllocDrop(Dx9Context* context, DxBufferAlloc* alloc) {
    context->bufferAllocator->pending.Link(alloc);
}

void BlockMarkUsed(DxBufferAllocator* allocator, DxBufferBlock* block) {
    block->lastUsedFrame = allocator->frame;
    block->allLink.Unlink();
    allocator->allBlocks.Link(block);
}

void CachesGrow(Dx9Context* context, uint32_t count) {
    if (!context->geosetCaches)
        context->geosetCaches = new Dx9GeosetCaches;
    Dx9GeosetCaches* caches = context->geosetCaches;
    if (caches->index.Count() < count)
        caches->index.SetCountZero(count);
    if (caches->vertex.Count() < count)
        caches->vertex.SetCountZero(count);
}

uint32_t GroupWord(const uint8_t* vertices, uint32_t vertexSize, uint32_t groupOffset, uint32_t i) {
    return MemLoad32(vertices + (size_t)i * vertexSize + groupOffset);
}

}  // namespace

DxBufferAlloc* Dx9BufferAlloc(Dx9Context* context, bool vertex, uint32_t stride, uint32_t count, bool transient) {
    ASSERT(stride);
    DxBufferAllocator* allocator = AllocatorGet(context);
    DxBufferAlloc* alloc = new (PoolAlloc(&allocator->pool, sizeof(DxBufferAlloc), "IDx9::DxBufferAlloc")) DxBufferAlloc;
    alloc->block = nullptr;
    alloc->fvf = 0;
    alloc->guardValue = BUFFER_GUARD_VALUE;
    alloc->stride = stride;
    alloc->used = count * stride;
    allocator->allAllocations.Link(alloc);
    if (transient)
        allocator->pending.Link(alloc);

    uint32_t bytes = count * stride;
    DxBufferBlock* block = nullptr;
    if (bytes < DX9_BUFFER_DEDICATED_MIN) {
        TList<DxBufferBlock>& shared = allocator->blockLists[vertex][0];
        for (DxBufferBlock* b = shared.Head(); b; b = shared.Next(b)) {
            uint32_t pad = (stride - b->used % stride) % stride;
            if (b->transient == (uint32_t)transient && b->size - b->used >= bytes + pad) {
                block = b;
                alloc->offset = b->used + pad;
                alloc->length = bytes + pad;
                break;
            }
        }
        if (!block) {
            block = BlockCreate(context, DX9_BUFFER_CLASS_SIZE, vertex, transient);
            if (block) {
                shared.Link(block, LIST_LINK_AFTER);
                alloc->offset = 0;
                alloc->length = bytes;
            }
        }
        if (block) {
            block->live += alloc->length;
            block->used += alloc->length;
        }
    } else {
        block = BlockCreate(context, bytes, vertex, transient);
        if (block) {
            block->dedicated = 1;
            allocator->blockLists[vertex][1].Link(block);
            alloc->offset = 0;
            alloc->length = bytes;
            block->live = bytes;
            block->used = bytes;
        }
    }
    if (!block) {
        alloc->pendingLink.Unlink();
        alloc->allLink.Unlink();
        alloc->~DxBufferAlloc();
        PoolFree(&allocator->pool, alloc);
        return nullptr;
    }
    alloc->block = block;
    block->allocations.Link(alloc);
    return alloc;
}

void* Dx9BufferLock(Dx9Context* context, DxBufferAlloc* alloc) {
    ASSERT(alloc);
    DxBufferBlock* buffer = alloc->block;
    ASSERT(buffer);
    uint32_t frame = context->bufferAllocator->frame;
    uint32_t flags = 0;
    if (!(context->adapter.compatFlags & COMPAT_PLAIN_LOCKS)) {
        if (buffer->transient && buffer->lastLockFrame != frame)
            flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
        else
            flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    }
    void* data = nullptr;
    HRESULT result;
    if (buffer->indexBuffer)
        result = buffer->indexBuffer->Lock(alloc->offset, alloc->used, &data, flags);
    else
        result = buffer->vertexBuffer->Lock(alloc->offset, alloc->used, &data, flags);
    if (result == D3DERR_DRIVERINTERNALERROR)
        context->needsRestore = 1;
    if (FAILED(result))
        return nullptr;
    buffer->lastLockFrame = frame;
    return data;
}

void Dx9BufferUnlock(DxBufferAlloc* alloc) {
    DxBufferBlock* buffer = alloc->block;
    ASSERT(buffer);
    if (buffer->indexBuffer)
        buffer->indexBuffer->Unlock();
    else
        buffer->vertexBuffer->Unlock();
}

void Dx9BufferSetFvf(DxBufferAlloc* alloc, uint32_t fvf) {
    alloc->fvf = fvf;
}

uint32_t Dx9BufferGetFvf(const DxBufferAlloc* alloc) {
    return alloc->fvf;
}

void Dx9BufferGetRange(const DxBufferAlloc* alloc, uint32_t* first, uint32_t* count) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT((alloc->offset % alloc->stride) == 0);
    ASSERT((alloc->used % alloc->stride) == 0);
    *first = alloc->offset / alloc->stride;
    *count = alloc->used / alloc->stride;
}

void Dx9BufferSetStream(Dx9Context* context, DxDrawState* state, DxBufferAlloc* alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    DxBufferBlock* vertexBuffer = alloc->block;
    ASSERT(vertexBuffer);
    BlockMarkUsed(context->bufferAllocator, vertexBuffer);
    ASSERT(vertexBuffer->vertexBuffer);
    ASSERT(alloc->fvf);
    if (state->curVertexBuffer == vertexBuffer->vertexBuffer && state->curStride == alloc->stride)
        return;
    context->device->SetStreamSource(0, vertexBuffer->vertexBuffer, 0, alloc->stride);
    state->curVertexBuffer = vertexBuffer->vertexBuffer;
    state->curStride = alloc->stride;
}

void Dx9BufferSetIndices(Dx9Context* context, DxDrawState* state, DxBufferAlloc* indexAlloc) {
    ASSERT(indexAlloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    DxBufferBlock* indexBuffer = indexAlloc->block;
    ASSERT(indexBuffer);
    BlockMarkUsed(context->bufferAllocator, indexBuffer);
    ASSERT(indexBuffer->indexBuffer);
    if (state->curIndexBuffer == indexBuffer->indexBuffer)
        return;
    context->device->SetIndices(indexBuffer->indexBuffer);
    state->curIndexBuffer = indexBuffer->indexBuffer;
}

void Dx9BufferFrameStep(Dx9Context* context) {
    DxBufferAllocator* allocator = context->bufferAllocator;
    if (!allocator)
        return;
    while (DxBufferAlloc* alloc = allocator->pending.Head())
        AllocRelease(allocator, alloc);
    DxBufferBlock* next;
    for (DxBufferBlock* block = allocator->allBlocks.Head(); block; block = next) {
        next = allocator->allBlocks.Next(block);
        if (allocator->frame - block->lastUsedFrame > DX9_BUFFER_IDLE_FRAMES) {
            BlockDestroy(block);
        } else if (block->transient) {
            block->used = 0;
            block->live = 0;
        } else if (!block->dedicated && block->used > block->size / 4 * 3 && block->live < block->size / 4) {
            // Fragmented: the holders rebuild what they still need on their next draw.
            BlockDetachAll(block);
            block->used = 0;
            block->live = 0;
            void* data;
            if (block->indexBuffer) {
                if (!FAILED(block->indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)))
                    block->indexBuffer->Unlock();
            } else if (!FAILED(block->vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
                block->vertexBuffer->Unlock();
            }
        }
    }
    if (++allocator->frame == 0)
        allocator->frame = 1;
}

void Dx9BufferFreeGeoset(Dx9Context* context, uint32_t geosetId) {
    Dx9GeosetCaches* caches = context->geosetCaches;
    if (!caches)
        return;
    if (geosetId < caches->index.Count() && caches->index[geosetId].index) {
        AllocDrop(context, caches->index[geosetId].index);
        caches->index[geosetId] = {};
    }
    if (geosetId < caches->vertex.Count() && caches->vertex[geosetId].vertex) {
        AllocDrop(context, caches->vertex[geosetId].vertex);
        caches->vertex[geosetId] = {};
    }
}

void Dx9BufferDestroyAll(Dx9Context* context) {
    ASSERT(!context->drawInBatch);
    if (DxBufferAllocator* allocator = context->bufferAllocator) {
        while (DxBufferBlock* block = allocator->allBlocks.Head())
            BlockDestroy(block);
        while (DxBufferAlloc* alloc = allocator->allAllocations.Head()) {
            alloc->guardValue = BUFFER_GUARD_RELEASED;
            alloc->pendingLink.Unlink();
            alloc->allLink.Unlink();
            alloc->~DxBufferAlloc();
        }
        PoolFreeAll(&allocator->pool);
        delete allocator;
        context->bufferAllocator = nullptr;
    }
    delete context->geosetCaches;
    context->geosetCaches = nullptr;
    context->drawState.curIndexBuffer = nullptr;
    context->drawState.curVertexBuffer = nullptr;
    context->drawState.curStride = 0;
}

void Dx9SortTriangles(uint16_t* indices, uint32_t indexCount, const float* depths, uint32_t depthCount,
                      uint32_t sortBit) {
    if (sortBit != DX9_SORT_NEAREST && sortBit != DX9_SORT_SUM && sortBit != DX9_SORT_FARTHEST)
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
        if (sortBit == DX9_SORT_NEAREST)
            list[t].key = std::min(d[0], std::min(d[1], d[2]));
        else if (sortBit == DX9_SORT_SUM)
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

namespace {

// The destination format of a geoset's vertices for the shaders that will read them.
uint32_t GeosetDestFvf(uint32_t source, uint32_t requestBits) {
    uint32_t dest = source;
    if ((requestBits & DX9_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE) && !(source & GR_FVF_DIFFUSE))
        dest |= GR_FVF_NORMAL;
    if (requestBits & DX9_VERTEX_REQUEST_NORMAL)
        dest |= GR_FVF_NORMAL;
    constexpr uint32_t FRAME_PARTS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    if ((requestBits & DX9_VERTEX_REQUEST_TANGENT_FRAME) &&
        (!(source & GR_FVF_TANGENT_FRAME) || (source & FRAME_PARTS) == FRAME_PARTS))
        dest = (dest & ~FRAME_PARTS) | GR_FVF_TANGENT_FRAME;
    return dest;
}

void CountVertices(const DxBufferAlloc* alloc, uint32_t worldSpace) {
    if (alloc)
        Dx9Services().perfAddCounter(worldSpace ? DX9_COUNTER_VERTICES_WORLD : DX9_COUNTER_VERTICES,
                                     alloc->used / alloc->stride);
}

void GeosetSortIndices(const DdiCmdBatchSubmodel* item, const uint16_t* indices, uint32_t indexCount,
                       const void* vertices, uint32_t vertexCount, uint32_t fvf, uint32_t sortBits) {
    const IGrDdiServices& services = Dx9Services();
    s_sortIndices.SetCount(indexCount);
    MemCopy(s_sortIndices.Ptr(), indices, (size_t)indexCount * sizeof(uint16_t));
    if (indexCount < 6)
        return;
    const float* planes = nullptr;
    services.frustumGetDepthPlanes(item->frustumId, item->modelId, item->submodel, &planes);
    s_sortDepths.SetCount(vertexCount);
    services.fvfPlaneDistances(s_sortDepths.Ptr(), vertices, fvf, vertexCount, (const GrVec4*)planes);
    Dx9SortTriangles(s_sortIndices.Ptr(), indexCount, s_sortDepths.Ptr(), vertexCount, sortBits);
}

}  // namespace

void Dx9PrepareGeosetBuffers(Dx9Context* context, uint32_t requestBits, const DdiCmdBatchSubmodel* item,
                             uint32_t* worldSpace, uint32_t* fvfOut, DxBufferAlloc** vertexAlloc,
                             DxBufferAlloc** indexAlloc, uint32_t* drawnVertexCount) {
    const IGrDdiServices& services = Dx9Services();
    uint32_t g = item->geometryId;
    uint32_t sortBits = item->materialFlags & DX9_SORT_MASK;
    *worldSpace = 0;
    *fvfOut = 0;
    *vertexAlloc = nullptr;
    *indexAlloc = nullptr;
    *drawnVertexCount = 0;
    AllocatorGet(context);
    CachesGrow(context, g + 1);
    Dx9VertexCacheEntry& geosetVb = context->geosetCaches->vertex[g];
    Dx9IndexCacheEntry& geosetIb = context->geosetCaches->index[g];

    bool vertexWork = true;
    if (DxBufferAlloc* vbAlloc = geosetVb.vertex) {
        ASSERT(vbAlloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(vbAlloc->fvf != 0);
        if (vbAlloc->block) {
            *vertexAlloc = vbAlloc;
            *fvfOut = geosetVb.fvf;
            *worldSpace = geosetVb.worldSpace;
            vertexWork = false;
        } else {
            geosetVb = {};
            AllocDrop(context, vbAlloc);
        }
    }
    bool indexWork = true;
    if (DxBufferAlloc* ibAlloc = geosetIb.index) {
        ASSERT(ibAlloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(ibAlloc->fvf == 0);
        if (ibAlloc->block && !sortBits) {
            *indexAlloc = ibAlloc;
            *drawnVertexCount = geosetIb.drawnVertexCount;
            indexWork = false;
        } else {
            geosetIb = {};
            AllocDrop(context, ibAlloc);
        }
    }
    if (!vertexWork && !indexWork) {
        CountVertices(*vertexAlloc, *worldSpace);
        return;
    }

    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t drawn = 0;
    services.geosetGetIndexData(g, &indexCount, &indices, &drawn);
    uint32_t vertexCount = 0;
    const void* vertices = nullptr;
    uint32_t sourceFvf = 0;
    if (vertexWork || sortBits)
        services.geosetGetVertexData(g, &vertexCount, &vertices, &sourceFvf);

    bool vertexStored = false;
    if (vertexWork) {
        uint32_t destFvf = GeosetDestFvf(sourceFvf, requestBits);
        bool skinned = false;
        const GrMatrix* transforms = nullptr;
        uint32_t count = vertexCount;
        if (sourceFvf & GR_FVF_GROUP) {
            // The largest group word decides: the vertices need not be sorted by group, and
            // the device must never be asked for a bone it does not hold.
            uint32_t vertexSize = GrFvfGetVertexSize(sourceFvf);
            uint32_t groupOffset = GrFvfGetElementOffset(sourceFvf, GR_FVF_GROUP);
            uint32_t maxGroup = 0;
            for (uint32_t i = 0; i < vertexCount; ++i)
                maxGroup = std::max(maxGroup, GroupWord((const uint8_t*)vertices, vertexSize, groupOffset, i));
            if (maxGroup >= context->maxSkinGroups || (context->adapter.compatFlags & COMPAT_CPU_SKINNING)) {
                skinned = true;
                destFvf &= ~GR_FVF_GROUP;
                count = std::min(drawn, vertexCount);
                uint32_t matrixCount = 0;
                const float* matrices3x4 = nullptr;
                services.modelGetSubmodelMatrices(item->modelId, item->submodel, &matrixCount, &matrices3x4);
                uint32_t maxSkinned = 0;
                for (uint32_t i = 0; i < count; ++i)
                    maxSkinned = std::max(maxSkinned, GroupWord((const uint8_t*)vertices, vertexSize, groupOffset, i));
                if (count && maxSkinned >= matrixCount) {
                    LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Geoset %u uses group %u of a submodel with %u matrices", g,
                                        maxSkinned, matrixCount);
                    *indexAlloc = nullptr;
                    *drawnVertexCount = 0;
                    return;
                }
                services.modelGetSubmodelTransform(item->modelId, item->submodel, &transforms);
            }
        }
        uint32_t destSize = GrFvfGetVertexSize(destFvf);
        DxBufferAlloc* alloc = Dx9BufferAlloc(context, true, destSize, count, skinned);
        bool converted = false;
        if (alloc) {
            alloc->fvf = Dx9FvfFromGrFvf(destFvf);
            if (void* dest = Dx9BufferLock(context, alloc)) {
                services.convertFvfNoTransform(dest, destFvf, vertices, sourceFvf, count, transforms);
                Dx9BufferUnlock(alloc);
                converted = true;
            }
        }
        uint32_t world = (sourceFvf & GR_FVF_GROUP) && !(destFvf & GR_FVF_GROUP);
        if (alloc && converted) {
            *vertexAlloc = alloc;
            *fvfOut = destFvf;
            *worldSpace = world;
        }
        if (!skinned && converted) {
            geosetVb = {alloc, destFvf, world};
            vertexStored = true;
        } else {
            ASSERT(!geosetVb.vertex);
            if (alloc && !converted && !skinned)
                AllocDrop(context, alloc);
        }
    }

    if (indexWork) {
        const uint16_t* source = indices;
        if (sortBits) {
            GeosetSortIndices(item, indices, indexCount, vertices, vertexCount, sourceFvf, sortBits);
            source = s_sortIndices.Ptr();
        }
        DxBufferAlloc* alloc = Dx9BufferAlloc(context, false, 2, indexCount, sortBits != 0);
        bool copied = false;
        if (alloc) {
            alloc->fvf = 0;
            if (void* dest = Dx9BufferLock(context, alloc)) {
                MemCopy(dest, source, (size_t)indexCount * sizeof(uint16_t));
                Dx9BufferUnlock(alloc);
                copied = true;
            }
        }
        if (copied) {
            *indexAlloc = alloc;
            *drawnVertexCount = drawn;
        }
        if (!sortBits && copied) {
            ASSERT(alloc->fvf == 0);
            geosetIb = {alloc, drawn};
            services.idMarkCreated(context->devIndex, DDI_ID_GEOSET, g);
        } else {
            ASSERT(!geosetIb.index);
            if (alloc && !copied && !sortBits)
                AllocDrop(context, alloc);
            if (vertexStored)
                services.idMarkCreated(context->devIndex, DDI_ID_GEOSET, g);
        }
    } else if (vertexStored) {
        services.idMarkCreated(context->devIndex, DDI_ID_GEOSET, g);
    }

    CountVertices(*vertexAlloc, *worldSpace);
}

void Dx9PrepareProviderBuffers(Dx9Context* context, const DdiCmdBatchSubmodel* item, uint32_t* worldSpace,
                               uint32_t* fvfOut, DxBufferAlloc** vertexAlloc, DxBufferAlloc** indexAlloc,
                               uint32_t* vertexCount) {
    const IGrDdiServices& services = Dx9Services();
    AllocatorGet(context);
    *worldSpace = 0;
    *vertexAlloc = nullptr;
    *indexAlloc = nullptr;
    uint32_t grFvf = services.geometryGetFormat(item->geometryId);
    uint32_t count = services.geometryGetVertexCount(item->geometryId);
    *vertexCount = count;
    *fvfOut = grFvf;
    uint32_t fvf = Dx9FvfFromGrFvf(grFvf);
    ASSERT(fvf);
    DxBufferAlloc* vb = Dx9BufferAlloc(context, true, GrFvfGetVertexSize(grFvf), count, true);
    if (!vb)
        return;
    vb->fvf = fvf;
    void* vertices = Dx9BufferLock(context, vb);
    const GrMatrix* transforms = nullptr;
    services.modelGetSubmodelTransform(item->modelId, item->submodel, &transforms);
    uint32_t indexCount = services.geometryGetIndexCount(item->geometryId);
    DxBufferAlloc* ib = nullptr;
    void* indices = nullptr;
    if (indexCount) {
        ib = Dx9BufferAlloc(context, false, 2, indexCount, true);
        if (ib)
            indices = Dx9BufferLock(context, ib);
    }
    if (vertices && (!indexCount || indices)) {
        services.geometryFill(count, vertices, grFvf, indexCount, (uint16_t*)indices, item->geometryId,
                              item->frustumId, transforms, worldSpace, item->materialFlags);
        *vertexAlloc = vb;
        *indexAlloc = ib;
    }
    if (vertices)
        Dx9BufferUnlock(vb);
    if (indices)
        Dx9BufferUnlock(ib);
}

Dx9BufferStats Dx9BufferGetStats(const Dx9Context* context) {
    Dx9BufferStats stats = {};
    const DxBufferAllocator* allocator = context->bufferAllocator;
    if (!allocator)
        return stats;
    for (DxBufferBlock* b = allocator->allBlocks.Head(); b; b = allocator->allBlocks.Next(b))
        ++stats.blocks;
    for (DxBufferAlloc* a = allocator->allAllocations.Head(); a; a = allocator->allAllocations.Next(a))
        ++stats.allocations;
    for (DxBufferAlloc* a = allocator->pending.Head(); a; a = allocator->pending.Next(a))
        ++stats.pending;
    stats.frame = allocator->frame;
    return stats;
}

IUnknown* Dx9BufferGetBlock(const DxBufferAlloc* alloc, uint32_t* size, uint32_t* used, uint32_t* live) {
    const DxBufferBlock* block = alloc->block;
    if (!block)
        return nullptr;
    *size = block->size;
    *used = block->used;
    *live = block->live;
    return BlockBuffer(block);
}

uint32_t Dx9BufferGetOffset(const DxBufferAlloc* alloc) {
    return alloc->offset;
}

uint32_t Dx9BufferGetLength(const DxBufferAlloc* alloc) {
    return alloc->length;
}
