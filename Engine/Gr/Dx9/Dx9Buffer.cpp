#include "Engine/Gr/Dx9/Dx9Buffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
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

void CountVertices(const DxBufferAlloc* alloc, uint32_t worldSpace) {
    if (alloc)
        Dx9Services().perfAddCounter(worldSpace ? DX9_COUNTER_VERTICES_WORLD : DX9_COUNTER_VERTICES,
                                     alloc->used / alloc->stride);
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
        uint32_t destFvf = GrBufferGeosetDestFvf(sourceFvf, requestBits);
        bool skinned = false;
        const GrMatrix* transforms = nullptr;
        uint32_t count = vertexCount;
        if (sourceFvf & GR_FVF_GROUP) {
            // The largest group word decides: the vertices need not be sorted by group, and
            // the device must never be asked for a bone it does not hold.
            uint32_t maxGroup = GrBufferMaxGroup(vertices, sourceFvf, vertexCount);
            if (maxGroup >= context->maxSkinGroups || (context->adapter.compatFlags & COMPAT_CPU_SKINNING)) {
                skinned = true;
                destFvf &= ~GR_FVF_GROUP;
                count = std::min(drawn, vertexCount);
                if (!GrBufferSkinTransforms(services, item, g, vertices, sourceFvf, count, &transforms)) {
                    *indexAlloc = nullptr;
                    *drawnVertexCount = 0;
                    return;
                }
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
            GrBufferSortIndices(services, item, indices, indexCount, vertices, vertexCount, sourceFvf, sortBits,
                                &s_sortIndices, &s_sortDepths);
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
