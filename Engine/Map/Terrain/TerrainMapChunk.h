#pragma once
// The terrain's map-file chunk. The Stripped stage, as shipped, codes the heights and packs
// the tile tables; the conversion decodes them, computes every sample's light intensity and
// frames each record with its length (the Bloated stage), which the import reads into a
// terrain. Every count and length is checked against the bytes it describes.

#include <stdint.h>

constexpr uint32_t TERRAIN_CHUNK_MAGIC = 0x87821134;
constexpr uint32_t TERRAIN_CHUNK_VERSION = 17;
constexpr uint32_t TERRAIN_STRIPPED_HEADER_BYTES = 9;
constexpr uint32_t TERRAIN_BLOATED_HEADER_BYTES = 26;
constexpr uint32_t TERRAIN_NORMAL_MAP_BYTES = 17;
constexpr uint32_t TERRAIN_MAX_TILES = 63;
constexpr double TERRAIN_MAX_LIGHT_ELEVATION = 1.5707963705062866;

enum : unsigned {
    TERRAIN_TAG_HEADER = 0,
    TERRAIN_TAG_HEIGHTS = 1,
    TERRAIN_TAG_TILE_IDS = 2,
    TERRAIN_TAG_VARIANTS = 3,  // and, a second time, the normal-map settings
    TERRAIN_TAG_TILE_TYPES = 4,
    TERRAIN_TAG_GROUND_TYPES = 5,
    TERRAIN_TAG_SHADOWS = 7,
    TERRAIN_TAG_INTENSITY = 9,
    TERRAIN_TAG_END = 255,
};

struct TerrainHeader {
    uint32_t dims[2];
    float viewDistance;
    float lightElevation;
    uint16_t shadowColor;  // RGB 5-6-5
    float ambientTerm;
    float diffuseTerm;
};

// The Bloated header's 26 bytes; false unless the dims are whole chunks, at most 4096 a
// side and 16,777,216 in all, the view distance is not negative and the light elevation
// lies in 0 to pi/2.
bool TerrainHeaderRead(const uint8_t* bytes, TerrainHeader* header);

// The light elevation in radians of a Stripped header's code.
float TerrainLightElevation(uint8_t code);
