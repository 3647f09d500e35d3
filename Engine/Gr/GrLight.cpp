#include "Engine/Gr/GrLight.h"

#include "Engine/Gr/GrPerf.h"

static uint32_t s_ambient;
static uint32_t s_batchTag;
static uint32_t s_maxBound;  // largest count of one collection since the last frame end

void IGrLightReleaseSlots() {
    // No light is ever bound yet, so every slot is already free.
}

void IGrLightEndFrame() {
    IGrPerfCount(GR_COUNTER_LIGHTS_BOUND, s_maxBound);
    s_maxBound = 0;
}

uint32_t IGrLightGetAmbient() {
    return s_ambient;
}

uint32_t IGrLightGetBatchTag() {
    return s_batchTag;
}
