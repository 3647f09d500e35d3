#pragma once
// The handle operations over an instance's collision layers (its geometry's position-only
// meshes) as the instance's world matrix places them: the triangles under a point as a geoset
// of their own, the first layer a segment meets, and a layer's height under a point. Down is
// +z. A radius of 0 is a thin ray, any other a ray of that radius. Each query loads the
// instance's world matrix into the world transform stack.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// How far above the point the downward rays start.
constexpr float MODEL_COLLISION_RAISE = 12000.0f;

// The triangles of layer (from 1) that a ray from high above the point straight down meets,
// in world space. *geoset and *checksum are the caller's from the last call: unchanged
// triangles keep them and answer false; otherwise the old geoset is closed, the new one (null
// and checksum 0 when nothing lies there, or the layer is beyond the model's) stored, and
// true. *changed receives the result too.
bool ModelQueryGeoset(HModel model, const Vec3& point, uint32_t layer, float radius, HGrGeoset* geoset,
                      uint32_t* checksum, bool* changed);
// The first layer, in order, that the segment from start along the direction (of unit length,
// as callers give it; it is made so) for *distance world units meets: true, *layer from 1 and
// *distance the hit's. Otherwise false, *layer 0 and *distance as it was.
bool ModelIntersect(HModel model, const Vec3& start, const Vec3& direction, float radius, float* distance,
                    uint32_t* layer);
// The altitude at which a ray from high above the point straight down meets layer (from 1);
// false, *height untouched, when it meets nothing or the layer is beyond the model's.
bool ModelQueryHeight(HModel model, const Vec3& point, uint32_t layer, float radius, float* height);
