#pragma once
// The camera's two terrain tests. The pitch limit raises the camera line so that it passes
// over the terrain profile between the target and the eye, with a margin growing toward the
// eye. The clearance sweeps a sphere straight down onto the terrain triangles around a point
// and lifts the point to where the sphere first touches. Both need a current map.

#include "Base/Rtl/MathTypes.h"

struct GmCamState;

// direction: a 2-D unit vector from the eye's side toward the target; the profile is taken
// on the eye's side.
float GmCamLimitPitchByTerrain(GmCamState* state, const Vec2& direction, float pitch, float distance,
                               const Vec3& target);
// slope: dz per unit of horizontal distance (a camera above its target has a negative one).
// A profile of fewer than two points leaves the slope unchanged.
float GmCamLimitSlopeByProfile(GmCamState* state, const Vec2& direction, float slope, float distance,
                               const Vec3& target);
// The point, lifted until a sphere of radius around it clears the terrain of the cells within
// radius of it; unchanged off the map rectangle or without a hit.
Vec3 GmCamClearTerrain(const Vec3& point, float radius);

struct GmCamSphere {
    Vec3 centre;
    float radius;
};
// The distance the sphere travels along the unit direction before it touches the triangle's
// front face (the side its winding faces), when below maxDistance.
bool GmCamSweepSphereTriangle(const GmCamSphere& sphere, const Vec3& direction, float maxDistance, const Vec3& k0,
                              const Vec3& k1, const Vec3& k2, float* outDistance);
// p = a + u (b - a) + v (c - a), for p in the triangle's plane.
void MathTriangleBarycentric(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& p, float* outU, float* outV);
// The nearest point to p on the triangle's edges.
void MathTriangleClosestEdgePoint(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
