#pragma once
// Zone definitions: the layers of ground cover a zone places, indexed by definition id.
// Entry 0 is reserved, so ids start at 1.

#include "Base/Rtl/Array.h"

#include <stdint.h>
#include <string>
#include <vector>

struct ZoneModelInfo;
struct ZoneTexSize;

constexpr unsigned ZONE_LEVEL_COUNT = 5;
constexpr unsigned SLOTS_PER_CHUNK = 5;  // candidate sites of a level chunk
constexpr unsigned ZONE_DEF_ID_LIMIT = 65536;
constexpr unsigned ZONE_LAYER_MODEL_LIMIT = 256;
constexpr unsigned ZONE_PATTERN_MAX = 4;

struct ZoneLayer {
    uint32_t level;
    uint32_t fadeKind;
    float fadeDistance;
    float spacing;
    float radius;
    float density;
    float scale;
    uint32_t pattern;
    uint32_t modelCount;
    // Slices of the definition's per-model arrays.
    const float* probabilities;
    const uint32_t* modelFlags;
    const char16_t* const* modelNames;
    ZoneModelInfo** modelInfos;
    float* impostorDistances;
    const ZoneTexSize** texSizes;  // level 0: looked up on first use
};

struct ZoneDef {
    uint32_t id;
    uint32_t refCount;
    std::vector<ZoneLayer> layers;
    std::vector<float> probabilities;
    std::vector<uint32_t> modelFlags;
    std::vector<std::u16string> names;
    std::vector<const char16_t*> namePtrs;
    std::vector<ZoneModelInfo*> modelInfos;
    std::vector<float> impostorDistances;
    std::vector<const ZoneTexSize*> texSizes;
};

// One layer as the chunk stores it.
struct ZoneLayerData {
    uint32_t fadeKind;
    float spacing, radius, density, scale;
    uint8_t pattern;
    uint32_t modelCount;
};

struct ZoneDefTable {
    TArray<ZoneDef*> defs;  // by id; 0 reserved
    TArray<uint32_t> freeIds;
};

void ZoneDefTableInit(ZoneDefTable* table);
// Deletes the definitions; none may still be referenced.
void ZoneDefTableDestroy(ZoneDefTable* table);

// Null, logged, when the id is taken or past the table's limit or a layer is out of range.
ZoneDef* ZoneDefCreate(ZoneDefTable* table, uint32_t id, unsigned detailLevel, const std::vector<ZoneLayerData>& layers,
                       const float* probabilities, const uint32_t* modelFlags, const char16_t* const* names,
                       uint32_t modelCount);
ZoneDef* ZoneDefFind(const ZoneDefTable* table, uint32_t id);

// The level whose chunks suit a layer's spacing.
unsigned ZoneLevelForSpacing(float spacing);
// Range of level L in world units for detail level d.
unsigned ZoneLevelRange(unsigned level, unsigned detail);
// Chunks on each side of the grid's centre, grid side and visible radius.
unsigned ZoneLevelCells(unsigned level, unsigned detail);
unsigned ZoneLevelGridSide(unsigned level, unsigned detail);
unsigned ZoneLevelRadius(unsigned level, unsigned detail);
