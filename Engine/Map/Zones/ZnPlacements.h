#pragma once
// The ground cover's placed models, as the bloat of other components reads them.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct ZoneComponent;

// One placed ground-cover model; the name stays the component's.
struct ZonePlacement {
    const char16_t* modelFileName;
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float radius;  // the model's collision radius, scaled
    float scale;
};

// Appends a placement for every prop of the levels minLevel (below ZONE_LEVEL_COUNT) to 4
// over the whole map, each chunk once; with skipZeroRadius, models without a collision
// radius are left out. The windows around the camera are the same afterwards.
void ZonesCollectPlacements(ZoneComponent* zones, unsigned minLevel, uint32_t skipZeroRadius,
                            TArray<ZonePlacement>* placements);
