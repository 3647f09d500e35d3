#pragma once
// The map's line-of-sight solids. Until the sight chunk's reading and build exist, a map
// gets empty sight data, through which nothing is blocked; sight data are refused.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

class MsProgress;
struct Props;
struct ZoneComponent;

struct SightData {
    uint32_t key[4];
};

SightData* StCreate(const uint32_t key[4], const MapParams* params);
// Null, logged, for a chunk with data: their reading is not built.
SightData* StLoad(const uint32_t key[4], const MapParams* params, uint32_t bytes, const void* data);
// Appends the Bloated chunk built from the Stripped one and the props and zones; false when
// it does not convert.
bool StBloat(const MapParams* params, uint32_t flags, uint32_t bytes, const void* data, Props* props,
             ZoneComponent* zones, MsProgress* progress, TArray<uint8_t>* buffer);
void StDestroy(SightData* sight);

struct Vec3;
// Whether the solids that the mask selects block the segment from a to b (t: the first
// blocking fraction, 0 at a). Empty sight data block nothing.
bool StQueryLine(const SightData* sight, const Vec3& a, const Vec3& b, uint32_t mask, float* t, float radius);
// Switches the solids of a key (a door opened or shut); keys the data do not hold are ignored.
void StSetState(SightData* sight, uint32_t key, uint32_t state);
