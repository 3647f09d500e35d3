#pragma once
// The map's props, its placed static models. Until the props chunk's import and expansion
// exist, only the empty component of a map without props is built; a props chunk is refused.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

class MsProgress;

struct Props {
    TerrainRect rect;
    bool updatesEnabled = true;
};

Props* PropsCreate(const TerrainRect& mapRect);
// Null, logged, when the data do not load.
Props* PropsCreateFromData(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* names,
                           int keepPathData);
// 1 with the Bloated chunk appended, 0 when the data do not convert.
int PropsBloat(uint32_t bytes, const void* data, const char16_t* names, MsProgress* progress,
               TArray<uint8_t>* buffer);
void PropsDestroy(Props* props);
unsigned PropsGetCount(const Props* props);

// The per-frame calls of the map. Until props load there are none to update or draw.
struct HandleRec;
struct Vec3;
void PropsUpdate(Props* props, const Vec3& eye, const Vec3& target, float farHazeDistance);
void PropsRender(Props* props, unsigned pass, float elapsed, uint32_t frameCount, TArray<HandleRec*>* models,
                 TArray<HandleRec*>* extraModels);
void PropsSetUpdatesEnabled(Props* props, bool on);
// 1 or 2, for every map's props.
void PropsSetDetailLevel(unsigned level);
unsigned PropsGetDetailLevel();
