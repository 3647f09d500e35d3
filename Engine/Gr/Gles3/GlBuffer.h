#pragma once
// The OpenGL ES buffers: the allocator core (GrBufferAlloc.h) over GL buffer objects, each
// with a copy of its bytes in memory from which ranges are uploaded; the vertex and index
// allocations of geosets (converted once and cached by geoset id, skinned on the CPU when the
// vertex programs cannot hold the bones, indices sorted by depth every draw for sorted
// materials) and of geometry providers (filled every draw); one vertex array object per
// geoset and per provider.

#include "Engine/Gr/GrBufferAlloc.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Gles3/GlBind.h"

#include <stdint.h>

struct GlContext;
namespace IGles3 {
using GlBufferAlloc = GrBufferAlloc;
}
// The context's allocator: the core with a GL buffer object behind every block
// (GrBufferBlock::name) and the block's bytes kept in GrBufferBlock::memory.
struct GlBufferAllocator : GrBufferAllocator {};

// What a provider's or geoset's vertex array points at now.
struct GlVertexArray {
    GLuint array;  // 0 until made
    IGles3::GlBufferAlloc* vertex;
    IGles3::GlBufferAlloc* index;
};
using GlProviderArray = GlVertexArray;
// A geoset's also holds its cached allocations.
struct GlGeosetArray : GlVertexArray {
    IGles3::GlBufferAlloc* cachedVertex;
    IGles3::GlBufferAlloc* cachedIndex;
    uint32_t fvf;  // of the cached vertices
    uint32_t worldSpace;
    uint32_t drawnVertexCount;
};

// Performance counters of vertices drawn.
constexpr uint32_t GL_COUNTER_VERTICES = 14;
constexpr uint32_t GL_COUNTER_VERTICES_WORLD = 15;

// Never null: a GL buffer that cannot be made stops the program. The block's buffer is left
// bound to its target. A dynamic allocation is released at the next frame step.
IGles3::GlBufferAlloc* GlBufferAllocate(GlContext* context, bool vertex, uint32_t stride, uint32_t count,
                                        bool dynamic);
// Where the allocation's bytes are written before the upload (the block's copy, made again
// when it was dropped).
uint8_t* GlBufferWrite(IGles3::GlBufferAlloc* alloc);
// Sends the written bytes to the buffer bound to the block's target.
void GlBufferUpload(IGles3::GlBufferAlloc* alloc);
// First element and element count.
void GlBufferGetRange(const IGles3::GlBufferAlloc* alloc, uint32_t* first, uint32_t* count);

// DDI_CMD_BATCH_GEOSET_SUBMODEL items. The vertex allocation stays null when there is
// nothing to draw.
void GlPrepareGeosetBuffers(GlContext* context, uint32_t shaderFlags, const DdiCmdBatchSubmodel* item,
                            uint32_t* worldSpace, uint32_t* fvf, IGles3::GlBufferAlloc** vertexAlloc,
                            IGles3::GlBufferAlloc** indexAlloc, uint32_t* drawnVertexCount);
// DDI_CMD_BATCH_SUBMODEL items: filled by the geometry provider every draw.
void GlPrepareProviderBuffers(GlContext* context, const DdiCmdBatchSubmodel* item, uint32_t* worldSpace,
                              uint32_t* fvf, IGles3::GlBufferAlloc** vertexAlloc, IGles3::GlBufferAlloc** indexAlloc,
                              uint32_t* vertexCount);
// Binds the item's vertex array and points it at the allocations (indexAlloc may be null).
void GlBindBuffers(GlContext* context, const DdiCmdBatchSubmodel* item, IGles3::GlBufferAlloc* vertexAlloc,
                   IGles3::GlBufferAlloc* indexAlloc);

// Drops every buffer and vertex array; never inside a batch.
void GlBufferDestroyAll(GlContext* context);
// Once a frame, after the swap.
void GlBufferFrameStep(GlContext* context);
// The geoset's cached allocations go (DDI_CMD_FREE_ID of a geoset).
void GlBufferFreeGeoset(GlContext* context, uint32_t geosetId);
