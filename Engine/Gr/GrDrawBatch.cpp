#include "Engine/Gr/GrDrawBatch.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDrawList.h"

void GrDrawListBuild(GrDrawBatchList* list, const uint8_t* at, const uint8_t* end, const GrDrawListReader& reader) {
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

void GrDrawListWalk(const GrDrawBatchList& list, const GrDrawWalker& walker) {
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
