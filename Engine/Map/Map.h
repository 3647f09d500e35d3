#pragma once
// The current map, as the rest of the engine asks about it. Until maps are built there is
// never a map: nothing is created and nothing blocks a line of sight.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

bool MapIsCreated();
// Whether the map's sight solids (with flag 0x10 also the terrain) block the segment; the
// nearest hit goes to *hit.
bool MapQueryLineOfSight(const Vec3* from, const Vec3* to, uint32_t flags, float* hit, float width);

// Tests only: a stand-in map answering the two queries; null puts the map away.
typedef bool (*MapLineOfSightFn)(const Vec3* from, const Vec3* to, uint32_t flags, float* hit, float width);
void IMapSetStandIn(MapLineOfSightFn lineOfSight);
