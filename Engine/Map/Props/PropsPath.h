#pragma once
// The props' path data, made once per map conversion: every prop's footprint becomes a wall
// chain on the ground, and the walkable surfaces, walls and portals of its model file are
// placed in the world with map-wide plane numbers and portal ids. Also the store of the
// props' footprint vertices.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Path/PathRecord.h"

#include <stdint.h>

class MsProgress;

// A model file's path point (16 bytes, the model's collision records).
struct PropsModelPoint {
    uint8_t plane;  // 0 the ground, n the model's n-th walkable surface
    uint8_t flags;
    uint8_t portal;  // 0 none
    uint8_t target;  // the surface on the other side, 0 the ground
    float x, y, z;
};
static_assert(sizeof(PropsModelPoint) == 16);

// The Bloated prop record (48 bytes) at its offsets.
constexpr unsigned PROPS_RECORD_BYTES = 48;
constexpr unsigned PROPS_RECORD_RADIUS = 42;
constexpr unsigned PROPS_RECORD_FLAGS = 46;
constexpr unsigned PROPS_RECORD_FOOTPRINT = 47;

// Footprint vertices, with free spans reused first-fit from a roving position.
struct PropsFootprintStore {
    struct Span {
        unsigned start, count;
    };
    TArray<Vec2> m_vertexArray{32};
    TArray<Span> m_freeSpans{8};
    unsigned m_rover = 0;
};

// Returns the first index of count vertices copied in; the source must lie outside the store.
unsigned PropsFootprintAlloc(PropsFootprintStore* store, unsigned count, const Vec2* vertex);
// Gives a span back (kept in ascending order, neighbours merged).
void PropsFootprintFree(PropsFootprintStore* store, unsigned first, unsigned count);

// Over the written Bloated records (their radius fields are filled in): false, logged, when
// a record or footprint runs past the bytes, a name is missing or a model file named by its
// archive id is not in the archive.
bool PropsGeneratePathData(unsigned propCount, uint8_t* records, const uint8_t* recordsEnd,
                           const TArray<const char16_t*>& names, MsProgress* progress,
                           TArray<PathRecord>* collisionPoints, TArray<uint16_t>* planeProps,
                           TArray<Vec2>* portalPoints);

// Drops points of straight runs (within 2 units of the line) into out, which must be empty.
void PropsThinPoints(const PropsModelPoint* points, unsigned count, TArray<PropsModelPoint>* out);

// The dependency names, a run of zero-terminated strings ended by an empty one.
void PropsNameList(const char16_t* names, TArray<const char16_t*>* out);
