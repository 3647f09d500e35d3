#pragma once
// What the agent views ask of the current map: its kind and client data, and the ground.

#include "Engine/Agent/AgApi.h"

#include <stdint.h>

enum : uint32_t {
    AV_MAP_OUTPOST = 0,
    AV_MAP_GAME = 1,
    AV_MAP_NONE = 2,
};

// When a map has been loaded: its kind and client data record.
void AvMapInit();
void AvMapShutdown();
uint32_t AvMapGetKind();
// The client data record's type and flags words; 0 without a record.
uint32_t AvMapGetType();
uint32_t AvMapGetFlags();

// The ground under a path position within the probe radius: false when none is found, and
// then the outputs are untouched.
bool AvMapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal);
// x, y and the ground altitude there (0 where none is found).
Vec3 AvMapGroundPoint(const Vec2& point, uint32_t plane);
// Ground queries asked since start-up, for the tests of the views' query caching.
uint32_t IAvMapGetGroundQueries();
// For the tests: the current map's flags word, until the map's end (the game data of team
// maps is not in the test archive).
void IAvMapSetFlags(uint32_t flags);
