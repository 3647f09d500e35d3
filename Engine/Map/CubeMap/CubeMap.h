#pragma once
// The map's environment cube maps, sampled at points of the world: props and terrain ask for
// the one nearest a point, the player's composite model for the kind-1 one.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTextureCube;

constexpr uint32_t CUBE_MAP_MAGIC = 0x45425543;  // "CUBE"
constexpr uint32_t CUBE_MAP_VERSION = 2;
constexpr uint32_t CUBE_MAP_FALLBACK_COLOR = 0xFF808080;
constexpr uint32_t CUBE_MAP_BAD_SAMPLE_COLOR = 0xFFFFFFFF;
constexpr uint32_t CUBE_MAP_FLAG_KIND1 = 1;

struct CubeMapSample {
    Vec3 position;
    HGrTextureCube texture;
    uint32_t flags;
};

struct CubeMaps {
    TArray<CubeMapSample> samples{12};
    HGrTextureCube fallback = nullptr;  // made on first need
};

CubeMaps* CubeMapCreate();
// Null when the chunk does not parse; a sample whose texture does not read is logged and
// made white. dependencies are not used.
CubeMaps* CubeMapLoad(uint32_t bytes, const void* data, const char16_t* dependencies);
void CubeMapDestroy(CubeMaps* cubeMaps);
// The nearest sample's texture (the first of equal distances), no new reference; without
// samples a grey cube, the same one every call.
HGrTextureCube CubeMapGetNearest(CubeMaps* cubeMaps, const Vec3& point);
// Kind 1: a new reference to the first sample's texture when it is marked for it; else null.
HGrTextureCube CubeMapGet(const CubeMaps* cubeMaps, unsigned kind);
