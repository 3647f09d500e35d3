#include "Engine/Gr/GrDeviceRender.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeometry.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrPerf.h"

#include <math.h>
#include <string.h>

constexpr unsigned GR_SORT_GROUP_GROWTH_STEP = 64;
constexpr unsigned GR_SORT_DEFAULT = 0;  // the materials' default order, never drawn
constexpr unsigned GR_SORT_STACK = 32;   // ranges the quicksort may leave pending
constexpr unsigned GR_DRAW_QUEUE = 2;

static const uint32_t s_sortType[GR_SORTS] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};

namespace {

// Built once and kept: emptied at every call, their storage stays.
struct SortGroups {
    TArray<GrSubmodel*> groups[GR_SORTS];
    SortGroups() {
        for (TArray<GrSubmodel*>& group : groups)
            group.SetGrowthStep(GR_SORT_GROUP_GROWTH_STEP);
    }
};

}  // namespace

static SortGroups& Groups() {
    static SortGroups s_groups;
    return s_groups;
}

static TArray<float> s_shaderDistance;
static TArray<float> s_materialDistance;

uint32_t IGrDeviceRenderGetSortType(uint32_t sortGroup) {
    ASSERT(sortGroup < GR_SORTS);
    return s_sortType[sortGroup];
}

static float Lookup(const TArray<float>& distances, uint32_t id) {
    return id < distances.Count() ? distances[id] : INFINITY;
}

float IGrDeviceRenderGetShaderDistance(uint32_t shaderId) {
    return Lookup(s_shaderDistance, shaderId);
}

float IGrDeviceRenderGetMaterialDistance(uint32_t materialId) {
    return Lookup(s_materialDistance, materialId);
}

static void Cover(TArray<float>* distances, uint32_t id, float fill) {
    ASSERT(id != DDI_INVALID_ID);
    while (distances->Count() <= id)
        distances->Add(fill);
}

static void ComputeDistances(TArray<GrSubmodel*> groups[GR_SORTS], uint32_t flags) {
    bool keep = flags & GR_RENDER_KEEP_DISTANCES;
    if (!keep) {
        for (unsigned i = 0; i < s_shaderDistance.Count(); ++i)
            s_shaderDistance[i] = INFINITY;
        for (unsigned i = 0; i < s_materialDistance.Count(); ++i)
            s_materialDistance[i] = INFINITY;
    }
    float fill = keep ? 0.0f : INFINITY;
    for (unsigned g = 0; g < GR_SORTS; ++g)
        for (unsigned i = 0; i < groups[g].Count(); ++i) {
            const GrSubmodel* submodel = groups[g][i];
            Cover(&s_shaderDistance, submodel->m_shaderId, fill);
            Cover(&s_materialDistance, submodel->m_materialId, fill);
            if (keep)
                continue;
            float& shader = s_shaderDistance[submodel->m_shaderId];
            shader = submodel->m_depth < shader ? submodel->m_depth : shader;
            float& material = s_materialDistance[submodel->m_materialId];
            material = submodel->m_depth < material ? submodel->m_depth : material;
        }
}

// By the nearer key first, then the smaller id.
static int CompareKeys(float distanceA, uint32_t idA, float distanceB, uint32_t idB) {
    if (distanceA != distanceB)
        return distanceA < distanceB ? -1 : 1;
    return idA < idB ? -1 : idA > idB ? 1 : 0;
}

static int CompareIds(const GrSubmodel* a, const GrSubmodel* b) {
    if (a->m_shaderId != b->m_shaderId)
        return a->m_shaderId < b->m_shaderId ? -1 : 1;
    if (a->m_materialId != b->m_materialId)
        return a->m_materialId < b->m_materialId ? -1 : 1;
    return a->m_frustumId < b->m_frustumId ? -1 : a->m_frustumId > b->m_frustumId ? 1 : 0;
}

