#pragma once
// The draw list of a batch and the walk over it, as both drivers draw a DDI_CMD_DRAW_BATCH:
// the batch's shader, material and item records are read into one list, chained by vertex
// format within each run of equal sequence numbers (GrDrawChains), and the list is walked
// once per pass of each run of entries with the same shader. Both drivers read and walk
// alike; preparing an entry's buffers, applying a pass and drawing an entry are each
// driver's own, handed in as calls.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDrawList.h"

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
[[gnu::always_inline]] inline void GrDrawListBuild(GrDrawBatchList* list, const uint8_t* at, const uint8_t* end,
                                                   const GrDrawListReader& reader);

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

[[gnu::always_inline]] inline void GrDrawListWalk(const GrDrawBatchList& list, const GrDrawWalker& walker);

// Both always inline: the driver's calls they make for every item and entry are then known
// where they are made, and cost no more than the drivers' own loops did.

[[gnu::always_inline]] inline void GrDrawListBuild(GrDrawBatchList* list, const uint8_t* at, const uint8_t* end,
                                                   const GrDrawListReader& reader) {
    list->entries.Trim(0);
    list->materials.Trim(0);
    list->shaders.Trim(0);
    list->first = -1;
    GrDrawChains chains;
    chains.Reset();
    int32_t material = -1, shader = -1;
    uint32_t sequence = 0;
    while (at < end) {
        const DdiCmd hdr = DdiRead<DdiCmd>(at);
        if (hdr.size < sizeof(DdiCmd) || hdr.size > (size_t)(end - at))
            AssertFail("curr + curr->size <= term", ASSERT_FILE, __LINE__);
        const uint8_t* next = at + hdr.size;
        switch (hdr.type) {
        case DDI_CMD_BATCH_SHADER:
            if (next == end && reader.endingRecordStops)
                AssertFail("curr != term", ASSERT_FILE, __LINE__);
            if (next != end)
                shader = (int32_t)list->shaders.Add(DdiRead<DdiCmdBatchShader>(at));
            break;
        case DDI_CMD_BATCH_MATERIAL:
            if (next == end && reader.endingRecordStops)
                AssertFail("curr != term", ASSERT_FILE, __LINE__);
            if (next != end)
                material = (int32_t)list->materials.Add(DdiRead<DdiCmdBatchMaterial>(at));
            break;
        case DDI_CMD_BATCH_SUBMODEL:
        case DDI_CMD_BATCH_GEOSET_SUBMODEL: {
            if (shader < 0 && reader.itemNeedsShader)
                AssertFail("!curr || curr->shader", ASSERT_FILE, __LINE__);
            GrDrawEntry e{};
            e.item = DdiRead<DdiCmdBatchSubmodel>(at);
            if (e.item.sequence != sequence) {
                chains.CloseRun(list->entries);
                sequence = e.item.sequence;
            }
            e.material = material;
            e.shader = shader;
            e.next = -1;
            const bool geoset = hdr.type == DDI_CMD_BATCH_GEOSET_SUBMODEL;
            reader.prepare(reader.driver, geoset,
                           geoset && shader >= 0 ? list->shaders[(unsigned)shader].shaderFlags : 0, &e);
            const int32_t index = (int32_t)list->entries.Add(e);
            chains.Add(list->entries, index, e.fvf);
            break;
        }
        default:
            AssertFail("Encountered unknown command in draw batch", ASSERT_FILE, __LINE__);
        }
        at = next;
    }
    chains.CloseRun(list->entries);
    list->first = chains.first;
}

[[gnu::always_inline]] inline void GrDrawListWalk(const GrDrawBatchList& list, const GrDrawWalker& walker) {
    const TArray<GrDrawEntry>& entries = list.entries;
    int32_t& curShader = *walker.curShader;
    uint32_t pass = 0;
    bool lastPass = true;
    bool passSelected = false;
    int32_t runFirst = -1;
    int32_t e = list.first;
    while (!walker.stop || !walker.stop(walker.driver)) {
        if (e >= 0 && entries[(unsigned)e].shader < 0)
            AssertFail("!curr || curr->shader", ASSERT_FILE, __LINE__);
        if (e < 0 || entries[(unsigned)e].shader != curShader) {
            if (lastPass) {
                if (e < 0)
                    break;
                curShader = entries[(unsigned)e].shader;
                pass = 0;
                runFirst = e;
            } else {
                ++pass;
                e = runFirst;
            }
            uint32_t last = 1;
            if (!walker.selectPass(walker.driver, list.shaders[(unsigned)curShader].shaderId, pass, &last)) {
                // A shader without passes, or whose pass cannot be applied, draws no more of
                // its run: the entries drawn in earlier passes are not drawn again.
                const int32_t failed = curShader;
                curShader = -1;
                lastPass = true;
                while (e >= 0 && entries[(unsigned)e].shader == failed)
                    e = entries[(unsigned)e].next;
                continue;
            }
            lastPass = last != 0;
            passSelected = true;
        }
        const GrDrawEntry& entry = entries[(unsigned)e];
        if (walker.draw(walker.driver, entry, pass, passSelected))
            passSelected = false;
        e = entry.next;
    }
}
