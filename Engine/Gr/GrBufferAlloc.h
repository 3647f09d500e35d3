#pragma once
// The geometry buffer allocator both drivers carve their vertex and index buffers with: a
// few large blocks split into allocations, shared blocks of one size class and dedicated
// blocks for large allocations, one-frame (dynamic) allocations released at the next frame
// step, blocks unbound for 600 frames destroyed and fragmented static blocks compacted. The
// backend makes, drops and discards the buffer behind a block; the rest is the same on
// every driver. Also the rules of a geoset's vertex format, CPU skinning and the depth sort
// that both drivers follow.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Pool.h"

#include <stdint.h>

struct DdiCmdBatchSubmodel;
struct GrMatrix;
struct IGrDdiServices;

constexpr uint32_t BUFFER_GUARD_VALUE = 0xBFFBB0F0;
constexpr uint32_t BUFFER_GUARD_RELEASED = 0xDEADBEEF;
constexpr uint32_t GR_BUFFER_CLASS_SIZE = 262144;
// Allocations of at least this many bytes get a block of their own.
constexpr uint32_t GR_BUFFER_DEDICATED_MIN = 2 * GR_BUFFER_CLASS_SIZE / 3;
// Blocks not bound for more frames than this are destroyed.
constexpr uint32_t GR_BUFFER_IDLE_FRAMES = 600;

struct GrBufferBlock;

struct GrBufferAlloc {
    TLink ringLink;
    GrBufferBlock* block;  // null once detached (its block compacted or destroyed)
    uint32_t fvf;  // the backend's vertex format word; 0 for indices
    uint32_t guardValue;
    uint32_t offset;
    uint32_t length;  // alignment padding included
    uint32_t stride;
    uint32_t used;  // element count x stride
    TLink pendingLink;
    TLink allLink;
};

struct GrBufferBlock {
    void* buffer;  // the backend's buffer object, or
    uint32_t name;  // its name
    uint8_t* memory;  // the backend's copy of the bytes, when it keeps one
    uint32_t vertex;
    uint32_t end;  // high-water mark since the last reset
    uint32_t live;  // bytes of allocations still held
    uint32_t dynamic;  // allocations live one frame
    uint32_t dedicated;
    uint32_t lastUsedFrame;  // 0 until an allocation is bound
    uint32_t lastWriteFrame;  // for the backend
    uint32_t size;
    TLink allLink;
    TLink kindLink;
    TList<GrBufferAlloc> allocations{&GrBufferAlloc::ringLink};
};

struct GrBufferBackend {
    // Makes the buffer behind block (size, vertex and dynamic are set); false when none
    // could be made.
    bool (*create)(void* owner, GrBufferBlock* block);
    // Drops it with the block.
    void (*release)(void* owner, GrBufferBlock* block);
    // The block was compacted: nothing in it is needed any more.
    void (*discard)(void* owner, GrBufferBlock* block);
};

struct GrBufferAllocator {
    TList<GrBufferAlloc> allAllocations{&GrBufferAlloc::allLink};
    TList<GrBufferBlock> allBlocks{&GrBufferBlock::allLink};  // least recently used first
    // [vertex][dedicated]
    TList<GrBufferBlock> blockLists[2][2] = {
        {TList<GrBufferBlock>(&GrBufferBlock::kindLink), TList<GrBufferBlock>(&GrBufferBlock::kindLink)},
        {TList<GrBufferBlock>(&GrBufferBlock::kindLink), TList<GrBufferBlock>(&GrBufferBlock::kindLink)}};
    TList<GrBufferAlloc> pending{&GrBufferAlloc::pendingLink};
    uint32_t frame = 1;  // never 0
    Pool pool;
    const char* recordLabel = nullptr;
    const GrBufferBackend* backend = nullptr;
    void* owner = nullptr;
};

// recordLabel names the records in the pool's statistics.
void GrBufferAllocatorInit(GrBufferAllocator* allocator, const GrBufferBackend* backend, void* owner,
                           const char* recordLabel);
// Destroys every block and record; the allocator is empty afterwards.
void GrBufferAllocatorFree(GrBufferAllocator* allocator);

// Null when the backend made no block. A dynamic allocation is released at the next frame step.
GrBufferAlloc* GrBufferAllocate(GrBufferAllocator* allocator, bool vertex, uint32_t stride, uint32_t count,
                                bool dynamic);
// Released at the next frame step.
void GrBufferDrop(GrBufferAllocator* allocator, GrBufferAlloc* alloc);
// An allocation of the block was bound for drawing.
void GrBufferMarkUsed(GrBufferAllocator* allocator, GrBufferBlock* block);
// First element and element count.
void GrBufferGetRange(const GrBufferAlloc* alloc, uint32_t* first, uint32_t* count);
// Once a frame: releases the pending allocations, then destroys, resets or compacts blocks.
void GrBufferFrameStep(GrBufferAllocator* allocator);

struct GrBufferStats {
    uint32_t blocks;
    uint32_t allocations;
    uint32_t pending;
    uint32_t frame;
};
GrBufferStats GrBufferGetStats(const GrBufferAllocator* allocator);

// Vertex request bits of a geoset's preparation: what the shaders of the draw read.
enum : uint32_t {
    GR_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE = 0x80000,
    GR_VERTEX_REQUEST_NORMAL = 0x100000,
    GR_VERTEX_REQUEST_TANGENT_FRAME = 0x200000,
};
// The material flags that sort a submodel's triangles by depth, back to front.
enum : uint32_t {
    GR_SORT_NEAREST = 0x20000,
    GR_SORT_SUM = 0x40000,
    GR_SORT_FARTHEST = 0x80000,
    GR_SORT_MASK = 0xE0000,
};

// The format a geoset's vertices are converted to for the shaders that read them.
uint32_t GrBufferGeosetDestFvf(uint32_t sourceFvf, uint32_t requestBits);
// The largest group word of the first count vertices of fvf (which has GR_FVF_GROUP).
uint32_t GrBufferMaxGroup(const void* vertices, uint32_t fvf, uint32_t count);
// Sorts the triangles of indices in place: larger key first, equal keys by their indices
// ascending. An index at or past depthCount counts depth 0.
void GrBufferSortTriangles(uint16_t* indices, uint32_t indexCount, const float* depths, uint32_t depthCount,
                           uint32_t sortBit);
// The submodel's transforms for skinning the first count vertices on the CPU; false (logged)
// when a vertex names a group the submodel holds no matrix for.
bool GrBufferSkinTransforms(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, uint32_t geosetId,
                            const void* vertices, uint32_t fvf, uint32_t count, const GrMatrix** transforms);
// A submodel's indices copied into sorted and sorted back to front by the depths of the
// first depthCount vertices (kept in depths).
void GrBufferSortIndices(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, const uint16_t* indices,
                         uint32_t indexCount, const void* vertices, uint32_t depthCount, uint32_t fvf,
                         uint32_t sortBits, TArray<uint16_t>* sorted, TArray<float>* depths);