bool IGrDeviceRenderPrecedes(uint32_t sortType, const GrSubmodel* a, const GrSubmodel* b) {
    switch (sortType) {
    case GR_SORT_TYPE_BY_KEY:
        if (a->m_shaderId != b->m_shaderId)
            return CompareKeys(Lookup(s_shaderDistance, a->m_shaderId), a->m_shaderId,
                               Lookup(s_shaderDistance, b->m_shaderId), b->m_shaderId) < 0;
        if (a->m_materialId != b->m_materialId)
            return CompareKeys(Lookup(s_materialDistance, a->m_materialId), a->m_materialId,
                               Lookup(s_materialDistance, b->m_materialId), b->m_materialId) < 0;
        return a->m_frustumId < b->m_frustumId;
    case GR_SORT_TYPE_BACK_TO_FRONT:
        if (a->m_depth != b->m_depth)
            return a->m_depth > b->m_depth;
        return CompareIds(a, b) < 0;
    case GR_SORT_TYPE_BY_STATE:
        return CompareIds(a, b) < 0;
    }
    ASSERT_SWITCH(s_sortType[sortGroup]);
}

// Middle element as pivot; the larger part waits on the stack while the smaller is sorted,
// so the stack never holds more than log2(count) ranges. The order of equal items depends on
// these exact steps, and the batches show it: both paths below run this one routine.
template <class T, class Precedes>
static void QuickSort(T* items, uint32_t count, Precedes precedes) {
    struct Range {
        int32_t low, high;
    };
    Range stack[GR_SORT_STACK];
    unsigned depth = 0;
    int32_t low = 0, high = (int32_t)count - 1;
    for (;;) {
        while (low < high) {
            T pivot = items[low + (high - low) / 2];
            int32_t i = low, j = high;
            while (i <= j) {
                while (precedes(items[i], pivot))
                    ++i;
                while (precedes(pivot, items[j]))
                    --j;
                if (i <= j) {
                    T swap = items[i];
                    items[i++] = items[j];
                    items[j--] = swap;
                }
            }
            // [low, j] and [i, high] remain.
            if (j - low < high - i) {
                if (i < high) {
                    ASSERT(depth < GR_SORT_STACK);
                    stack[depth++] = {i, high};
                }
                high = j;
            } else {
                if (low < j) {
                    ASSERT(depth < GR_SORT_STACK);
                    stack[depth++] = {low, j};
                }
                low = i;
            }
        }
        if (!depth)
            return;
        --depth;
        low = stack[depth].low;
        high = stack[depth].high;
    }
}

namespace {

// An item with its sort fields packed so that comparing (k0, k1, k2) as unsigned numbers
// gives the comparison's result, without reaching back into the submodel or the distances.
struct SortKey {
    uint64_t k0, k1;
    uint32_t k2;
    GrSubmodel* item;
};

bool KeyPrecedes(const SortKey& a, const SortKey& b) {
    if (a.k0 != b.k0)
        return a.k0 < b.k0;
    if (a.k1 != b.k1)
        return a.k1 < b.k1;
    return a.k2 < b.k2;
}

}  // namespace

static TArray<SortKey> s_sortKeys;

// Floats in the order of their values, as unsigned numbers; both zeros alike. Not a number has
// no place in such an order: false then.
static bool OrderedBits(float value, uint32_t* out) {
    if (value != value)
        return false;
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    if (value == 0)
        bits = 0;
    *out = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return true;
}

// The keys of the items; false when a value has no key (not a number), and the items must be
// compared one by one.
static bool BuildKeys(GrSubmodel* const* items, uint32_t count, uint32_t sortType, SortKey* keys) {
    for (uint32_t n = 0; n < count; ++n) {
        GrSubmodel* s = items[n];
        SortKey& key = keys[n];
        key.item = s;
        uint32_t first, second;
        switch (sortType) {
        case GR_SORT_TYPE_BY_KEY:
            // Equal ids have equal distances, so (distance, id) orders the ids as the pairwise
            // comparison does.
            if (!OrderedBits(Lookup(s_shaderDistance, s->m_shaderId), &first) ||
                !OrderedBits(Lookup(s_materialDistance, s->m_materialId), &second))
                return false;
            key.k0 = (uint64_t)first << 32 | s->m_shaderId;
            key.k1 = (uint64_t)second << 32 | s->m_materialId;
            key.k2 = s->m_frustumId;
            break;
        case GR_SORT_TYPE_BACK_TO_FRONT:
            if (!OrderedBits(s->m_depth, &first))
                return false;
            // Farther first.
            key.k0 = (uint64_t)~first << 32 | s->m_shaderId;
            key.k1 = (uint64_t)s->m_materialId << 32 | s->m_frustumId;
            key.k2 = 0;
            break;
        default:
            key.k0 = (uint64_t)s->m_shaderId << 32 | s->m_materialId;
            key.k1 = s->m_frustumId;
            key.k2 = 0;
            break;
        }
    }
    return true;
}

