#pragma once
// The Direct3D 9 vertex and index buffers of a context. A few large dynamic buffers are
// carved into allocations: transient ones live one frame, appended to shared blocks that are
// discarded on their first lock of the next frame; a geoset's converted vertices and indices
// are cached by geoset id until the geoset is freed, the device is reset or their block is
// compacted. Blocks unbound for 600 frames go back to the system.

#include "Engine/Gr/GrBufferAlloc.h"
#include "Engine/Gr/GrDdi.h"

#include <stdint.h>

class IUnknown;
struct Dx9Context;
struct DxDrawState;
// The records are the allocator core's (GrBufferAlloc.h); the block behind one is a Direct3D
// buffer.
namespace IDx9 {
using DxBufferAlloc = GrBufferAlloc;
}
// The context's allocator: the core with a Direct3D buffer behind every block.
struct DxBufferAllocator : GrBufferAllocator {};

constexpr uint32_t DX9_BUFFER_CLASS_SIZE = GR_BUFFER_CLASS_SIZE;
constexpr uint32_t DX9_BUFFER_DEDICATED_MIN = GR_BUFFER_DEDICATED_MIN;
constexpr uint32_t DX9_BUFFER_IDLE_FRAMES = GR_BUFFER_IDLE_FRAMES;

// Vertex request bits of the geoset preparation: what the shaders of the draw read.
enum : uint32_t {
    DX9_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE = GR_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE,
    DX9_VERTEX_REQUEST_NORMAL = GR_VERTEX_REQUEST_NORMAL,
    DX9_VERTEX_REQUEST_TANGENT_FRAME = GR_VERTEX_REQUEST_TANGENT_FRAME,
};
// The material flags that sort a submodel's triangles by depth, back to front.
enum : uint32_t {
    DX9_SORT_NEAREST = GR_SORT_NEAREST,
    DX9_SORT_SUM = GR_SORT_SUM,
    DX9_SORT_FARTHEST = GR_SORT_FARTHEST,
    DX9_SORT_MASK = GR_SORT_MASK,
};
// Performance counters of vertices drawn.
constexpr uint32_t DX9_COUNTER_VERTICES = 14;
constexpr uint32_t DX9_COUNTER_VERTICES_WORLD = 15;

// Null when no block could be made. A transient allocation is released at the next frame step.
IDx9::DxBufferAlloc* Dx9BufferAlloc(Dx9Context* context, bool vertex, uint32_t stride, uint32_t count,
                                    bool transient);
// The allocation's bytes until Dx9BufferUnlock; null on failure.
void* Dx9BufferLock(Dx9Context* context, IDx9::DxBufferAlloc* alloc);
void Dx9BufferUnlock(IDx9::DxBufferAlloc* alloc);
void Dx9BufferSetFvf(IDx9::DxBufferAlloc* alloc, uint32_t fvf);
uint32_t Dx9BufferGetFvf(const IDx9::DxBufferAlloc* alloc);
// First element and element count.
void Dx9BufferGetRange(const IDx9::DxBufferAlloc* alloc, uint32_t* first, uint32_t* count);
// Bind for drawing; equal bindings are skipped.
void Dx9BufferSetStream(Dx9Context* context, DxDrawState* state, IDx9::DxBufferAlloc* alloc);
void Dx9BufferSetIndices(Dx9Context* context, DxDrawState* state, IDx9::DxBufferAlloc* indexAlloc);

// DDI_CMD_BATCH_GEOSET_SUBMODEL items. Outputs stay null when there is nothing to draw.
void Dx9PrepareGeosetBuffers(Dx9Context* context, uint32_t requestBits, const DdiCmdBatchSubmodel* item,
                             uint32_t* worldSpace, uint32_t* fvf, IDx9::DxBufferAlloc** vertexAlloc,
                             IDx9::DxBufferAlloc** indexAlloc, uint32_t* drawnVertexCount);
// DDI_CMD_BATCH_SUBMODEL items: filled by the geometry provider every draw.
void Dx9PrepareProviderBuffers(Dx9Context* context, const DdiCmdBatchSubmodel* item, uint32_t* worldSpace,
                               uint32_t* fvf, IDx9::DxBufferAlloc** vertexAlloc, IDx9::DxBufferAlloc** indexAlloc,
                               uint32_t* vertexCount);
// Sorts the triangles of indices (in place) back to front by the key the sort bit names.
void Dx9SortTriangles(uint16_t* indices, uint32_t indexCount, const float* depths, uint32_t depthCount,
                      uint32_t sortBit);

// Before every reset and at destruction: drops the allocator and both caches.
void Dx9BufferDestroyAll(Dx9Context* context);
// At every present.
void Dx9BufferFrameStep(Dx9Context* context);
// DDI_CMD_FREE_ID of a geoset: its index cache entry, then its vertex cache entry.
void Dx9BufferFreeGeoset(Dx9Context* context, uint32_t geosetId);

// For tests and the statistics: what the allocator holds now.
using Dx9BufferStats = GrBufferStats;
Dx9BufferStats Dx9BufferGetStats(const Dx9Context* context);
// The block's buffer (index or vertex), its size, high-water mark and live bytes; null when detached.
IUnknown* Dx9BufferGetBlock(const IDx9::DxBufferAlloc* alloc, uint32_t* size, uint32_t* used, uint32_t* live);
uint32_t Dx9BufferGetOffset(const IDx9::DxBufferAlloc* alloc);
uint32_t Dx9BufferGetLength(const IDx9::DxBufferAlloc* alloc);
