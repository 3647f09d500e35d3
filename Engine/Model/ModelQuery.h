#pragma once
// The handle operations that read an instance's file data, attachment points, cameras and
// blit textures, or change its opacity, category, impostor distance and debug view in place.
// The collision queries are ModelQueryCollision's.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;

bool ModelIsPosed(HModel model);
uint32_t ModelGetGeometryFlags(HModel model);
uint32_t ModelGetSkeletonFlags(HModel model);
// The key of the parent's attachment point at which the model links by default.
uint32_t ModelGetAttachKey(HModel model);
// The skeleton's scale for attaching; 1.0 when the file stores none (or one no placement takes).
float ModelGetSkeletonScale(HModel model);
// One of the three bounding cylinders, unscaled; (36, 72, 0) for a skeleton that failed.
void ModelGetBounds(HModel model, uint32_t cylinder, float* radius, float* top, float* bottom);
// The skeleton's file name, at most maxChars characters, always terminated.
void ModelGetFileName(HModel model, unsigned maxChars, char16_t* buffer);
// Appends the key of every attachment point of the skeleton, in order.
void ModelGetAttachKeys(HModel model, TArray<uint32_t>* keys);
// Appends the sound path of every entry of the skeleton's keyed sound table with the key; the
// strings stay the skeleton's.
void ModelGetFiles(HModel model, uint32_t key, TArray<const char16_t*>* files);
// Appends the world position (and direction) of every attachment point with the key; before
// the first pose the instance's own position and forward vector stand in. Nothing unbuilt.
void ModelFindActionPoints(HModel model, uint32_t key, TArray<Vec3>* positions, TArray<Vec3>* directions);
// Kind 2, the one known kind: the single action point of the anchor key and the radius of
// bounding cylinder 2. False for any other kind, or none or several such points.
bool ModelGetAnchorPoint(HModel model, uint32_t kind, Vec3* position, float* radius);
constexpr uint32_t MODEL_ANCHOR_KEY = 0x64B0B3FA;
// The animated camera of the key at the model's primary time, the last of several with it;
// position (0, 0, 0), rotation (-0.70710677, 0, 0, 0.70710677) and value 1 when there is none.
// The cameras are read from the model file on first use.
void ModelGetCamera(HModel model, uint32_t key, float position[3], float rotation[4], float* value);
// 0 restores the skeleton's default; +infinity turns the impostor off.
void ModelSetImpostorDistance(HModel model, float distance);
void ModelSetCategory(HModel model, uint32_t category);

// New references (null where there is none) to the instance's blit texture of the slot and to
// the geometry's second blit source of the slot; either output may be null.
void ModelGetBlitTexture(HModel model, uint32_t blitTexId, HGrTexture* blitTexture, HGrTexture* secondSource);
// Copies the geometry's blit source of the slot whole over the instance's blit texture, when
// the instance has one.
void ModelUpdateBlitTexture(HModel model, uint32_t blitTexId);

// The instance's opacity (the low byte), passed on to the children that inherit it; nothing
// on an unbuilt instance or an unchanged value.
void ModelSetAlpha(HModel model, uint32_t alpha);
// The same for an inherited opacity.
void IModelSetInheritedAlpha(CModel* model, uint32_t alpha);
