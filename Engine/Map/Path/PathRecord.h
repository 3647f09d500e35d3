#pragma once
// The raw path record: a wall or surface point that the collision component, the props'
// expansion and the terrain flood hand to the path build, 24 bytes as the props chunk stores
// them (little-endian). Records of one plane are consecutive, planes ascending; a record
// without PATH_RECORD_SEED or PATH_RECORD_CHAIN_END starts a segment that ends at the next.

#include <stdint.h>

struct PathRecord {
    float x, y, z;  // z is not used by the build
    int16_t mapIndex;  // the plane: 0 the ground
    int16_t unused;
    uint32_t flags;  // PATH_RECORD_*
    int16_t portalId;
    int16_t targetMap;  // the plane on the portal's other side
};
static_assert(sizeof(PathRecord) == 24, "the raw path record is 24 bytes");

enum : uint32_t {
    PATH_RECORD_SEED = 1,       // stands alone, no segment
    PATH_RECORD_CHAIN_END = 2,  // no segment to the next record
    PATH_RECORD_PORTAL = 4,     // the segment to the next record is a portal
    PATH_RECORD_PORTAL_SIDE_ONE = 8,
    PATH_RECORD_PORTAL_SIDE_TWO = 0x10,
};
