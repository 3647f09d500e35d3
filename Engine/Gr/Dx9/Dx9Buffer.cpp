#include "Engine/Gr/Dx9/Dx9Buffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/GrBufferGeoset.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"

#include <algorithm>

using IDx9::DxBufferAlloc;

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

namespace {

IDirect3DIndexBuffer9* IndexBuffer(const GrBufferBlock* block) {
    return block->vertex ? nullptr : (IDirect3DIndexBuffer9*)block->buffer;
}

IDirect3DVertexBuffer9* VertexBuffer(const GrBufferBlock* block) {
    return block->vertex ? (IDirect3DVertexBuffer9*)block->buffer : nullptr;
}

bool BlockCreate(void* owner, GrBufferBlock* block) {
    Dx9Context* context = (Dx9Context*)owner;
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
        if (block->vertex)
            result = context->device->CreateVertexBuffer(block->size, usage, 0, pool, &vertexBuffer);
        else
            result = context->device->CreateIndexBuffer(block->size, usage, D3DFMT_INDEX16, pool, &indexBuffer);
        if (!FAILED(result))
            break;
        if (result == D3DERR_DRIVERINTERNALERROR) {
            context->needsRestore = 1;
            return false;
        }
    }
    if (FAILED(result)) {
        if (result == E_OUTOFMEMORY)
            MemOutOfMemory(ASSERT_FILE, __LINE__);
        return false;
    }
    if (block->vertex)
        block->buffer = vertexBuffer;
    else
        block->buffer = indexBuffer;
    return true;
}

void BlockRelease(void*, GrBufferBlock* block) {
    ((IUnknown*)block->buffer)->Release();
}

// The whole buffer locked with a discard and unlocked at once: the driver may drop the
// old contents.
void BlockDiscard(void*, GrBufferBlock* block) {
    void* data;
    if (IDirect3DIndexBuffer9* indexBuffer = IndexBuffer(block)) {
        if (!FAILED(indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)))
            indexBuffer->Unlock();
    } else if (!FAILED(VertexBuffer(block)->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
        VertexBuffer(block)->Unlock();
    }
}

const GrBufferBackend s_backend = {BlockCreate, BlockRelease, BlockDiscard};

DxBufferAllocator* AllocatorGet(Dx9Context* context) {
    if (!context->bufferAllocator) {
        context->bufferAllocator = new DxBufferAllocator;
        GrBufferAllocatorInit(context->bufferAllocator, &s_backend, context, "IDx9::DxBufferAlloc");
    }
    return context->bufferAllocator;
}

void AllocDrop(Dx9Context* context, DxBufferAlloc* alloc) {
    GrBufferDrop(context->bufferAllocator, alloc);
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

}  // namespace

DxBufferAlloc* Dx9BufferAlloc(Dx9Context* context, bool vertex, uint32_t stride, uint32_t count, bool transient) {
    return GrBufferAllocate(AllocatorGet(context), vertex, stride, count, transient);
}

void* Dx9BufferLock(Dx9Context* context, DxBufferAlloc* alloc) {
    ASSERT(alloc);
    GrBufferBlock* buffer = alloc->block;
    ASSERT(buffer);
    uint32_t frame = context->bufferAllocator->frame;
    uint32_t flags = 0;
    if (!(context->adapter.compatFlags & COMPAT_PLAIN_LOCKS)) {
        if (buffer->dynamic && buffer->lastWriteFrame != frame)
            flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
        else
            flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    }
    void* data = nullptr;
    HRESULT result;
    if (IDirect3DIndexBuffer9* indexBuffer = IndexBuffer(buffer))
        result = indexBuffer->Lock(alloc->offset, alloc->used, &data, flags);
    else
        result = VertexBuffer(buffer)->Lock(alloc->offset, alloc->used, &data, flags);
    if (result == D3DERR_DRIVERINTERNALERROR)
        context->needsRestore = 1;
    if (FAILED(result))
        return nullptr;
    buffer->lastWriteFrame = frame;
    return data;
}

void Dx9BufferUnlock(DxBufferAlloc* alloc) {
    GrBufferBlock* buffer = alloc->block;
    ASSERT(buffer);
    if (IDirect3DIndexBuffer9* indexBuffer = IndexBuffer(buffer))
        indexBuffer->Unlock();
    else
        VertexBuffer(buffer)->Unlock();
}

void Dx9BufferSetFvf(DxBufferAlloc* alloc, uint32_t fvf) {
    alloc->fvf = fvf;
}

uint32_t Dx9BufferGetFvf(const DxBufferAlloc* alloc) {
    return alloc->fvf;
}

void Dx9BufferGetRange(const DxBufferAlloc* alloc, uint32_t* first, uint32_t* count) {
    GrBufferGetRange(alloc, first, count);
}

void Dx9BufferSetStream(Dx9Context* context, DxDrawState* state, DxBufferAlloc* alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    GrBufferBlock* vertexBuffer = alloc->block;
    ASSERT(vertexBuffer);
    GrBufferMarkUsed(context->bufferAllocator, vertexBuffer);
    ASSERT(vertexBuffer->vertex);
    ASSERT(alloc->fvf);
    IDirect3DVertexBuffer9* buffer = VertexBuffer(vertexBuffer);
    if (state->curVertexBuffer == buffer && state->curStride == alloc->stride)
        return;
    context->device->SetStreamSource(0, buffer, 0, alloc->stride);
    state->curVertexBuffer = buffer;
    state->curStride = alloc->stride;
}