void IGrDeviceRenderSort(GrSubmodel** items, uint32_t count, uint32_t sortType) {
    if (sortType < GR_SORT_TYPE_BY_KEY || sortType > GR_SORT_TYPE_BY_STATE)
        ASSERT_SWITCH(s_sortType[sortGroup]);
    if (count < 2)
        return;
    if (s_sortKeys.Count() < count)
        s_sortKeys.SetCount(count);
    SortKey* keys = s_sortKeys.Ptr();
    if (!BuildKeys(items, count, sortType, keys)) {
        QuickSort(items, count, [sortType](const GrSubmodel* a, const GrSubmodel* b) {
            return IGrDeviceRenderPrecedes(sortType, a, b);
        });
        return;
    }
    QuickSort(keys, count, KeyPrecedes);
    for (uint32_t n = 0; n < count; ++n)
        items[n] = keys[n].item;
}

static bool HasNormals(const GrSubmodel* submodel) {
    return !submodel->m_provider || (submodel->m_provider->GetVertexFormat() & GR_FVF_NORMAL);
}

static uint32_t HalveColor(uint32_t color) {
    return (color >> 1) & 0x7F7F7F7F;
}

// The submodels of all groups in group order, as one sequence.
namespace {

struct Sequence {
    TArray<GrSubmodel*>* groups;
    unsigned group;
    unsigned index;
    GrSubmodel* Current() const { return group < GR_SORTS ? groups[group][index] : nullptr; }
    void Next() {
        if (++index < groups[group].Count())
            return;
        index = 0;
        while (++group < GR_SORTS && !groups[group].Count()) {
        }
    }
};

}  // namespace

