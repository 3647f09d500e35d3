#pragma once
// Whether there is a current map, and its line-of-sight query, as the rest of the engine asks
// about them (the other queries are in MapQuery.h).

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

bool MapIsCreated();
// Whether the map's sight solids (with flag 0x10 also the terrain) block the segment; the
// nearest hit's fraction of the segment goes to *hit. Equal end points are never blocked;
// otherwise a map (or the stand-in) must exist.
bool MapQueryLineOfSight(const Vec3* from, const Vec3* to, uint32_t flags, float* hit, float width);

// Tests only: a stand-in map answering the two queries; null puts the map away.
typedef bool (*MapLineOfSightFn)(const Vec3* from, const Vec3* to, uint32_t flags, float* hit, float width);
void IMapSetStandIn(MapLineOfSightFn lineOfSight);
MapLineOfSightFn IMapGetStandIn();
