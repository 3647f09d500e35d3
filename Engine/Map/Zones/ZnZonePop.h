#pragma once
// Population: the props of one level chunk from the zones that cover it. The rule is fully
// deterministic (the generator is reseeded per chunk, level and zone), and the placements of
// levels 1 to 4 feed the path data the server checks, so every float step is single precision
// and every random draw comes in a fixed order.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct ZoneComponent;
struct Terrain;

// Model flags of a layer's models.
enum : uint32_t {
    ZONE_MODEL_NO_HEIGHT_TEST = 0x001,
    ZONE_MODEL_NOT_PLACEMENT = 0x002,
    ZONE_MODEL_ORIENT_NORMAL = 0x004,
    ZONE_MODEL_STEEP = 0x008,
    ZONE_MODEL_FLAT = 0x010,
    ZONE_MODEL_ORIENT_BLEND = 0x020,
    ZONE_MODEL_ZONE_ALTITUDE = 0x040,
    ZONE_MODEL_AT_OR_BELOW = 0x080,
    ZONE_MODEL_BELOW_120 = 0x100,
    ZONE_MODEL_ON_BARE_GROUND = 0x200,
    ZONE_MODEL_ONLY_GROUND_40 = 0x400,
    ZONE_MODEL_SCALE_DOWN = 0x800,
};

// Result bits of the terrain test.
enum : unsigned {
    ZONE_SITE_LIT = 0x01,
    ZONE_SITE_REJECTED = 0x02,
};

constexpr float ZONE_TWO_PI = 6.2831855f;

// Value noise over the 16 x 16 table, bilinear between lattice points.
float ZoneNoise(int ix, int iy, float frequency);

// ZONE_SITE_* bits for a candidate at (x, y) with spacing s; *normal gets the cell normal when
// the flags ask for the slope test, else stays as it was.
unsigned ZoneTerrainTest(const ZoneComponent* zones, Terrain* terrain, float x, float y, float spacing,
                         float altitude, uint32_t flags, Vec3* normal);

// Forward and up for angle a; normal is the terrain test's (zero when it made none).
void ZoneOrient(Terrain* terrain, float angle, Vec3 normal, uint32_t flags, float x, float y, Vec3* forward,
                Vec3* up);

// Populates the level-L chunk (cx, cy) into its grid cell and, in collect mode, the
// collect target.
void ZonePopulateChunk(ZoneComponent* zones, unsigned level, int cx, int cy);
