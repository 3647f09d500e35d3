#pragma once
// The map's line-of-sight solids: the convex solids of placed prop and ground-cover models,
// held once per model, every placement as a world-to-model transform, and a two-dimensional
// tree over the map rectangle that says which placements a segment can meet. Loaded from the
// Bloated sight chunk, which the build (SightBuild.h) makes when a map file is bloated.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

class MsProgress;
struct Props;
struct ZoneComponent;

constexpr uint32_t ST_SIGNATURE = 0x53474854;
constexpr uint32_t ST_VERSION = 2;
constexpr uint32_t ST_NO_KEY = 0xFFFFFFFF;
// Bytes of a node record before its placement indices.
constexpr uint32_t ST_NODE_HEAD = 16;
// The deepest tree the build writes and a load accepts (the root at depth 1): it bounds the
// walks' recursion, and the build's splitting of footprints that cannot be told apart.
constexpr unsigned ST_MAX_DEPTH = 48;

enum : uint32_t {
    ST_TAG_NODES = 0,
    ST_TAG_PLACEMENTS = 1,
    ST_TAG_MODELS = 2,
};

// Solid flags.
enum : uint32_t {
    ST_SOLID_STATE_1 = 1,  // present only while the placement's state is 1
    ST_SOLID_STATE_2 = 2,  // present only while the placement's state is 2
    ST_SOLID_KIND_4 = 4,
    ST_SOLID_KIND_8 = 8,
    ST_SOLID_KINDS = 0xC,
};

// One placement of a model, as the chunk stores it.
struct StPlacement {
    uint32_t model;         // byte offset of the model in the model bytes
    float transform[3][4];  // world to model space
    uint32_t key;           // ST_NO_KEY for none
};
static_assert(sizeof(StPlacement) == 56);

struct StKeyEntry : THashKeyDword {
    THashLink hashLink;
    uint32_t index;
};

// The loaded chunk; read only after the load.
struct SightData : CRefObject {
    uint32_t key[4];
    float left, top, right, bottom;
    TArray<uint8_t> nodes;
    TArray<StPlacement> placements;
    TArray<uint8_t> models;
    TArrayExact<StKeyEntry> keyEntries;
    THash<StKeyEntry, THashKeyDword> keys{&StKeyEntry::hashLink};
};

// The component object of a map.
struct Sight {
    SightData* data;
    // Per placement: the query that tested it last, and the state its gadget set.
    TArrayExact<uint32_t> stamps;
    TArrayExact<uint32_t> states;
    uint32_t queryCounter;
};

Sight* StCreate(const uint32_t key[4], const MapParams* params);
// Null, logged, when the Bloated chunk is malformed: besides its framing, every node must lie
// inside the node bytes with both children or none, each child after its parent (so every walk
// ends), every placement index in range, and every model, solid and plane inside the model bytes.
Sight* StLoad(const uint32_t key[4], const MapParams* params, uint32_t bytes, const void* data);
// Appends the Bloated chunk built from the Stripped one and the props and zones; false when
// it does not convert. Props and zones may be null.
bool StBloat(const MapParams* params, uint32_t flags, uint32_t bytes, const void* data, Props* props,
             ZoneComponent* zones, MsProgress* progress, TArray<uint8_t>* buffer);
// Null does nothing.
void StDestroy(Sight* sight);

// Whether the solids that the mask selects (0 stands for 8) block the segment from a to b; t
// then receives the smallest blocking fraction (0 at a). With a radius above 0 the solids are
// grown by it. Without data t is not written.
bool StQueryLine(Sight* sight, const Vec3& a, const Vec3& b, uint32_t mask, float* t, float radius);
// Switches the solids of a key (a door opened or shut); keys the data do not hold are ignored.
void StSetState(Sight* sight, uint32_t key, uint32_t state);

unsigned StGetPlacementCount(const Sight* sight);
