#pragma once
// The current map: the MapObject in the map slot of the current property context, built from
// a map file (an empty default map when the file fails), updated and rendered every frame by
// the game view, and the small functions through which the client reaches its components.
// Functions that use a component need a map, unless they say otherwise.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/Map.h"  // MapIsCreated
#include "Engine/Map/MapPref.h"
#include "Engine/Map/Services/MsProgress.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrModel;
typedef HandleRec* HGrTexture;
typedef HandleRec* HGrTextureCube;


// Lifecycle. A map that fails to load is replaced by the empty default map (2 x 2 terrain
// chunks about the origin); the old map lives until the new one is complete.
bool MapCreate(const char16_t* fileName, uintptr_t option, MsProgressProc callback, void* userData);
void MapDestroy();
// Background work paused for cut-scenes; resuming without a map does nothing.
void MapSuspendUpdates();
void MapResumeUpdates();

// Per frame, in this order: MapUpdate, MapRenderReflection, MapRender.
void MapUpdate(float elapsed, const Vec3& eye, const Vec3& target, const Vec3& up, Vec3* direction);
void MapRenderReflection(float elapsed, unsigned extraCount, const HGrModel* extraModels);
// Appends the main pass's models to models and captures the frustum for them and for
// extraModels (may be null); clearColor must come with clear.
void MapRender(float elapsed, TArray<HGrModel>* models, TArray<HGrModel>* extraModels, int* clear,
               uint32_t* clearColor);
// One complete frame into renderTarget (or through post-processing to the window when null);
// the map returns to the game camera after.
void MapDrawFrame(const Vec3& eye, const Vec3& target, const Vec3& up, HGrTexture renderTarget);

void MapSetPref(unsigned pref, int value);
int MapGetPref(unsigned pref);

// Box-filters a byte per source tile (0 or not) into 16-bit texels of a power-of-two image at
// least as large: a 4-bit level in bits 11 to 14.
void MapResampleTileMap(const Coord2u& srcDims, const uint8_t* src, const Coord2u& dstDims, uint16_t* dst);

// Facade.
HGrTextureCube MapGetNearestCubeMap(const Vec3& point);
// A new reference, or null (also without a map).
HGrTextureCube MapGetCubeMap(unsigned kind);
float MapGetWaterHeight();
// The fireworks night over the current map (see EnvFireworks): 0 while a show already runs.
uint32_t MapStartFireworks(const char16_t* texture0, const char16_t* texture1, const char16_t* texture2,
                           const char16_t* texture3, const char16_t* skyTexture, const char16_t* soundName,
                           uint32_t palette);
void MapStopFireworks();
void MapShowOcclusionPlanes();
void MapToggleVisData();
void MapSetMissionId(int id);
int MapGetMissionId();
