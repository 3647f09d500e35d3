#include "Engine/Gr/GrDeviceRender.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrPerf.h"

constexpr unsigned GR_SORT_GROUP_GROWTH_STEP = 64;
constexpr unsigned GR_SORT_DEFAULT = 0;  // the materials' default order, never drawn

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
    if (groups[GR_SORT_DEFAULT].Count())
        AssertFail("!array[GR_SORT_DEFAULT].Count()", ASSERT_FILE, __LINE__);
}