static void EmitBatches(CGrDevice* device, Sequence position) {
    uint32_t ambient = IGrLightGetBatchTag();
    const CGrDebug* debug = device->m_debug;
    while (position.Current()) {
        // Light binding decides where the batch ends.
        Sequence end = position;
        uint32_t usedMask = 0;
        for (bool first = true; GrSubmodel* submodel = end.Current(); first = false, end.Next()) {
            submodel->m_lightMask = 0;
            if (!HasNormals(submodel) || !(debug || (submodel->m_shaderFlags & GR_SHADER_LIT)))
                continue;
            uint32_t before = usedMask;
            if (!IGrLightCollect(device->m_id, submodel->m_lightZone, submodel->m_privateLightZone, submodel->m_bound,
                                 1, &submodel->m_lightMask, &usedMask) &&
                !first) {
                usedMask = before;
                break;
            }
        }
        TArray<uint8_t>& queue = device->m_queues[GR_DRAW_QUEUE];
        DdiCmdDrawBatch* header =
            static_cast<DdiCmdDrawBatch*>(GrDeviceQueueAppend(device, GR_DRAW_QUEUE, sizeof(DdiCmdDrawBatch)));
        header->hdr.type = DDI_CMD_DRAW_BATCH;
        header->ambient = ambient;
        size_t headerOffset = (uint8_t*)header - queue.Ptr();
        uint32_t batchBytes = sizeof(DdiCmdDrawBatch);
        uint32_t sequence = 0;
        uint32_t lastGroup = GR_SORTS;
        uint32_t lastShader = DDI_INVALID_ID, lastMaterial = DDI_INVALID_ID;
        bool started = false;
        for (; position.Current() && (position.group != end.group || position.index != end.index); position.Next()) {
            const GrSubmodel* submodel = position.Current();
            uint32_t shaderId = submodel->m_shaderId, shaderFlags = submodel->m_shaderFlags;
            uint32_t materialId = submodel->m_materialId, materialFlags = submodel->m_materialFlags;
            if (debug)
                GrDebugSubstitute(debug, &shaderId, &shaderFlags, &materialId, &materialFlags);
            if (!started || shaderId != lastShader) {
                DdiCmdBatchShader* cmd =
                    static_cast<DdiCmdBatchShader*>(GrDeviceQueueAppend(device, GR_DRAW_QUEUE, sizeof(*cmd)));
                cmd->hdr.type = DDI_CMD_BATCH_SHADER;
                cmd->shaderId = shaderId;
                cmd->shaderFlags = shaderFlags;
                batchBytes += sizeof(*cmd);
            }
            if (!started || materialId != lastMaterial) {
                DdiCmdBatchMaterial* cmd =
                    static_cast<DdiCmdBatchMaterial*>(GrDeviceQueueAppend(device, GR_DRAW_QUEUE, sizeof(*cmd)));
                cmd->hdr.type = DDI_CMD_BATCH_MATERIAL;
                cmd->materialId = materialId;
                cmd->sortDistance = IGrDeviceRenderGetMaterialDistance(submodel->m_materialId);
                batchBytes += sizeof(*cmd);
            }
            if (position.group != lastGroup || s_sortType[position.group] == GR_SORT_TYPE_BACK_TO_FRONT)
                ++sequence;
            lastGroup = position.group;
            lastShader = shaderId;
            lastMaterial = materialId;
            started = true;
            // The record holds a pointer and the queue keeps only 4-byte alignment: built here
            // and copied in.
            DdiCmdBatchSubmodel record = {};
            DdiCmdBatchSubmodel* item = &record;
            bool provider = submodel->m_geometryId != DDI_INVALID_ID;
            item->hdr.type = provider ? DDI_CMD_BATCH_SUBMODEL : DDI_CMD_BATCH_GEOSET_SUBMODEL;
            item->modelId = submodel->m_modelId;
            item->submodel = submodel->m_index;
            item->geometryId = provider ? submodel->m_geometryId : submodel->m_geosetId;
            item->frustumId = submodel->m_frustumId;
            item->materialFlags = materialFlags;
            item->color = (materialFlags & GR_MATERIAL_HALF_COLOR) ? HalveColor(submodel->m_color) : submodel->m_color;
            item->sequence = sequence;
            item->lightMask = submodel->m_lightMask;
            item->constants = submodel->m_constants.Ptr();
            item->constantCount = submodel->m_constants.Count();
            GrDeviceQueueAppendCopy(device, GR_DRAW_QUEUE, &record, sizeof(record));
            batchBytes += sizeof(*item);
        }
        // The queue may have moved while the items were appended.
        ASSERT(headerOffset + sizeof(DdiCmdDrawBatch) <= queue.Count());
        reinterpret_cast<DdiCmdDrawBatch*>(queue.Ptr() + headerOffset)->batchBytes = batchBytes;
    }
}

void IGrDeviceRenderGroups(CGrDevice* device, TArray<GrSubmodel*> groups[GR_SORTS], uint32_t flags) {
    ComputeDistances(groups, flags);
    if (groups[GR_SORT_DEFAULT].Count())
        AssertFail("!array[GR_SORT_DEFAULT].Count()", ASSERT_FILE, __LINE__);
    for (unsigned g = 1; g < GR_SORTS; ++g)
        if (groups[g].Count() >= 2)
            IGrDeviceRenderSort(groups[g].Ptr(), groups[g].Count(), s_sortType[g]);
    Sequence first = {groups, 0, 0};
    first.Next();
    if (!first.Current())
        return;
    EmitBatches(device, first);
}

void GrDeviceRenderModels(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags) {
    CGrDevice* ptr = IGrDeviceGet(device);
    IGrDeviceOpenFrame(ptr);
    IGrPerfCount(GR_COUNTER_RENDER_CALLS, 1);
    IGrPerfCount(GR_COUNTER_MODELS_SUBMITTED, count);
    TArray<GrSubmodel*>* groups = Groups().groups;
    for (unsigned g = 0; g < GR_SORTS; ++g)
        groups[g].Trim(0);
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i)
        IGrModelQueueForRender(ptr->m_id, IGrModelGet(models[i]), ptr->m_modelCounts, 0xFFFFFFFF, flags, groups);
    IGrDeviceRenderGroups(ptr, groups, flags);
}
