#pragma once
// The map parameters: the map's rectangle, flags and 128-bit identifier, and the model
// material mode the map asks for. The identifier is stored XOR-ed with a key of the map
// file's name.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr float MAP_CHUNK_DIMS = 3072;  // world units of one terrain chunk
constexpr uint32_t MAP_PARAMS_SIGNATURE = 0x5943EEEF;
constexpr uint8_t MAP_PARAMS_FORMAT_VERSION = 2;
constexpr uint32_t MAP_PARAMS_CHUNK_BYTES = 41;
constexpr uint32_t MAP_PARAMS_FLAG_VERSION_3 = 0x20;  // set whenever the version is 3 or more
constexpr unsigned MAP_PARAMS_VERSION_SHIFT = 24;

struct MapParams {
    float left, top, right, bottom;
    uint32_t flags;  // bits 24-31 the parameters' version
    uint32_t guid[4];
    // The model material mode of this map: 1 from parameters of version 3 on, else 0.
    int materialMode;
};

// Parameters of an empty map of size (whole 3072-unit chunks, else the program stops).
void MapParamsInit(MapParams* params, const Vec2& size);
// False for a chunk that is no parameters chunk; fileName keys the identifier.
bool MapParamsLoad(MapParams* params, const char16_t* fileName, uint32_t bytes, const void* data);
uint32_t MapParamsNameKey(const char16_t* fileName);
unsigned MapParamsVersion(const MapParams* params);

// The model material mode follows the loaded map and is cleared with it.
void MapParamsApplyMaterialMode(const MapParams* params);
void MapParamsClearMaterialMode();

// The model material mode in force, which the model system keeps (a change frees its idle
// material sets).
void MapSetModelMaterialMode(int mode);
int MapGetModelMaterialMode();
