#pragma once
// The map's occlusion planes. Until the occluders chunk's reading exists, a map gets an
// empty set; occluder data are refused.

#include <stdint.h>

struct Occluders {
    unsigned count;
};

Occluders* OccludersCreate();
// Null, logged, for a chunk with data: their reading is not built.
Occluders* OccludersLoad(uint32_t bytes, const void* data);
void OccludersDestroy(Occluders* occluders);
