#pragma once
// The map's shores. Until the shore chunk's reading exists, a map gets a shore object
// without chains; shore data are refused.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct HandleRec;

struct Shore {
    TerrainRect rect;
    Vec3 eye = {};
    struct {
        Vec3 sunDirection;
        uint32_t colorA;
        float intensityA;
        uint32_t colorB;
        float intensityB;
    } light = {};
};

Shore* ShrCreate(const TerrainRect& mapRect);
// Null, logged, for a chunk with data: their reading is not built.
Shore* ShrLoad(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* dependencies);
void ShrDestroy(Shore* shore);

// The per-frame calls of the map. Until shore chains load there are no cells: an update keeps
// the eye, the light is kept for them, and nothing is drawn.
void ShrUpdate(Shore* shore, float elapsed, float waterHeight, const Vec3& eye);
// Colours are words of bytes B, G, R; the map passes its light group's secondary as A.
void ShrSetLight(Shore* shore, const Vec3& sunDirection, uint32_t colorA, float intensityA, uint32_t colorB,
                 float intensityB);
// Appends the seen cells' models; returns how many.
unsigned ShrRender(Shore* shore, TArray<HandleRec*>* models);
