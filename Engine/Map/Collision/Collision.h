#pragma once
// The map's collision polygons, from which the path maps are built when a map is bloated. A
// loaded map keeps an empty object: only the conversion reads the polygons.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathRecord.h"

#include <stdint.h>

constexpr uint32_t COLLISION_SIGNATURE = 0xFA9A8550;
constexpr uint8_t COLLISION_VERSION = 0;

enum : uint32_t {
    COLLISION_VERTEX_FLAG_A = 1,
    COLLISION_VERTEX_FLAG_B = 2,
};

struct CollisionVertex {
    float x, y;
    uint32_t flags;
};

struct CollisionPolygon {
    uint32_t index;
    uint32_t vertexCount;
    CollisionVertex* vertices;  // into the collision's vertex array
    uint32_t one;
};

struct Collision {
    TArray<CollisionPolygon*> polygons{64};
    TArray<CollisionVertex> vertices{21};
};

struct CollisionPoint {
    float x, y;
};

Collision* CollisionCreate();
// parse 0: an empty object, the bytes unread. parse 1: the chunk's polygons, or null when it
// does not parse.
Collision* CollisionLoad(uint32_t bytes, const void* data, int parse);
void CollisionDestroy(Collision* collision);
void CollisionAppendPathEdges(const Collision* collision, TArray<PathRecord>* edges,
                              TArray<CollisionPoint>* points);
