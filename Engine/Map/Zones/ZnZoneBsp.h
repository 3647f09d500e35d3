#pragma once
// The BSP tree of a zone's edges and the point and segment tests on it. s > 0 is the
// inside; a point on an edge's line is on the back side.

#include "Engine/Map/Zones/ZnZone.h"

void ZoneBspBuild(ZoneSet* set, IZones::Zone* zone);
bool ZoneBspPointInside(const ZoneSet* set, const IZones::Zone* zone, const Vec2& p);
// Inside and farther than margin from every edge line met on the way down.
bool ZoneBspPointInsideMargin(ZoneSet* set, const IZones::Zone* zone, const Vec2& p, float margin);
// touches: some part of the segment is inside; wholly: no part is outside.
void ZoneBspClassifySegment(ZoneSet* set, const IZones::Zone* zone, const Vec2& start, const Vec2& vec, bool* touches,
                            bool* wholly);
