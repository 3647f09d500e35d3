#pragma once
// Bounds: a centre with both a bounding sphere and an axis-aligned box around it, for culling
// against the view frustum and occluders, for the depth key of sorting and for the lights'
// box tests.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

typedef HandleRec* HGrModel;

// How far every extent component may exceed the radius before a bound is not a number.
constexpr float GR_BOUND_TOLERANCE = 1.0f;

// Seven floats, in this order. The box is centre ± extent.
struct GrBound {
    Vec3 m_center;
    float m_sphereRadius;
    Vec3 m_boxExtent;
};
static_assert(sizeof(GrBound) == 28);

void GrBoundClear(GrBound* bound);
void GrBoundFromBox(GrBound* bound, const Vec3& min, const Vec3& max);
// stride: bytes from one point to the next. No points gives the cleared bound.
void GrBoundFromPoints(GrBound* bound, unsigned count, const Vec3* first, unsigned stride);
// The box around the spheres' boxes, with its half diagonal as radius; count may not be 0.
// A result that is not a number becomes the cleared bound.
void GrBoundFromSpheres(GrBound* bound, unsigned count, const GrVec4* spheres);

// normal · point + d; positive is outside.
float GrPlaneDistance(const Vec3& point, const Plane& plane);
// 1 when the bound's box and [min, max] share a positive volume.
int GrBoundOverlapsBox(const GrBound& bound, const Vec3& min, const Vec3& max);
// 1 when the sphere reaches into the cone of the unit axis from apex, widening by slope.
int GrBoundTouchesCone(const GrBound& bound, const Vec3& apex, const Vec3& axis, float slope);

// planes: the frustum's five, sides 0 and 2 facing each other, 1 and 3, then plane 4 across
// the view, the volume lying between its distances -far and 0. occluders: five planes each; a
// bound wholly inside all five is hidden. Returns 1 when the bound may be visible, with the
// depth key for sorting: where the bound's near side lies between distances -far and 0 of
// plane 4, scaled to 1/1024 .. 1 (1/1024 when that is not a number). Else 0, key 0.
int GrBoundCull(const GrBound& bound, const Plane* planes, float far, unsigned occluderCount,
                const Plane* occluders, float* outDepthKey);

// The horizontal radius around (centerX, centerY) and the height range of the models'
// spheres; spheres of radius 0 are left out. No spheres gives 0 and {+inf, -inf}.
void GrBoundFromModels(unsigned count, const HGrModel* models, float centerX, float centerY, float* outRadius,
                       float outHeightRange[2]);
