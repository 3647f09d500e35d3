#pragma once
// The draw list of a batch and the walk over it, as both drivers draw a DDI_CMD_DRAW_BATCH:
// the batch's shader, material and item records are read into one list, chained by vertex
// format within each run of equal sequence numbers (GrDrawChains), and the list is walked
// once per pass of each run of entries with the same shader. Both drivers read and walk
// alike; preparing an entry's buffers, applying a pass and drawing an entry are each
// driver's own, handed in as calls.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDdi.h"

#include <stdint.h>

struct GrBufferAlloc;

// One item of the batch with the buffers it draws from.
struct GrDrawEntry {
    DdiCmdBatchSubmodel item;
    int32_t material;  // index into the list's materials, -1 for none
    int32_t shader;    // index into the list's shaders, -1 for none
    uint32_t worldSpace;
    uint32_t fvf;
    GrBufferAlloc* vertexAlloc;
    GrBufferAlloc* indexAlloc;
    uint32_t vertexCount;
    int32_t next;
};

// A driver keeps one and draws one batch at a time; `first` is the first entry in draw
// order, -1 while empty.
struct GrDrawBatchList {
    TArray<GrDrawEntry> entries{256};
    TArray<DdiCmdBatchMaterial> materials{64};
    TArray<DdiCmdBatchShader> shaders{64};
    int32_t first = -1;
};

// How a driver reads a batch into its list.
struct GrDrawListReader {
    void* driver;
    // Fills the entry's buffers, world-space flag, vertex format and vertex count; a
    // geoset item gets its shader's flags (0 without a shader).
    void (*prepare)(void* driver, bool geoset, uint32_t shaderFlags, GrDrawEntry* entry);
    // A shader or material record that ends the batch: an assertion stop when set,
    // otherwise it has nothing to apply to and is passed over.
    bool endingRecordStops;
    // An item before any shader record: an assertion stop while reading when set (the walk
    // stops at it in any case).
    bool itemNeedsShader;
};

// The records between `at` and `end`; a record of a size that does not fit, or of a type
// a batch does not hold, is an assertion stop.
void GrDrawListBuild(GrDrawBatchList* list, const uint8_t* at, const uint8_t* end, const GrDrawListReader& reader);

// How a driver walks its list.
struct GrDrawWalker {
    void* driver;
    // The shader record whose pass is applied, -1 for none; the walk sets it.
    int32_t* curShader;
    // true ends the walk before the next entry (a lost device); nullptr walks to the end.
    bool (*stop)(void* driver);
    // Applies pass `pass` of the shader; false when the shader has no such pass or it cannot
    // be applied: the rest of its run is not drawn. *last is left 0 when more passes follow.
    bool (*selectPass)(void* driver, uint32_t shaderId, uint32_t pass, uint32_t* last);
    // Draws the entry in the applied pass; passSelected is true from a new pass until this
    // returns true (the entry took up the new selection).
    bool (*draw)(void* driver, const GrDrawEntry& entry, uint32_t pass, bool passSelected);
};

void GrDrawListWalk(const GrDrawBatchList& list, const GrDrawWalker& walker);