void Dx9BufferSetIndices(Dx9Context* context, DxDrawState* state, DxBufferAlloc* indexAlloc) {
    ASSERT(indexAlloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    GrBufferBlock* indexBuffer = indexAlloc->block;
    ASSERT(indexBuffer);
    GrBufferMarkUsed(context->bufferAllocator, indexBuffer);
    IDirect3DIndexBuffer9* buffer = IndexBuffer(indexBuffer);
    ASSERT(!indexBuffer->vertex);
    if (state->curIndexBuffer == buffer)
        return;
    context->device->SetIndices(buffer);
    state->curIndexBuffer = buffer;
}

void Dx9BufferFrameStep(Dx9Context* context) {
    if (DxBufferAllocator* allocator = context->bufferAllocator)
        GrBufferFrameStep(allocator);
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
        GrBufferAllocatorFree(allocator);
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
    GrBufferSortTriangles(indices, indexCount, depths, depthCount, sortBit);
}

namespace {

GrBufferAlloc* WriteVertices(void* context, uint32_t fvf, const void* vertices, uint32_t sourceFvf, uint32_t count,
                             const GrMatrix* transforms, bool skinned) {
    Dx9Context* c = (Dx9Context*)context;
    DxBufferAlloc* alloc = Dx9BufferAlloc(c, true, GrFvfGetVertexSize(fvf), count, skinned);
    if (!alloc)
        return nullptr;
    alloc->fvf = Dx9FvfFromGrFvf(fvf);
    void* dest = Dx9BufferLock(c, alloc);
    if (!dest) {
        // A skinned allocation lasts the frame anyway.
        if (!skinned)
            AllocDrop(c, alloc);
        return nullptr;
    }
    Dx9Services().convertFvfNoTransform(dest, fvf, vertices, sourceFvf, count, transforms);
    Dx9BufferUnlock(alloc);
    return alloc;
}

GrBufferAlloc* WriteIndices(void* context, const uint16_t* indices, uint32_t count, bool sorted) {
    Dx9Context* c = (Dx9Context*)context;
    DxBufferAlloc* alloc = Dx9BufferAlloc(c, false, 2, count, sorted);
    if (!alloc)
        return nullptr;
    alloc->fvf = 0;
    void* dest = Dx9BufferLock(c, alloc);
    if (!dest) {
        if (!sorted)
            AllocDrop(c, alloc);
        return nullptr;
    }
    MemCopy(dest, indices, (size_t)count * sizeof(uint16_t));
    Dx9BufferUnlock(alloc);
    return alloc;
}

}  // namespace

void Dx9PrepareGeosetBuffers(Dx9Context* context, uint32_t requestBits, const DdiCmdBatchSubmodel* item,
                             uint32_t* worldSpace, uint32_t* fvfOut, DxBufferAlloc** vertexAlloc,
                             DxBufferAlloc** indexAlloc, uint32_t* drawnVertexCount) {
    const uint32_t g = item->geometryId;
    *worldSpace = 0;
    *fvfOut = 0;
    *vertexAlloc = nullptr;
    *indexAlloc = nullptr;
    *drawnVertexCount = 0;
    DxBufferAllocator* allocator = AllocatorGet(context);
    CachesGrow(context, g + 1);
    Dx9VertexCacheEntry& vb = context->geosetCaches->vertex[g];
    Dx9IndexCacheEntry& ib = context->geosetCaches->index[g];
    const auto cache = [&] {
        return GrGeosetCacheRefs{&vb.vertex, &vb.fvf, &vb.worldSpace, &ib.index, &ib.drawnVertexCount};
    };
    const auto out = [&] { return GrGeosetDraw{worldSpace, fvfOut, vertexAlloc, indexAlloc, drawnVertexCount}; };
    bool vertexWork, indexWork;
    if (GrBufferReuseGeoset(Dx9Services(), item, allocator, cache(), out(), &vertexWork, &indexWork))
        return;
    const bool cpuSkinning = context->adapter.compatFlags & COMPAT_CPU_SKINNING;
    GrBufferMakeGeoset(Dx9Services(), item, requestBits, cache(),
                       {context, context->devIndex, context->maxSkinGroups, cpuSkinning, false, WriteVertices,
                        WriteIndices},
                       out(), vertexWork, indexWork, &s_sortIndices, &s_sortDepths);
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
    if (!context->bufferAllocator)
        return {};
    return GrBufferGetStats(context->bufferAllocator);
}

IUnknown* Dx9BufferGetBlock(const DxBufferAlloc* alloc, uint32_t* size, uint32_t* used, uint32_t* live) {
    const GrBufferBlock* block = alloc->block;
    if (!block)
        return nullptr;
    *size = block->size;
    *used = block->end;
    *live = block->live;
    return (IUnknown*)block->buffer;
}

uint32_t Dx9BufferGetOffset(const DxBufferAlloc* alloc) {
    return alloc->offset;
}

uint32_t Dx9BufferGetLength(const DxBufferAlloc* alloc) {
    return alloc->length;
}
