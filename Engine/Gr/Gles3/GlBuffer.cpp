#include "Engine/Gr/Gles3/GlBuffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrBufferGeoset.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlVertexAttrib.h"

#include <algorithm>

using IGles3::GlBufferAlloc;

// Shared by every context: the copy of a sorted submodel's indices and its vertex depths.
static TArray<uint16_t> s_sortIndices;
static TArray<float> s_sortDepths;

namespace {

GLenum Target(const GrBufferBlock* block) {
    return block->vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
}

void MemoryFree(GrBufferBlock* block) {
    delete[] block->memory;
    block->memory = nullptr;
}

bool BlockCreate(void*, GrBufferBlock* block) {
    block->memory = new uint8_t[block->size];
    GLenum target = Target(block);
    // Errors left by earlier calls are not this buffer's; a few at most are queued.
    for (unsigned i = 0; i < 8 && GL_CALL(glGetError)() != GL_NO_ERROR; ++i) {
    }
    GL_CALL(glGenBuffers)(1, &block->name);
    GL_CALL(glBindBuffer)(target, block->name);
    GL_CALL(glBufferData)(target, block->size, nullptr, block->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    GLenum result = GL_CALL(glGetError)();
    if (result == GL_OUT_OF_MEMORY)
        MemOutOfMemory(ASSERT_FILE, __LINE__);
    if (result != GL_NO_ERROR) {
        GL_CALL(glDeleteBuffers)(1, &block->name);
        GlFatalGlError(result, ASSERT_FILE, __LINE__);
    }
    return true;
}

void BlockRelease(void*, GrBufferBlock* block) {
    GL_CALL(glDeleteBuffers)(1, &block->name);
    MemoryFree(block);
}

// Compacted: everything is written again before it is drawn.
void BlockDiscard(void*, GrBufferBlock* block) {
    MemoryFree(block);
}

const GrBufferBackend s_backend = {BlockCreate, BlockRelease, BlockDiscard};

GlBufferAllocator* AllocatorGet(GlContext* context) {
    if (!context->bufferAllocator) {
        context->bufferAllocator = new GlBufferAllocator;
        GrBufferAllocatorInit(context->bufferAllocator, &s_backend, context, "IGles3::GlBufferAlloc");
    }
    return context->bufferAllocator;
}

void AllocDrop(GlContext* context, GlBufferAlloc* alloc) {
    if (context->bufferAllocator)
        GrBufferDrop(context->bufferAllocator, alloc);
}

// Makes the vertex array when there is none and binds it.
void ArrayBind(GlContext* context, GLuint* array) {
    if (!*array)
        GL_CALL(glGenVertexArrays)(1, array);
    if (*array != context->bufferActiveArray) {
        GL_CALL(glBindVertexArray)(*array);
        context->bufferActiveArray = *array;
    }
}

void MarkUsed(GlBufferAllocator* allocator, GlBufferAlloc* alloc) {
    ASSERT(alloc);
    GrBufferBlock* block = alloc->block;
    ASSERT(block);
    GrBufferMarkUsed(allocator, block);
}

}  // namespace

GlBufferAlloc* GlBufferAllocate(GlContext* context, bool vertex, uint32_t stride, uint32_t count, bool dynamic) {
    GlBufferAlloc* alloc = GrBufferAllocate(AllocatorGet(context), vertex, stride, count, dynamic);
    // Only a size beyond 32 bits is refused: no GL buffer holds it.
    if (!alloc)
        AssertFail("count * stride fits a buffer", ASSERT_FILE, __LINE__);
    GL_CALL(glBindBuffer)(Target(alloc->block), alloc->block->name);
    return alloc;
}

uint8_t* GlBufferWrite(GlBufferAlloc* alloc) {
    GrBufferBlock* block = alloc->block;
    ASSERT(block);
    if (!block->memory)
        block->memory = new uint8_t[block->size];
    return block->memory + alloc->offset;
}

void GlBufferUpload(GlBufferAlloc* alloc) {
    ASSERT(alloc);
    GrBufferBlock* buffer = alloc->block;
    ASSERT(buffer);
    ASSERT(buffer->memory);
    GL_CALL(glBufferSubData)(Target(buffer), alloc->offset, alloc->used, buffer->memory + alloc->offset);
    // A dedicated static buffer is written once.
    if (!buffer->dynamic && alloc->offset == 0 && alloc->length == buffer->size)
        MemoryFree(buffer);
}

void GlBufferGetRange(const GlBufferAlloc* alloc, uint32_t* first, uint32_t* count) {
    GrBufferGetRange(alloc, first, count);
}

void GlBindBuffers(GlContext* context, const DdiCmdBatchSubmodel* item, GlBufferAlloc* vertexAlloc,
                   GlBufferAlloc* indexAlloc) {
    ASSERT(vertexAlloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    GlVertexArray* array;
    if (item->hdr.type == DDI_CMD_BATCH_SUBMODEL) {
        ASSERT(item->geometryId < context->providerArray.Count());
        array = &context->providerArray[item->geometryId];
    } else {
        ASSERT(item->geometryId < context->geosetArray.Count());
        array = &context->geosetArray[item->geometryId];
    }
    ASSERT(array->array);
    MarkUsed(context->bufferAllocator, vertexAlloc);
    if (indexAlloc) {
        ASSERT(indexAlloc->guardValue == BUFFER_GUARD_VALUE);
        MarkUsed(context->bufferAllocator, indexAlloc);
    }
    if (array->array != context->bufferActiveArray) {
        GL_CALL(glBindVertexArray)(array->array);
        context->bufferActiveArray = array->array;
    }
    if (array->vertex != vertexAlloc) {
        GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, vertexAlloc->block->name);
        BindVertexAttributes(vertexAlloc->fvf, (const void*)(uintptr_t)vertexAlloc->offset);
        array->vertex = vertexAlloc;
    }
    if (indexAlloc && array->index != indexAlloc) {
        GL_CALL(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, indexAlloc->block->name);
        array->index = indexAlloc;
    }
}

namespace {

// The geoset whose buffers are being made: its vertex array takes them.
struct GeosetTarget {
    GlContext* context;
    GlGeosetArray* array;
};

GrBufferAlloc* WriteVertices(void* target, uint32_t fvf, const void* vertices, uint32_t sourceFvf, uint32_t count,
                             const GrMatrix* transforms, bool skinned) {
    const GeosetTarget& t = *(const GeosetTarget*)target;
    ASSERT(fvf);
    GlBufferAlloc* alloc = GlBufferAllocate(t.context, true, GrFvfGetVertexSize(fvf), count, skinned);
    alloc->fvf = fvf;
    BindVertexAttributes(fvf, (const void*)(uintptr_t)alloc->offset);
    t.array->vertex = alloc;
    GlServices().convertFvfNoTransform(GlBufferWrite(alloc), fvf, vertices, sourceFvf, count, transforms);
    GlBufferUpload(alloc);
    return alloc;
}

GrBufferAlloc* WriteIndices(void* target, const uint16_t* indices, uint32_t count, bool sorted) {
    const GeosetTarget& t = *(const GeosetTarget*)target;
    GlBufferAlloc* alloc = GlBufferAllocate(t.context, false, 2, count, sorted);
    alloc->fvf = 0;
    t.array->index = alloc;
    MemCopy(GlBufferWrite(alloc), indices, (size_t)count * sizeof(uint16_t));
    GlBufferUpload(alloc);
    return alloc;
}

}  // namespace

void GlPrepareGeosetBuffers(GlContext* context, uint32_t shaderFlags, const DdiCmdBatchSubmodel* item,
                            uint32_t* worldSpace, uint32_t* fvfOut, GlBufferAlloc** vertexAlloc,
                            GlBufferAlloc** indexAlloc, uint32_t* drawnVertexCount) {
    const uint32_t g = item->geometryId;
    *worldSpace = 0;
    *fvfOut = 0;
    *vertexAlloc = nullptr;
    *indexAlloc = nullptr;
    *drawnVertexCount = 0;
    GlBufferAllocator* allocator = AllocatorGet(context);
    if (context->geosetArray.Count() <= g)
        context->geosetArray.SetCountZero(g + 1);
    GlGeosetArray& geosetArray = context->geosetArray[g];
    ArrayBind(context, &geosetArray.array);
    const auto cache = [&] {
        return GrGeosetCacheRefs{&geosetArray.cachedVertex, &geosetArray.fvf, &geosetArray.worldSpace,
                                 &geosetArray.cachedIndex, &geosetArray.drawnVertexCount};
    };
    const auto out = [&] { return GrGeosetDraw{worldSpace, fvfOut, vertexAlloc, indexAlloc, drawnVertexCount}; };
    bool vertexWork, indexWork;
    if (GrBufferReuseGeoset(GlServices(), item, allocator, cache(), out(), &vertexWork, &indexWork))
        return;
    // The sort reads the depths of the vertices drawn.
    GeosetTarget target = {context, &geosetArray};
    GrBufferMakeGeoset(GlServices(), item, shaderFlags, cache(),
                       {&target, context->devIndex, context->maxSkinGroups, false, true, WriteVertices, WriteIndices},
                       out(), vertexWork, indexWork, &s_sortIndices, &s_sortDepths);
}

void GlPrepareProviderBuffers(GlContext* context, const DdiCmdBatchSubmodel* item, uint32_t* worldSpace,
                              uint32_t* fvfOut, GlBufferAlloc** vertexAlloc, GlBufferAlloc** indexAlloc,
                              uint32_t* vertexCount) {
    const IGrDdiServices& services = GlServices();
    uint32_t id = item->geometryId;
    AllocatorGet(context);
    if (context->providerArray.Count() <= id)
        context->providerArray.SetCountZero(id + 1);
    GlProviderArray& entry = context->providerArray[id];
    ArrayBind(context, &entry.array);
    *worldSpace = 0;
    *vertexAlloc = nullptr;
    *indexAlloc = nullptr;
    uint32_t fvf = services.geometryGetFormat(id);
    uint32_t count = services.geometryGetVertexCount(id);
    *vertexCount = count;
    *fvfOut = fvf;
    ASSERT(fvf);
    GlBufferAlloc* vb = GlBufferAllocate(context, true, GrFvfGetVertexSize(fvf), count, true);
    vb->fvf = fvf;
    BindVertexAttributes(fvf, (const void*)(uintptr_t)vb->offset);
    entry.vertex = vb;
    const GrMatrix* transforms = nullptr;
    services.modelGetSubmodelTransform(item->modelId, item->submodel, &transforms);
    uint32_t indexCount = services.geometryGetIndexCount(id);
    GlBufferAlloc* ib = nullptr;
    if (indexCount) {
        ib = GlBufferAllocate(context, false, 2, indexCount, true);
        ib->fvf = 0;
        entry.index = ib;
    }
    services.geometryFill(count, GlBufferWrite(vb), fvf, indexCount, ib ? (uint16_t*)GlBufferWrite(ib) : nullptr, id,
                          item->frustumId, transforms, worldSpace, item->materialFlags);
    if (ib)
        GlBufferUpload(ib);
    GlBufferUpload(vb);
    *vertexAlloc = vb;
    *indexAlloc = ib;
}

void GlBufferFrameStep(GlContext* context) {
    ++context->bufferFrame;
    if (GlBufferAllocator* allocator = context->bufferAllocator)
        GrBufferFrameStep(allocator);
}

void GlBufferFreeGeoset(GlContext* context, uint32_t geosetId) {
    if (geosetId >= context->geosetArray.Count())
        return;
    GlGeosetArray& entry = context->geosetArray[geosetId];
    if (GlBufferAlloc* alloc = entry.cachedIndex) {
        entry.cachedIndex = nullptr;
        AllocDrop(context, alloc);
    }
    if (GlBufferAlloc* alloc = entry.cachedVertex) {
        entry.cachedVertex = nullptr;
        AllocDrop(context, alloc);
    }
}

void GlBufferDestroyAll(GlContext* context) {
    ASSERT(!context->drawInBatch);
    if (GlBufferAllocator* allocator = context->bufferAllocator) {
        GrBufferAllocatorFree(allocator);
        delete allocator;
        context->bufferAllocator = nullptr;
    }
    for (unsigned i = 0; i < context->geosetArray.Count(); ++i)
        if (context->geosetArray[i].array)
            GL_CALL(glDeleteVertexArrays)(1, &context->geosetArray[i].array);
    for (unsigned i = 0; i < context->providerArray.Count(); ++i)
        if (context->providerArray[i].array)
            GL_CALL(glDeleteVertexArrays)(1, &context->providerArray[i].array);
    context->geosetArray.Clear();
    context->providerArray.Clear();
    context->bufferActiveArray = 0;
}
