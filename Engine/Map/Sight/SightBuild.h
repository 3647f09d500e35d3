#pragma once
// Builds the Bloated sight chunk's three bodies from the placed props and ground-cover models:
// each model's sight solids once, each placement with its inverse transform, and the tree over
// the map rectangle that files the placements by their footprints on the ground.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Zones/ZnPlacements.h"

#include <stdint.h>

struct StRect {
    float left, top, right, bottom;
};

// The bodies of records 0 (nodes), 1 (placements) and 2 (models); props and zones may be null.
// False, nothing written, when the map rectangle is no rectangle.
bool StBuildData(const Props* props, ZoneComponent* zones, const StRect& rect, TArray<uint8_t>* nodes,
                 TArray<uint8_t>* placements, TArray<uint8_t>* models);
// The same from the records that the props and the ground cover hand over.
bool StBuildRecords(const PropsSightSolid* props, unsigned propCount, const ZonePlacement* zones,
                    unsigned zoneCount, const StRect& rect, TArray<uint8_t>* nodes, TArray<uint8_t>* placements,
                    TArray<uint8_t>* models);

// Model solids with more planes than this are not used: their corner search grows with the
// cube of the count.
constexpr uint32_t ST_SOLID_PLANES_MAX = 64;
