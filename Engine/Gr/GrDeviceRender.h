#pragma once
// Model drawing submission: a list of models becomes draw batches in the device's drawing
// queue. Every model is queued into the 17 sort groups, whose submodels are then sorted,
// lit and written out as batches. So far models hold no submodels, so the groups stay empty
// and no batch is written; the models are still queued and released with the sub-frame.

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"

enum : uint32_t {
    GR_RENDER_KEEP_DISTANCES = 0x1,  // reuse the previous call's per-key distances
};

// Opens the frame and a sub-frame; flags as for the model queueing, plus
// GR_RENDER_KEEP_DISTANCES.
void GrDeviceRenderModels(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags);
