#include "Engine/Map/Zones/ZnPlacements.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void ZonesCollectPlacements(const ZoneComponent* zones, unsigned, uint32_t, TArray<ZonePlacement>* placements) {
    ASSERT(zones);
    ASSERT(placements);
}
