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
    uint32_t unused0[3];
    Vec3 up;
    uint32_t unused1;
    float scale;
};

// Appends the placements of the detail levels from minLevel on whose models carry the flags.
// Ground cover is not populated yet, so there are none.
void ZonesCollectPlacements(const ZoneComponent* zones, unsigned minLevel, uint32_t flags,
                            TArray<ZonePlacement>* placements);
