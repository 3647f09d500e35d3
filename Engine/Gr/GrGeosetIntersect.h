#pragma once
// Where a ray, a thick ray or a widening cone first meets a geoset's triangles, and which
// triangles lie along a ray. Each query moves the positions into a frame where it starts at
// the origin and runs along +z, rejects the geoset or single triangles by region codes, keeps
// only the triangles that face it and runs an exact test on the rest. Distances are along the
// direction, in world units. Rendering thread only: the scratch arrays are shared.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

// How far a result may lie beyond the triangle's nearest vertex before it is dropped.
constexpr float GR_GEOSET_INTERSECT_TOLERANCE = 0.1f;

// r = 0: a thin ray; else a cone of slope r. The model-to-world matrix is the world stack's.
// *distance: the farthest of interest in, the nearest hit out; returns 1 when it was lowered.
int GrGeosetIntersect(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r, float* distance);
// r = 0: a thin ray; else a ray of radius r.
int GrGeosetIntersectThick(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r, float* distance);
// GrGeosetIntersect with the caller's model-to-world matrix.
int IGrGeosetIntersect(const CIGrGeoset* geoset, const GrMatrix& matrix, const Vec3& start, const Vec3& direction,
                       float r, float* distance);
// A thin ray (r = 0) or a thick ray of radius r with each group's vertices placed by its own
// matrix (matrixCount of them; the last serves any group beyond).
int IGrGeosetIntersectGroups(const CIGrGeoset* geoset, const GrMatrix* groupMatrices, unsigned matrixCount,
                             const Vec3& start, const Vec3& direction, float r, float* distance);
// Appends the three model-space points, in index order, of every facing triangle that the thin
// ray (r = 0) passes through or that comes within r of the ray, however far.
void GrGeosetCollectTriangles(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r,
                              TArray<Vec3>* points);
